// Keyboard state and key helpers of the toolkit.
//
// Keys are the virtual key codes of the ANSI keyboard (Return 36, Escape 53,
// Tab 48, arrows 123-126; Shift 56, Option 58 = Alt, Command 55 = Ctrl),
// produced from GDK key values by one table (platform/MacKeyCodes.h).
#pragma once

#include <set>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericControl;

// The keys held down, as the toolkit's windows see them: every key event is
// recorded before it is dispatched, so a handler already sees its own key.
// Modifiers not seen since the windows last gained the focus are read from
// the keyboard's current modifier state.
class CKeyState {
 public:
  static bool IsPressed(int keyCode);
  static void NoteKey(int keyCode, bool pressed);
  // Forgets every key (the windows lost the focus).
  static void Reset();

 private:
  static std::set<int>& Pressed();
  static std::set<int>& Seen();
};

// True while the key with that code is held down.
bool IsKeyPressed(int keyCode);

// The character a dialog's ProcessKeyDown compares against; codes outside
// the table come back unchanged.
int GetCharByKeyCode(int keyCode);

// The next (previous) visible, enabled text field of the control's dialog in
// registration order, wrapping around; null when there is none other.
CGenericControl* GetNextVisibleEditBox(CGenericControl* control);
CGenericControl* GetPrevVisibleEditBox(CGenericControl* control);

TARVELLO_NS_END
