#include "ui/ComboDropDown.h"

TARVELLO_NS_BEGIN

CSelectionButton::CSelectionButton(CGenericControl* parent, const UIChar* text, CGenericDropDown* owner)
    : CPushButton(parent, text), m_owner(owner) {
  SetTextAlign(TEXT_ALIGN_LEFT);
}

CSelectionButton::~CSelectionButton() = default;

void CSelectionButton::OnMouseDown(CDPoint* point) {
  CPushButton::OnMouseDown(point);
  if (m_owner) m_owner->OnMouseDown(point);
}

void CSelectionButton::OnMouseUp(CDPoint* point) {
  CPushButton::OnMouseUp(point);
  if (m_owner && IsAlive(this)) m_owner->OnMouseUp(point);
}

void CSelectionButton::OnMouseWheel(CDPoint* point, int delta) {
  if (m_owner) m_owner->OnMouseWheel(point, delta);
}

void CSelectionButton::OnClicked(CDPoint* point) {
  if (m_owner) m_owner->OnClicked(point);
}

bool CSelectionButton::OnKeyDown(int key) { return m_owner && m_owner->OnKeyDown(key); }

bool CSelectionButton::OnKeyUp(int key) { return m_owner && m_owner->OnKeyUp(key); }

void CSelectionButton::Align() {
  if (!m_owner) return;
  CDRect r;
  m_owner->GetClientRect(&r);
  CGenericControl::SetRect(&r);
}

void CSelectionButton::Refresh() {
  UIString caption = UI_TEXT("  ");
  CTreeControl* tree = m_owner ? m_owner->GetTree() : nullptr;
  if (CTreeItem* selection = tree ? tree->GetSelection() : nullptr) caption += selection->name;
  SetText(caption.c_str());
  RedrawControl(true, false);
}

CComboDropDown::CComboDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericDropDown(parent, text, dialog), m_selectionButton(nullptr) {
  if (!parent) return;
  auto* button = new CSelectionButton(parent, UI_TEXT(""), this);
  button->SetHAlign(CONTROL_ALIGN_NONE);
  button->SetVAlign(CONTROL_ALIGN_NONE);
  m_selectionButton = static_cast<CSelectionButton*>(parent->AddElementSafe(button->GetMainControl()));
}

CComboDropDown::~CComboDropDown() {
  if (CSelectionButton* button = GetSelectionButton()) button->SetOwner(nullptr);
}

void CComboDropDown::SetRect(CDRect* rect) {
  CGenericDropDown::SetRect(rect);
  if (CSelectionButton* button = GetSelectionButton()) button->Align();
}

void CComboDropDown::UpdateControl() {
  CGenericDropDown::UpdateControl();
  if (CSelectionButton* button = GetSelectionButton()) button->UpdateControl();
}

void CComboDropDown::ShowControl(bool show) {
  CGenericDropDown::ShowControl(show);
  if (CSelectionButton* button = GetSelectionButton()) button->ShowControl(show);
}

void CComboDropDown::EnableControl(bool enable) {
  CGenericDropDown::EnableControl(enable);
  if (CSelectionButton* button = GetSelectionButton()) button->EnableControl(enable);
}

void CComboDropDown::SetFocus() {
  if (CSelectionButton* button = GetSelectionButton())
    button->SetFocus();
  else
    CGenericDropDown::SetFocus();
}

bool CComboDropDown::IsMouseOver() {
  CSelectionButton* button = GetSelectionButton();
  return CGenericDropDown::IsMouseOver() || (button && button->IsMouseOver());
}

void CComboDropDown::OnSelectionChange(CTreeItem*, bool) {
  if (CSelectionButton* button = GetSelectionButton()) button->Refresh();
}

TARVELLO_NS_END
