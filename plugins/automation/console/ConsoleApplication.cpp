/*
 * Answers the application's About command with the console's own About text.
 */
#include "ConsoleApplication.h"

#include "TarvelloConsole.h"

TARVELLO_NS_BEGIN

CConsoleApplication::~CConsoleApplication() = default;

void CConsoleApplication::ShowAbout() { ShowConsoleAbout(); }

TARVELLO_NS_END
