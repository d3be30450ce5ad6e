/*
 * Turns the edit history into a selectable list and keeps that list in step with it. Reload
 * rebuilds the tree, storing a step number in each item; selection, thumbnail lookup and thumbnail
 * IDs later read that number back through StepOf. Entries whose changes fall into one group use
 * the thumbnail drawer, while mixed ones get lines held by the history drawer, which measures them
 * in GetItemSize and paints them in DrawItem. Undo and redo go through the dialog's hooks and then
 * reload, because the items are a snapshot of the history.
 */
#include "workbench/UndoRedoDropDown.h"

#include <algorithm>
#include <cstdint>

#include "core/Application.h"
#include "core/History.h"
#include "core/Session.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"
#include "ui/Translator.h"
#include "workbench/FilterDialogHooks.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int kHeaderFont = 3;
constexpr int kLineFont = 7;
constexpr int kHeaderHeight = 20;

// The number itself is stored in the pointer, so nothing is allocated or freed, and the result
// must never be dereferenced.
void* DataOfStep(int step) { return reinterpret_cast<void*>(static_cast<intptr_t>(step)); }

CHistory* HistoryOf(CApplication* application) {
  return application ? application->GetSession()->GetHistory() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CHistoryTreeItemDrawer

std::vector<CHistoryDescData>* CHistoryTreeItemDrawer::AddLines(CTreeItem* item) {
  // A deque keeps its elements in place when it grows at the end, so the pointers in the map and
  // those handed out survive later calls. A vector of vectors would break them.
  m_descData.emplace_back();
  m_itemLines[item] = &m_descData.back();
  return &m_descData.back();
}

std::vector<CHistoryDescData>* CHistoryTreeItemDrawer::LinesOf(CTreeItem* item) {
  // Uses find because operator[] would insert a null entry for an item that has no lines.
  auto it = m_itemLines.find(item);
  return it == m_itemLines.end() ? nullptr : it->second;
}

void CHistoryTreeItemDrawer::Clear() {
  m_itemLines.clear();
  m_descData.clear();
}

// Besides the size, this stores the top and bottom of the lines, which DrawItem relies on, so
// measuring must come before drawing. A header counts as 20 high whatever its text measures; a
// change line gets its text height plus 4. With a header and two changes 14 high, the lines span
// 0-20, 20-38 and 38-56, giving 56 before the thumbnail drawer's adjustment.
void CHistoryTreeItemDrawer::GetItemSize(CTreeControl* tree, CTreeItem* item, int availableWidth, int& width,
                                         int& height) {
  std::vector<CHistoryDescData>* lines = LinesOf(item);
  int wrap = availableWidth, dummy = 0;
  // The thumbnail drawer adjusts the wrap width before the text is measured, and the total size
  // afterwards. A negative width means no limit and skips this first call.
  if (wrap >= 0) m_thumbDrawer->AdjustItemSize(item, &wrap, &dummy, true);
  int running = 0;
  width = 0;
  if (lines) {
    for (CHistoryDescData& line : *lines) {
      line.m_top = running;
      int w = line.m_isGroup || wrap < 0 ? 0 : std::max(1, wrap), h = 0;
      MacControlDC::GetTextSize(tree, line.m_text.c_str(), line.m_isGroup ? kHeaderFont : kLineFont, w, h,
                                !line.m_isGroup && availableWidth != -1);
      running += line.m_isGroup ? kHeaderHeight : h + 4;
      line.m_bottom = running;
      width = std::max(width, w);
    }
  }
  height = running;
  m_thumbDrawer->AdjustItemSize(item, &width, &height, false);
}

void CHistoryTreeItemDrawer::DrawItem(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect,
                                      CDColor textColor, CDColor shadowColor, CDColor descriptionColor) {
  CDRect text = rect;
  m_thumbDrawer->DrawItemThumb(tree, item, dc, text);
  std::vector<CHistoryDescData>* lines = LinesOf(item);
  if (!lines || lines->empty()) return;
  // Centres the block vertically; the last bottom is its full height. A row 80 high with 56 of
  // text starts 12 down.
  const int offset = (RectHeight(rect) - lines->back().m_bottom) / 2;
  for (CHistoryDescData& line : *lines) {
    CDRect r = MakeCDRect(text.top + offset + line.m_top, text.left, text.top + offset + line.m_bottom, text.right);
    if (line.m_isGroup)
      dc->DrawTextAlign(line.m_text.c_str(), kHeaderFont, &r, textColor, TEXT_ALIGN_LEFT, tree->IsEnabled(),
                        shadowColor, false, 0);
    else
      dc->DrawTextAlign(line.m_text.c_str(), kLineFont, &r, descriptionColor, TEXT_ALIGN_LEFT, false, 0, true, 0);
  }
}

// ---------------------------------------------------------------------------
// CUndoRedoDropDown

CUndoRedoDropDown::CUndoRedoDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CSpinDropDown(parent, text, dialog), CThumbnailDropDown(this, this), m_historyDrawer(GetDrawer()) {
  if (CSpinDropDownButton* next = GetNextButton()) {
    next->SetImageID(12008);
    next->SetDisabledImageID(2018);
    next->SetToolTip(TRANSLATOR::_Redo);
    next->SetFont(7);
  }
  if (CSpinDropDownButton* previous = GetPreviousButton()) {
    previous->SetImageID(12007);
    previous->SetDisabledImageID(2017);
    previous->SetToolTip(TRANSLATOR::_Undo);
    previous->SetFont(7);
  }
  SetDropWidth(250);
}

CUndoRedoDropDown::~CUndoRedoDropDown() = default;

// Reverses DataOfStep. A null item also reads as 0, the initial settings, so callers that must
// tell the two apart check for null first.
int CUndoRedoDropDown::StepOf(CTreeItem* item) {
  return item ? static_cast<int>(reinterpret_cast<intptr_t>(item->data)) : 0;
}

void CUndoRedoDropDown::Next() {
  if (CFilterDialogHooks* hooks = FilterDialogHooksOf(this)) hooks->DoRedo();
  Reload();
  Refresh();
}

void CUndoRedoDropDown::Previous() {
  if (CFilterDialogHooks* hooks = FilterDialogHooksOf(this)) hooks->DoUndo();
  Reload();
  Refresh();
}

bool CUndoRedoDropDown::HasNext() {
  CGenericDialog* dialog = GetDialog();
  return dialog && dialog->CanRedo();
}

bool CUndoRedoDropDown::HasPrevious() {
  CGenericDialog* dialog = GetDialog();
  return dialog && dialog->CanUndo();
}

// The flag is ignored, so the history jumps on provisional selections too. Items count from the
// initial settings and the history from its first entry, hence the minus one: step 3 goes to index
// 2.
void CUndoRedoDropDown::OnSelectionChange(CTreeItem* item, bool) {
  if (!item) return;
  if (CFilterDialogHooks* hooks = FilterDialogHooksOf(this)) hooks->GoToHistory(StepOf(item) - 1);
}

void CUndoRedoDropDown::ShowDropDown(bool show) {
  ThumbShowDropDown(show, true);
  CSpinDropDown::ShowDropDown(show);
}

void CUndoRedoDropDown::Reload() {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  // The selection is dropped before the items go, and the line table is emptied with them because
  // its keys are pointers to those items.
  tree->SetSelection(nullptr, true, false);
  CTreeItem* root = tree->GetRoot();
  root->Clear();
  m_historyDrawer.Clear();
  CApplication* application = GetThumbApplication();
  CHistory* history = HistoryOf(application);

  CTreeItem* initial = root->Add(TRANSLATOR::_initialsettings, DataOfStep(0));
  initial->drawer = GetDrawer();
  initial->header = true;
  // Without an application the key is 0, which the search below never matches, so the preset
  // branch can use application unchecked.
  const long presetKey = application ? application->GetPresetIDKey() : 0;
  const size_t count = history ? history->GetValues().size() : 0;
  for (size_t k = 0; k < count; ++k) {
    CHistoryEntry& entry = history->GetValues()[k];
    // One preset change decides the whole entry: its other changes are not listed.
    auto preset = std::find_if(entry.changes.begin(), entry.changes.end(), [presetKey](CHistoryValueData& change) {
      return presetKey != 0 && change.GetValueKey() == presetKey;
    });
    CTreeItem* item = nullptr;
    if (preset != entry.changes.end()) {
      item = root->Add(TRANSLATOR::_Preset, DataOfStep(static_cast<int>(k) + 1));
      if (CPreset* chosen = application->FindPreset(preset->GetInt())) item->description = chosen->GetName();
      item->drawer = GetDrawer();
    } else {
      // The changes by group (the parent's name, or the value's own), groups
      // in the order of their names, code by code.
      std::map<std::wstring, std::vector<std::wstring>> groups;
      for (CHistoryValueData& change : entry.changes) {
        std::wstring group = change.GetParentName();
        // A value without a parent forms a group under its own name. Two changes under "Blur" and
        // a parentless "Opacity" make two groups.
        if (group.empty()) group = change.GetName();
        std::wstring line = change.GetName();
        line += TRANSLATOR::_from;
        change.ToString(change.GetOldValue(), line);
        line += TRANSLATOR::_to;
        change.ToString(line);
        groups[group].push_back(line);
      }
      // An entry with no changes has zero groups and also takes the else branch; its line list
      // stays empty, and DrawItem then paints only the thumbnail.
      if (groups.size() == 1) {
        item = root->Add(groups.begin()->first.c_str(), DataOfStep(static_cast<int>(k) + 1));
        std::wstring description;
        for (const std::wstring& line : groups.begin()->second) {
          if (!description.empty()) description += L"\n";
          description += line;
        }
        item->description = description;
        item->drawer = GetDrawer();
      } else {
        item = root->Add(TRANSLATOR::_MultipleGroupChanges, DataOfStep(static_cast<int>(k) + 1));
        std::vector<CHistoryDescData>* lines = m_historyDrawer.AddLines(item);
        for (auto& [name, changes] : groups) {
          lines->push_back(CHistoryDescData{name, true});
          for (const std::wstring& line : changes) lines->push_back(CHistoryDescData{line, false});
        }
        item->drawer = &m_historyDrawer;
      }
    }
    item->header = true;
  }
  tree->ItemsChanged();
  tree->CalcFullSize();
  tree->RedrawControl(true, false);
  const int current = history ? history->GetCurrentIndex() : -1;
  // The initial settings occupy position 0, so entry 1 is at position 2. With no history, -1
  // selects the initial settings.
  tree->SetSelection(root->GetItem(current + 1), false, false);
}

CValueDataList* CUndoRedoDropDown::GetThumbList(CTreeItem* item) {
  CHistory* history = HistoryOf(GetThumbApplication());
  if (!history) return nullptr;
  const int step = StepOf(item);
  if (step == 0) return history->GetBaseValues();
  // Step n maps to entry n - 1: with three entries, step 3 is the last and step 4 yields null. The
  // returned list still belongs to the history.
  if (step - 1 >= static_cast<int>(history->GetValues().size())) return nullptr;
  return &history->GetValues()[static_cast<size_t>(step - 1)].values;
}

int CUndoRedoDropDown::GetThumbID(CTreeItem* item) { return StepOf(item); }

TARVELLO_NS_END
