// TarvelloPluginConsole, the automation plug-in: its entry point's steps and
// the listener it installs for every host event.
//
// When the user confirms a filter with its result on a new layer or a new
// document, the filter writes no pixels; it records its settings and the
// output target in its event's descriptor. The host then tells the
// console's listener, which duplicates the layer (with the chosen opacity)
// or the document, and replays the filter silently on the copy, once per
// settings document the descriptor holds.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "tvsdk/AutomationEntry.h"

TARVELLO_NS_BEGIN

// The all-events listener is installed.
extern bool handlerInstalled;

// The filter events the console replays, by their string identifiers: the
// portrait filter, the noise filter, and one more filter that records an
// output target. The dialog plays the first.
constexpr int kFilterEventCount = 3;
extern const char* const kFilterEvents[kFilterEventCount];

// "Do It": runs the console's dialog when the host asks for a dialog, and
// answers as the dialog ended (RunConsoleDialog).
HostStatus Execute(HostActionParameters* actionParameters);
// Plug-in load and unload: the listener is installed and removed, and
// Shutdown gives back every suite.
HostStatus Startup();
HostStatus Shutdown();
void StartTarvelloConsole();
void StopTarvelloConsole();

// The listener, called by the host after every successful event.
void TarvelloEventHandler(HostTypeID event, HostActionDescriptor descriptor, int32_t options, void* data);

// Reads 'pdRw' into a new buffer of length + 1 bytes ending in NUL, which
// the caller frees with free(); false (and no buffer) when the descriptor
// has no such data, it is empty or it cannot be read.
bool ReadFilteringData(HostActionDescriptor descriptor, char*& data, int32_t& length);

// The console's window; shown by "Do It" with the dialog. 0 when it was
// closed with OK, kHostErrUserCancelled with Cancel or its close box, and
// kHostErrUnsupported when no window could be shown (the user was told
// why), so that the host tells the three apart.
HostStatus RunConsoleDialog();

// The console's About box: its name and version in an alert.
void ShowConsoleAbout();

// The console's alert: one "OK" button; without a display, a line on
// standard error.
void ShowConsoleAlert(const char* text);

TARVELLO_NS_END
