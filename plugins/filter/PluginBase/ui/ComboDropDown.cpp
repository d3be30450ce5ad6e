/*
 * Keeps a button laid over the drop-down in step with it: SetRect realigns the button,
 * OnSelectionChange makes it rebuild its caption from the tree's selection, and focus goes to the
 * button while it exists. After construction the combo reaches the button through
 * GetSelectionButton, whose null result each caller tests for. The button tests its owner in the
 * same way, because the combo's destructor clears it.
 */
#include "ui/ComboDropDown.h"

#include "ui/MacControlDC.h"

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
  // Names the base version, so a SetRect override further down the hierarchy is passed over.
  CGenericControl::SetRect(&r);
  ShowCutNameAsToolTip();
}

void CSelectionButton::Refresh() {
  UIString caption = UI_TEXT("  ");
  auto* owner = static_cast<CGenericDropDown*>(GetDropDown());
  CTreeControl* tree = owner ? owner->GetTree() : nullptr;
  if (CTreeItem* selection = tree ? tree->GetSelection() : nullptr) caption += selection->name;
  SetText(caption.c_str());
  ShowCutNameAsToolTip();
  RedrawControl(true, false);
}

void CSelectionButton::ShowCutNameAsToolTip() {
  const UIChar* caption = GetText();
  UIString name = caption ? caption : UI_TEXT("");
  while (!name.empty() && name.front() == UI_TEXT(' ')) name.erase(name.begin());
  int w = 0, h = 0;
  // The measured caption still has its leading blanks, while the tip gets the stripped name. A
  // caption 97 wide needs 101 and counts as cut in a button 100 wide.
  MacControlDC::GetTextSize(this, caption, GetFont(), w, h, false);
  // The caption's inset at the left and the button's edge at the right.
  const bool cut = !name.empty() && w + 4 > RectWidth(m_rect);
  UIString shown = cut ? name : UIString();
  if (shown != m_cutToolTip) {
    m_cutToolTip = shown;
    SetToolTip(shown.c_str());
  }
}

CComboDropDown::CComboDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericDropDown(parent, text, dialog), m_selectionButton(nullptr) {
  if (parent) m_selectionButton = static_cast<CSelectionButton*>(AddPart(new CSelectionButton(parent, UI_TEXT(""), this)));
}

CComboDropDown::~CComboDropDown() {
  // The button can still be alive here. With a null owner its Align returns early and its Refresh
  // shows just the two blanks.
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
