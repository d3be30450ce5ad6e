// plughost show: the settings of an action file's steps or of a preset file
// as the filter's dialog names them: each step's or preset's name and group,
// then every group of the dialog with the values the settings give it (a
// choice as its text, a switch as On or Off, a number with its unit), from
// the filter's parameter table (FilterParameters.h). Values the filter does
// not have are listed apart, by key. With --raw, the settings as they are
// stored.
#pragma once

#include <string>

#include "CommandLine.h"
#include "Descriptor.h"
#include "FilterParameters.h"

namespace plughost {

class PluginRegistry;

// The command: show ACTION, or show PRESET [PLUGIN]. Returns the exit code;
// throws HostFailure for files it cannot read.
int ShowSettings(const Options& options, const PluginRegistry& plugins);

// The lines that show a settings document's values, each indented by
// `indent`, in the dialog's groups; `overrides` are descriptor entries the
// filter reads after the document (its output choice).
std::string DescribeSettingsValues(const std::string& text, const Descriptor& overrides,
                                   const FilterParameters& table, const std::string& indent);

}  // namespace plughost
