// The custom-drawn tree and list of the toolkit: preset lists, undo lists,
// preview-tab lists and the list of every drop-down show CTreeItems in it.
// It sits on the scroll view, which owns the scroll bars and the position.
//
// Three layouts: a tree (indented rows, expanders, sideways scrolling), a
// wrapped list (rows measured within the control's width) and a horizontal
// row of equal cells (grouped under 20-pixel caption bands when the first
// top-level item has children). Items may carry a drawer that measures and
// paints them; others show a bold name with an optional description.
#pragma once

#include <memory>
#include <vector>

#include "ui/ScrollableView.h"
#include "ui/TextBox.h"

TARVELLO_NS_BEGIN

class CTreeControl;
class CTreeItem;
struct CTreeItemInfo;

// Measures and paints the items that name it as their drawer.
class CTreeItemDrawer {
 public:
  virtual ~CTreeItemDrawer() = default;
  // availableWidth -1 means unlimited.
  virtual void GetItemSize(CTreeControl* tree, CTreeItem* item, int availableWidth, int& width, int& height) = 0;
  virtual void DrawItem(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect, CDColor textColor,
                        CDColor shadowColor, CDColor lightColor) = 0;
  // Once per drawing pass, before the drawer's first item and after all.
  virtual void PreDraw() {}
  virtual void PostDraw() {}
};

// The test CTreeItem::Find applies.
class CTreeItemFinder {
 public:
  virtual ~CTreeItemFinder() = default;
  virtual bool Check(CTreeItem* item) = 0;
};

// One item and its children. Items keep their address for as long as they
// live (the tree, its owners and the rows hold pointers to them).
class CTreeItem {
 public:
  CTreeItem(CTreeControl* tree, CTreeItem* parent, const UIChar* text, void* data);
  // Destroys the children, each with its own.
  ~CTreeItem();
  CTreeItem(const CTreeItem&) = delete;
  CTreeItem& operator=(const CTreeItem&) = delete;

  // Appends a child (selectable, collapsed, no drawer, no description).
  CTreeItem* Add(const UIChar* text, void* data);
  // Destroys every child; a selected or hot item among them is forgotten.
  void Clear();
  int GetSize() const { return static_cast<int>(m_children.size()); }
  // Null outside 0 .. GetSize() - 1.
  CTreeItem* GetItem(int n);
  // Pre-order: each child, then its subtree.
  CTreeItem* Find(CTreeItemFinder* finder);
  // Appends, in pre-order, every descendant whose checked value is not 0.
  void FindChecked(std::vector<CTreeItem*>& found, bool leavesOnly);
  void SetExpanded(bool expanded);
  bool IsExpanded() const { return m_expanded; }
  // A row for each child at the depth, and after an expanded child its own
  // rows one level deeper.
  void GetExpandedInfos(std::vector<CTreeItemInfo>& rows, int depth);
  // Whether this item is the other one or lies under it.
  bool IsWithin(const CTreeItem* ancestor) const;
  // The index of a child, -1 when it is none of this item's.
  int IndexOf(const CTreeItem* child) const;

  // Set by the owners after Add.
  void* data;
  bool selectable;
  bool header;
  CTreeItemDrawer* drawer;
  int checked;
  CTreeControl* tree;
  CTreeItem* parent;
  UIString name;
  UIString description;

 private:
  std::vector<std::unique_ptr<CTreeItem>> m_children;
  bool m_expanded;
};

// One visible row of the tree and wrapped layouts, in content coordinates.
struct CTreeItemInfo {
  CTreeItem* item;
  int depth;
  int top;
  int bottom;
  int offset;
};

class CTreeControlEditBox;

class CTreeControl : public CScrollableView {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kIndent = 20;

  CTreeControl(CGenericControl* parent, const UIChar* text, bool wrap, bool horizontal);
  ~CTreeControl() override;

  void SetRect(CDRect* rect) override;
  const UIChar* GetToolTip(CDPoint* point) override;
  void GetToolTipRect(CDPoint* point, CDRect* rect) override;
  void CreateControl(bool update) override;
  bool CanHaveFocus() override { return true; }
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnMouseHWheel(CDPoint* point, int delta) override;
  bool OnKeyDown(int key) override;
  bool IsColorManaged() override { return true; }
  void DrawScrolled(MacControlDC* dc, int scrollX, int scrollY, int width, int height) override;
  void MouseUp(CDPoint* point, _POINT* contentPoint) override;
  void MouseMove(CDPoint* point, _POINT* contentPoint) override;
  void MouseLeave() override;
  void MouseDblClick(CDPoint* point, _POINT* contentPoint) override;

  // Hooks for owners.
  virtual void OnSelectionChange(bool) {}
  virtual void OnExpand() {}
  virtual void OnDoubleClick() {}
  virtual void OnGotExpanded() {}
  // True accepts an in-place edit of the field (0 name, 1 description).
  virtual bool OnEditItem(int) { return true; }
  // Extra indentation of an item's content.
  virtual int GetItemOffset(CTreeItem*) { return 0; }
  virtual CDFont GetItemFont(CTreeItem*) { return 3; }

  CTreeItem* GetRoot() { return &m_root; }
  // The layout is rebuilt at its next use; the hot item is forgotten.
  void ItemsChanged();
  // The first top-level item has children: groups with caption bands.
  bool IsHorizMultirow();
  // Rebuilds the rows and the content size when the layout changed.
  void GetExpanded();
  void CalcFullSize();
  void CalcFullSize(int width);
  // The width the expanded rows' names need to show whole (each row's
  // indent, then its name in its font), scroll bar aside.
  int GetNamesWidth();
  void SetHoriz(bool horizontal);
  bool IsHoriz() const { return m_horizontal; }
  bool IsWrap() const { return m_wrap; }
  CTreeItem* GetItemByPoint(_POINT* point, int* column = nullptr, int* row = nullptr);
  CTreeItem* GetSelection() { return m_selection; }
  void SetSelection(CTreeItem* item, bool notify, bool final);
  // 0 previous, 1 next, 2 first, 3 last selectable row.
  void SelectItem(int mode, bool notify, bool final);
  int GetExpandedIndex(CTreeItem* item);
  void ItemsExpanded() { OnExpand(); }
  // Scrolls the item (the selection when null) into view.
  void EnsureVisible(CTreeItem* item);
  // Edits the selected item's name (0) or description (1) in place.
  bool StartEditItem(int field);
  void EndEditItem(bool cancel);
  void DrawExpander(MacControlDC* dc, CDRect* rect, bool expanded, CDColor color);

  // The visible rows, brought up to date.
  const std::vector<CTreeItemInfo>& GetRows() {
    GetExpanded();
    return m_rows;
  }
  CTreeItem* GetHotItem() { return m_hotItem; }
  CTreeControlEditBox* GetEditBox() { return m_editBox; }
  int GetEditField() const { return m_editField; }
  const std::vector<int>& GetCellWidths() const { return m_cellWidths; }
  const std::vector<int>& GetCellHeights() const { return m_cellHeights; }
  const std::vector<int>& GetRowTops() const { return m_rowTops; }
  // A subtree is going away: the selection or hot item in it is forgotten.
  void ForgetItems(CTreeItem* subtree);

 protected:
  // The row of an item, or null.
  const CTreeItemInfo* RowOf(CTreeItem* item);
  void ScrollBy(int dx, int dy);
  void DrawRows(MacControlDC* dc, const CDRect& area, int scrollX, int scrollY, int width, int height,
                std::vector<CTreeItemDrawer*>& used);
  void DrawCells(MacControlDC* dc, const CDRect& area, int scrollX, int scrollY, int width, int height,
                 std::vector<CTreeItemDrawer*>& used);
  // The colours one item is drawn in.
  void ItemColors(MacControlDC* dc, CTreeItem* item, CDColor& text, CDColor& shadow, CDColor& light);
  void DrawSeparator(MacControlDC* dc, int left, int right, int y, CDColor background);

  std::vector<CTreeItemInfo> m_rows;
  CTreeItem m_root;
  CTreeItem* m_selection;
  CTreeItem* m_hotItem;
  bool m_wrap;
  bool m_horizontal;
  std::vector<int> m_cellWidths;
  std::vector<int> m_cellHeights;
  std::vector<int> m_rowTops;
  bool m_layoutValid;
  CTreeControlEditBox* m_editBox;
  int m_editField;
  UIString m_editBackup;
};

// The text box through which a tree item's name or description is edited:
// Escape cancels, Command-Return and losing the focus keep the text; a plain
// Return is left to the dialog.
class CTreeControlEditBox : public CTextBox {
 public:
  CTreeControlEditBox(CGenericControl* parent, CTreeControl* tree) : CTextBox(parent, UI_TEXT("")), m_tree(tree) {}
  ~CTreeControlEditBox() override;
  bool OnKeyDown(int key) override;
  void OnFocus(bool gained) override;
  CTreeControl* GetTree() { return m_tree; }

 private:
  CTreeControl* m_tree;
};

TARVELLO_NS_END
