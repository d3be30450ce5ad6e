// Helpers of the tests that drive windows as a user on a real desktop does:
// the pointer and the keyboard moved through the X server's test extension
// (the events come from the server, as a user's do, through whatever window
// manager runs), and what the server shows read back from it: whether a
// window is mapped, which window is above which, where the keyboard goes.
//
// These tests need the display to themselves (the pointer is the server's
// one pointer): their executables run each test on a virtual X server of its
// own, with or without a window manager.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "UITestSupport.h"

// X's headers last: their macros (None, Status) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace uitest {

inline Display* XDisplayOfTest() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

inline Window XWindowOf(GtkWidget* widget) {
  GdkWindow* w = widget ? gtk_widget_get_window(widget) : nullptr;
  return w ? gdk_x11_window_get_xid(w) : 0;
}

// Whether a window manager runs on the display (it names its check window
// on the root window).
inline bool WindowManagerRuns() {
  Display* d = XDisplayOfTest();
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                  &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
}

// The server's own view of a window: mapped and on the screen.
inline bool XViewable(Window w) {
  if (!w) return false;
  XWindowAttributes a;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  Status ok = XGetWindowAttributes(XDisplayOfTest(), w, &a);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return ok && a.map_state == IsViewable;
}
inline bool XViewable(GtkWidget* window) { return XViewable(XWindowOf(window)); }

// The child of the root window that holds a window: the window itself, or
// the frame a window manager put it into.
inline Window TopLevelAncestor(Window w) {
  Display* d = XDisplayOfTest();
  Window root = DefaultRootWindow(d);
  while (w) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

// The root window's children from the bottom to the top.
inline std::vector<Window> StackingOrder() {
  Display* d = XDisplayOfTest();
  Window r = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> order;
  if (XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n))
    order.assign(children, children + n);
  if (children) XFree(children);
  return order;
}

// Whether the server stacks window `upper` (or its frame) above `lower`.
inline bool StackedAbove(GtkWidget* upper, GtkWidget* lower) {
  Window u = TopLevelAncestor(XWindowOf(upper)), l = TopLevelAncestor(XWindowOf(lower));
  std::vector<Window> order = StackingOrder();
  int iu = -1, il = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == u) iu = static_cast<int>(i);
    if (order[i] == l) il = static_cast<int>(i);
  }
  return iu >= 0 && il >= 0 && iu > il;
}

// Moves the pointer to a point of the screen, in steps (a user's pointer
// passes the points in between: crossings and motion on the way), and lets
// the application handle what arrived.
inline void MovePointerTo(int x, int y, int steps = 6) {
  Display* d = XDisplayOfTest();
  Window root = DefaultRootWindow(d), child = 0;
  int fromX = 0, fromY = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(d, root, &root, &child, &fromX, &fromY, &wx, &wy, &mask);
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(d, -1, fromX + (x - fromX) * i / steps, fromY + (y - fromY) * i / steps, CurrentTime);
    XSync(d, False);
    RunUntil([] { return false; }, 15);
  }
}

// The pointer to a point of a widget (its own coordinates).
inline void MovePointerOnto(GtkWidget* widget, int x, int y) {
  GdkWindow* w = gtk_widget_get_window(widget);
  int ox = 0, oy = 0;
  gdk_window_get_origin(w, &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) {
    ox += a.x;
    oy += a.y;
  }
  MovePointerTo(ox + x, oy + y);
}

// Lets the application handle what the server sends for a while.
inline void Settle(int ms = 300) {
  XSync(XDisplayOfTest(), False);
  RunUntil([] { return false; }, ms);
}

inline void PressButton(int button = 1) {
  Display* d = XDisplayOfTest();
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  XSync(d, False);
  Settle(60);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
  XSync(d, False);
  Settle(200);
}

inline void ClickOnto(GtkWidget* widget, int x, int y) {
  MovePointerOnto(widget, x, y);
  PressButton(1);
}

// A key typed on the keyboard, with the modifier keys held meanwhile
// (GDK key values: GDK_KEY_Control_L, GDK_KEY_Shift_L, ...).
inline void TypeKey(guint keyval, std::vector<guint> modifiers = {}) {
  Display* d = XDisplayOfTest();
  auto code = [d](guint v) { return XKeysymToKeycode(d, static_cast<KeySym>(v)); };
  for (guint m : modifiers) XTestFakeKeyEvent(d, code(m), True, CurrentTime);
  XTestFakeKeyEvent(d, code(keyval), True, CurrentTime);
  XTestFakeKeyEvent(d, code(keyval), False, CurrentTime);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(d, code(*m), False, CurrentTime);
  XSync(d, False);
  Settle(120);
}

inline void TypeText(const std::string& text) {
  for (char c : text) TypeKey(gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))));
}

// Gives a window the keyboard as a user does: a click on it (a window
// manager focuses on a click; without one the keyboard follows the pointer,
// which stays over the window).
inline void ClickToFocus(GtkWidget* window, int x, int y) {
  ClickOnto(window, x, y);
  RunUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)) != 0; }, 3000);
}

}  // namespace uitest
