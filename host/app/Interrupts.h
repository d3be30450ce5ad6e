// Interrupting plughost: Ctrl-C (SIGINT), SIGTERM and SIGHUP (a closed
// terminal, a service stopping) all ask the run to stop. The first one sets
// the cancel flag: the filter is told it was cancelled, an output that is
// being written is not put in place (its temporary file goes), and plughost
// ends as cancelled. A second one ends plughost at once; an output being
// written then leaves nothing either where the file system has unnamed
// temporary files (AtomicFile).
#pragma once

#include <atomic>

namespace plughost {

// Handles the signals until StopHandlingInterrupts; the first one sets
// *cancel.
void HandleInterrupts(std::atomic<bool>* cancel);
void StopHandlingInterrupts();

// Whether one of the signals came since HandleInterrupts.
bool Interrupted();

// A descriptor that becomes readable when one of the signals comes, so
// that a main loop waiting for events wakes up for it (a byte is written
// to it per signal; whoever watches it may read them). -1 when it could
// not be made.
int InterruptWakeFd();

// Throws HostFailure(kExitCancelled, "cancelled") when one came: long loops
// (an image's strips, rows and scans, a file's metadata) call it, so that a
// run stops soon after it is asked to.
void StopIfInterrupted();

// HandleInterrupts for the scope's lifetime (declared after the flag it
// sets, so that it stops first).
class InterruptScope {
 public:
  explicit InterruptScope(std::atomic<bool>* cancel) { HandleInterrupts(cancel); }
  ~InterruptScope() { StopHandlingInterrupts(); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

}  // namespace plughost
