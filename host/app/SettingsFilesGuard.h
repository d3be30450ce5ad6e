// The settings files a run of filters changes: each filter's last-used
// settings (LastUsed.xml) and preferences (Preferences.xml) in its settings
// folder. A run that fails must not leave them changed (its values were not
// the ones of a finished run, or they were never used), so the guard keeps
// them as they were before the run and puts them back byte for byte unless
// the run succeeded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plughost {

class Plugin;

class SettingsFilesGuard {
 public:
  // Remembers the files of the filters' settings folders (the plug-ins must
  // be loaded: they name their folders).
  explicit SettingsFilesGuard(const std::vector<const Plugin*>& filters);
  // Puts the files back as they were, unless keep() was called: a file
  // that was missing is removed again. A file that cannot be put back is
  // reported.
  ~SettingsFilesGuard();
  SettingsFilesGuard(const SettingsFilesGuard&) = delete;
  SettingsFilesGuard& operator=(const SettingsFilesGuard&) = delete;

  // The run succeeded: the files stay as it left them.
  void keep() { kept_ = true; }

 private:
  struct Saved {
    std::string path;
    std::optional<std::string> bytes;  // none: the file was missing
  };
  std::vector<Saved> saved_;
  bool kept_ = false;
};

}  // namespace plughost
