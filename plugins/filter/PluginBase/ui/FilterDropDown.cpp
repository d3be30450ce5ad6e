/*
 * Joins a caption and a value box into one control whose integer value is the number of the chosen
 * entry. Entry calls are passed on to the box and do nothing without one. Wheel and keys go
 * through StepValue, which limits, writes, announces and redraws; a click on the box lets the box
 * act first and announces afterwards. Announcing may destroy the control, so IsAlive is tested
 * before members are used again.
 */
#include "ui/FilterDropDown.h"

#include <algorithm>

#include "ui/ControlVariants.h"
#include "ui/Label.h"
#include "ui/MacControlDC.h"
#include "ui/ValueDropDownBox.h"

TARVELLO_NS_BEGIN

CFilterDropDown::CFilterDropDown(CGenericControl* parent, const UIChar* text, CValue* value, CValueDropDownBox* box)
    : CFilterParameterButton(parent, text, value, VF_Plain),
      m_dropDownStyle(0),
      m_labelWidth(80),
      m_label(nullptr),
      m_box(nullptr) {
  Construct(parent, text, value, box);
}

CFilterDropDown::CFilterDropDown(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterParameterButton(parent, text, value, VF_Plain),
      m_dropDownStyle(0),
      m_labelWidth(80),
      m_label(nullptr),
      m_box(nullptr) {
  Construct(parent, text, value, new CValueDropDownBox(this, this));
}

// Does not go through Construct: the label is created even for an empty caption, and the caller
// adds the entries.
CFilterDropDown::CFilterDropDown(CGenericControl* parent, const UIChar* text, int* data)
    : CFilterParameterButton(parent, text, data, VF_Plain),
      m_dropDownStyle(0),
      m_labelWidth(80),
      m_label(new CLabel(this)),
      m_box(new CValueDropDownBox(this, this)) {
  SetHeight(23);
}

void CFilterDropDown::Construct(CGenericControl*, const UIChar*, CValue* value, CValueDropDownBox* box) {
  SetHeight(23);
  const UIChar* text = GetText();
  if (text && *text) m_label = new CLabel(this);
  // Has to be set before the loop, since AddEntry drops entries while there is no box. Called from
  // a constructor, AddEntry is this class's version, not a derived override.
  m_box = box;
  if (value && value->GetFormat() == VF_List)
    for (int i = 0; i < value->GetEnumEntriesCount(); ++i) AddEntry(UIText(value->GetEnumEntry(i)).c_str());
}

CFilterDropDown::~CFilterDropDown() {
  delete m_label;
  delete m_box;
}

void CFilterDropDown::AddEntry(const UIChar* text, unsigned int value) {
  if (m_box) m_box->AddEntry(text, value);
}

void CFilterDropDown::AddEntry(const UIChar* text) {
  if (m_box) m_box->AddEntry(text);
}

void CFilterDropDown::AddSeparator() {
  if (m_box) m_box->AddSeparator();
}

void CFilterDropDown::RemoveAll() {
  if (m_box) m_box->RemoveAll();
}

void CFilterDropDown::SelectEntry(unsigned int value) {
  if (m_box) m_box->SelectEntry(value);
}

int CFilterDropDown::GetEntriesCount() { return m_box ? m_box->GetEntriesCount() : 0; }

void CFilterDropDown::SetRect(CDRect* rect) {
  if (!rect) return;
  CFilterParameterButton::SetRect(rect);
  int w = RectWidth(*rect), h = RectHeight(*rect);
  // Both rectangles are relative to the control. At width 200 and label width 80 the label spans 0
  // to 80 and the box 80 to 200; the box starts there even without a label.
  CDRect box = MakeCDRect(0, m_labelWidth, h, w);
  CDRect label = MakeCDRect(0, 0, h, m_labelWidth);
  if (m_box) m_box->SetRect(&box);
  if (m_label) m_label->SetRect(&label);
}

void CFilterDropDown::OnClicked(CDPoint* point) {
  if (m_box && m_box->HitTest(point)) {
    m_box->OnClicked(point);
    if (!IsAlive(this)) return;
    SetMouseOver(false);
    RedrawControl(true, false);
    // Runs after every click on the box, whether or not the value differs from before.
    OnValueChanged();
    if (!IsAlive(this)) return;
  }
  CFilterParameterButton::OnClicked(point);
}

// Takes a long long so that one step past the largest int does not overflow before the limits
// apply. In a range of 0 to 4, Down at 4 asks for 5, writes 4 and still announces it.
void CFilterDropDown::StepValue(long long value) {
  value = std::max<long long>(value, GetMinValue());
  value = std::min<long long>(value, GetMaxValue());
  SetInt(static_cast<int>(value));
  OnValueChanged();
  if (IsAlive(this)) RedrawControl(true, false);
}

long long CFilterDropDown::WheelTarget(int delta, bool overEmptyEntries) {
  const int step = delta < 0 ? 1 : delta > 0 ? -1 : 0;
  long long next = static_cast<long long>(GetInt()) + step;
  // The range test keeps the index valid for GetEntryText. With value 2 and entry 3 empty, a
  // negative delta gives 4; just one entry is skipped, even if entry 4 is empty too. Only the sign
  // of delta counts, not its size.
  if (overEmptyEntries && step != 0 && m_box && next >= 0 && next < m_box->GetEntriesCount()) {
    const UIChar* text = m_box->GetEntryText(static_cast<int>(next));
    if (!text || !text[0]) next += step;
  }
  return next;
}

void CFilterDropDown::OnMouseWheel(CDPoint*, int delta) {
  StepValue(WheelTarget(delta, ControlVariants::kWheelStepsOverEmptyEntries));
}

bool CFilterDropDown::OnKeyDown(int key) {
  switch (key) {
    // The arrow keys do not use WheelTarget, so they stop on entries with empty text.
    case KEY_DOWN: StepValue(static_cast<long long>(GetInt()) + 1); return true;
    case KEY_UP: StepValue(static_cast<long long>(GetInt()) - 1); return true;
    case KEY_END: StepValue(GetMaxValue()); return true;
    case KEY_HOME: StepValue(GetMinValue()); return true;
    default: return false;
  }
}

void CFilterDropDown::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  dc->FillRect(&d, GetBackgroundColor(dc));
  if (m_box) {
    // The style is handed over at each draw because it can change at any time through SetStyle or
    // GetStylePtr.
    m_box->SetStyle(GetStyle());
    m_box->OnDraw(dc);
  }
  if (m_label) m_label->OnDraw(dc);
  dc->EndDraw();
}

TARVELLO_NS_END
