// The presets of an application as a tree: one group item per preset
// group, the presets of the group under it. The filter dialog's preset
// chooser, the preset manager and the import dialog fill their trees so.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Preset.h"
#include "ui/TreeControl.h"

TARVELLO_NS_BEGIN

class CApplication;

// Finds the item of the preset with an id.
class CPresetTreeItemFinder : public CTreeItemFinder {
 public:
  explicit CPresetTreeItemFinder(long id) : m_id(id) {}
  bool Check(CTreeItem* item) override;

 private:
  long m_id;
};

// Clears the tree (its selection without notification) and fills it with
// the application's presets, the groups of its built-in presets ("Generic
// Presets" and those its product object adds) only with withBuiltIn; with
// redraw the tree is measured and drawn.
void ReloadPresetTree(CApplication* application, CTreeControl* tree, bool groupsSelectable, bool redraw,
                      bool withBuiltIn);
// Fills a root: the built-in groups first, in the order given (only with
// withBuiltIn; a user's preset in one of those groups is shown with it or
// not at all), then the other groups in the order of their names, code by
// code ("Custom Presets", the empty group name, first among them).
void ReloadPresetTree(CTreeItem* root, std::vector<CPreset>& presets, bool groupsSelectable, bool withBuiltIn,
                      const std::vector<std::wstring>& builtInGroups);
// Adds one group item, expanded and marked, with the group's presets in
// the order of the preset list.
void ReloadPresetTree(CTreeItem* root, const std::wstring& group, const std::multimap<std::wstring, CPreset*>& byGroup,
                      bool groupsSelectable);

TARVELLO_NS_END
