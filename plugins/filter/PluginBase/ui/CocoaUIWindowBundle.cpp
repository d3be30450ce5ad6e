// The console's window classes: taken by name from the window-classes
// library PanelKit01 (ui/platform/WindowClassLibrary.h). The first Begin
// looks the library up, by its identifier when the process has loaded it
// already, else inside the console's own bundle; the last End forgets it.
// A library that cannot be found leaves every class 0, and no window can
// be made (DoModal tells the user why).
#include <dlfcn.h>

#include <string>

#include "ui/BundleResources.h"
#include "ui/CocoaUI.h"
#include "ui/platform/WindowClassLibrary.h"

TARVELLO_NS_BEGIN

namespace {

CUIClassSet gBound = {0, 0, 0, 0};
std::string gProblem;

// The library's path inside the bundle the host reported ("" without one).
std::string LibraryInBundle() {
  const std::string bundle = CPluginBundle::GetPath();
  if (bundle.empty()) return std::string();
  return bundle + "/" TARVELLO_WINDOW_CLASS_LIBRARY_FOLDER "/" TARVELLO_WINDOW_CLASS_LIBRARY_ID;
}

// The library, never unloaded: the classes it registers stay registered
// with GTK for the life of the process.
void* OpenLibrary() {
  if (void* loaded = dlopen(TARVELLO_WINDOW_CLASS_LIBRARY_ID, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) return loaded;
  const std::string path = LibraryInBundle();
  if (path.empty()) {
    gProblem = "the console's bundle is not known, so its window classes (" TARVELLO_WINDOW_CLASS_LIBRARY_FOLDER
               "/" TARVELLO_WINDOW_CLASS_LIBRARY_ID ") cannot be found.";
    return nullptr;
  }
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* why = dlerror();
    gProblem = "the window classes could not be loaded from " + path + (why ? std::string(" (") + why + ")" : "") +
               ". Please reinstall the console.";
  }
  return library;
}

}  // namespace

void CCocoaUI::BindWindowClasses() {
  gBound = CUIClassSet{0, 0, 0, 0};
  gProblem.clear();
  void* library = OpenLibrary();
  if (!library) return;
  auto lookup = reinterpret_cast<WindowClassLookup>(dlsym(library, TARVELLO_WINDOW_CLASS_LOOKUP));
  if (!lookup) {
    gProblem = "the window-classes library " TARVELLO_WINDOW_CLASS_LIBRARY_ID " has no class lookup.";
    return;
  }
  uiBundle = library;
  gBound.window = lookup("MacCocoaWindow");
  gBound.windowView = lookup("MacCocoaWindowView");
  gBound.control = lookup("MacCocoaControl");
  gBound.textField = lookup("MacCocoaTextField");
  if (!HasWindowClasses()) gProblem = "the window-classes library " TARVELLO_WINDOW_CLASS_LIBRARY_ID " lacks a class.";
}

void CCocoaUI::UnbindWindowClasses() {
  // Not owned: the library stays loaded, only the reference goes.
  uiBundle = nullptr;
  gBound = CUIClassSet{0, 0, 0, 0};
}

const CUIClassSet& CCocoaUI::BoundWindowClasses() { return gBound; }

std::string CCocoaUI::WindowClassesProblem() {
  return gProblem.empty() && !HasWindowClasses() ? std::string("no window classes are loaded.") : gProblem;
}

TARVELLO_NS_END
