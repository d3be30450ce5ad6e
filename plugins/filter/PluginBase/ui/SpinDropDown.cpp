/*
 * Adds two step buttons to a drop-down, each covering half of its client rectangle. A button calls
 * back into its owner to step, and the owner places the buttons and enables them by whether a next
 * or previous entry exists.
 */
#include "ui/SpinDropDown.h"

TARVELLO_NS_BEGIN

CSpinDropDownButton::CSpinDropDownButton(CGenericControl* parent, const UIChar* text, CSpinDropDown* owner, bool next)
    : CPushButton(parent, text), m_owner(owner), m_next(next) {}

CSpinDropDownButton::~CSpinDropDownButton() = default;

void CSpinDropDownButton::Align() {
  if (!m_owner) return;
  CDRect r;
  m_owner->GetClientRect(&r);
  int middle = (r.left + r.right) / 2;
  if (m_next)
    r.left = static_cast<int16_t>(middle);
  else
    r.right = static_cast<int16_t>(middle);
  if (GetStyle() > 0) r.right = static_cast<int16_t>(r.right + 1);
  CGenericControl::SetRect(&r);
}

void CSpinDropDownButton::OnPress() {
  if (!m_owner) return;
  // The end of the list is tested on each step, so a press there does nothing.
  if (m_next) {
    if (m_owner->HasNext()) m_owner->Next();
  } else if (m_owner->HasPrevious()) {
    m_owner->Previous();
  }
}

void CSpinDropDownButton::OnMouseDown(CDPoint* point) {
  CPushButton::OnMouseDown(point);
  // A repeatable button steps on the press and others on the click, so one click never steps
  // twice.
  if (GetTimerRepeatable()) OnPress();
}

void CSpinDropDownButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  // The base class's click handling may destroy the button.
  if (!GetTimerRepeatable() && IsAlive(this)) OnPress();
}

CSpinDropDown::CSpinDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericDropDown(parent, text, dialog), m_nextButton(nullptr), m_previousButton(nullptr) {
  // Without a parent there are no buttons, hence the null tests elsewhere.
  if (!parent) return;
  for (bool next : {true, false})
    (next ? m_nextButton : m_previousButton) =
        static_cast<CSpinDropDownButton*>(AddPart(new CSpinDropDownButton(parent, UI_TEXT(""), this, next)));
}

CSpinDropDown::~CSpinDropDown() {
  // A button that outlives the drop-down finds a null owner and does nothing.
  for (CSpinDropDownButton* b : {GetNextButton(), GetPreviousButton()})
    if (b) b->SetOwner(nullptr);
}

void CSpinDropDown::SetRect(CDRect* rect) {
  // The base goes first because Align reads the owner's client rectangle.
  CGenericDropDown::SetRect(rect);
  for (CSpinDropDownButton* b : {GetNextButton(), GetPreviousButton()})
    if (b) b->Align();
}

void CSpinDropDown::EnableControl(bool enable) {
  // The base goes first because Refresh reads IsEnabled.
  CGenericDropDown::EnableControl(enable);
  Refresh();
}

void CSpinDropDown::Refresh() {
  bool enabled = IsEnabled();
  if (CSpinDropDownButton* b = GetNextButton()) {
    b->EnableControl(enabled && HasNext());
    b->RedrawControl(true, false);
  }
  if (CSpinDropDownButton* b = GetPreviousButton()) {
    b->EnableControl(enabled && HasPrevious());
    b->RedrawControl(true, false);
  }
  if (CMenuButton* arrow = ArrowButton()) {
    arrow->EnableControl(enabled && HasMenu());
    arrow->RedrawControl(true, false);
  }
}

void CSpinDropDown::SetStyle(int style) {
  for (CSpinDropDownButton* b : {GetNextButton(), GetPreviousButton()})
    if (b) b->SetStyle(style);
  if (CMenuButton* arrow = ArrowButton()) arrow->SetStyle(style);
}

TARVELLO_NS_END
