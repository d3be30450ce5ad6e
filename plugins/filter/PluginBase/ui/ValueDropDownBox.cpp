/*
 * Keeps a list of texts beside a list of numbers and stores the choice in the holder as a number,
 * not as an index. Drawing looks the entry up from the holder's integer each time, so a value set
 * elsewhere shows at the next draw. A click builds a fresh menu from the lists, and the picked
 * entry's number goes back through SetInt. Separators sit in the same lists and take up an index.
 */
#include "ui/ValueDropDownBox.h"

#include <algorithm>

#include "ui/ContextMenu.h"
#include "ui/ControlVariants.h"
#include "ui/GenericButton.h"
#include "ui/GenericControl.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

bool IsSmallFont(CDFont font) { return font == 7 || font == 8 || font == 9; }

}  // namespace

CValueDropDownBox::CValueDropDownBox(CGenericControl* owner, CValueHolder* holder)
    : CValueComponent(owner, holder), m_style(0) {}

CValueDropDownBox::~CValueDropDownBox() = default;

void CValueDropDownBox::AddEntry(const UIChar* text, unsigned int value) {
  UIString copy(text ? text : UI_TEXT(""));
  m_texts.Add(&copy);
  m_values.Add(&value);
}

void CValueDropDownBox::AddEntry(const UIChar* text) {
  // Separators count as well: "A", a separator and "B" added to an empty box get the numbers 0,
  // 65535 and 2.
  AddEntry(text, static_cast<unsigned int>(m_texts.GetCount()));
}

void CValueDropDownBox::AddSeparator() { AddEntry(UI_TEXT(""), kSeparator); }

void CValueDropDownBox::RemoveAll() {
  m_texts.Clear();
  m_values.Clear();
}

void CValueDropDownBox::SelectEntry(unsigned int value) { SetInt(static_cast<int>(value)); }

int CValueDropDownBox::GetEntriesCount() { return m_texts.GetCount(); }

const UIChar* CValueDropDownBox::GetEntryText(int index) {
  if (index < 0 || index >= m_texts.GetCount()) return nullptr;
  return m_texts.Get(index)->c_str();
}

unsigned int CValueDropDownBox::GetEntryValue(int index) {
  if (index < 0 || index >= m_values.GetCount()) return 0;
  return *m_values.Get(index);
}

bool CValueDropDownBox::IsSeparator(int index) {
  const UIChar* text = GetEntryText(index);
  // Both tests matter: an entry with visible text may also have the number 65535 and can still be
  // picked.
  return text && !*text && index < m_values.GetCount() && GetEntryValue(index) == kSeparator;
}

bool CValueDropDownBox::ShowsAsSeparator(int index) {
  if (IsSeparator(index)) return true;
  const UIChar* text = GetEntryText(index);
  return ControlVariants::kEmptyEntriesAreSeparators && text && !*text;
}

int CValueDropDownBox::GetSelection() {
  unsigned int current = static_cast<unsigned int>(GetInt());
  int n = std::min(m_texts.GetCount(), m_values.GetCount());
  for (int i = 0; i < n; ++i)
    if (GetEntryValue(i) == current) return i;
  // Without a match the box shows the first entry's text, while the holder keeps its own number.
  return 0;
}

const UIChar* CValueDropDownBox::GetSelectionText() {
  const UIChar* text = GetEntryText(GetSelection());
  return text ? text : UI_TEXT("");
}

void CValueDropDownBox::ShowDropDown() {
  if (!m_control) return;
  CDRect r;
  GetDrawRect(&r);
  CDPoint anchor = MakeCDPoint(r.bottom, r.left);
  // Items are told apart by their entry (the id is the entry's index + 1),
  // so every number can be chosen, 65534 and 0xFFFFFFFF included.
  CContextMenu menu;
  unsigned int current = static_cast<unsigned int>(GetInt());
  int n = std::min(m_texts.GetCount(), m_values.GetCount());
  int checked = -1;
  for (int i = 0; i < n; ++i) {
    if (ShowsAsSeparator(i)) {
      menu.AddSeparator();
      continue;
    }
    menu.AddItem(GetEntryText(i), i + 1);
    // Only the first match is checked: with the numbers 10, 20, 20 and the value 20, that is the
    // item with id 2. Without a match no item is checked, whereas GetSelection falls back to 0.
    if (checked < 0 && GetEntryValue(i) == current) checked = i;
  }
  if (checked >= 0) menu.CheckItem(checked + 1, true);
  int chosen = menu.ShowMenu(m_control, &anchor);
  // An id outside 1 to n, or one of a separator, leaves the holder's value as it was.
  if (chosen > 0 && chosen <= n && !ShowsAsSeparator(chosen - 1)) SetInt(static_cast<int>(GetEntryValue(chosen - 1)));
}

int CValueDropDownBox::GetArrowWidth() { return IsSmallFont(GetFont()) ? 15 : 19; }

void CValueDropDownBox::OnDraw(MacControlDC* dc) {
  if (!dc || !m_control) return;
  CGenericControl* owner = m_control;
  bool small = IsSmallFont(owner->GetFont());
  int arrowWidth = small ? 15 : 19, s = small ? 1 : 2;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  CDRect a = r;
  a.right = static_cast<int16_t>(r.right - arrowWidth);
  CDColor bg = owner->GetBackgroundColor(dc);
  bool enabled = owner->IsEnabled(), hot = owner->IsHot();
  auto* button = dynamic_cast<CGenericButton*>(owner);
  bool pressed = button && button->IsPressed();
  // One part of the box: a flat face framed only while hot or pressed, or a
  // framed button face.
  auto face = [&](CDRect part, bool focusFrame) {
    if (m_style == 1) {
      if (hot || pressed) {
        dc->DrawButton(&part, enabled, hot, pressed, false, false, &bg, 0, nullptr);
      } else {
        dc->FillRect(&part, bg);
        dc->DrawRect(&part, dc->Lighten3DColor(bg));
      }
    } else {
      dc->DrawButton(&part, enabled, hot, pressed, false, focusFrame, &bg, m_style, nullptr);
    }
  };
  face(a, owner->HasFocus());
  CDRect b = r;
  // In styles 1 and 2 the arrow part begins 2 inside the text part. With r from 0 to 100 and an
  // arrow width of 19, a ends at 81 and b starts at 79; in other styles b starts at 81.
  b.left = static_cast<int16_t>(a.right - (m_style == 1 || m_style == 2 ? 2 : 0));
  face(b, false);
  CDColor color = dc->GetTextColor();
  if (hot) color = dc->Lighten3DColor(color);
  // Tested last, so the inactive colour wins over the hot one.
  if (!enabled) color = dc->GetInactiveTextColor();
  int x = (b.left + b.right) / 2, y = (r.top + r.bottom) / 2;
  // A triangle pointing down, as v grows downward. With s = 2 the tip lies 2 below the centre and
  // the base 2 above it, reaching 4 to each side; the tip is repeated to close the outline.
  CDPoint arrow[4] = {MakeCDPoint(y + s, x), MakeCDPoint(y - s, x - 2 * s), MakeCDPoint(y - s, x + 2 * s),
                      MakeCDPoint(y + s, x)};
  dc->FillPolygon(arrow, 4, color);
  dc->DrawPolygon(arrow, 4, color);
  CDRect text = MakeCDRect(a.top + 3, a.left + 4, a.bottom - 3, a.right - 3);
  dc->DrawTextAlign(GetSelectionText(), owner->GetFont(), &text, color, owner->GetTextAlign(), false, 0, false, 0);
  dc->EndDraw();
}

TARVELLO_NS_END
