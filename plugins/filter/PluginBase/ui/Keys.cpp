/*
 * Tracks which keys are down, turns key codes into characters and finds neighbouring text fields.
 * NoteKey feeds two static sets, the keys now down and the keys with an event since the last
 * Reset; IsPressed answers from them and asks GDK only about a modifier that has no event yet. The
 * text field search walks the control registry of the dialog.
 */
#include "ui/Keys.h"

#include <gtk/gtk.h>

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

namespace {

bool IsModifierCode(int code) { return code == 55 || code == 56 || code == 58 || code == 59 || code == 60 || code == 61; }

// Both codes of a pair share one mask, so 56 and 60 each report Shift on either side. Without a
// default display a modifier counts as up.
bool ModifierHeldNow(int code) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
  switch (code) {
    case 56:
    case 60: return state & GDK_SHIFT_MASK;
    case 55:
    case 59: return state & GDK_CONTROL_MASK;
    case 58:
    case 61: return state & GDK_MOD1_MASK;
    default: return false;
  }
}

}  // namespace

std::set<int>& CKeyState::Pressed() {
  static std::set<int> keys;
  return keys;
}

std::set<int>& CKeyState::Seen() {
  static std::set<int> keys;
  return keys;
}

bool CKeyState::IsPressed(int keyCode) {
  if (Pressed().count(keyCode)) return true;
  // Once an event for a modifier is recorded, the sets alone decide: after NoteKey(56, false) the
  // answer is false without a look at the keyboard.
  if (IsModifierCode(keyCode) && !Seen().count(keyCode)) return ModifierHeldNow(keyCode);
  return false;
}

void CKeyState::NoteKey(int keyCode, bool pressed) {
  if (keyCode < 0) return;
  // A release counts as seen too, otherwise IsPressed would go on asking GDK.
  Seen().insert(keyCode);
  if (pressed)
    Pressed().insert(keyCode);
  else
    Pressed().erase(keyCode);
}

// Both sets go together. If Seen stayed, a modifier held while the focus returns would be reported
// as up.
void CKeyState::Reset() {
  Pressed().clear();
  Seen().clear();
}

bool IsKeyPressed(int keyCode) { return CKeyState::IsPressed(keyCode); }

// Letters come back in upper case whatever Shift does. Several codes may share a character: 27 and
// 78 both give '-'.
int GetCharByKeyCode(int keyCode) {
  switch (keyCode) {
    case 0: return 'A';
    case 1: return 'S';
    case 2: return 'D';
    case 3: return 'F';
    case 4: return 'H';
    case 6: return 'Z';
    case 7: return 'X';
    case 8: return 'C';
    case 9: return 'V';
    case 11: return 'B';
    case 12: return 'Q';
    case 13: return 'W';
    case 14: return 'E';
    case 15: return 'R';
    case 16: return 'Y';
    case 17: return 'T';
    case 18: return '1';
    case 19: return '2';
    case 20: return '3';
    case 21: return '4';
    case 22: return '6';
    case 23: return '5';
    case 24: return '=';
    case 25: return '9';
    case 26: return '7';
    case 27: return '-';
    case 28: return '8';
    case 29: return '0';
    case 30: return ']';
    case 31: return 'O';
    case 33: return '[';
    case 35: return 'P';
    case 37: return 'L';
    case 40: return 'K';
    case 43: return ',';
    case 45: return 'N';
    case 46: return 'M';
    case 47: return '.';
    case 49: return ' ';
    case 67: return '*';
    case 69: return '+';
    case 78: return '-';
    default: return keyCode;
  }
}

namespace {

bool IsUsableEditBox(CGenericControl* c) {
  return c->GetPlatformControlType() == PLATFORM_VIEW_TEXT_FIELD && c->IsVisible() && c->IsEnabled();
}

CGenericControl* FindEditBox(CGenericControl* control, bool forward) {
  if (!control) return nullptr;
  CGenericDialog* dialog = control->GetDialog();
  if (!dialog) return nullptr;
  CDialogControlCollection* registry = dialog->GetControlRegistry();
  int count = registry->GetControlCount();
  void* view = control->GetControlHandle();
  int start = -1;
  for (int i = 0; i < count; ++i) {
    CGenericControl* c = registry->GetControl(i);
    // A control that is not registered itself is still found through a native view it shares with
    // a registered one. A null view is not compared, or two controls without views would match.
    if (c == control || (view && c->GetControlHandle() == view)) {
      start = i;
      break;
    }
  }
  if (start < 0) return nullptr;
  int step = forward ? 1 : -1;
  for (int i = start + step; i >= 0 && i < count; i += step)
    if (IsUsableEditBox(registry->GetControl(i))) return registry->GetControl(i);
  // The second pass wraps around: with usable fields at 1, 4 and 6, going forward from 6 finds
  // nothing in the first pass and returns 1 here.
  for (int i = forward ? 0 : count - 1; i >= 0 && i < count; i += step) {
    CGenericControl* c = registry->GetControl(i);
    if (!IsUsableEditBox(c)) continue;
    // Reaching the starting control again means that no other field is usable.
    if (c == control || (view && c->GetControlHandle() == view)) return nullptr;
    return c;
  }
  return nullptr;
}

}  // namespace

CGenericControl* GetNextVisibleEditBox(CGenericControl* control) { return FindEditBox(control, true); }

CGenericControl* GetPrevVisibleEditBox(CGenericControl* control) { return FindEditBox(control, false); }

TARVELLO_NS_END
