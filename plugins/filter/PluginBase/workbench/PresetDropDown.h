// The preset chooser of the filter dialog's Settings group: a combo bound
// to the preset-selection value whose list holds the application's presets
// grouped by preset group, the built-in presets first. Choosing a preset
// loads its values into the dialog. The preset tree is filled by
// ReloadPresetTree, which the preset manager and import dialogs use too.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Preset.h"
#include "ui/ComboDropDown.h"
#include "ui/ValueHolder.h"
#include "workbench/ThumbnailDropDown.h"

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
// the application's presets; with redraw the tree is measured and drawn.
void ReloadPresetTree(CApplication* application, CTreeControl* tree, bool groupsSelectable, bool redraw,
                      bool withGeneric);
// Fills a root: "Generic Presets" first (only with withGeneric), then the
// other groups in the order of their names, code by code ("Custom Presets",
// the empty group name, first among them).
void ReloadPresetTree(CTreeItem* root, std::vector<CPreset>& presets, bool groupsSelectable, bool withGeneric);
// Adds one group item, expanded and marked, with the group's presets in
// the order of the preset list.
void ReloadPresetTree(CTreeItem* root, const std::wstring& group, const std::multimap<std::wstring, CPreset*>& byGroup,
                      bool groupsSelectable);

class CFilterPresetDropDown : public CComboDropDown,
                              public CThumbnailDropDown,
                              public CThumbnailDropDownDataProvider,
                              public CValueHolder {
 public:
  // Bound to the preset-selection value (its integer is the id of the
  // chosen preset).
  CFilterPresetDropDown(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CFilterPresetDropDown() override;

  void CreateUpperControls(CFilterParamGroup* group) override { CreateThumbUpperControls(group); }
  void CreateLowerControls(CFilterParamGroup* group) override { CreateThumbLowerControls(group); }
  // Refills the list; collapsed groups stay collapsed, the selection
  // follows the preset-selection value.
  void Reload() override;
  void ShowDropDown(bool show) override;
  // A preset item was chosen: its values become the current ones and the
  // dialog updates its preview.
  void OnSelectionChange(CTreeItem* item, bool final) override;

  bool IsThumb(CTreeItem* item) override { return item && item->data; }
  CValueDataList* GetThumbList(CTreeItem* item) override;
  int GetThumbID(CTreeItem* item) override;
  const wchar_t* GetThumbName(CTreeItem* item) override;
};

TARVELLO_NS_END
