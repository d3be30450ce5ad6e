// A tree with a check box in front of every visible row: the preset manager
// and the preset import show their groups and presets in it. A row's box
// edits its item's check state (0 off, 1 on, -1 mixed); checking an item
// sets its children and recomputes its ancestors.
#pragma once

#include <vector>

#include "ui/FilterCheckbox.h"
#include "ui/TreeControl.h"

TARVELLO_NS_BEGIN

class CCheckboxTreeControl;

// The check box of one row, bound to its item's check state. It is not an
// element of the tree: the tree places, draws and feeds it.
class CTreeFilterCheckbox : public CFilterCheckbox {
 public:
  CTreeFilterCheckbox(CCheckboxTreeControl* tree, CTreeItem* item);
  ~CTreeFilterCheckbox() override;
  // Instead of telling the dialog: the children take the new state, the
  // ancestors summarise theirs, and the tree hears of the change.
  void OnValueChanged() override;
  CTreeItem* GetItem() { return m_item; }

 private:
  CCheckboxTreeControl* m_tree;
  CTreeItem* m_item;
};

class CCheckboxTreeControl : public CTreeControl {
 public:
  CCheckboxTreeControl(CGenericControl* parent, const UIChar* text);
  ~CCheckboxTreeControl() override;

  void DrawScrolled(MacControlDC* dc, int scrollX, int scrollY, int width, int height) override;
  void MouseDown(CDPoint* point, _POINT* contentPoint) override;
  void MouseUp(CDPoint* point, _POINT* contentPoint) override;
  void MouseMove(CDPoint* point, _POINT* contentPoint) override;
  void MouseEnter() override {}
  void MouseLeave() override { CTreeControl::MouseLeave(); }
  void MouseTrack(CDPoint*, _POINT*) override {}
  void MouseDblClick(CDPoint* point, _POINT* contentPoint) override;
  // The rows were laid out again: one new box per row.
  void OnGotExpanded() override;
  // Room for the box in front of every row's content.
  int GetItemOffset(CTreeItem*) override { return 20; }
  // After every change of a check state; empty here.
  virtual void OnCheckChange() {}

  void CreateCheckboxes();
  void DestroyCheckboxes();
  // Each box in the first 20 pixels of its row, indented 20 per level.
  void SetCheckboxRects();
  // Calls f on the first box that holds the content point (made a point of
  // the control); false when none does.
  bool CallCheckboxFunc(_POINT* point, void (CFilterCheckbox::*f)(CDPoint*));

  const std::vector<CFilterCheckbox*>& GetCheckboxes() { return m_checkboxes; }

 private:
  std::vector<CFilterCheckbox*> m_checkboxes;
};

TARVELLO_NS_END
