// The base of every drop-down: a control that shows the current choice in
// its client area (drawn by a derived class or its part buttons), an arrow
// button at its right edge, an optional caption at its left, and a list
// window: a modeless, borderless dialog holding a tree control and whatever
// a derived class adds above or below it.
//
// Opening places the list under the control, or above it when there is more
// room there, sized to its content within the screen's work area. A click in
// the list chooses and closes it; Return, Escape, a press outside it (its
// window is deactivated) or a second click on the arrow close it without a
// choice; the arrow keys and the wheel change the choice without opening it.
#pragma once

#include <vector>

#include "ui/FilterParamGroup.h"
#include "ui/GenericContainer.h"
#include "ui/GenericDialog.h"
#include "ui/TreeControl.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CGenericDropDown;
class CGenericDropDownDlg;
class CMenuButton;

// The list of a drop-down: always a wrapped vertical tree.
class CGenericDropDownTreeControl : public CTreeControl {
 public:
  CGenericDropDownTreeControl(CGenericControl* parent, const UIChar* text, CGenericDropDownDlg* list);
  ~CGenericDropDownTreeControl() override;
  // The drop-down follows the selection; a final one (a click) closes it.
  void OnSelectionChange(bool final) override;
  // The window follows the list's new size.
  void OnExpand() override;

 private:
  CGenericDropDownDlg* m_list;
};

class CGenericDropDownDlg : public CGenericDialog {
 public:
  CGenericDropDownDlg();
  ~CGenericDropDownDlg() override;

  void SetRect(CDRect* rect) override { CGenericDialog::SetRect(rect); }
  void CreateControl(bool update) override;
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  // Return and Escape close the list.
  bool OnKeyDown(int key) override;
  void DeclareDialog() override;
  void ReAllign() override;
  // Losing activation closes the list, unless the drop-down lock is set.
  void OnActivate(bool active) override;
  bool HasBackground() override { return false; }

  CGenericDropDownTreeControl* GetTree() { return m_tree; }
  CGenericDropDown* GetDropDown() { return m_dropDown; }
  void SetDropDown(CGenericDropDown* dropDown) { m_dropDown = dropDown; }

 private:
  // The main group laid out in the window's local rectangle.
  void LayOutMainGroup();

  CGenericDropDownTreeControl* m_tree;
  CGenericDropDown* m_dropDown;
};

class CGenericDropDown : public CGenericContainer {
 public:
  // The arrow button and the caption (when the text is not empty) are
  // children of `parent`, added to it here; the creator adds the drop-down.
  CGenericDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CGenericDropDown() override;

  void SetRect(CDRect* rect) override;
  void CreateControl(bool update) override;
  void UpdateControl() override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  // The arrow button's.
  bool IsMouseOver() override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnClicked(CDPoint* point) override;
  bool OnKeyDown(int key) override;
  bool OnKeyUp(int key) override;

  // Controls of a derived drop-down above and below the list.
  virtual void CreateUpperControls(CFilterParamGroup*) {}
  virtual void CreateLowerControls(CFilterParamGroup*) {}
  // Fills the list (derived drop-downs).
  virtual void Reload() {}
  virtual void ShowDropDown(bool show);
  // Fits the list window to its content; with position, places it under or
  // above the control (moved left when asked or when it leaves the screen).
  virtual void AdjustDropDown(bool position, bool forceLeft);
  virtual void OnSelectionChange(CTreeItem*, bool) {}
  // Lines an item drawer gives a name and a description.
  virtual int GetNameLinesCount() { return 2; }
  virtual int GetDescLinesCount() { return 3; }
  // The rectangle less the arrow button.
  virtual void GetClientRect(CDRect* rect);

  void SetLabelWidth(int width);
  int GetLabelWidth() const { return m_labelWidth; }
  void SetDropWidth(int width) { m_dropWidth = static_cast<int16_t>(width); }
  int GetDropWidth() const { return m_dropWidth; }
  void SetMaxDropHeight(int height) { m_maxDropHeight = static_cast<int16_t>(height); }
  int GetMaxDropHeight() const { return m_maxDropHeight; }
  bool IsClosed() const { return m_closed; }
  bool IsClosedByClick() const { return m_closedByClick; }
  void SetClosedByClick(bool closed) { m_closedByClick = closed; }
  CGenericDropDownDlg* GetListWindow() { return &m_listWindow; }
  CGenericDropDownTreeControl* GetTree() { return m_listWindow.GetTree(); }
  CMenuButton* GetArrowButton() { return m_arrowButton; }
  CFilterLabel* GetLabel() { return m_label; }
  CGenericDialog* GetParentDialog() { return m_parentDialog; }

 protected:
  // The arrow button and the caption while they live (their parent owns them).
  CMenuButton* ArrowButton();
  CFilterLabel* Label();
  // Adds a part control of the drop-down to its parent, out of the parent's
  // layout (the drop-down places it); it is shown, enabled and updated with
  // the drop-down. Null when the parent refused (and deleted) it.
  CGenericControl* AddPart(CGenericControl* part);

  CGenericDropDownDlg m_listWindow;
  CGenericDialog* m_parentDialog;
  CMenuButton* m_arrowButton;
  CFilterLabel* m_label;
  int m_labelWidth;
  int16_t m_dropWidth;
  int16_t m_maxDropHeight;
  bool m_closed;
  bool m_hiding;
  bool m_closedByClick;
  bool m_listCreated;
  // The rectangle last given to SetRect, caption included.
  CDRect m_fullRect;
  // The part controls, in their parent's list.
  std::vector<CGenericControl*> m_parts;
};

TARVELLO_NS_END
