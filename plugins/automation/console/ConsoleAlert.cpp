#include "TarvelloConsole.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

void ShowConsoleAlert(const char* text) { RunPlatformAlert(text ? text : "", false, nullptr); }

TARVELLO_NS_END
