/*
 * Records the plug-ins folder in a small per-user file named after the host. The configuration
 * folder is passed in by the caller, and UserConfigFolder supplies the usual one.
 * RecordPluginsFolder builds the wanted bytes, compares them with those on disk and writes only
 * when they differ.
 */
#include "HostPathsFile.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AtomicFile.h"
#include "HostFailure.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

// Used for both the file's name and its first field, so changing it changes both.
constexpr const char* kHostName = "plughost";

// The file's bytes, or "" when it cannot be read (a paths file is small).
std::string CurrentBytes(const std::string& path) {
  std::error_code ec;
  // If the size cannot be read, file_size returns the largest value, which also ends here as "".
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > 64 * 1024) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored, and HOME, then the password entry, is tried. If none
  // gives an absolute path, the result is "", which RecordPluginsFolder rejects.
  if (config && config[0] == '/') return config;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  return home.empty() ? "" : (fs::path(home) / ".config").string();
}

std::string HostPathsFilePath(const std::string& configFolder) {
  return (fs::path(configFolder) / (std::string(kHostName) + " Paths")).string();
}

std::string HostPathsFileBytes(const std::string& pluginsFolder) {
  std::string bytes = kHostName;
  // The NUL separates name and folder and has to be pushed as a character, since a C string would
  // end at it. "/opt/p" gives plughost, NUL, "/opt/p/".
  bytes.push_back('\0');
  bytes += pluginsFolder;
  if (bytes.back() != '/') bytes.push_back('/');
  return bytes;
}

bool RecordPluginsFolder(const std::string& pluginsFolder, const std::string& configFolder) {
  std::error_code ec;
  if (pluginsFolder.empty() || pluginsFolder[0] != '/' || !fs::is_directory(pluginsFolder, ec)) return false;
  if (configFolder.empty() || configFolder[0] != '/') return false;
  const std::string path = HostPathsFilePath(configFolder);
  const std::string bytes = HostPathsFileBytes(pluginsFolder);
  // The wanted bytes are never empty, so a missing or unreadable file cannot match. An unchanged
  // file is success without a write.
  if (CurrentBytes(path) == bytes) return true;
  if (g_mkdir_with_parents(configFolder.c_str(), 0700) != 0) return false;
  try {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
    return true;
  } catch (const HostFailure&) {
    return false;
  }
}

}  // namespace plughost
