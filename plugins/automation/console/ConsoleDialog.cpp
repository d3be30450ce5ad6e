// The console's window, opened by "Do It" with the dialog: the portrait
// presets with Run Preset and Open Filter. It is drawn with the toolkit's
// window classes from the window-classes library beside the bundle; until
// the console is built with the toolkit, "Do It" opens no window.
#include "TarvelloConsole.h"

TARVELLO_NS_BEGIN

void RunConsoleDialog() {}

TARVELLO_NS_END
