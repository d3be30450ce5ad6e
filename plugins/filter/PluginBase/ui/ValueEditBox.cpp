/*
 * Edits the holder's integer as text without keeping a text of its own: ValueText makes the text
 * anew from the integer whenever it is needed. A key press changes a copy of that text, and
 * OnKeyDown stores the result only if it reads as a number within the holder's range. The box
 * itself remembers just the caret, the selection's anchor (-1 for none), the blink state and the
 * character boundaries. OnDraw measures those boundaries while the box has the focus, and the
 * mouse methods depend on them to turn a position into a caret index. One timer, shared by all
 * boxes, blinks the caret.
 */
#include "ui/ValueEditBox.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/Clipboard.h"
#include "ui/GenericControl.h"
#include "ui/Keys.h"
#include "ui/MacControlDC.h"
#include "ui/platform/MacKeyCodes.h"

TARVELLO_NS_BEGIN

CValueEditBoxTimer* CValueEditBoxTimer::self = nullptr;
// Counts AddBox calls not yet matched by RemoveBox; the shared timer exists while it is above 0.
int CValueEditBoxTimer::refCount = 0;

namespace {

// Only picks the keys worth looking up. The character comes from the keyboard layout afterwards,
// and OnKeyDown still checks that it is a digit.
bool IsDigitKeyCode(int code) {
  switch (code) {
    case 18: case 19: case 20: case 21: case 22: case 23: case 25: case 26: case 28: case 29:
      return true;
    default:
      return code >= 82 && code <= 92;
  }
}

// The spacing character a dead key leaves when it is finished with a space.
guint32 SpacingFormOfDeadKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_dead_grave: return '`';
    case GDK_KEY_dead_acute: return 0xB4;
    case GDK_KEY_dead_circumflex: return '^';
    case GDK_KEY_dead_tilde: return '~';
    case GDK_KEY_dead_macron: return 0xAF;
    case GDK_KEY_dead_breve: return 0x2D8;
    case GDK_KEY_dead_abovedot: return 0x2D9;
    case GDK_KEY_dead_diaeresis: return 0xA8;
    case GDK_KEY_dead_abovering: return 0xB0;
    case GDK_KEY_dead_doubleacute: return 0x2DD;
    case GDK_KEY_dead_caron: return 0x2C7;
    case GDK_KEY_dead_cedilla: return 0xB8;
    case GDK_KEY_dead_ogonek: return 0x2DB;
    default: return 0;
  }
}

// The character of a key value, dead keys included; 0 when it has none.
guint32 CharacterOfKeyval(guint keyval) {
  if (guint32 spacing = SpacingFormOfDeadKey(keyval)) return spacing;
  return gdk_keyval_to_unicode(keyval);
}

// The key value the layout gives the physical key of the key event being
// handled, when that event is the key with this code: its level under the
// Shift, Caps Lock and Num Lock state (Command and Option do not change a
// digit). 0 when no such event is being handled.
guint KeyvalOfCurrentEvent(int keyCode) {
  // GTK hands out a copy of the event, so every path below has to reach gdk_event_free.
  GdkEvent* event = gtk_get_current_event();
  if (!event) return 0;
  guint keyval = 0;
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    GdkEventKey* key = &event->key;
    if (MacKeyCodeFromEvent(key) == keyCode) {
      GdkDisplay* display = key->window ? gdk_window_get_display(key->window) : gdk_display_get_default();
      auto state = static_cast<GdkModifierType>(key->state & (GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_MOD2_MASK));
      if (!display || !gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), key->hardware_keycode,
                                                           state, key->group, &keyval, nullptr, nullptr, nullptr))
        keyval = 0;
    }
  }
  gdk_event_free(event);
  return keyval;
}

// Reads a decimal number: leading blanks, one sign, digits up to the first
// other character; no digits give 0. False when it does not fit an int.
bool ParseNumber(const UIString& text, int& number) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // One more than INT_MAX is let through because "-2147483648" is valid; without the minus sign
    // the range test below refuses it. Stopping here also keeps value from overflowing on long
    // digit strings.
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  number = static_cast<int>(value);
  return true;
}

UIString NumberText(long long v) {
  std::string digits = std::to_string(v);
  return UIString(digits.begin(), digits.end());
}

}  // namespace

CValueEditBox::CValueEditBox(CGenericControl* control, CValueHolder* holder)
    : CValueComponent(control, holder), m_caret(0), m_anchor(-1), m_boundaries{}, m_caretOn(true) {
  CValueEditBoxTimer::AddBox(this);
}

CValueEditBox::~CValueEditBox() { CValueEditBoxTimer::RemoveBox(this); }

UIString CValueEditBox::ValueText() {
  int v = GetInt();
  ValueFormat format = m_holder ? m_holder->GetFormat() : VF_Plain;
  UIString text;
  // The sign is part of the text, so caret indexes count it: 25 in a signed format is "+25" with
  // carets 0 to 3. Zero gets no sign, and no percent sign is added.
  if ((format == VF_Signed || format == VF_SignedPercent) && v > 0) text = UI_TEXT("+");
  text += NumberText(v);
  if (static_cast<int>(text.size()) > kMaxText) text.resize(kMaxText);
  return text;
}

void CValueEditBox::GetValueText(UIChar* buffer, int maxChars) {
  if (!buffer || maxChars <= 0) return;
  UIString text = ValueText();
  size_t n = std::min(text.size(), static_cast<size_t>(maxChars - 1));
  std::copy(text.begin(), text.begin() + static_cast<long>(n), buffer);
  buffer[n] = 0;
}

int CValueEditBox::CalcCurrentPos(int x) {
  int n = static_cast<int>(ValueText().size());
  if (m_boundaries[0] > x) return 0;
  // A position on a character puts the caret behind it. With "123" and boundaries 76, 84, 92, 100,
  // x = 75 gives 0, x = 80 gives 1, x = 90 gives 2 and x = 95 gives 3.
  for (int i = 0; i <= n - 2; ++i)
    if (m_boundaries[i] <= x && x < m_boundaries[i + 1]) return i + 1;
  return n;
}

void CValueEditBox::OnMouseDown(CDPoint* point) {
  if (!point) return;
  m_caret = CalcCurrentPos(point->h);
  m_anchor = -1;
  m_caretOn = true;
}

void CValueEditBox::OnMouseTrack(CDPoint* point) {
  if (!point) return;
  int old = m_caret;
  m_caret = CalcCurrentPos(point->h);
  // The first move away from the pressed position makes that position the anchor, and coming back
  // to it drops the selection. Pressing at 2 and dragging to 4 selects 2 to 4; dragging back to 2
  // selects nothing.
  if (m_anchor == -1 && m_caret != old)
    m_anchor = old;
  else if (m_caret == m_anchor)
    m_anchor = -1;
  m_caretOn = true;
}

bool CValueEditBox::OnSetCursor(CDPoint* point) {
  if (!m_control || !HitTest(point) || !m_control->IsEnabled() || !m_control->HasFocus()) return false;
  m_control->SetIBeamCursor();
  return true;
}

bool CValueEditBox::SelectionOf(int n, int& lo, int& hi) const {
  // The value can change while caret and anchor stay, so both are checked against the current
  // length. Anchor 4 and caret 1 in five characters give lo = 1, hi = 4, with hi exclusive; once
  // only three characters are left, the anchor is out of range and nothing is selected.
  int c = std::min(m_caret, n);
  if (m_anchor < 0 || m_anchor > n || m_anchor == c) return false;
  lo = std::min(m_anchor, c);
  hi = std::max(m_anchor, c);
  return true;
}

bool CValueEditBox::GetSelection(const UIChar* text, int& lo, int& hi, UIChar*& copy, bool rangeOnly) {
  int n = static_cast<int>(UITextLength(text));
  if (!SelectionOf(n, lo, hi)) return false;
  if (!rangeOnly) {
    // The caller owns this array and must release it with delete[]. Without a selection, or with
    // rangeOnly set, copy is left untouched.
    copy = new UIChar[static_cast<size_t>(hi - lo + 1)];
    std::copy(text + lo, text + hi, copy);
    copy[hi - lo] = 0;
  }
  return true;
}

bool CValueEditBox::DeleteSelection(UIChar* text) {
  int lo = 0, hi = 0;
  UIChar* unused = nullptr;
  if (!text || !GetSelection(text, lo, hi, unused, true)) return false;
  int n = static_cast<int>(UITextLength(text));
  // The + 1 moves the terminating null along with the tail: cutting 1 to 3 out of "12345" leaves
  // "145".
  std::copy(text + hi, text + n + 1, text + lo);
  m_caret = lo;
  m_anchor = -1;
  return true;
}

bool CValueEditBox::GetNumericCharacter(int keyCode, UIChar& ch) {
  if (!IsDigitKeyCode(keyCode)) return false;
  guint keyval = KeyvalOfCurrentEvent(keyCode);
  // A key given without its event (a synthetic press) is the table's key.
  if (!keyval) keyval = KeyvalFromMacKeyCode(keyCode);
  guint32 c = CharacterOfKeyval(keyval);
  if (c == 0) return false;
  // The first UTF-16 unit of the character.
  ch = static_cast<UIChar>(c >= 0x10000 ? 0xD800 + ((c - 0x10000) >> 10) : c);
  return true;
}

void CValueEditBox::ToggleCursorBlink() {
  // Only the enabled box with the focus shows a caret, so the other boxes are not redrawn on a
  // tick.
  if (!m_control || !m_control->IsEnabled() || !m_control->HasFocus()) return;
  m_caretOn = !m_caretOn;
  m_control->RedrawControl(true, false);
}

// Returns true when the key is used up, even if the value stays the same, and false to pass it on.
bool CValueEditBox::OnKeyDown(int key) {
  UIString text = ValueText();
  const int n = static_cast<int>(text.size());
  const int oldCaret = m_caret, oldAnchor = m_anchor;
  int c = std::min(m_caret, n);
  int k = GetCharByKeyCode(key);
  bool shift = CGenericControl::IsShiftPressed();
  int lo = 0, hi = 0;
  // Also moves c to the start of the removed range, so that an insertion afterwards lands where
  // the selection was.
  auto removeSelection = [&]() {
    if (!SelectionOf(static_cast<int>(text.size()), lo, hi)) return false;
    text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    m_caret = c = lo;
    m_anchor = -1;
    return true;
  };
  UIChar digit = 0;
  // With Ctrl or Alt held only the clipboard's keys are the box's: the other
  // shortcuts (Ctrl+0, Ctrl+N, Alt+]) go on to the dialog.
  const bool command = CGenericControl::IsCtrlPressed(), option = CGenericControl::IsAltPressed();
  if ((command || option) && !(command && !option && (k == 'C' || k == 'X' || k == 'V'))) return false;
  if (k == '+' || (k == '=' && shift) || k == '-') {
    int number = 0;
    ParseNumber(text, number);
    // The keys set the sign and do not toggle it: minus turns 25 into -25 and leaves -25 alone.
    // The wider type lets INT_MIN have a magnitude, which ParseNumber then refuses as too large.
    long long magnitude = std::llabs(static_cast<long long>(number));
    text = NumberText(k == '-' ? -magnitude : magnitude);
  } else if (key == KEY_DELETE || key == KEY_FORWARD_DELETE) {
    if (!removeSelection()) {
      // KEY_DELETE takes the character before the caret, KEY_FORWARD_DELETE the one after it.
      // Deleting the only digit leaves an empty text, which reads as 0 and is accepted if the
      // range includes 0.
      int pos = key == KEY_DELETE ? c - 1 : c;
      if (pos < 0 || pos >= n) return true;
      text.erase(static_cast<size_t>(pos), 1);
      if (key == KEY_DELETE) m_caret = c - 1;
    }
  } else if (GetNumericCharacter(key, digit) && digit >= '0' && digit <= '9') {
    removeSelection();
    if (static_cast<int>(text.size()) < kMaxText) {
      text.insert(static_cast<size_t>(c), 1, digit);
      m_caret = c + 1;
    }
  } else if (CGenericControl::IsCtrlPressed() && (k == 'C' || k == 'X')) {
    if (SelectionOf(n, lo, hi)) {
      UIString selected = text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
      // Cutting removes the text only after the clipboard has accepted it.
      if (SetClipboardText(WideText(selected).c_str()) && k == 'X') removeSelection();
    }
  } else if (CGenericControl::IsCtrlPressed() && k == 'V') {
    wchar_t* pasted = GetClipboardText();
    if (pasted) {
      UIString p = UIText(pasted);
      std::free(pasted);
      // The length is counted with the selection still in place; a paste that exceeds kMaxText
      // this way leaves the text alone.
      if (n + static_cast<int>(p.size()) < kMaxText + 1) {
        removeSelection();
        text.insert(static_cast<size_t>(c), p);
        m_caret = c + static_cast<int>(p.size());
      }
    }
  } else if (key == KEY_HOME || key == KEY_END || key == KEY_LEFT || key == KEY_RIGHT) {
    // With Shift the first move anchors the selection at the caret and later moves keep that
    // anchor; a move without Shift drops it.
    if (!(shift && m_anchor != -1)) m_anchor = shift ? c : -1;
    m_caretOn = true;
    if (key == KEY_HOME)
      m_caret = 0;
    else if (key == KEY_END)
      m_caret = n;
    else if (key == KEY_LEFT)
      m_caret = c > 0 ? c - 1 : c;
    else
      m_caret = c < n ? c + 1 : c;
    return true;
  } else {
    return false;
  }
  // The edited text takes effect at once when it is a number in the range;
  // otherwise the edit is refused as a whole.
  int number = 0;
  // With a range of 0 to 100, typing 5 behind "50" gives "505", which is refused. Only caret and
  // anchor need restoring, since the shown text still comes from the unchanged integer.
  if (!ParseNumber(text, number) || !m_holder || number < m_holder->GetMinValue() ||
      number > m_holder->GetMaxValue()) {
    m_caret = oldCaret;
    m_anchor = oldAnchor;
    return true;
  }
  SetInt(number);
  m_caretOn = true;
  return true;
}

void CValueEditBox::OnDraw(MacControlDC* dc) {
  if (!dc || !m_control) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  UIString text = ValueText();
  const int n = static_cast<int>(text.size());
  CDColor bg = m_control->GetBackgroundColor(dc);
  CDFont font = GetFont();
  if (m_control->IsEnabled() && m_control->HasFocus()) {
    dc->FillRect(&d, dc->GetWhiteColor());
    CDRect frame = d;
    dc->Draw3DFrame(&frame, true, false, &bg);
    CDRect t = MakeCDRect(d.top + 2, d.left + 2, d.bottom - 2, d.right - 2);
    dc->DrawTextAlign(text.c_str(), font, &t, dc->GetBlackColor(), TEXT_ALIGN_RIGHT, false, 0, false, 0);
    int w0 = 0, h = 0;
    dc->GetTextSize(UI_TEXT("0"), font, w0, h, false);
    for (int i = 0; i <= n; ++i) {
      int w = 0;
      // The text is right-aligned, so each boundary is measured back from the right edge. The
      // added "0" is subtracted again through w0: with digits 8 wide and t.right = 100, "123"
      // gives 76, 84, 92 and 100, the last from the "0" alone.
      UIString tail = text.substr(static_cast<size_t>(i)) + UI_TEXT("0");
      dc->GetTextSize(tail.c_str(), font, w, h, false);
      m_boundaries[i] = t.right - (w - w0);
    }
    // If the text grows before the next draw, CalcCurrentPos reads the right edge in these slots
    // instead of values from an earlier text.
    for (int i = n + 1; i <= n + 5 && i < 255; ++i) m_boundaries[i] = t.right;
    int lo = 0, hi = 0;
    if (SelectionOf(n, lo, hi)) {
      // The band is exactly as wide as the selected characters, so drawing them left-aligned puts
      // them over the same characters drawn above.
      CDRect band = MakeCDRect(t.top, m_boundaries[lo], t.bottom, m_boundaries[hi]);
      dc->FillRect(&band, dc->Get3DLightColor());
      UIString selected = text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
      dc->DrawTextAlign(selected.c_str(), font, &band, dc->GetWhiteColor(), TEXT_ALIGN_LEFT, false, 0, false, 0);
    }
    if (m_caretOn) {
      int x = m_boundaries[std::min(m_caret, n)] - 1;
      CDPoint top = MakeCDPoint(t.top, x), bottom = MakeCDPoint(t.bottom - 1, x);
      dc->DrawLine(&top, &bottom, dc->GetBlackColor());
    }
  } else {
    CDRect t = MakeCDRect(d.top + 2, d.left + 2, d.bottom - 3, d.right - 2);
    CDColor color = dc->GetTextColor();
    if (m_control->IsHot()) color = dc->Lighten3DColor(color);
    if (!m_control->IsEnabled()) color = dc->GetInactiveTextColor();
    dc->DrawTextAlign(text.c_str(), font, &t, color, TEXT_ALIGN_RIGHT, false, 0, false, 0);
    if (m_control->IsEnabled() && m_control->IsHot()) {
      // Undoes the insets of t: the outline meets d at the top, left and right and ends 1 above
      // its bottom.
      CDRect outline = MakeCDRect(t.top - 2, t.left - 2, t.bottom + 2, t.right + 2);
      dc->DrawRect(&outline, dc->Darken3DColor(bg));
    }
  }
  dc->EndDraw();
}

CValueEditBoxTimer::CValueEditBoxTimer() = default;

CValueEditBoxTimer::~CValueEditBoxTimer() = default;

void CValueEditBoxTimer::AddBox(CValueEditBox* box) {
  // The first box creates the timer and the last RemoveBox deletes it. Calls are counted, not set
  // members, so each AddBox needs exactly one RemoveBox.
  if (refCount++ == 0) {
    self = new CValueEditBoxTimer();
    self->StartTimer(500);
  }
  self->m_boxes.insert(box);
}

void CValueEditBoxTimer::RemoveBox(CValueEditBox* box) {
  if (!self) return;
  self->m_boxes.erase(box);
  if (--refCount == 0) {
    delete self;
    self = nullptr;
  }
}

void CValueEditBoxTimer::OnTimer() {
  // A copy: a redraw must not change the set under the walk.
  std::set<CValueEditBox*> boxes = m_boxes;
  // The lookup in m_boxes skips a box that was removed during this walk before its pointer is
  // used.
  for (CValueEditBox* box : boxes)
    if (m_boxes.count(box)) box->ToggleCursorBlink();
}

TARVELLO_NS_END
