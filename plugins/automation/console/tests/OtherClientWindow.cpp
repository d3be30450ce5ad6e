/*
 * Closes a window of another X client, found by its title and its program's name.
 * CloseWindowTitled opens its own display connection and polls the window tree from the root until
 * a match or the deadline. It then reports the window's size and posts a close request, without
 * waiting for the window to go.
 */
#include "OtherClientWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

namespace console_test {

namespace {

// The program's own window: other programs on the display (tests running
// beside this one) may show windows with the same title.
bool IsProgramWindow(::Display* display, Window window, const std::string& program) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  // Compares the instance name, not the class; Xlib allocates both strings, so they are freed
  // after the comparison.
  const bool own = hint.res_name && program == hint.res_name;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return own;
}

// Depth first, testing a window before its children; 0 means no match.
Window FindWindowTitled(::Display* display, Window parent, const std::string& program, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, parent, &name) && name) {
    const bool found = title == name && IsProgramWindow(display, parent, program);
    XFree(name);
    if (found) return parent;
  }
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindWindowTitled(display, children[i], program, title);
  if (children) XFree(children);
  return found;
}

}  // namespace

// width and height are written only when a window was found.
bool CloseWindowTitled(const std::string& program, const std::string& title, int timeoutMs, int& width, int& height) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window window = 0;
  // The clock counts microseconds: 2000 ms becomes 2000000. With a timeout of 0 the loop never
  // searches.
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!window && g_get_monotonic_time() < end) {
    g_usleep(100 * 1000);
    window = FindWindowTitled(display, DefaultRootWindow(display), program, title);
  }
  if (window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

}  // namespace console_test
