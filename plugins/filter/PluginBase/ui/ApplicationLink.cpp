/*
 * Passes the toolkit's requests on to the application object and gives a null application a
 * defined result: the fallback, false, null or no action. The result of UIRunningApplication can
 * therefore go straight into the other functions.
 */
#include "ui/ApplicationLink.h"

#include "core/Application.h"
#include "core/PluginMain.h"
#include "core/Preferences.h"

TARVELLO_NS_BEGIN

int UIReadPreference(CApplication* application, long key, int fallback) {
  return application ? application->GetPreferenceValue(key, fallback) : fallback;
}

bool UIWritePreference(CApplication* application, long key, int value) {
  if (!application || !application->GetPreferences()) return false;
  CValue* preference = application->GetPreferences()->GetByKey(key);
  // An unknown key is refused, not created, so a write changes only existing preferences.
  if (!preference) return false;
  preference->SetInt(value);
  return true;
}

CApplication* UIRunningApplication() { return gApplication; }

CGenericDialog* UIMainWindow(CApplication* application) {
  return application ? application->GetMainWindow() : nullptr;
}

void UIShowAbout(CApplication* application) {
  if (application) application->ShowAbout();
}

void UIShowPreferences(CApplication* application) {
  if (application) application->ShowPreferences();
}

TARVELLO_NS_END
