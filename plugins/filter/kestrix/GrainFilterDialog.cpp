#include "GrainFilterDialog.h"

#include "CurveBox.h"
#include "GrainBracketingDialog.h"

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "core/Session.h"
#include "workbench/FilterActions.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/UndoRedoDropDown.h"

TARVELLO_NS_BEGIN

// ----------------------------------------------------------------- dialog

CZephyraFilter::CZephyraFilter(CApplication* application)
    : CGenericFilterDlg(application),
      m_shortSliderMenus(false),
      m_resolutionSlider(nullptr),
      m_blurSlider(nullptr) {
  m_settingsTabBar = nullptr;
  // Kestrix opens in accurate preview at 100 %.
  m_previewMode = 0;
  m_openingZoom = 100;
}

CZephyraFilter::~CZephyraFilter() = default;

void CZephyraFilter::OnShowDialog() {
  // The histogram behind the curve: the image's lightness, counted once.
  CApplication* application = GetDialogApplication();
  if (application && !m_histogram.IsBuilt()) {
    try {
      m_histogram.Build(dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()));
    } catch (...) {
      m_histogram.Reset();  // a host without colour conversion: an empty histogram
    }
    if (m_controls.curveBox) m_controls.curveBox->RedrawControl(true, false);
  }
  CGenericFilterDlg::OnShowDialog();
}

bool CZephyraFilter::OnBeforeOK() {
  CApplication* application = GetDialogApplication();
  if (CImageFilter* filter = application ? application->GetImageFilter() : nullptr) filter->StopFilter();
  return CGenericFilterDlg::OnBeforeOK();
}

bool CZephyraFilter::OnBeforeCancel(bool force) {
  if (force || !IsResetMode()) {
    CApplication* application = GetDialogApplication();
    if (CImageFilter* filter = application ? application->GetImageFilter() : nullptr) filter->StopFilter();
  }
  return CGenericFilterDlg::OnBeforeCancel(force);
}

bool CZephyraFilter::GetPreviewPopupMenuItemEnabled(int action) { return IsViewMenuItemEnabled(action); }

bool CZephyraFilter::GetPreviewPopupMenuItemChecked(int action) { return IsViewMenuItemChecked(action); }

std::unique_ptr<CBracketingDialog> CZephyraFilter::NewBracketingDialog() {
  return std::make_unique<Grain::CGrainBracketingDialog>(GetDialogApplication());
}


TARVELLO_NS_END
