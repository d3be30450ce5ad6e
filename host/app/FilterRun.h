// One run of a filter plug-in on a document: the call sequence, the filter
// record and the checks of the interface's rules.
//
// Sequence: Parameters (only without recorded settings), Prepare, Start,
// then Continue for as long as the plug-in leaves requests set, then Finish
// (whenever Start was called). Output the plug-in leaves in outData is
// written back after every call. Every call must end with its suites
// released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Descriptor.h"
#include "Document.h"

namespace plughost {

class HostSession;
class Plugin;

struct FilterRunOptions {
  int16_t playInfo = 2;                    // kHostPlay...
  const Descriptor* descriptor = nullptr;  // recorded settings, or none
  bool restoreOnFailure = false;           // put the layer back when the run fails
};

struct FilterRunResult {
  int16_t result = 0;                  // the plug-in's result code
  std::optional<Descriptor> recorded;  // what the plug-in recorded in this run
  int16_t recordInfo = 0;
  bool wroteOutput = false;
  // What listeners did when they were told of the run as an event: the
  // events they played, and the first that failed (or a rule a listener
  // broke), described for the user; "" when none failed.
  size_t followUpPlays = 0;
  std::string followUpFailure;
};

// Runs the filter on the document's current layer. A plug-in error or a
// cancel is returned in result. Throws HostFailure for what stops a run
// outright: the plug-in cannot be loaded (kExitPluginLoad), does not accept
// the document (kExitModeRefused), the selection is empty (kExitInput), or
// the plug-in broke the interface's rules (kExitPluginContract).
FilterRunResult RunFilter(HostSession& session, Plugin& plugin, Document& doc, const FilterRunOptions& options);

// Calls the plug-in's About selector.
void RunAbout(HostSession& session, Plugin& plugin);

// A one-line description of a plug-in's result code.
std::string ResultText(int16_t result);
// The same of a suite's status: a result code, or a four-character code.
std::string StatusText(HostStatus status);

}  // namespace plughost
