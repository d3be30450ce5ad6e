// The platform's alert window and the display check it needs, with no
// dependency on the toolkit's dialogs, so that a build without them (the
// console's replay) shows its alerts the same way.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"

typedef struct _GtkWindow GtkWindow;

TARVELLO_NS_BEGIN

// True when windows can be shown: GTK has a display, or opens one now (the
// attempt is made once per process).
bool IsPlatformDisplayAvailable();

// A modal alert whose title is the UTF-8 text, with the detail (if any) as
// its message below, the button "OK" (the default) and, when asked,
// "Cancel", over the parent window (none: over no window); true when OK was
// chosen. Closing the box or Escape answers false. Without a display the
// text (and the detail) goes to standard error as one line, and the answer
// is false. Its window title is PlatformWindowTitle().
bool RunPlatformAlert(const std::string& text, bool withCancel, GtkWindow* parent,
                      const std::string& detail = std::string());

// The platform's own windows (alerts, menus, file choosers) in the look of
// the toolkit's theme: GTK's dark variant under the dark themes, its light
// one under the light theme. The toolkit sets it whenever it shows a dialog
// or a menu.
void SetPlatformWindowsDark(bool dark);

// The title the platform's own windows are shown with: the product's name
// (the console's own in the console).
std::string PlatformWindowTitle();

TARVELLO_NS_END
