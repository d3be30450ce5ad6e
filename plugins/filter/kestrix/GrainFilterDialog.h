// CZephyraFilter: Kestrix's main dialog. The framework's filter dialog with
// the grain product's settings panel: five tabs (Grain, Tone, Color, B&W,
// Tint/Toning) with every grain parameter bound to a control, the curve
// box over the image's lightness histogram, the lens-filter strip and the
// split-toning gradient. Every change runs the synchronisation pass
// (ProcessControls, GrainDialogSync.cpp): what is enabled and shown for the
// image and the values, the automatic resolution and image blur, the boxes'
// curves, and the Curve Type, Toner and Filter lists turned to Custom when
// their values leave every named entry. The undo list follows a burst of
// changes 50 ms after the last.
#pragma once

#include <memory>

#include "DisplayCurves.h"
#include "GrainSelectControls.h"
#include "LuminanceHistogram.h"
#include "core/Timer.h"
#include "core/FrameworkNamespace.h"
#include "workbench/FilterDialog.h"
#include "workbench/FilterDialogSteps.h"

TARVELLO_NS_BEGIN

class CFilterCheckbox;
class CFilterDropDown;
class CFilterSlider;
namespace Grain {
class CCurveBox;
class CLensFilterBox;
class CToningBox;
}  // namespace Grain

class CZephyraFilter : public CGenericFilterDlg, public Grain::CGrainDialogLinks {
 public:
  // The settings tabs.
  enum { kGrainTab = 0, kToneTab = 1, kColorTab = 2, kBlackWhiteTab = 3, kToningTab = 4, kTabCount = 5 };

  explicit CZephyraFilter(CApplication* application);
  ~CZephyraFilter() override;

  void ProcessControls(bool update) override;
  // The histogram of the image is counted for the curve box, in slices on
  // the main loop once the window is on screen; the box shows it when it
  // is complete.
  void OnShowDialog() override;
  // Tile filtering stops before the closing steps take the lists down.
  bool OnBeforeOK() override;
  bool OnBeforeCancel(bool force) override;
  void InitProfile() override {}
  void _CreateSettingsPanel(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) override;
  void _CreateImageOutput(CFilterParamGroup*, CFilterParamGroup*) override {}
  void _CreateAboveNavigatorSection(CFilterParamGroup*, CFilterParamGroup*) override {}
  void SetPanMode() override { SetModeCursor(); }
  bool IsSelectMode() override { return false; }
  bool IsPanMode() override { return true; }
  bool GetPreviewPopupMenuItemEnabled(int action) override;
  bool GetPreviewPopupMenuItemChecked(int action) override;
  // Kestrix's own Parameter Bracketing dialog.
  std::unique_ptr<CBracketingDialog> NewBracketingDialog() override;

  // The links of the product's own controls.
  Grain::GrainCustomValues* GetCustomValues() override { return &m_custom; }
  CFilterSlider* GetResolutionSlider() override { return m_resolutionSlider; }
  CFilterSlider* GetBlurSlider() override { return m_blurSlider; }

  // What the synchronisation pass and the tests reach.
  struct Controls {
    CFilterSlider* colorGrain = nullptr;
    CFilterSlider* blueYellowGrain = nullptr;
    CFilterSlider* greenRedGrain = nullptr;
    CFilterParamGroup* sizePane = nullptr;
    CFilterParamGroup* resolutionPane = nullptr;
    Grain::CAutoResCheckBox* autoResolution = nullptr;
    CFilterDropDown* filmFormat = nullptr;
    CFilterDropDown* curveType = nullptr;
    Grain::CCurveBox* curveBox = nullptr;
    CFilterSlider* midPoint = nullptr;
    CFilterParamGroup* toneBalance = nullptr;
    CFilterParamGroup* master = nullptr;
    CFilterParamGroup* hue = nullptr;
    CFilterParamGroup* saturation = nullptr;
    CFilterParamGroup* brightness = nullptr;
    CFilterCheckbox* convert = nullptr;
    CFilterParamGroup* lensGroup = nullptr;
    CFilterDropDown* lensFilter = nullptr;
    CFilterSlider* lensHue = nullptr;
    CFilterSlider* lensDensity = nullptr;
    Grain::CLensFilterBox* lensBox = nullptr;
    CFilterParamGroup* colorBalance = nullptr;
    CFilterParamGroup* colorResponse = nullptr;
    CFilterParamGroup* shadowsToning = nullptr;
    CFilterDropDown* shadowsToner = nullptr;
    CFilterParamGroup* highlightsToning = nullptr;
    CFilterParamGroup* separateTonerPane = nullptr;
    CFilterParamGroup* sameTonerPane = nullptr;
    CFilterParamGroup* splitBalance = nullptr;
    Grain::CToningBox* toningBox = nullptr;
  };
  Controls& GetControls() { return m_controls; }
  const Grain::CLuminanceHistogram& GetHistogram() const { return m_histogram; }

 private:
  // The tabs of the settings panel (GrainSettingsPanel.cpp).
  void CreateGrainTab(CFilterParamGroup* page);
  void CreateToneTab(CFilterParamGroup* page);
  void CreateColorTab(CFilterParamGroup* page);
  void CreateBlackWhiteTab(CFilterParamGroup* page);
  void CreateToningTab(CFilterParamGroup* page);
  // A slider of a current value with the tab's context menu; none when the
  // value is missing.
  CFilterSlider* AddSlider(CFilterParamGroup* group, long key, bool percent = false);
  // The steps of the synchronisation pass (GrainDialogSync.cpp).
  void SyncToningBox();
  void SyncAutoResolution();
  void SyncGrainPanes();
  void SyncToners();
  void SyncLensFilter();
  void SyncAutoResolutionControls();
  void SyncToningTab(bool greyscale);
  void SyncToneTab();
  void SyncColorControls(bool greyscale);
  void SyncBlackWhiteTab(bool greyscale);
  void SyncCurveType();
  bool IsGreyscaleImage();
  int SelectedTab();

  // The sliders being built get the short context menu (B&W and toning tabs).
  bool m_shortSliderMenus;
  Controls m_controls;
  CFilterSlider* m_resolutionSlider;
  CFilterSlider* m_blurSlider;
  Grain::GrainCustomValues m_custom;
  Grain::CDisplayCurves m_curves;
  Grain::CLuminanceHistogram m_histogram;
  // Counts the histogram on, a slice per tick.
  class CHistogramCounting : public CTimer {
   public:
    explicit CHistogramCounting(CZephyraFilter& dialog) : m_dialog(dialog) {}
    void OnTimer() override;
    void OnTimerException() override;

   private:
    CZephyraFilter& m_dialog;
  };
  CHistogramCounting m_histogramCounting{*this};
  void HistogramCounted();
};

TARVELLO_NS_END
