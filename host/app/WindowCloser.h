// Windows that an interrupt ends: while plug-ins show dialogs, the console's
// window, alerts or menus, Ctrl-C, SIGTERM and SIGHUP (Interrupts.h) end
// them as their close box does, so that the plug-in's run ends as
// cancelled and plughost as interrupted, writing nothing, instead of
// waiting in the window for a user who is not there.
#pragma once

namespace plughost {

// From now on, an interrupt (also one that came already) asks every window
// the process shows to close, again and again while it stays interrupted:
// a window that opens another as it closes (a question asked on Cancel)
// gets that one closed too. Windows are looked for only once a display is
// open; the watch is served by the GLib main loop that the windows' modal
// runs turn. Calling it again changes nothing.
void CloseWindowsWhenInterrupted();

}  // namespace plughost
