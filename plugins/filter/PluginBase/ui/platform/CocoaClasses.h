// The GTK classes that put the toolkit on screen: a window class for every
// dialog, its content view, a view class for custom-drawn controls and a text
// field class. They hold no toolkit logic: each event becomes one call on the
// CCommonUIProxy they were given, with the dialog or control pointer they
// were given, and the result goes back to GTK.
//
// Everything else the toolkit tells them goes through GObject properties:
//   window:      "proxy" (CCommonUIProxy*), "dialog" (pointer),
//                "modal-loop" (GMainLoop* the close box ends),
//                "container" (the window this pop-up is attached to),
//                "hidden-with-application" (a pop-up the application's
//                deactivation hid, shown again when it is active; the
//                toolkit clears it when it shows or hides the window itself).
//   window view: "background-rgba" (GdkRGBA), the content colour.
//   control and text field: "control" (pointer).
// The classes depend on nothing but GTK and the proxy interface, so the
// window-classes library can build them on their own.
#pragma once

#include <gtk/gtk.h>

#include "core/FrameworkNamespace.h"
#include "ui/platform/CommonUIProxy.h"

TARVELLO_NS_BEGIN

struct CUIClassSet {
  GType window;
  GType windowView;
  GType control;
  GType textField;
};

// Registers the classes as <prefix>MacCocoaWindow, <prefix>MacCocoaWindowView,
// <prefix>MacCocoaControl and <prefix>MacCocoaTextField. Classes already
// registered under those names (by another plug-in built with the same
// prefix, from the same code) are taken as they are.
CUIClassSet RegisterCocoaClasses(const char* prefix);

// The proxy and dialog of the window that holds a widget (null when the
// widget is in no toolkit window).
CCommonUIProxy* CocoaWindowProxy(GtkWidget* widget);
void* CocoaWindowDialog(GtkWidget* widget);
// The mouse position in the window's content coordinates, now.
CUIPoint CocoaWindowMousePoint(GtkWidget* window);
// Whether the window is the active one: it has the keyboard, or one of its
// own pop-ups has it because the keyboard follows the pointer there.
bool CocoaWindowIsActive(GtkWidget* window);
// Stacks the window's visible pop-ups above it again (after it was raised).
void CocoaWindowRaisePopups(GtkWidget* window);

TARVELLO_NS_END
