#include "TarvelloConsole.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

// Titled with the console's name (PlatformWindowTitle in the console).
void ShowConsoleAlert(const char* text) { RunPlatformAlert(text ? text : "", false, nullptr); }

TARVELLO_NS_END
