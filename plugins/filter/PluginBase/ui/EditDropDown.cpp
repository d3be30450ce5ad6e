/*
 * Narrows a drop-down's list to the entries that begin with the text typed over it, and copies a
 * chosen entry's name into that text. A key-up compares the typed text with m_filterText; if they
 * differ, FilterItems saves the full list in m_backup and adds back the matches. UnfilterItems
 * restores the list and empties m_backup, so it has to run before the next FilterItems. m_filtered
 * says that the list is reduced; the callers set it, not those two methods. Text box and combo
 * point at each other, and each checks its pointer before use.
 */
#include "ui/EditDropDown.h"

#include <algorithm>
#include <cwctype>

TARVELLO_NS_BEGIN

namespace {

// Wide lower case, the same as the C library's for ASCII.
UIString LowerCase(const UIString& text) {
  // Maps one character to one character, so the length stays the same and prefix lengths can be
  // compared after the conversion.
  UIString lower = text;
  for (UIChar& c : lower) c = static_cast<UIChar>(std::towlower(static_cast<wint_t>(c)));
  return lower;
}

}  // namespace

CEditDropDownTextBox::CEditDropDownTextBox(CGenericControl* parent, const UIChar* text, CEditDropDown* owner)
    : CTextBox(parent, text), m_owner(owner) {}

CEditDropDownTextBox::~CEditDropDownTextBox() = default;

// Goes straight to CGenericControl::SetRect because the text box's own SetRect ignores its
// argument. The rectangle order is top, left, bottom, right: a client area of 0, 10, 20, 110 gives
// 1, 9, 19, 109.
void CEditDropDownTextBox::Align() {
  if (!m_owner) return;
  CDRect r;
  m_owner->GetClientRect(&r);
  r = MakeCDRect(r.top + 1, r.left - 1, r.bottom - 1, r.right - 1);
  CGenericControl::SetRect(&r);
}

bool CEditDropDownTextBox::OnKeyDown(int key) {
  if (!m_owner) return false;
  bool open = !m_owner->IsClosed();
  CTreeControl* tree = m_owner->GetTree();
  switch (key) {
    case KEY_RETURN:
      if (!open) return false;
      // Without a tree or a highlight the item is null, which leaves the text alone, and the list
      // still closes. The combo may be gone after the call, hence the check.
      m_owner->OnSelectionChange(tree ? tree->GetSelection() : nullptr, true);
      if (IsAlive(m_owner)) m_owner->ShowDropDown(false);
      return true;
    case KEY_ESCAPE:
      if (!open) return false;
      m_owner->ShowDropDown(false);
      return true;
    case KEY_DOWN:
    case KEY_UP:
      if (!open) {
        if (key == KEY_DOWN) m_owner->ShowDropDown(true);
      } else if (tree) {
        // Browsing moves the highlight; the typed text stays.
        m_owner->SetIgnoreSelection(true);
        tree->SelectItem(key == KEY_DOWN ? 1 : 0, false, false);
        m_owner->SetIgnoreSelection(false);
      }
      return true;
    default:
      return false;
  }
}

bool CEditDropDownTextBox::OnKeyUp(int key) {
  if (!m_owner) return false;
  CEditDropDown* owner = m_owner;
  owner->CGenericDropDown::OnKeyUp(key);
  // Keys that leave the text as it was (arrows, Return, Escape) keep the
  // list as the key-down left it: filtering again would drop the highlight.
  if (owner->ReadTypedText() == owner->GetFilterText()) return true;
  // FilterItems appends to m_backup without clearing it, so filtering an already reduced list
  // would save its matches a second time. Starting from the full list also brings entries back
  // when the typed text gets shorter.
  if (owner->IsFiltered()) owner->UnfilterItems();
  owner->FilterItems();
  if (owner->GetNumberOfEntries() > 0) {
    owner->SetFiltered(true);
    owner->CGenericDropDown::ShowDropDown(true);
  } else {
    // With no match the full list is put back before closing. The base class's ShowDropDown is
    // enough here because the filter state is already settled.
    owner->UnfilterItems();
    owner->SetFiltered(false);
    owner->CGenericDropDown::ShowDropDown(false);
  }
  // The keyboard stays with the text box; the list must not take the
  // activation this causes for a click outside it.
  CGenericDropDownDlg* list = owner->GetListWindow();
  list->SetDropDownLocked(true);
  if (CGenericDialog* dialog = GetDialog()) dialog->Activate();
  list->SetDropDownLocked(false);
  return true;
}

void CEditDropDownTextBox::OnFocus(bool gained) {
  if (!gained && m_owner) m_owner->ShowDropDown(false);
}

CEditDropDown::CEditDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericDropDown(parent, text, dialog),
      m_textBox(nullptr),
      m_buffer(nullptr),
      m_bufferSize(0),
      m_filtered(false),
      m_ignoreSelection(false) {
  if (parent) m_textBox = static_cast<CEditDropDownTextBox*>(AddPart(new CEditDropDownTextBox(parent, UI_TEXT(""), this)));
}

CEditDropDown::~CEditDropDown() {
  // The text box is handed the parent, not the combo, as its parent. Clearing its owner turns its
  // handlers into no-ops if it is still alive after the combo.
  if (CEditDropDownTextBox* box = GetTextBox()) box->SetOwner(nullptr);
}

void CEditDropDown::SetRect(CDRect* rect) {
  CGenericDropDown::SetRect(rect);
  if (CEditDropDownTextBox* box = GetTextBox()) box->Align();
}

void CEditDropDown::SetText(const UIChar* text) {
  if (CEditDropDownTextBox* box = GetTextBox()) box->SetText(text);
  // A text set from here is no typing: the next key does not filter by it.
  m_filterText = ReadTypedText();
}

const UIChar* CEditDropDown::GetText() {
  CEditDropDownTextBox* box = GetTextBox();
  return box ? box->GetText() : nullptr;
}

void CEditDropDown::SetFocus() {
  if (CEditDropDownTextBox* box = GetTextBox())
    box->SetFocus();
  else
    CGenericDropDown::SetFocus();
}

// Records the new text as the filter text, so the key-up that follows a choice finds no difference
// and does not filter. Only a final choice drops the highlight; the name is copied before that.
void CEditDropDown::OnSelectionChange(CTreeItem* item, bool final) {
  if (!item || m_ignoreSelection) return;
  if (CEditDropDownTextBox* box = GetTextBox()) box->SetText(item->name.c_str());
  m_filterText = ReadTypedText();
  if (final)
    if (CTreeControl* tree = GetTree()) tree->SetSelection(nullptr, false, false);
}

UIString CEditDropDown::ReadTypedText() {
  // One element longer than the limit passed on and zeroed, which leaves room for the terminator.
  UIChar buffer[kFilterLength + 1] = {0};
  if (CEditDropDownTextBox* box = GetTextBox()) box->GetControlText(buffer, kFilterLength);
  return buffer;
}

void CEditDropDown::FilterItems() {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  CTreeItem* root = tree->GetRoot();
  // The names are saved before Clear, since the items are rebuilt from these strings. Pointers to
  // tree items must not be kept across a filter or unfilter.
  for (int i = 0; i < root->GetSize(); ++i) m_backup.push_back(root->GetItem(i)->name);
  tree->SetSelection(nullptr, false, false);
  root->Clear();
  m_filterText = ReadTypedText();
  UIString typed = LowerCase(m_filterText);
  for (const UIString& entry : m_backup) {
    UIString lower = LowerCase(entry);
    // The size test comes first so that a shorter entry is not compared. Typing "so" keeps "Soft"
    // and "SOLID" but not "Also"; an empty text keeps every entry.
    if (lower.size() >= typed.size() && lower.compare(0, typed.size(), typed) == 0) root->Add(entry.c_str(), nullptr);
  }
}

void CEditDropDown::UnfilterItems() {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  tree->SetSelection(nullptr, false, false);
  CTreeItem* root = tree->GetRoot();
  root->Clear();
  for (const UIString& entry : m_backup) root->Add(entry.c_str(), nullptr);
  m_backup.clear();
}

void CEditDropDown::ShowDropDown(bool show, bool filter) {
  if (show && filter) {
    if (m_filtered) UnfilterItems();
    FilterItems();
    if (GetNumberOfEntries() == 0) {
      UnfilterItems();
      m_filtered = false;
      CGenericDropDown::ShowDropDown(false);
      return;
    }
    m_filtered = true;
  }
  CGenericDropDown::ShowDropDown(show);
  // The list is closed before the full set of entries returns, and m_filtered is cleared so that a
  // second close does not rebuild it.
  if (!show && m_filtered) {
    UnfilterItems();
    m_filtered = false;
  }
}

int CEditDropDown::GetNumberOfEntries() {
  CTreeControl* tree = GetTree();
  return tree ? tree->GetRoot()->GetSize() : 0;
}

const UIChar* CEditDropDown::GetEntry(int index) {
  CTreeControl* tree = GetTree();
  CTreeItem* item = tree ? tree->GetRoot()->GetItem(index) : nullptr;
  return item ? item->name.c_str() : nullptr;
}

// Works on the displayed list only, as AddEntry does. Change the entries while the list is
// unfiltered, because UnfilterItems rebuilds it from m_backup.
void CEditDropDown::RemoveAll() {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  tree->SetSelection(nullptr, false, false);
  tree->GetRoot()->Clear();
}

void CEditDropDown::AddEntry(const UIChar* text) {
  if (CTreeControl* tree = GetTree()) tree->GetRoot()->Add(text, nullptr);
}

void CEditDropDown::SortAll() {
  std::vector<UIString> texts;
  // Copies the texts first, as GetEntry points into items that RemoveAll clears.
  for (int i = 0; i < GetNumberOfEntries(); ++i) texts.emplace_back(GetEntry(i));
  std::sort(texts.begin(), texts.end());
  RemoveAll();
  for (const UIString& t : texts) AddEntry(t.c_str());
}

void CEditDropDown::SetBuffer(UIChar* buffer, int size) {
  m_buffer = buffer;
  m_bufferSize = size;
  if (CEditDropDownTextBox* box = GetTextBox()) box->SetBuffer(buffer, size);
}

void CEditDropDown::ReadControl() {
  if (CEditDropDownTextBox* box = GetTextBox()) box->ReadControl();
}

TARVELLO_NS_END
