// The window-classes library PanelKit01: the window, content view, control
// and text-field classes of the toolkit in a shared library of their own,
// registered without a prefix. The console, which owns the dialogs, the
// controls and the proxy, takes the classes from it by name; the objects
// of those classes call back only through the proxy's table of operations
// (ui/platform/CommonUIProxy.h), so that table is the contract between the
// two binaries.
//
// The library lies in the console's bundle, at
// <bundle>/Contents/PlugIns/libPanelKit01.so, and is known by its identifier
// (its shared-object name) once a process has loaded it.
#pragma once

#include <glib-object.h>

#define TARVELLO_WINDOW_CLASS_LIBRARY_ID "libPanelKit01.so"
#define TARVELLO_WINDOW_CLASS_LIBRARY_FOLDER "Contents/PlugIns"
#define TARVELLO_WINDOW_CLASS_LOOKUP "PanelKitClassNamed"

extern "C" {
// The class registered under the name ("MacCocoaWindow", "MacCocoaWindowView",
// "MacCocoaControl", "MacCocoaTextField"); 0 for any other name. The
// classes are registered at the first call. Instances are made with
// g_object_new and told their proxy, dialog and control through the
// properties ui/platform/CocoaClasses.h lists.
typedef GType (*WindowClassLookup)(const char* name);
}
