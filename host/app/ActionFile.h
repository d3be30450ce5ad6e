// Action files: recorded filter steps that plughost replays on other images.
//
// A key file:
//   [Action]
//   Version=1
//   Steps=1
//   [Step 1]
//   Event=<the filter's event identifier>
//   Plugin=<the filter's name, for messages and as a fallback>
//   Dialog=false              replay with the dialog even without --dialog
//   Settings=<base64 of the descriptor the filter recorded; absent: none>
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Descriptor.h"

namespace plughost {

struct ActionStep {
  std::string event;
  std::string plugin;
  bool dialog = false;
  std::optional<Descriptor> settings;
};

struct ActionFile {
  std::vector<ActionStep> steps;
};

// Throws HostFailure(kExitAction) naming what is wrong.
ActionFile ReadActionFile(const std::string& path);
// The same for the text of an action file; path names it in messages.
ActionFile ParseActionFile(const std::string& text, const std::string& path);
// The text of an action file.
std::string ActionFileText(const ActionFile& action);
// Atomic; throws HostFailure(kExitOutput).
void WriteActionFile(const std::string& path, const ActionFile& action);

}  // namespace plughost
