#include "TarvelloConsole.h"

#include <string>

#include "core/ProductIdentity.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

// Titled with the console's name.
void ShowConsoleAlert(const char* text) {
  RunPlatformAlert(text ? text : "", false, nullptr, std::string(), kConsoleName);
}

TARVELLO_NS_END
