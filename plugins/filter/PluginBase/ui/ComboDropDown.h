// A drop-down whose whole client area is one button showing the selected
// entry: the preset chooser of the filter dialogs derives from it.
#pragma once

#include "ui/GenericButton.h"
#include "ui/GenericDropDown.h"

TARVELLO_NS_BEGIN

class CComboDropDown;

// The combo's face: placed over the combo's client area by Align, it hands
// its input to the combo.
class CSelectionButton : public CPushButton {
 public:
  CSelectionButton(CGenericControl* parent, const UIChar* text, CGenericDropDown* owner);
  ~CSelectionButton() override;
  void SetRect(CDRect*) override {}
  bool CanHaveFocus() override { return true; }
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnClicked(CDPoint* point) override;
  bool OnKeyDown(int key) override;
  bool OnKeyUp(int key) override;

  // Takes the owner's whole client rectangle.
  void Align();
  // The caption: two blanks and the text of the list's selected entry.
  void Refresh();
  void SetOwner(CGenericDropDown* owner) { m_owner = owner; }

 private:
  CGenericDropDown* m_owner;
};

class CComboDropDown : public CGenericDropDown {
 public:
  CComboDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CComboDropDown() override;

  void SetRect(CDRect* rect) override;
  void UpdateControl() override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  // The selection button takes the focus.
  void SetFocus() override;
  bool IsMouseOver() override;
  void OnSelectionChange(CTreeItem* item, bool final) override;

  CSelectionButton* GetSelectionButton() { return IsAlive(m_selectionButton) ? m_selectionButton : nullptr; }

 private:
  CSelectionButton* m_selectionButton;
};

TARVELLO_NS_END
