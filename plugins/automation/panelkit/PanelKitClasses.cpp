// PanelKit01, the window-classes library of the console: the toolkit's
// window, content view, control and text-field classes, registered without
// a prefix, and the one function through which the console takes them by
// name (ui/platform/WindowClassLibrary.h).
#include <cstring>
#include <type_traits>

#include "ui/platform/CocoaClasses.h"
#include "ui/platform/WindowClassLibrary.h"

TARVELLO_USING_NS

extern "C" __attribute__((visibility("default"))) GType PanelKitClassNamed(const char* name) {
  if (!name) return 0;
  static const CUIClassSet classes = RegisterCocoaClasses("");
  if (std::strcmp(name, "MacCocoaWindow") == 0) return classes.window;
  if (std::strcmp(name, "MacCocoaWindowView") == 0) return classes.windowView;
  if (std::strcmp(name, "MacCocoaControl") == 0) return classes.control;
  if (std::strcmp(name, "MacCocoaTextField") == 0) return classes.textField;
  return 0;
}

// The lookup has the type the console calls it through.
static_assert(std::is_same_v<decltype(&PanelKitClassNamed), WindowClassLookup>);
