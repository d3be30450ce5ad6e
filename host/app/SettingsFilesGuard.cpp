/*
 * Snapshots settings files on construction and compares them with the disk on destruction, reading
 * both times through FileBytes. Only a path whose content differs is rewritten or removed. The
 * guard must therefore be built before the filters run and outlive them.
 */
#include "SettingsFilesGuard.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "HostFailure.h"
#include "ImageFile.h"
#include "SettingsDocuments.h"
#include "Terminal.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFiles[] = {"LastUsed.xml", "Preferences.xml"};

// The file's bytes; none when it is missing or no regular file.
std::optional<std::string> FileBytes(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file gives "", not none, so it is put back as an empty file.
  if (!in && !in.eof()) return std::nullopt;
  return bytes.str();
}

}  // namespace

SettingsFilesGuard::SettingsFilesGuard(const std::vector<const Plugin*>& filters) {
  std::set<std::string> folders;
  for (const Plugin* filter : filters) {
    const std::string folder = filter ? FilterSettingsFolder(*filter) : "";
    // Filters sharing a folder are saved once: A, A, B with two folders gives four entries.
    if (folder.empty() || !folders.insert(folder).second) continue;
    for (const char* name : kSettingsFiles) {
      const std::string path = (fs::path(folder) / name).string();
      saved_.push_back({path, FileBytes(path)});
    }
  }
}

SettingsFilesGuard::~SettingsFilesGuard() {
  if (kept_) return;
  for (const Saved& s : saved_) {
    // Destructors are noexcept by default, so an escaping exception would end the program;
    // catching per file also lets the loop go on.
    try {
      const std::optional<std::string> now = FileBytes(s.path);
      if (now == s.bytes) continue;
      if (s.bytes) {
        WriteFileAtomically(s.path, *s.bytes);
      } else {
        std::error_code ec;
        fs::remove(s.path, ec);
        if (ec) throw HostFailure(kExitOutput, ec.message());
      }
    } catch (const std::exception& e) {
      Terminal::warning("the filter's settings file '" + s.path + "' could not be put back as it was before the run: " +
                        e.what());
    }
  }
}

}  // namespace plughost
