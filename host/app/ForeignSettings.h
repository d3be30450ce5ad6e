// Settings that are not the filter's own. A settings document of one filter
// gives another filter the values of the keys both declare, and that filter
// then runs with settings nobody chose, and keeps them as its last-used
// ones. plughost refuses such a document before anything runs, by the rule
// the filters apply themselves (tvsdk/SettingsOwnership.h), using the
// filter's parameter table (FilterParameters.h); a filter without one is
// left to judge for itself.
#pragma once

#include <string>
#include <vector>

#include "ActionFile.h"
#include "FilterParameters.h"
#include "SettingsDocuments.h"
#include "tvsdk/SettingsOwnership.h"

namespace plughost {

class Plugin;
class PluginRegistry;

// The document's parameter values and how many of them the table declares
// as parameters.
tvsdk::SettingsOwnership MeasureSettingsOwnership(const std::vector<DocumentValue>& values,
                                                  const FilterParameters& table);

// The installed filters whose own settings the values are (by the rule of
// tvsdk/SettingsOwnership.h), the one that declares the largest share of
// them first.
std::vector<Plugin*> FiltersOwningSettings(const std::vector<DocumentValue>& values, const PluginRegistry& plugins);

// Throws HostFailure(kExitInput) when the settings document (text) holds
// another filter's settings than filter's, in one line that starts with
// `what` ("the settings file 'look.xml'") and names the installed filter
// whose settings they are, when one is. Nothing for a filter without a
// parameter table.
void RefuseOtherFiltersSettings(const std::string& text, const Plugin& filter, const PluginRegistry& plugins,
                                const std::string& what);

// The recorded settings of a step that replays filter, checked before
// anything runs: settings that hold nothing of the filter (no descriptor
// entry it reads as one of its values: an empty descriptor, or only other
// keys) would replay it with its last-used values while saying it replays
// the recorded ones: HostFailure(kExitAction). A settings document of
// another filter: HostFailure(kExitInput). A step without settings, which
// says it replays the last-used ones, passes.
void CheckStepSettings(const ActionStep& step, size_t index, const Plugin& filter, const PluginRegistry& plugins,
                       const std::string& actionPath);

}  // namespace plughost
