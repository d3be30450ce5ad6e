// The undo and redo control of the filter dialog's Settings group: a spin
// drop-down whose buttons undo and redo one step and whose list holds the
// current preview's whole history, from the initial settings to the last
// change, with the step the dialog is at selected. Each entry says in words
// what changed (name, old and new value, by parameter group); choosing one
// jumps the history to it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ui/SpinDropDown.h"
#include "workbench/ThumbnailDropDown.h"

TARVELLO_NS_BEGIN

// One line of an entry that changed values of several groups.
struct CHistoryDescData {
  std::wstring m_text;
  bool m_isGroup = false;
  int m_top = 0;
  int m_bottom = 0;
};

// Draws the entries of several groups: a bold header per group and its
// changes below it, beside the picture cell of the thumbnail drawer.
class CHistoryTreeItemDrawer : public CTreeItemDrawer {
 public:
  explicit CHistoryTreeItemDrawer(CThumbnailDropDownItemDrawer* thumbDrawer) : m_thumbDrawer(thumbDrawer) {}
  void GetItemSize(CTreeControl* tree, CTreeItem* item, int availableWidth, int& width, int& height) override;
  void DrawItem(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect, CDColor textColor,
                CDColor shadowColor, CDColor descriptionColor) override;
  void PreDraw() override { m_thumbDrawer->PreDraw(); }
  void PostDraw() override { m_thumbDrawer->PostDraw(); }

  // The lines of a new multi-group item; they stay in place until Clear.
  std::vector<CHistoryDescData>* AddLines(CTreeItem* item);
  std::vector<CHistoryDescData>* LinesOf(CTreeItem* item);
  void Clear();

 private:
  CThumbnailDropDownItemDrawer* m_thumbDrawer;
  std::deque<std::vector<CHistoryDescData>> m_descData;
  std::map<CTreeItem*, std::vector<CHistoryDescData>*> m_itemLines;
};

class CUndoRedoDropDown : public CSpinDropDown, public CThumbnailDropDown, public CThumbnailDropDownDataProvider {
 public:
  CUndoRedoDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CUndoRedoDropDown() override;

  void CreateUpperControls(CFilterParamGroup* group) override { CreateThumbUpperControls(group); }
  void CreateLowerControls(CFilterParamGroup* group) override { CreateThumbLowerControls(group); }
  // Rebuilds the list from the history; the current step is selected.
  void Reload() override;
  void ShowDropDown(bool show) override;
  // Jumps the history to the chosen step (-1: the initial settings).
  void OnSelectionChange(CTreeItem* item, bool final) override;
  void Next() override;
  void Previous() override;
  bool HasNext() override;
  bool HasPrevious() override;

  bool IsThumb(CTreeItem*) override { return true; }
  // The values after the item's step (the initial ones for the first).
  CValueDataList* GetThumbList(CTreeItem* item) override;
  int GetThumbID(CTreeItem* item) override;
  const wchar_t* GetThumbName(CTreeItem*) override { return nullptr; }

  CHistoryTreeItemDrawer* GetHistoryDrawer() { return &m_historyDrawer; }
  // The history step an item stands for: 0 the initial settings, n entry n - 1.
  static int StepOf(CTreeItem* item);

 private:
  CHistoryTreeItemDrawer m_historyDrawer;
};

TARVELLO_NS_END
