/*
 * Finds a filter's saved presets on disk, joins them with the built-in ones and looks one up by
 * name. The preset folder comes from the filter's preferences or falls back to its settings
 * folder; its files are listed, read as settings documents and dropped when they are unnamed or
 * belong to another filter. FindPreset() searches the joined list and reports a missing or
 * ambiguous name as a usage error.
 */
#include "SavedPresets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DidYouMean.h"
#include "ForeignSettings.h"
#include "HostFailure.h"
#include "LetterCase.h"
#include "PluginRegistry.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The files the dialog lists as presets: "<name>.xml" and "<name>.zps",
// without the last-used documents, sorted ignoring letter case (stable).
std::vector<std::string> PresetFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code forms do not throw for file system errors: a folder that cannot be opened gives
  // an empty list, and an error midway ends the listing with what was found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    const std::string name = it->path().filename().string();
    // More than 4 characters means a file named just ".xml" or ".zps" is left out.
    if (!(name.size() > 4 && (EndsWith(name, ".xml") || EndsWith(name, ".zps")))) continue;
    // Only the ending is compared, so a name such as "MyLastUsed.xml" is left out too.
    if (EndsWith(path, "LastUsed.xml") || EndsWith(path, "Last Used.zps")) continue;
    // A separate error code, so that one entry whose type cannot be read does not end the loop
    // through ec.
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    files.push_back(path);
  }
  // All paths share the folder, so comparing them orders the files by name.
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return files;
}

}  // namespace

std::string PresetFolder(const Plugin& plugin) {
  const std::string settings = FilterSettingsFolder(plugin);
  if (settings.empty()) return "";
  std::ifstream in(fs::path(settings) / "Preferences.xml", std::ios::binary);
  std::ostringstream text;
  // Without a readable Preferences.xml the text stays empty, no location is found and the settings
  // folder is used. A location that is not an absolute path is ignored as well.
  if (in) text << in.rdbuf();
  const std::string location = SettingsDocumentField(text.str(), "PresetLocation");
  return !location.empty() && location.front() == '/' ? location : settings;
}

std::vector<SettingsDocument> SavedPresets(const Plugin& plugin, const FilterParameters& table) {
  std::vector<SettingsDocument> presets;
  const std::string folder = PresetFolder(plugin);
  if (folder.empty()) return presets;
  for (const std::string& file : PresetFiles(folder)) {
    try {
      SettingsDocument d = ReadSettingsDocument(file);
      if (d.name.empty()) continue;  // the preferences, or a document of a run
      // Ownership is judged only when the filter's parameters are known; otherwise every named
      // document is kept.
      if (table.known() && !MeasureSettingsOwnership(SettingsDocumentValues(d.text), table).BelongsToFilter())
        continue;
      presets.push_back(std::move(d));
    } catch (const HostFailure&) {
      // Not a settings document: not a preset.
    }
  }
  return presets;
}

std::vector<NamedPreset> BuiltInNamedPresets(const Plugin& plugin) {
  std::vector<NamedPreset> presets;
  for (SettingsDocument& d : BuiltInPresets(plugin)) {
    // Copied before the move: the initialiser list runs left to right, so d.group would already be
    // moved from when the third member is set.
    std::string group = d.group;
    presets.push_back({std::move(d), true, std::move(group)});
  }
  return presets;
}

std::vector<NamedPreset> FilterPresets(const Plugin& plugin, const FilterParameters& table) {
  std::vector<NamedPreset> presets = BuiltInNamedPresets(plugin);
  for (SettingsDocument& d : SavedPresets(plugin, table)) {
    std::string group = d.group.empty() ? table.ungroupedPresetsGroup() : d.group;
    presets.push_back({std::move(d), false, std::move(group)});
  }
  return presets;
}

NamedPreset FindPreset(const Plugin& plugin, const std::string& name) {
  const std::vector<NamedPreset> presets = FilterPresets(plugin, FilterParameters::Of(plugin));
  const std::string wanted = Lower(name);
  // Points into presets, which must not change while these are in use.
  std::vector<const NamedPreset*> found;
  for (const NamedPreset& p : presets)
    if (Lower(p.document.name) == wanted || Lower(p.fullName()) == wanted) found.push_back(&p);
  // Only a single match counts. With "Soft" in groups "Film" and "Mine", "soft" matches two and
  // throws, while "film/soft" matches one.
  if (found.size() == 1) return *found.front();
  const std::string see = " (see plughost presets " + plugin.name() + ")";
  if (found.size() > 1) {
    std::string list;
    // Each candidate is listed with its group and its origin, so that the user can pick one by
    // full name or by file.
    for (const NamedPreset* p : found)
      list += (list.empty() ? "" : ", ") + ("\"" + p->fullName() + "\"") +
              (p->builtIn ? std::string(" (built in)") : " (" + p->document.path + ")");
    throw HostFailure(kExitUsage, "the plug-in '" + plugin.name() + "' has " + std::to_string(found.size()) +
                                      " presets named '" + name + "': " + list +
                                      "; name one as \"GROUP/NAME\", or give its file with --settings");
  }
  if (presets.empty()) throw HostFailure(kExitUsage, "the plug-in '" + plugin.name() + "' has no presets" + see);
  std::vector<std::string> names;
  for (const NamedPreset& p : presets) names.push_back(p.document.name);
  const std::string folder = PresetFolder(plugin);
  throw HostFailure(kExitUsage, "the plug-in '" + plugin.name() + "' has no preset '" + name + "', built in or saved" +
                                    (folder.empty() ? std::string() : " in " + folder) + DidYouMean(name, names) + see);
}

}  // namespace plughost
