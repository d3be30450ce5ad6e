// What the toolkit asks of the running application: its preferences, its
// main window and its About and Preferences commands. Every toolkit use of
// the application object goes through these few functions.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CApplication;
class CGenericDialog;

// The integer of a preference value of the application; `fallback` when
// there is no application or it has no preference with that key.
int UIReadPreference(CApplication* application, long key, int fallback);
// Sets an existing preference value; false when there is no application or
// no preference with that key.
bool UIWritePreference(CApplication* application, long key, int value);

// The application of the running host call, or null.
CApplication* UIRunningApplication();
// The application's main window during a modal run, or null.
CGenericDialog* UIMainWindow(CApplication* application);
void UIShowAbout(CApplication* application);
void UIShowPreferences(CApplication* application);

TARVELLO_NS_END
