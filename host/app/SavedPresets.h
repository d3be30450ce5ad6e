// The presets a user saved from a filter's dialog, as the dialog's preset
// list shows them, and presets by name: the built-in ones and the saved
// ones.
//
// The saved presets are the preset documents in the filter's preset folder
// (the folder its preferences name, else its settings folder): ".xml" and
// older ".zps" files, not the last-used documents, in name order ignoring
// letter case. A file that holds no named settings, or another filter's
// (ForeignSettings.h), is no preset of the filter.
#pragma once

#include <string>
#include <vector>

#include "FilterParameters.h"
#include "SettingsDocuments.h"

namespace plughost {

class Plugin;

// The filter's preset folder; "" when the filter names no settings folder.
// The plug-in must be loaded.
std::string PresetFolder(const Plugin& plugin);

// The filter's saved presets. The plug-in must be loaded.
std::vector<SettingsDocument> SavedPresets(const Plugin& plugin, const FilterParameters& table);

// A preset as the dialog's lists show it.
struct NamedPreset {
  SettingsDocument document;
  bool builtIn = false;
  // The group it is listed under: the document's, or for a saved preset
  // without one the group the dialog shows such presets in.
  std::string group;

  // "Group/Name", the form that picks one of several presets of a name.
  std::string fullName() const { return group + "/" + document.name; }
};

// The built-in presets, each under its document's group; they need no
// loaded plug-in.
std::vector<NamedPreset> BuiltInNamedPresets(const Plugin& plugin);

// The built-in presets, then the saved ones.
std::vector<NamedPreset> FilterPresets(const Plugin& plugin, const FilterParameters& table);

// The preset named `name` (letter case ignored), or "Group/Name". A name no
// preset has, or that several share, throws HostFailure(kExitUsage) naming
// the presets there are, or the ones that share it.
NamedPreset FindPreset(const Plugin& plugin, const std::string& name);

}  // namespace plughost
