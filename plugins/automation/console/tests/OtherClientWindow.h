// Another client's window on the display, as a window manager sees it:
// found by its program and title, measured, and sent the close box's
// request.
#pragma once

#include <sys/types.h>

#include <string>

namespace console_test {

// Waits up to timeoutMs for a top-level window of the program (its window
// class's instance name) with that title; when one comes, gives its size
// and asks it to close (WM_DELETE_WINDOW). False when none came.
bool CloseWindowTitled(const std::string& program, const std::string& title, int timeoutMs, int& width,
                       int& height);

// Waits up to timeoutMs for a mapped top-level window of the process with
// that title ("": any title); when one comes and `close` is set, asks it to
// close (WM_DELETE_WINDOW). False when none came.
bool WindowOfProcess(pid_t pid, const std::string& title, int timeoutMs, bool close = false);

}  // namespace console_test
