/*
 * Turns a preset list into a two-level tree, with the three overloads of ReloadPresetTree calling
 * each other from the outside in: the first empties the tree and collects the built-in group
 * names, the second sorts the presets by group, the third adds one group and its leaves. Each
 * leaf's data points straight into the application's preset vector, so the tree must be filled
 * again after presets are added, removed or moved there.
 */
#include "workbench/PresetTree.h"

#include <set>

#include "core/Application.h"
#include "core/ApplicationFunction.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

bool CPresetTreeItemFinder::Check(CTreeItem* item) {
  // Group items carry null data and so are passed over; any other data is taken to be a CPreset.
  return item && item->data && static_cast<CPreset*>(item->data)->GetId() == m_id;
}

void ReloadPresetTree(CTreeItem* root, const std::wstring& group, const std::multimap<std::wstring, CPreset*>& byGroup,
                      bool groupsSelectable) {
  CTreeItem* item = root->Add(UIText(group.empty() ? TRANSLATOR::_CustomPresets : group.c_str()).c_str(), nullptr);
  item->selectable = groupsSelectable;
  item->SetExpanded(true);
  item->header = true;
  // A multimap keeps equal keys in the order of insertion, which is what preserves the list order
  // within a group.
  auto [first, last] = byGroup.equal_range(group);
  for (auto it = first; it != last; ++it) {
    CTreeItem* leaf = item->Add(UIText(it->second->GetName()).c_str(), it->second);
    leaf->description = UIText(it->second->GetDescription());
  }
}

void ReloadPresetTree(CTreeItem* root, std::vector<CPreset>& presets, bool groupsSelectable, bool withBuiltIn,
                      const std::vector<std::wstring>& builtInGroups) {
  std::set<std::wstring> groups;
  std::multimap<std::wstring, CPreset*> byGroup;
  for (CPreset& preset : presets) {
    groups.insert(preset.GetGroupName());
    byGroup.emplace(preset.GetGroupName(), &preset);
  }
  // The erase comes before the withBuiltIn test on purpose: a built-in group leaves the set even
  // when it is not shown, or the loop below would add it as a user's group. A group without
  // presets, or a name given twice, erases nothing and adds no item.
  for (const std::wstring& group : builtInGroups)
    if (groups.erase(group) > 0 && withBuiltIn) ReloadPresetTree(root, group, byGroup, groupsSelectable);
  for (const std::wstring& group : groups) ReloadPresetTree(root, group, byGroup, groupsSelectable);
}

void ReloadPresetTree(CApplication* application, CTreeControl* tree, bool groupsSelectable, bool redraw,
                      bool withBuiltIn) {
  if (!tree) return;
  tree->SetSelection(nullptr, false, false);
  tree->GetRoot()->Clear();
  if (application) {
    std::vector<std::wstring> builtInGroups = {TRANSLATOR::_GenericPresets};
    if (CApplicationFunction* product = application->GetFunction()) product->AddBuiltInPresetGroups(builtInGroups);
    ReloadPresetTree(tree->GetRoot(), *application->GetPresets(), groupsSelectable, withBuiltIn, builtInGroups);
  }
  tree->ItemsChanged();
  if (!redraw) return;
  tree->CalcFullSize();
  tree->RedrawControl(true, false);
}

TARVELLO_NS_END
