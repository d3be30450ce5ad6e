// Another client's window on the display, as a window manager or the user
// sees it: found by the process that made it and its title, measured, sent
// the close box's request, or given the focus and a key press. Tests use it
// on the windows of a plughost they started; windows of other processes on
// the display (tests running beside this one) are never touched.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace plughost::test {

// Waits up to timeoutMs for a mapped top-level window of the process with
// that title ("": any title); when one comes, gives its size (when asked)
// and, when `close` is set, asks it to close (WM_DELETE_WINDOW). False when
// none came.
bool WindowOfProcess(pid_t pid, const std::string& title, int timeoutMs, bool close = false, int* width = nullptr,
                     int* height = nullptr);

// Waits up to timeoutMs for a mapped top-level window of the process whose
// title starts with titleStart, then gives it the input focus and presses
// Return in it (a dialog's OK), again every half second while again() holds
// (the window may not yet have drawn its controls). False when no such
// window came. A key press sent by another client is a core X event: a GTK
// program takes it only when it reads core events (GDK_CORE_DEVICE_EVENTS=1
// in its environment), not those of the input extension.
bool PressReturnInWindow(pid_t pid, const std::string& titleStart, int timeoutMs, const std::function<bool()>& again);

}  // namespace plughost::test
