#include "ui/ComboDropDown.h"

TARVELLO_NS_BEGIN

CSelectionButton::CSelectionButton(CGenericControl* parent, const UIChar* text, CGenericDropDown* owner)
    : CMenuButton(parent, text, owner) {
  SetTextAlign(TEXT_ALIGN_LEFT);
}

CSelectionButton::~CSelectionButton() = default;

void CSelectionButton::OnDraw(MacControlDC* dc) { CGenericButton::OnDraw(dc); }

void CSelectionButton::Align() {
  auto* owner = static_cast<CGenericDropDown*>(GetDropDown());
  if (!owner) return;
  CDRect r;
  owner->GetClientRect(&r);
  CGenericControl::SetRect(&r);
}

void CSelectionButton::Refresh() {
  UIString caption = UI_TEXT("  ");
  auto* owner = static_cast<CGenericDropDown*>(GetDropDown());
  CTreeControl* tree = owner ? owner->GetTree() : nullptr;
  if (CTreeItem* selection = tree ? tree->GetSelection() : nullptr) caption += selection->name;
  SetText(caption.c_str());
  RedrawControl(true, false);
}

CComboDropDown::CComboDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericDropDown(parent, text, dialog), m_selectionButton(nullptr) {
  if (parent) m_selectionButton = static_cast<CSelectionButton*>(AddPart(new CSelectionButton(parent, UI_TEXT(""), this)));
}

CComboDropDown::~CComboDropDown() {
  if (CSelectionButton* button = GetSelectionButton()) button->SetOwner(nullptr);
}

void CComboDropDown::SetRect(CDRect* rect) {
  CGenericDropDown::SetRect(rect);
  if (CSelectionButton* button = GetSelectionButton()) button->Align();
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
