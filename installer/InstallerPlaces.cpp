/*
 * Answers questions about paths and settings with plain strings, where "" stands for "none" or
 * "unknown". File system errors go into error codes and come back as "" or false instead of
 * exceptions. The program's own location leads to the default source folder, and the user's
 * preferences folder leads to the hosts' paths files and the installer's settings. The functions
 * keep no state, so each call looks at the disk and the environment again.
 */
#include "InstallerPlaces.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace installer {

namespace fs = std::filesystem;

std::string InstallerFolder() {
  std::error_code ec;
  // The kernel's link names the running binary itself, so neither the working folder nor the way
  // the program was started matters.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return "";
  return self.parent_path().string();
}

std::string InstalledSourceFolder(const std::string& programFolder) {
  if (programFolder.empty()) return "";
  const fs::path folder = fs::path(programFolder).parent_path() / "lib" / "tarvello" / "Installer";
  std::error_code ec;
  return fs::is_directory(folder, ec) ? folder.string() : "";
}

std::string DefaultSourceFolder() {
  const std::string program = InstallerFolder();
  const std::string installed = InstalledSourceFolder(program);
  return installed.empty() ? program : installed;
}

bool IsInBuildTree(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // Links are resolved first, so the parent examined is that of the real folder and not that of a
  // link to it.
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  return fs::is_regular_file(f.parent_path() / "CMakeCache.txt", ec);
}

std::string WithoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// "/a/" and "/b" give "/a/b". An empty folder gives the bare name, which is then a relative path.
std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string f = WithoutTrailingSeparators(folder);
  std::string n = name;
  while (!n.empty() && n.front() == '/') n.erase(0, 1);
  if (f.empty()) return n;
  if (f == "/") return "/" + n;
  return f + "/" + n;
}

bool IsUsableFolder(const std::string& path) {
  // A relative path is refused because its meaning would change with the working folder.
  if (path.empty() || path.front() != '/') return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FoldersOverlap(const std::string& a, const std::string& b) {
  std::error_code ec;
  const fs::path ca = fs::canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::canonical(b, ec);
  if (ec) return false;
  // Compares whole path components, so "/a/b" does not contain "/a/bc" although the text is a
  // prefix of it. Equal paths contain each other.
  auto within = [](const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
      if (i == inner.end() || *o != *i) return false;
    return true;
  };
  return within(ca, cb) || within(cb, ca);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return "";
  std::error_code ec;
  fs::path p = path;
  if (p.is_relative()) {
    fs::path cwd = fs::current_path(ec);
    // Without a working folder there is nothing to resolve against, so the path goes back as
    // given.
    if (ec) return path;
    p = cwd / p;
  }
  // lexically_normal keeps a trailing separator ("a/b/"): the folder's own
  // name is what the rows show.
  return WithoutTrailingSeparators(p.lexically_normal().string());
}

namespace {

std::string HomeOf(uid_t uid) {
  // getpwuid returns storage that a later call may overwrite; the folder is copied into a string
  // at once.
  struct passwd* pw = getpwuid(uid);
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

}  // namespace

std::string UserPreferencesFolder() {
  if (geteuid() == 0) {
    // Started with administrator rights on someone's behalf: the hosts
    // are that person's.
    for (const char* var : {"PKEXEC_UID", "SUDO_UID"}) {
      const char* v = std::getenv(var);
      if (!v || !*v) continue;
      char* end = nullptr;
      long uid = std::strtol(v, &end, 10);
      // The whole value must be a number. Zero is passed over: root acting for root falls through
      // to the ordinary environment below.
      if (end && !*end && uid > 0) {
        std::string home = HomeOf(static_cast<uid_t>(uid));
        if (!home.empty()) return JoinPath(home, ".config");
      }
    }
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, and so is a relative HOME; the last resort is the password entry
  // of the real user.
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] == '/' ? home : HomeOf(getuid());
  return h.empty() ? "" : JoinPath(h, ".config");
}

std::string HostPathsFile(const std::string& preferencesFolder, const std::string& hostName) {
  return JoinPath(preferencesFolder, hostName + " Paths");
}

namespace {

std::string DefaultPluginIn(const std::string& file) {
  GKeyFile* kf = g_key_file_new();
  std::string value;
  // A missing file, group or key all end in "", so callers need not tell them apart.
  if (g_key_file_load_from_file(kf, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* v = g_key_file_get_string(kf, "Installer", "defaultPlugin", nullptr);
    if (v) value = v;
    g_free(v);
  }
  g_key_file_free(kf);
  return value;
}

}  // namespace

std::string DefaultPluginSetting(const std::string& preferencesFolder, const std::string& sourceFolder) {
  if (!preferencesFolder.empty()) {
    std::string v = DefaultPluginIn(JoinPath(JoinPath(preferencesFolder, "Tarvello"), "Installer.ini"));
    // An empty value in the user's file counts as unset and lets the shipped file decide.
    if (!v.empty()) return v;
  }
  if (!sourceFolder.empty()) return DefaultPluginIn(JoinPath(sourceFolder, "Installer.ini"));
  return "";
}

}  // namespace installer
