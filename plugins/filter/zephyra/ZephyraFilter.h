// CZephyraFilter: Zephyra's main dialog. The framework's filter dialog
// with the noise product's settings: the overall noise level and noise
// reduction always in view, and three tabs (Detail, Frequency, Tonal &
// Color Range) with the remaining parameters. On the third tab a switch
// shows either the level or the reduction sliders of the tonal and colour
// ranges. The undo list is rebuilt once a burst of changes is over, 50 ms
// after the last.
#pragma once

#include "core/FrameworkNamespace.h"
#include "workbench/FilterDialog.h"
#include "workbench/FilterDialogSteps.h"

TARVELLO_NS_BEGIN

class CFilterRadioButton;
class CFilterSlider;

class CZephyraFilter : public CGenericFilterDlg {
 public:
  // Actions of the Tonal & Color Range switch.
  static constexpr int kShowLevelsAction = 144;
  static constexpr int kShowReductionsAction = 145;

  explicit CZephyraFilter(CApplication* application);
  ~CZephyraFilter() override;

  void OnAction(CGenericControl* source, CDPoint* point, int action) override;
  void ProcessControls(bool update) override;
  void InitProfile() override {}
  void _CreateSettingsPanel(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) override;
  void _CreateImageOutput(CFilterParamGroup*, CFilterParamGroup*) override {}
  void _CreateAboveNavigatorSection(CFilterParamGroup*, CFilterParamGroup*) override {}
  void SetPanMode() override { SetModeCursor(); }
  bool IsSelectMode() override { return false; }
  bool IsPanMode() override { return true; }
  bool GetPreviewPopupMenuItemEnabled(int action) override;
  bool GetPreviewPopupMenuItemChecked(int action) override;

  // Shows the level (true) or the reduction sliders of the tonal and colour
  // ranges.
  void ShowRangeLevels(bool levels);

  int GetLevelsShown() const { return m_levelsShown; }
  int GetReductionsShown() const { return m_reductionsShown; }
  CFilterParamGroup* GetTonalLevels() { return m_tonalLevels; }
  CFilterParamGroup* GetTonalReductions() { return m_tonalReductions; }
  CFilterParamGroup* GetColorLevels() { return m_colorLevels; }
  CFilterParamGroup* GetColorReductions() { return m_colorReductions; }

 private:
  // A slider of the level (false) or reduction (true) kind, with its menu.
  CFilterSlider* AddSlider(CFilterParamGroup* group, long key, bool reduction);
  void AddColorSliders(CFilterParamGroup* group, const long (&keys)[7], bool reduction);

  int m_levelsShown;
  int m_reductionsShown;
  CFilterRadioButton* m_levelsButton;
  CFilterRadioButton* m_reductionsButton;
  CFilterParamGroup* m_tonalLevels;
  CFilterParamGroup* m_tonalReductions;
  CFilterParamGroup* m_colorLevels;
  CFilterParamGroup* m_colorReductions;
};

TARVELLO_NS_END
