// Another client's window on the display, as a window manager sees it:
// found by the process that made it and its title, measured, and sent the
// close box's request.
#pragma once

#include <sys/types.h>

#include <string>

namespace console_test {

// Waits up to timeoutMs for a mapped top-level window of the process with
// that title ("": any title); when one comes, gives its size (when asked)
// and, when `close` is set, asks it to close (WM_DELETE_WINDOW). False when
// none came. Windows of other processes on the display (tests running beside
// this one) are never touched.
bool WindowOfProcess(pid_t pid, const std::string& title, int timeoutMs, bool close = false, int* width = nullptr,
                     int* height = nullptr);

}  // namespace console_test
