#include "ui/ApplicationLink.h"

#include "core/PluginMain.h"

TARVELLO_NS_BEGIN

// Until the application object has preferences and a main window, every
// preference reads as missing and there is no main window.

int UIReadPreference(CApplication* application, long key, int fallback) {
  (void)application;
  (void)key;
  return fallback;
}

bool UIWritePreference(CApplication* application, long key, int value) {
  (void)application;
  (void)key;
  (void)value;
  return false;
}

CApplication* UIRunningApplication() { return gApplication; }

CGenericDialog* UIMainWindow(CApplication* application) {
  (void)application;
  return nullptr;
}

void UIShowAbout(CApplication* application) { (void)application; }

void UIShowPreferences(CApplication* application) { (void)application; }

TARVELLO_NS_END
