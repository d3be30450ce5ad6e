/*
 * Binds a combo box to the application's current preset id, so that the row shown and the
 * session's settings stay in step. A refill rebuilds the tree and then reads the id back from the
 * session to find the row to select. A choice runs the other way, from the row's preset to the
 * bound value, the session and the dialog's preview. The object is also its own thumbnail
 * provider, answering for a row from the preset stored in the item's data.
 */
#include "workbench/PresetDropDown.h"

#include <set>

#include "core/Application.h"
#include "core/Session.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CFilterPresetDropDown::CFilterPresetDropDown(CGenericControl* parent, const UIChar* text, CValue* value)
    : CComboDropDown(parent, text, parent ? parent->GetDialog() : nullptr),
      CThumbnailDropDown(this, this),
      CValueHolder(value, kOwnValueFormat) {}

CFilterPresetDropDown::~CFilterPresetDropDown() = default;

void CFilterPresetDropDown::Reload() {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  // Noted by name because the refill replaces the items. Only top-level groups are remembered, and
  // groups that share a name collapse together.
  std::set<UIString> collapsed;
  CTreeItem* root = tree->GetRoot();
  for (int i = 0; i < root->GetSize(); ++i)
    if (!root->GetItem(i)->IsExpanded()) collapsed.insert(root->GetItem(i)->name);
  CApplication* application = GetThumbApplication();
  ReloadPresetTree(application, tree, false, false, true);
  for (int i = 0; i < root->GetSize(); ++i)
    if (collapsed.count(root->GetItem(i)->name)) root->GetItem(i)->SetExpanded(false);
  ThumbReload();
  CValue* selected =
      application ? application->GetSession()->GetCurrent()->GetByKey(application->GetPresetIDKey()) : nullptr;
  if (selected) {
    CPresetTreeItemFinder finder(selected->GetInt());
    tree->SetSelection(root->Find(&finder), false, false);
  } else {
    tree->SetSelection(nullptr, false, false);
  }
  if (CSelectionButton* button = GetSelectionButton()) button->Refresh();
}

void CFilterPresetDropDown::ShowDropDown(bool show) {
  ThumbShowDropDown(show, true);
  CComboDropDown::ShowDropDown(show);
}

void CFilterPresetDropDown::OnSelectionChange(CTreeItem* item, bool final) {
  // Group rows carry no preset and change nothing. `final` goes to the base class only, so a
  // selection that is not final loads its preset too.
  if (!item || !item->data) return;
  CComboDropDown::OnSelectionChange(item, final);
  auto* preset = static_cast<CPreset*>(item->data);
  const long id = preset->GetId();
  SetInt(static_cast<int>(id));
  if (CApplication* application = GetThumbApplication()) application->GetSession()->SelectPreset(id);
  OnValueChanged();
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, false, true);
}

CValueDataList* CFilterPresetDropDown::GetThumbList(CTreeItem* item) {
  return item ? static_cast<CPreset*>(item->data) : nullptr;
}

int CFilterPresetDropDown::GetThumbID(CTreeItem* item) {
  return item && item->data ? static_cast<int>(static_cast<CPreset*>(item->data)->GetId()) : 0;
}

const wchar_t* CFilterPresetDropDown::GetThumbName(CTreeItem* item) {
  return item && item->data ? static_cast<CPreset*>(item->data)->GetName() : nullptr;
}

TARVELLO_NS_END
