// A drop-down whose whole client area is one button showing the selected
// entry: the preset chooser of the filter dialogs derives from it.
#pragma once

#include "ui/GenericButton.h"
#include "ui/GenericDropDown.h"

TARVELLO_NS_BEGIN

class CComboDropDown;

// The combo's face: placed over the combo's client area by Align, it hands
// its input to the combo as the arrow button does, and shows the selected
// entry's name as a push button's caption.
class CSelectionButton : public CMenuButton {
 public:
  CSelectionButton(CGenericControl* parent, const UIChar* text, CGenericDropDown* owner);
  ~CSelectionButton() override;
  void OnDraw(MacControlDC* dc) override;

  // Takes the owner's whole client rectangle.
  void Align();
  // The caption: two blanks and the text of the list's selected entry.
  void Refresh();
  void SetOwner(CGenericDropDown* owner) { SetDropDown(owner); }
  // A name too long for the button is its tool tip, shown whole.
  const UIString& GetCutNameToolTip() const { return m_cutToolTip; }

 private:
  void ShowCutNameAsToolTip();
  UIString m_cutToolTip;
};

class CComboDropDown : public CGenericDropDown {
 public:
  CComboDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CComboDropDown() override;

  void SetRect(CDRect* rect) override;
  // The selection button takes the focus.
  void SetFocus() override;
  bool IsMouseOver() override;
  void OnSelectionChange(CTreeItem* item, bool final) override;

  CSelectionButton* GetSelectionButton() { return IsAlive(m_selectionButton) ? m_selectionButton : nullptr; }

 private:
  CSelectionButton* m_selectionButton;
};

TARVELLO_NS_END
