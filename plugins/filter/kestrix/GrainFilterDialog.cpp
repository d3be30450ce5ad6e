/*
 * Ties the grain dialog's opening and closing to two pieces of background work, the histogram
 * count and the image filter. Showing the dialog begins the count, and a timer carries it on in
 * slices until it no longer reports Counting, when the curve box is redrawn. Closing by OK or
 * Cancel stops the filter before the framework's own closing steps run.
 */
#include "GrainFilterDialog.h"

#include <chrono>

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

namespace {
// The main thread's time for one slice of the histogram, and how often a
// slice runs: the window, the preview and the controls go on meanwhile.
constexpr auto kHistogramSlice = std::chrono::milliseconds(8);
constexpr int kHistogramTickMs = 1;
}  // namespace

void CZephyraFilter::OnShowDialog() {
  // The histogram behind the curve: the image's lightness, counted once.
  CApplication* application = GetDialogApplication();
  // A repeated show neither restarts a count under way nor discards a finished one.
  if (application && !m_histogram.IsBuilt() && !m_histogram.IsCounting()) {
    // The cast gives null for a provider of another type, and Begin is then handed that null.
    const auto progress =
        m_histogram.Begin(dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()));
    // Begin can end the count at once; no timer is needed then and the box is redrawn directly.
    if (progress == Grain::CLuminanceHistogram::Progress::Counting)
      m_histogramCounting.StartTimer(kHistogramTickMs);
    else
      HistogramCounted();
  }
  CGenericFilterDlg::OnShowDialog();
}

void CZephyraFilter::CHistogramCounting::OnTimer() {
  // Continue takes a point in time, not a duration, so the deadline is worked out afresh on each
  // tick.
  const auto progress = m_dialog.m_histogram.Continue(std::chrono::steady_clock::now() + kHistogramSlice);
  if (progress == Grain::CLuminanceHistogram::Progress::Counting) return;
  StopTimer();
  m_dialog.HistogramCounted();
}

// A host without colour conversion: an empty histogram.
void CZephyraFilter::CHistogramCounting::OnTimerException() {
  m_dialog.m_histogram.Reset();
  m_dialog.HistogramCounted();
}

void CZephyraFilter::HistogramCounted() {
  // The box pointer stays null until the settings panel has been created.
  if (m_controls.curveBox) m_controls.curveBox->RedrawControl(true, false);
}

bool CZephyraFilter::OnBeforeOK() {
  CApplication* application = GetDialogApplication();
  if (CImageFilter* filter = application ? application->GetImageFilter() : nullptr) filter->StopFilter();
  return CGenericFilterDlg::OnBeforeOK();
}

bool CZephyraFilter::OnBeforeCancel(bool force) {
  // An unforced cancel in reset mode goes straight to the base class and leaves the filter
  // running; with force set, the filter is stopped in either mode.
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
