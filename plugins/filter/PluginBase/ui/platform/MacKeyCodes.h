// The one table from GDK key values to the virtual key codes the toolkit
// speaks (the ANSI keyboard's codes). Ctrl is the toolkit's Command (55),
// Alt its Option (58).
#pragma once

#include <gdk/gdk.h>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// The key code of a key value, -1 for keys without one. Letters map by their
// lower-case form.
int MacKeyCodeFromKeyval(guint keyval);
// The key code of a key event: the key value of the pressed key without
// modifiers (so Shift+1 is the "1" key), then the table.
int MacKeyCodeFromEvent(const GdkEventKey* event);
// A key value that produces the key code (the inverse, for tests and
// synthetic events); 0 when there is none.
guint KeyvalFromMacKeyCode(int keyCode);
// Shift, Control, Alt, Meta, Caps Lock and the level-shift keys.
bool IsModifierKeyval(guint keyval);

TARVELLO_NS_END
