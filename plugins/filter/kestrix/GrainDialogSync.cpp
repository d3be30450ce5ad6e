// The grain dialog's synchronisation pass: after every change, undo, redo,
// preset or tab switch it keeps the panel's enabled and shown states in
// line with the image and the values, works out the automatic resolution
// and image blur, gives the curve and toning boxes their curves, and turns
// the Curve Type, Toner and Filter lists to Custom when their values no
// longer match a named entry. Its own writes go straight into the current
// values: they post no preview update and no history step.
#include <initializer_list>

#include "ColorStripBoxes.h"
#include "CurveBox.h"
#include "GrainFilterDialog.h"
#include "GrainImageFilter.h"
#include "GrainTables.h"
#include "ValueAccess.h"
#include "ToneMaths.h"
#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/Session.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/TabBar.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/UndoRedoDropDown.h"

TARVELLO_NS_BEGIN

using namespace Grain;

namespace {

// List positions of the Custom entries.
constexpr int kCustomCurve = 6;
constexpr int kEmptyLensEntry = 8;
constexpr int kCustomLens = 9;
constexpr int kCustomToner = 19;

int Real(CValueList* values, long key) {
  CValue* v = values ? values->GetByKey(key) : nullptr;
  return v ? v->GetMaxRealValue() : 0;
}

// Enable(x): the control may be enabled and is; Show(x) likewise.
void Enable(CGenericControl* control, bool enable) {
  if (!control) return;
  control->SetCanEnable(enable);
  control->EnableControl(enable);
}

void Show(CGenericControl* control, bool show) {
  if (!control) return;
  control->SetCanShow(show);
  control->ShowControl(show);
}

void Refresh(CGenericControl* control) {
  if (!control) return;
  control->UpdateControl();
  control->RedrawControl(true, false);
}

}  // namespace

int CZephyraFilter::SelectedTab() { return m_settingsTabBar ? m_settingsTabBar->GetSelectIndex() : -1; }

bool CZephyraFilter::IsGreyscaleImage() {
  // The grain filter knows it from the host's image mode (the provider
  // reports three samples per pixel for every image).
  CApplication* application = GetDialogApplication();
  auto* filter = application ? dynamic_cast<CImageZPFilter*>(application->GetImageFilter()) : nullptr;
  return filter && filter->IsGreyscaleImage();
}

void CZephyraFilter::ProcessControls(bool update) {
  if (!IsDialogDeclared()) return;
  // 1-3: Add Preview, the controls' values, the undo and preset lists.
  if (m_addPreviewButton && m_previewTabBar)
    m_addPreviewButton->EnableControl(m_previewTabBar->GetTabCount() < m_previewTabBar->GetMaxElementsCount());
  if (update) UpdateParamControl();
  if (m_undoRedoDropDown) m_undoRedoDropDown->Refresh();
  if (m_presetDropDown) m_presetDropDown->Reload();
  // 4: the curves of the boxes, from the values as the engine reads them.
  m_curves.Calculate(Current());
  SyncToningBox();
  SyncAutoResolution();
  SyncGrainPanes();
  SyncToners();
  SyncLensFilter();
  SyncAutoResolutionControls();
  const bool greyscale = IsGreyscaleImage();
  SyncToningTab(greyscale);
  SyncToneTab();
  SyncColorControls(greyscale);
  SyncBlackWhiteTab(greyscale);
  SyncCurveType();
  // 17: the curve box's curve (after the Curve Type step, which may change
  // no value: the curve is the one computed above).
  if (m_controls.curveBox) {
    m_controls.curveBox->SetCurveTable(m_curves.GetToneCurve());
    m_controls.curveBox->RedrawControl(true, false);
  }
  UpdateControl();
}

void CZephyraFilter::SyncToningBox() {
  if (!m_controls.toningBox) return;
  m_controls.toningBox->SetToningTables(m_curves.GetGreenRedToning(), m_curves.GetBlueYellowToning());
}

void CZephyraFilter::SyncAutoResolution() {
  // The values the engine applies: the same computation as every tile's.
  CValueList* current = Current();
  if (ValueOf(current, 'kxAr') != 1) return;
  CValueDataList values;
  values.FillFrom(current);
  int resolution = 0, blur = 0;
  CalcAutoResolutionAndImageBlur(GetDialogApplication(), &values, &resolution, &blur);
  SetValueOf(current, 'kxRs', resolution);
  SetValueOf(current, 'kxBl', blur);
}

void CZephyraFilter::SyncGrainPanes() {
  if (SelectedTab() != kGrainTab) return;
  const int style = ValueOf(Current(), 'kxGs');
  Show(m_controls.resolutionPane, style == 0);
  Show(m_controls.sizePane, style == 1);
  Refresh(style == 0 ? m_controls.resolutionPane : m_controls.sizePane);
}

void CZephyraFilter::SyncToners() {
  CValueList* current = Current();
  struct Toner {
    long list, greenRed, blueYellow;
    int32_t* custom;
    CFilterDropDown* control;
  };
  const Toner toners[2] = {{'kxCz', 'kxTr', 'kxTb', m_custom.shadowsToning, m_controls.shadowsToner},
                           {'khCz', 'khTr', 'khTb', m_custom.highlightsToning, nullptr}};
  for (const Toner& t : toners) {
    int32_t greenRed = 0, blueYellow = 0;
    ToningValuesOfToner(ValueOf(current, t.list), &greenRed, &blueYellow);
    const int gr = ValueOf(current, t.greenRed), by = ValueOf(current, t.blueYellow);
    if (gr == greenRed && by == blueYellow) continue;
    SetValueOf(current, t.list, kCustomToner);
    t.custom[0] = gr;
    t.custom[1] = by;
    Refresh(t.control);
  }
}

void CZephyraFilter::SyncLensFilter() {
  CValueList* current = Current();
  const int f = ValueOf(current, 'kxFp');
  if (f == kEmptyLensEntry) return;
  const int hue = ValueOf(current, 'kxFc');
  if (f >= 0 && f < kLensFilterCount && hue == gLensFilterMatrix[f]) return;
  SetValueOf(current, 'kxFp', kCustomLens);
  m_custom.lensHue = hue;
}

void CZephyraFilter::SyncAutoResolutionControls() {
  const bool automatic = ValueOf(Current(), 'kxAr') == 1;
  for (CFilterSlider* slider : {m_resolutionSlider, m_blurSlider}) Enable(slider, !automatic);
  Enable(m_controls.filmFormat, automatic);
}

void CZephyraFilter::SyncToningTab(bool greyscale) {
  if (SelectedTab() != kToningTab) return;
  if (greyscale) {
    for (CGenericControl* c : std::initializer_list<CGenericControl*>{m_controls.splitBalance, m_controls.shadowsToning,
                                                                     m_controls.highlightsToning,
                                                                     m_controls.separateTonerPane})
      Enable(c, false);
    Show(m_controls.separateTonerPane, false);
    Show(m_controls.sameTonerPane, false);
  } else {
    const bool same = ValueOf(Current(), 'kxSt') == 1;
    if (CFilterParamGroup* separate = m_controls.separateTonerPane) {
      separate->SetCanShow(!same);
      separate->ShowControl(!same);
    }
    if (CFilterParamGroup* shared = m_controls.sameTonerPane) {
      shared->SetCanShow(same);
      shared->SetCanEnable(false);
      shared->ShowControl(same);
      shared->EnableControl(false);
    }
  }
  Refresh(m_controls.toningBox);
}

void CZephyraFilter::SyncToneTab() {
  if (SelectedTab() != kToneTab) return;
  CValueList* current = Current();
  gGreyPoint = ValueOf(current, 'kxGp') * Real(current, 'kxGp') / 100;
  gBlackPoint = ValueOf(current, 'kxDp') * Real(current, 'kxDp') / 100;
  gWhitePoint = ValueOf(current, 'kxLp') * Real(current, 'kxLp') / 100;
  Refresh(m_controls.curveType);
}

void CZephyraFilter::SyncColorControls(bool greyscale) {
  const bool colour = !greyscale && ValueOf(Current(), 'kxFs') != 1;
  switch (SelectedTab()) {
    case kColorTab:
      for (CGenericControl* c : {m_controls.hue, m_controls.saturation, m_controls.brightness, m_controls.master})
        Enable(c, colour);
      break;
    case kToneTab:
      Enable(m_controls.toneBalance, colour);
      break;
    case kGrainTab:
      for (CGenericControl* c : {m_controls.colorGrain, m_controls.blueYellowGrain, m_controls.greenRedGrain})
        Enable(c, colour);
      break;
    default:
      break;
  }
}

void CZephyraFilter::SyncBlackWhiteTab(bool greyscale) {
  if (SelectedTab() != kBlackWhiteTab) return;
  CValueList* current = Current();
  if (greyscale) Enable(m_controls.convert, false);
  const bool mono = !greyscale && ValueOf(current, 'kxFs') == 1;
  for (CGenericControl* c : {m_controls.colorBalance, m_controls.colorResponse, m_controls.lensGroup}) Enable(c, mono);
  if (!mono) return;
  Refresh(m_controls.lensBox);
  const bool lens = ValueOf(current, 'kxFa') == 1;
  for (CGenericControl* c : std::initializer_list<CGenericControl*>{m_controls.lensFilter, m_controls.lensBox,
                                                                   m_controls.lensHue, m_controls.lensDensity})
    Enable(c, lens);
}

void CZephyraFilter::SyncCurveType() {
  CValueList* current = Current();
  const int t = ValueOf(current, 'kxTc');
  bool matches = t >= 0 && t < kToneCurveCount;
  for (int c = 0; matches && c < kToneColumns; ++c) matches = ValueOf(current, kToneMatrixKeys[c]) == gToneMatrix[t][c];
  if (matches) return;
  for (int c = 0; c < kToneColumns; ++c) m_custom.curve[c] = ValueOf(current, kToneMatrixKeys[c]);
  SetValueOf(current, 'kxTc', kCustomCurve);
}

TARVELLO_NS_END
