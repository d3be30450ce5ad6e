/*
 * Turns a click into a change of the bound integer and draws that integer as a tick, a mixed mark
 * or a radio dot. OnClicked writes the value and announces it before running the base button's
 * click; since the announcement may destroy the control, IsAlive is tested before going on. Radio
 * buttons share one integer, each with its own checked value, so after a click the whole group is
 * refreshed to move the dot. Drawing reads the value afresh and keeps no state of its own.
 */
#include "ui/FilterCheckbox.h"

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CFilterCheckbox::CFilterCheckbox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterParameterButton(parent, text, value, VF_Plain) {
  Init();
}

CFilterCheckbox::CFilterCheckbox(CGenericControl* parent, const UIChar* text, int* data)
    : CFilterParameterButton(parent, text, data, VF_Plain) {
  Init();
}

void CFilterCheckbox::Init() {
  m_radioMode = false;
  m_checkedValue = 1;
  SetHeight(16);
  SetShadowedText(true);
}

CFilterCheckbox::~CFilterCheckbox() = default;

bool CFilterCheckbox::IsChecked() { return GetInt() == m_checkedValue; }

// Outside radio mode a mixed value such as -1 goes to 0, not to 1. In radio mode a click on the
// button already chosen writes and announces nothing.
void CFilterCheckbox::OnClicked(CDPoint* point) {
  int v = GetInt();
  if (m_radioMode) {
    if (v != m_checkedValue) {
      SetInt(m_checkedValue);
      OnValueChanged();
    }
  } else {
    SetInt(v == 0 ? 1 : 0);
    OnValueChanged();
  }
  if (IsAlive(this)) CFilterParameterButton::OnClicked(point);
}

void CFilterCheckbox::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  dc->FillRect(&d, GetBackgroundColor(dc));
  d.left = static_cast<int16_t>(d.left + 1);
  bool enabled = IsEnabled();
  int s = BoxSizeOfFont(GetFont());
  // Centres the box vertically: a height of 16 and a 14-pixel box leave one pixel above and one
  // below.
  int top = d.top + (d.bottom - d.top - s) / 2;
  CDRect b = MakeCDRect(top, d.left, top + s, d.left + s);
  dc->DrawRect(&b, dc->GetBlackColor());
  b = MakeCDRect(b.top + 1, b.left + 1, b.bottom - 1, b.right - 1);
  dc->FillRect(&b, enabled ? dc->GetWhiteColor() : dc->Darken3DColor(dc->GetWhiteColor()));
  // Second inset, leaving a square of s - 4 pixels for the mark, with one pixel of face colour
  // around it.
  b = MakeCDRect(b.top + 1, b.left + 1, b.bottom - 1, b.right - 1);
  int v = GetInt();
  if (v > 0) {
    CDColor tick = enabled ? dc->GetBlackColor() : dc->Get3DDarkColor();
    // Both arms run at 45 degrees, as each horizontal step equals the vertical one. For s = 14, t
    // is 11, a is 1 and g is 5; measured from the box's corner, the points (h, v) are (2, 7), (5,
    // 10) and (11, 4).
    int t = s - 3, a = t / 8, g = t / 2;
    CDPoint p1 = MakeCDPoint(b.top + g, b.left + a - 1);
    CDPoint p2;
    p2.v = static_cast<int16_t>(b.bottom - a - 1);
    p2.h = static_cast<int16_t>(p1.h + (p2.v - p1.v));
    CDPoint p3;
    p3.h = static_cast<int16_t>(b.right - a);
    p3.v = static_cast<int16_t>(p2.v - (p3.h - p2.h));
    auto strokes = [&](CDPoint q1, CDPoint q2, CDPoint q3) {
      dc->DrawLine(&q1, &q2, tick);
      dc->DrawLine(&q2, &q3, tick);
    };
    strokes(p1, p2, p3);
    // Two more passes thicken the tick: this one runs along its inner side with the ends pulled in
    // by a pixel, the next lies one pixel lower.
    strokes(MakeCDPoint(p1.v, p1.h + 1), MakeCDPoint(p2.v - 1, p2.h), MakeCDPoint(p3.v, p3.h - 1));
    strokes(MakeCDPoint(p1.v + 1, p1.h), MakeCDPoint(p2.v + 1, p2.h), MakeCDPoint(p3.v + 1, p3.h));
  } else if (v < 0) {
    CDRect mixed = MakeCDRect(b.top + 1, b.left + 1, b.bottom - 1, b.right - 1);
    dc->FillRect(&mixed, enabled ? dc->Get3DDarkColor() : dc->Get3DShadowColor());
  }
  if (const UIChar* text = GetText()) {
    CDRect t = MakeCDRect(d.top, d.left + s + 5, d.bottom, d.right);
    CDColor color = enabled ? dc->Lighten3DColor(dc->GetTextColor()) : dc->GetInactiveTextColor();
    dc->DrawTextAlign(text, GetFont(), &t, color, TEXT_ALIGN_LEFT, IsShadowedText() && enabled,
                      dc->GetTextShadowColor(), false, 0);
  }
  dc->EndDraw();
}

// The check box constructor has already set height 16 and radio mode off, so both are overridden
// here, after it.
CFilterRadioButton::CFilterRadioButton(CGenericControl* parent, const UIChar* text, int* variable)
    : CFilterCheckbox(parent, text, variable) {
  SetHeight(14);
  SetRadioMode(true);
}

CFilterRadioButton::~CFilterRadioButton() = default;

void CFilterRadioButton::OnClicked(CDPoint* point) {
  CFilterCheckbox::OnClicked(point);
  if (IsAlive(this)) UpdateRadioGroup();
}

void CFilterRadioButton::UpdateRadioGroup() {
  CGenericControl* parent = GetOwner();
  if (!parent) return;
  CGenericControl* first = nullptr;
  // Finds the last group start at or before this button. The start test precedes the break so that
  // a button which itself begins a group finds its own group; with no start, nothing is refreshed.
  for (CGenericControl* c = parent->GetFirstElement(); c; c = c->GetNextSibling()) {
    if (c->IsGroupBegin()) first = c;
    if (c == this) break;
  }
  if (!first) return;
  // Refreshes before testing for the end. With children A (start), B, C (start), D, a click on B
  // refreshes A, B and C, and a click on D refreshes C and D.
  for (CGenericControl* c = first; c; c = c->GetNextSibling()) {
    c->UpdateControl();
    if (c != first && c->IsGroupBegin()) break;
  }
}

void CFilterRadioButton::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  dc->FillRect(&r, GetBackgroundColor(dc));
  r.left = static_cast<int16_t>(r.left + 1);
  bool enabled = IsEnabled();
  CDColor white = dc->GetWhiteColor();
  CDColor dim = dc->Darken3DColor(white);
  CDColor dot = enabled ? dc->GetBlackColor() : dc->Get3DDarkColor();
  int d = BoxSizeOfFont(GetFont());
  int top = r.top + (r.bottom - r.top - d) / 2;
  CDRect c = MakeCDRect(top, r.left, top + d, r.left + d);
  dc->DrawEllipse(&c, dc->GetBlackColor());
  c = MakeCDRect(c.top + 1, c.left + 1, c.bottom - 1, c.right - 1);
  dc->FillEllipse(&c, enabled ? (IsHot() ? dc->Lighten3DColor(white) : white) : dim);
  // Tests for equality with the checked value, so a checked value of 0 also shows its dot, unlike
  // the tick, which needs a value above 0.
  if (GetInt() == GetCheckedValue()) {
    c = MakeCDRect(c.top + 2, c.left + 2, c.bottom - 2, c.right - 2);
    dc->FillEllipse(&c, dot);
  }
  if (const UIChar* text = GetText()) {
    CDRect t = r;
    t.left = static_cast<int16_t>(r.left + d + 5);
    CDColor color = dc->GetTextColor();
    if (IsHot()) color = dc->Lighten3DColor(color);
    // Comes last so that the inactive colour wins over the hot one.
    if (!enabled) color = dc->GetInactiveTextColor();
    dc->DrawTextAlign(text, GetFont(), &t, color, TEXT_ALIGN_LEFT, false, 0, false, 0);
  }
  dc->EndDraw();
}

CImageCheckbox::~CImageCheckbox() = default;

// Bypasses the check box's drawing, so neither box nor tick appears.
void CImageCheckbox::OnDraw(MacControlDC* dc) { CGenericButton::OnDraw(dc); }

TARVELLO_NS_END
