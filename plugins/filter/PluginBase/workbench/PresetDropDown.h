// The preset chooser of the filter dialog's Settings group: a combo bound
// to the preset-selection value whose list holds the application's presets
// grouped by preset group, the built-in presets first. Choosing a preset
// loads its values into the dialog. The preset tree is filled by
// ReloadPresetTree (workbench/PresetTree.h).
#pragma once

#include "core/Preset.h"
#include "ui/ComboDropDown.h"
#include "ui/ValueHolder.h"
#include "workbench/PresetTree.h"
#include "workbench/ThumbnailDropDown.h"

TARVELLO_NS_BEGIN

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
