/*
 * Translates between GDK key values and the toolkit's key codes through one constant table,
 * scanned from the top in both directions. An event is first reduced to the value its key gives
 * without modifiers, then looked up like a plain key value. The table is never written, so the
 * lookups share no changing state.
 */
#include "ui/platform/MacKeyCodes.h"

#include <gdk/gdkkeysyms.h>

TARVELLO_NS_BEGIN

namespace {

struct KeyEntry {
  guint keyval;
  int code;
};

// Key values are unique, but codes may repeat: Tab and ISO_Left_Tab both give 48. The order within
// such a group matters, since the reverse lookup returns the first match. Letters must be entered
// in lower case, or the forward lookup can't find them.
const KeyEntry kKeyTable[] = {
    {GDK_KEY_a, 0},   {GDK_KEY_s, 1},   {GDK_KEY_d, 2},   {GDK_KEY_f, 3},   {GDK_KEY_h, 4},
    {GDK_KEY_g, 5},   {GDK_KEY_z, 6},   {GDK_KEY_x, 7},   {GDK_KEY_c, 8},   {GDK_KEY_v, 9},
    {GDK_KEY_b, 11},  {GDK_KEY_q, 12},  {GDK_KEY_w, 13},  {GDK_KEY_e, 14},  {GDK_KEY_r, 15},
    {GDK_KEY_y, 16},  {GDK_KEY_t, 17},  {GDK_KEY_1, 18},  {GDK_KEY_2, 19},  {GDK_KEY_3, 20},
    {GDK_KEY_4, 21},  {GDK_KEY_6, 22},  {GDK_KEY_5, 23},  {GDK_KEY_equal, 24}, {GDK_KEY_9, 25},
    {GDK_KEY_7, 26},  {GDK_KEY_minus, 27}, {GDK_KEY_8, 28}, {GDK_KEY_0, 29}, {GDK_KEY_bracketright, 30},
    {GDK_KEY_o, 31},  {GDK_KEY_u, 32},  {GDK_KEY_bracketleft, 33}, {GDK_KEY_i, 34}, {GDK_KEY_p, 35},
    {GDK_KEY_Return, 36}, {GDK_KEY_l, 37}, {GDK_KEY_j, 38}, {GDK_KEY_apostrophe, 39}, {GDK_KEY_k, 40},
    {GDK_KEY_semicolon, 41}, {GDK_KEY_backslash, 42}, {GDK_KEY_comma, 43}, {GDK_KEY_slash, 44},
    {GDK_KEY_n, 45},  {GDK_KEY_m, 46},  {GDK_KEY_period, 47}, {GDK_KEY_Tab, 48}, {GDK_KEY_ISO_Left_Tab, 48},
    {GDK_KEY_space, 49}, {GDK_KEY_grave, 50}, {GDK_KEY_BackSpace, 51}, {GDK_KEY_Escape, 53},
    {GDK_KEY_Control_L, 55}, {GDK_KEY_Control_R, 55}, {GDK_KEY_Shift_L, 56}, {GDK_KEY_Caps_Lock, 57},
    {GDK_KEY_Alt_L, 58}, {GDK_KEY_Meta_L, 58}, {GDK_KEY_ISO_Level3_Shift, 58}, {GDK_KEY_Shift_R, 60},
    {GDK_KEY_Alt_R, 61}, {GDK_KEY_Meta_R, 61},
    {GDK_KEY_KP_Decimal, 65}, {GDK_KEY_KP_Multiply, 67}, {GDK_KEY_KP_Add, 69}, {GDK_KEY_KP_Divide, 75},
    {GDK_KEY_KP_Enter, 76}, {GDK_KEY_KP_Subtract, 78}, {GDK_KEY_KP_Equal, 81},
    {GDK_KEY_KP_0, 82}, {GDK_KEY_KP_1, 83}, {GDK_KEY_KP_2, 84}, {GDK_KEY_KP_3, 85}, {GDK_KEY_KP_4, 86},
    {GDK_KEY_KP_5, 87}, {GDK_KEY_KP_6, 88}, {GDK_KEY_KP_7, 89}, {GDK_KEY_KP_8, 91}, {GDK_KEY_KP_9, 92},
    {GDK_KEY_F5, 96}, {GDK_KEY_F6, 97}, {GDK_KEY_F7, 98}, {GDK_KEY_F3, 99}, {GDK_KEY_F8, 100},
    {GDK_KEY_F9, 101}, {GDK_KEY_F11, 103}, {GDK_KEY_F10, 109}, {GDK_KEY_F12, 111},
    {GDK_KEY_Home, 115}, {GDK_KEY_Page_Up, 116}, {GDK_KEY_Delete, 117}, {GDK_KEY_F4, 118},
    {GDK_KEY_End, 119}, {GDK_KEY_F2, 120}, {GDK_KEY_Page_Down, 121}, {GDK_KEY_F1, 122},
    {GDK_KEY_Left, 123}, {GDK_KEY_Right, 124}, {GDK_KEY_Down, 125}, {GDK_KEY_Up, 126},
};

}  // namespace

// Code 0 is a real key ("a"), so a miss has to be -1; test the result with >= 0, not for truth.
int MacKeyCodeFromKeyval(guint keyval) {
  guint lower = gdk_keyval_to_lower(keyval);
  for (const KeyEntry& e : kKeyTable)
    if (e.keyval == lower) return e.code;
  return -1;
}

// Shift+1 arrives as "exclam", which has no entry; translated with no modifiers it becomes "1",
// giving 18. The event's group is kept, so the active layout decides which character counts.
// Modifier keys skip the translation, and a null event gives -1.
int MacKeyCodeFromEvent(const GdkEventKey* event) {
  if (!event) return -1;
  guint keyval = event->keyval;
  // The key without modifiers, when the table knows it (keypad keys whose
  // plain level has no code keep their own value).
  if (!IsModifierKeyval(keyval)) {
    GdkDisplay* display = gdk_window_get_display(event->window);
    guint base = 0;
    if (display &&
        gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), event->hardware_keycode,
                                            static_cast<GdkModifierType>(0), event->group, &base, nullptr, nullptr,
                                            nullptr) &&
        MacKeyCodeFromKeyval(base) >= 0)
      keyval = base;
  }
  return MacKeyCodeFromKeyval(keyval);
}

// Shared codes come back as their first entry: 58 gives Alt_L, 55 Control_L. Letters come back in
// lower case.
guint KeyvalFromMacKeyCode(int keyCode) {
  for (const KeyEntry& e : kKeyTable)
    if (e.code == keyCode) return e.keyval;
  return 0;
}

// The Super keys count as modifiers here but have no table entry, so their events end as -1.
bool IsModifierKeyval(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_ISO_Level3_Shift:
      return true;
    default:
      return false;
  }
}

TARVELLO_NS_END
