/*
 * Keeps a row of tabs in step with the previews of a session, each tab holding just the id of its
 * preview. The values on screen live in the session's current list, not in the selected tab's
 * preview, so they must be stored there before the selection moves; StorePreview does this with
 * the select index that is still in force. Adding, deleting and selecting tabs all depend on that
 * order. Captions, tool tips and the tab list are then derived from the difference between the
 * current values and each preview, and the drop-down finds a preview through the tab index kept in
 * its items.
 */
#include "workbench/PreviewTabBar.h"

#include <cstdint>
#include <cwchar>

#include "core/Application.h"
#include "core/PluginMain.h"
#include "core/Session.h"
#include "ui/GenericDialog.h"
#include "ui/Translator.h"
#include "workbench/FilterActions.h"

TARVELLO_NS_BEGIN

namespace {

// The name of a plain tab's preview, with its number.
const wchar_t* PreviewNameFormat() {
#if TARVELLO_PRODUCT != TARVELLO_PRODUCT_PORTRAIT
  return TRANSLATOR::_Preview_d;
#else
  // The portrait product's text table has no row for it.
  return L"Preview %d";
#endif
}

}  // namespace

// ---------------------------------------------------------------------------
// CPreviewTab

CPreviewTab::CPreviewTab(CTabBar* bar)
    : CTabStrip(bar, UI_TEXT(""), UI_TEXT("")), m_bracketKey1(0), m_bracketKey2(0), m_previewId(0) {}

CPreviewTab::~CPreviewTab() = default;

// ---------------------------------------------------------------------------
// CPreviewTabBar

CPreviewTabBar::CPreviewTabBar(CGenericContainer* parent) : CTabBar(parent), m_text{} {
  SetTopBorder(false);
  SetLeftMargin(10);
  SetScrolling(true);
  SetTabList(new CPreviewTabDropDown(parent, UI_TEXT(""), this, nullptr));
  ShowTabList(true);
}

CPreviewTabBar::~CPreviewTabBar() = default;

// The global application stands in while the bar has none of its own; null when there is neither,
// which callers must expect.
CSession* CPreviewTabBar::GetSession() {
  CApplication* application = GetApplication();
  if (!application) application = gApplication;
  return application ? application->GetSession() : nullptr;
}

CPreviewTabDropDown* CPreviewTabBar::GetPreviewTabDropDown() {
  return dynamic_cast<CPreviewTabDropDown*>(GetTabList());
}

// Index -1, meaning no selection, gives null like any index out of range. StorePreview relies on
// this to do nothing when no tab is selected.
CPreviewTab* CPreviewTabBar::GetPreviewTab(int index) {
  if (index < 0 || index >= GetElementsCount()) return nullptr;
  return static_cast<CPreviewTab*>(GetElement(index));
}

const UIChar* CPreviewTabBar::GetTabText(int index, bool shortText) {
  CPreviewTab* tab = GetPreviewTab(index);
  if (tab && !tab->GetCaption().empty()) return tab->GetCaption().c_str();
  // Index 0 gives the number 1. The text goes into the one buffer m_text, so two results cannot be
  // used side by side.
  std::swprintf(m_text, sizeof(m_text) / sizeof(m_text[0]), L"%ls%d ", shortText ? L"" : TRANSLATOR::_Preview_,
                index + 1);
  return m_text;
}

void CPreviewTabBar::StorePreview(int index) {
  CPreviewTab* tab = GetPreviewTab(index);
  CSession* session = GetSession();
  if (tab && session) session->UpdatePreview(tab->GetPreviewId());
}

// Stores the screen values while the select index still names the old tab, because inserting
// shifts the indices. Appending to three tabs passes -1 and selects index 3; inserting before
// selected tab 1 passes 1, which the new tab then occupies. The index is set directly, not through
// SelectTab, so no preview is loaded over the values on screen. Without a session the tab keeps
// preview id 0.
bool CPreviewTabBar::AddTabBefore(CPreviewTab* before, int selectIndex) {
  StorePreview(GetSelectIndex());
  auto* tab = new CPreviewTab(this);
  CGenericControl* added = before ? InsertElementSafe(before, tab) : AddElementSafe(tab);
  if (!added) return false;
  SetSelectIndex(selectIndex < 0 ? GetElementsCount() - 1 : selectIndex);
  if (CSession* session = GetSession())
    if (CPreview* preview = session->AddPreview()) tab->SetPreviewId(preview->GetId());
  Update();
  // Laid out and brought into view at the next drawing.
  m_revealPending = true;
  RedrawControl(true, false);
  return true;
}

bool CPreviewTabBar::AddNew() { return AddTabBefore(nullptr, -1); }

bool CPreviewTabBar::InsertNew() {
  CPreviewTab* selected = GetPreviewTab(GetSelectIndex());
  if (!selected) return AddNew();
  // The select index now names the new tab; the old one moves right.
  return AddTabBefore(selected, GetSelectIndex());
}

// The selected tab counts as one of the n: n = 5 inserts four tabs, and n of 1 or less inserts
// none. An insertion that fails is left out of the result.
int CPreviewTabBar::Bracketing(int n) {
  int made = 0;
  for (int i = 0; i < n - 1; ++i)
    if (InsertNew()) ++made;
  return made;
}

bool CPreviewTabBar::Delete(int index, bool select) {
  CPreviewTab* tab = GetPreviewTab(index);
  if (!tab) return false;
  // Read now, since the tab must not be used once its element is deleted.
  const long previewId = tab->GetPreviewId();
  if (GetElementsCount() < 2) return false;
  // Closing another tab loads the selected one again from its preview: it
  // first takes the values on screen, which would be lost otherwise.
  if (select && index != GetSelectIndex()) StorePreview(GetSelectIndex());
  if (!DeleteElement(index)) return false;
  if (CSession* session = GetSession()) session->DeletePreview(previewId);
  // Keeps the index on the same tab, or on a neighbour if that tab went. If the index reads 3
  // after tab 1 of four is deleted, it becomes 2; if it reads 2 after tab 2 of three is deleted,
  // it is cut to 1, the new last tab.
  int selected = GetSelectIndex();
  if (selected > index) --selected;
  if (selected >= GetElementsCount()) selected = GetElementsCount() - 1;
  SetSelectIndex(selected);
  // A single tab has nothing left to be compared with, so it becomes a plain tab again.
  if (GetElementsCount() == 1) {
    CPreviewTab* last = GetPreviewTab(0);
    last->SetBracketKey1(0);
    last->SetBracketKey2(0);
    last->SetCaption(UIString());
    last->SetText(UI_TEXT(""));
  }
  RedrawControl(true, false);
  if (select) {
    // Nothing is stored first: the tab now at the index is loaded.
    SetSelectIndex(-1);
    SelectTab(selected);
  }
  return true;
}

// Starts at the last tab and deletes the selected one each time; the index is cut back to the new
// last tab, so four tabs go in the order 3, 2, 1. The loop ends when Delete refuses the last
// remaining tab. Passing false for select keeps the previews of the remaining tabs from being
// loaded over the values on screen.
void CPreviewTabBar::DeleteOthers() {
  SetSelectIndex(GetElementsCount() - 1);
  while (Delete(GetSelectIndex(), false)) {
  }
  SetScrollOffset(0);
  // Needed for a bar that had one tab from the start: Delete then returns before its own clean-up.
  if (CPreviewTab* first = GetPreviewTab(0)) {
    first->SetCaption(UIString());
    first->SetBracketKey1(0);
    first->SetBracketKey2(0);
  }
  Update();
}

// The store comes first, as the base class call and SelectPreview both move on to the new tab. An
// invalid index still stores, then leaves nothing selected, so a following SelectTab has no tab to
// store into.
bool CPreviewTabBar::SelectTab(int index) {
  StorePreview(GetSelectIndex());
  if (index < 0 || index >= GetElementsCount()) {
    SetSelectIndex(-1);
    return false;
  }
  CTabBar::SelectTab(index);
  CPreviewTab* tab = GetPreviewTab(index);
  if (CSession* session = GetSession()) session->SelectPreview(tab->GetPreviewId());
  if (CGenericDialog* dialog = GetDialog()) {
    // A switch of tab records no undo step.
    dialog->SetPreviewSwitching(true);
    dialog->PostUpdatePreview(GetDialogUpdateStep(), true, true);
    // The dialog or this bar may be gone after the update, so both are tested before either is
    // touched again. The switch itself has been made, hence true.
    if (!CGenericDialog::IsValidDialog(dialog) || !IsAlive(this)) return true;
    dialog->SetPreviewSwitching(false);
  }
  tab->SetToolTip(GetTabText(index, false));
  return true;
}

void CPreviewTabBar::AppendValueCaption(CPreview* preview, long key, bool selected, UIString& caption) {
  CSession* session = GetSession();
  CValue* definition = session ? session->GetCurrent()->GetByKey(key) : nullptr;
  if (!definition) return;
  // The selected tab's preview may lag behind the screen, so its value is taken from the session;
  // other tabs use their preview, and the session's value if that has none.
  CValueData* shown = selected ? static_cast<CValueData*>(definition) : (preview ? preview->GetByKey(key) : nullptr);
  const int value = shown ? shown->GetInt() : definition->GetInt();
  wchar_t part[100];
  // The plus sign appears only where the range also allows negative values: with a minimum of
  // -100, 20 percent gives "+20%", with a minimum of 0 it gives "20%". Zero gets no sign, and a
  // negative number brings its own.
  std::swprintf(part, 100, L"%ls %ls%d%ls", definition->GetValueName(),
                definition->GetMinValue() < 0 && value > 0 ? L"+" : L"", value,
                definition->GetFormat() == VF_Percent ? L"%" : L"");
  caption += part;
}

// Does nothing while no tab is selected, since the differences are measured against the selected
// tab's values. Plain previews are named by position, so their numbers follow insertions and
// deletions. A tab with two bracket keys gets both values joined by a comma, such as "Name
// +20%,Other 5".
void CPreviewTabBar::Update() {
  const int selected = GetSelectIndex();
  CPreviewTab* selectedTab = GetPreviewTab(selected);
  if (!selectedTab) return;
  CSession* session = GetSession();
  bool captionChanged = false;
  for (int i = 0; i < GetElementsCount(); ++i) {
    CPreviewTab* tab = GetPreviewTab(i);
    CPreview* preview = session ? session->FindPreview(tab->GetPreviewId()) : nullptr;
    if (tab->GetBracketKey1() == 0) {
      if (preview) {
        wchar_t name[40];
        std::swprintf(name, 40, PreviewNameFormat(), i + 1);
        preview->SetName(name);
      }
    } else {
      UIString caption;
      AppendValueCaption(preview, tab->GetBracketKey1(), i == selected, caption);
      if (tab->GetBracketKey2() != 0) {
        caption += L",";
        AppendValueCaption(preview, tab->GetBracketKey2(), i == selected, caption);
      }
      if (caption != tab->GetCaption()) captionChanged = true;
      tab->SetCaption(caption);
      if (preview) preview->SetName(caption);
    }
    if (i == selected) continue;
    UIString diff;
    if (preview) GetTabDiffText(preview, diff, kToolTipLines);
    // A preview equal to the current values yields no difference text, so the tab's own text is
    // shown instead.
    tab->SetToolTip(diff.empty() ? GetTabText(i, false) : diff.c_str());
  }
  // The selected tab's tool tip is its caption as just made.
  selectedTab->SetToolTip(GetTabText(selected, false));
  if (captionChanged)
    RedrawControl(true, false);  // also reloads the tab list
  else
    ReloadTabList();
}

// Appends to out without clearing it, and places line breaks by its own count, so the caller
// should pass an empty string. Values are compared as integers, and the text shows the preview's
// value, not the current one.
void CPreviewTabBar::GetTabDiffText(CPreview* preview, UIString& out, int lines) {
  CSession* session = GetSession();
  if (!preview || !session) return;
  CApplication* application = GetApplication();
  if (!application) application = gApplication;
  const long presetKey = application ? application->GetPresetIDKey() : 0;
  int written = 0;
  for (CValue& current : session->GetCurrent()->GetValues()) {
    // The preset id is left out, so a different preset choice alone does not count as a
    // difference; key 0 means there is no such value.
    if (presetKey != 0 && current.GetValueKey() == presetKey) continue;
    CValueData* other = preview->GetByKey(current.GetValueKey());
    if (!other || other->GetInt() == current.GetInt()) continue;
    // Tested only once a further difference is found: with a limit of 6, six differences give six
    // lines and no dots, while a seventh adds the dots and ends the search.
    if (written == lines) {
      out += L"\r\n...";
      return;
    }
    if (written > 0) out += L"\r\n";
    out += current.GetValueDescription();
    out += L" = ";
    std::wstring text;
    other->ToString(text);
    out += text;
    ++written;
  }
}

// With a single tab, count 1 and selection 0 disable all six of the listed actions.
bool CPreviewTabBar::GetPopupMenuItemEnabled(int action) {
  const int count = GetElementsCount(), selected = GetSelectIndex();
  switch (action) {
    case ACTION_CLOSE_PREVIEW:
    case ACTION_CLOSE_OTHER_PREVIEWS: return count >= 2;
    case ACTION_FIRST_PREVIEW:
    case ACTION_PREVIOUS_PREVIEW: return selected != 0;
    case ACTION_LAST_PREVIEW:
    case ACTION_NEXT_PREVIEW: return selected != count - 1;
    default: return true;
  }
}

void CPreviewTabBar::SetHaveThumbnails(bool have) {
  if (CPreviewTabDropDown* list = GetPreviewTabDropDown()) list->SetThumbEnabled(have);
}

// ---------------------------------------------------------------------------
// CPreviewTabDropDown

CPreviewTabDropDown::CPreviewTabDropDown(CGenericControl* parent, const UIChar* text, CPreviewTabBar* bar,
                                         CGenericDialog* dialog)
    : CTabDropDown(parent, text, bar, dialog), CThumbnailDropDown(this, this), m_previewBar(bar) {
  SetDropWidth(250);
}

CPreviewTabDropDown::~CPreviewTabDropDown() = default;

bool CPreviewTabDropDown::HasMenu() { return m_previewBar && m_previewBar->GetElementsCount() >= 2; }

CPreview* CPreviewTabDropDown::PreviewOf(CTreeItem* item) {
  if (!item || !m_previewBar) return nullptr;
  // The item's data is the tab index stored in a pointer, not an address. Null data therefore
  // means tab 0, and an index past the last tab ends as a null preview.
  CPreviewTab* tab = m_previewBar->GetPreviewTab(static_cast<int>(reinterpret_cast<intptr_t>(item->data)));
  CSession* session = m_previewBar->GetSession();
  return tab && session ? session->FindPreview(tab->GetPreviewId()) : nullptr;
}

void CPreviewTabDropDown::Reload() {
  // The list is not rebuilt while the user has it open.
  CTreeControl* tree = GetTree();
  if (!tree || !IsClosed()) {
    Refresh();  // the buttons still follow the tabs
    return;
  }
  // The base class makes the items first; only then can they be given their descriptions, and the
  // thumbnails follow last.
  CTabDropDown::Reload();
  CTreeItem* root = tree->GetRoot();
  const int selected = m_previewBar ? m_previewBar->GetSelectIndex() : -1;
  for (int i = 0; i < root->GetSize(); ++i) {
    CTreeItem* item = root->GetItem(i);
    item->header = true;
    item->description.clear();
    if (i == selected) continue;
    if (CPreview* preview = PreviewOf(item)) m_previewBar->GetTabDiffText(preview, item->description, CPreviewTabBar::kListLines);
  }
  ThumbReload();
}

void CPreviewTabDropDown::ShowDropDown(bool show) {
  // Deselecting stores the values, and selecting again finds no tab to store into, so it just
  // loads them back. The same index is restored, and with nothing selected both calls leave it so.
  if (show && IsClosed() && m_previewBar) {
    // The current values into the selected tab's preview before the list
    // and its thumbnails are made.
    const int selected = m_previewBar->GetSelectIndex();
    m_previewBar->SelectTab(-1);
    m_previewBar->SelectTab(selected);
  }
  ThumbShowDropDown(show, true);
  CTabDropDown::ShowDropDown(show);
}

CValueDataList* CPreviewTabDropDown::GetThumbList(CTreeItem* item) { return PreviewOf(item); }

// One more than the tab index, so that 0 remains free for no item; tab 0 has id 1. The id follows
// the tab's position, not its preview id.
int CPreviewTabDropDown::GetThumbID(CTreeItem* item) {
  return item ? static_cast<int>(reinterpret_cast<intptr_t>(item->data)) + 1 : 0;
}

const wchar_t* CPreviewTabDropDown::GetThumbName(CTreeItem* item) {
  CPreview* preview = PreviewOf(item);
  return preview ? preview->GetName() : nullptr;
}

TARVELLO_NS_END
