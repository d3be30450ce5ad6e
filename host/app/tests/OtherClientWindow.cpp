/*
 * Finds a window that another process put on the X display and acts on it from outside with
 * synthetic events. Both public functions open a connection of their own, let WaitForWindow poll
 * FindProcessWindow, which walks the tree from the root window, and close the connection before
 * they return. The window found is therefore of use only inside the call, and callers get just a
 * bool and, from WindowOfProcess, the size. Without a display both return false at once.
 */
#include "OtherClientWindow.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <glib.h>

namespace plughost::test {

namespace {

// The window's title, or "" when it has none.
std::string TitleOf(::Display* display, Window window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// The process that made the window, as its _NET_WM_PID says (0: unknown).
pid_t ProcessOf(::Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  // Asks for one item at offset 0. Xlib hands items of format 32 back as an array of unsigned
  // long, eight bytes each on 64-bit Linux, hence the cast below.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// The first window below parent (parent included) that `wanted` takes.
template <typename Wanted>
Window FindWindow(::Display* display, Window parent, const Wanted& wanted) {
  // The parent is tried before its children, depth first. A window manager may put a client's
  // window inside a frame of its own, so looking at the root's children alone would not do.
  if (wanted(parent)) return parent;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], wanted);
  if (children) XFree(children);
  return found;
}

// A mapped window of the process whose title is `title` ("": any), or, with
// `prefix`, starts with it.
Window FindProcessWindow(::Display* display, pid_t pid, const std::string& title, bool prefix = false) {
  return FindWindow(display, DefaultRootWindow(display), [&](Window w) {
    XWindowAttributes attributes{};
    // The process is compared first, so windows of other processes are passed over before their
    // attributes or title are asked for. IsViewable also requires that all ancestors are mapped.
    if (ProcessOf(display, w) != pid || !XGetWindowAttributes(display, w, &attributes) ||
        attributes.map_state != IsViewable)
      return false;
    if (title.empty()) return true;
    const std::string shown = TitleOf(display, w);
    return prefix ? shown.rfind(title, 0) == 0 : shown == title;
  });
}

// A window that went away between two requests is no failure of the test.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

void SendKey(::Display* display, Window window, KeySym key) {
  XEvent event{};
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.subwindow = None;
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display, key);
  for (int type : {KeyPress, KeyRelease}) {
    event.xkey.type = type;
    // With propagate set to True, a key event that no client selected on this window goes on to
    // its ancestors.
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  XFlush(display);
}

void SendClose(::Display* display, Window window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the message to the client that created the window, whatever events
  // it selected.
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

// Looks for the window every 100 ms until `find` gives one or the time is
// up (then 0).
template <typename Find>
Window WaitForWindow(int timeoutMs, const Find& find) {
  Window window = 0;
  // The monotonic clock counts microseconds: 2000 ms become 2000000. Changes of the system time do
  // not move the deadline.
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!window && g_get_monotonic_time() < end) {
    // The pause comes before the first look, so a timeout of 0 never searches.
    g_usleep(100 * 1000);
    window = find();
  }
  return window;
}

}  // namespace

bool WindowOfProcess(pid_t pid, const std::string& title, int timeoutMs, bool close, int* width, int* height) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window window = WaitForWindow(timeoutMs, [&] { return FindProcessWindow(display, pid, title); });
  if (window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    if (width) *width = attributes.width;
    if (height) *height = attributes.height;
    if (close) SendClose(display, window);
  }
  XCloseDisplay(display);
  return window != 0;
}

bool PressReturnInWindow(pid_t pid, const std::string& titleStart, int timeoutMs, const std::function<bool()>& again) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // Xlib's default handler ends the program on an error. The handler holds for the whole process,
  // so the previous one is put back below.
  XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  const Window window =
      WaitForWindow(timeoutMs, [&] { return FindProcessWindow(display, pid, titleStart, true); });
  if (window) {
    do {
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      SendKey(display, window, XK_Return);
      g_usleep(500 * 1000);
    } while (again());
  }
  // Errors arrive asynchronously; this round trip brings in those of the last requests while
  // IgnoreErrors is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return window != 0;
}

}  // namespace plughost::test
