#include "workbench/FilterDialogSteps.h"

#include "core/Application.h"
#include "core/Preset.h"
#include "ui/Translator.h"
#include "ui/TreeControl.h"
#include "workbench/FilterActions.h"
#include "workbench/FilterDialog.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/SaveParameterDialog.h"
#include "workbench/UndoRedoDropDown.h"

TARVELLO_NS_BEGIN

CUndoListRefreshTimer::~CUndoListRefreshTimer() = default;

void CUndoListRefreshTimer::OnTimer() {
  StopTimer();
  CUndoRedoDropDown* undo = m_dialog ? m_dialog->GetUndoRedoDropDown() : nullptr;
  if (!undo) return;
  undo->Reload();
  undo->RedrawControl(true, false);
  undo->Refresh();
}

void CUndoListRefreshTimer::Schedule(bool now) {
  StopTimer();
  if (now)
    OnTimer();
  else
    StartTimer(kDelay);
}

bool PreviewMenuItemEnabled(CGenericFilterDlg& dialog, int action) {
  CImageView* view = dialog.GetImageView();
  const float zoom = view ? view->GetZoom() : 100;
  if (action == ACTION_ZOOM_OUT) return zoom > 10;
  if (action == ACTION_ZOOM_IN) return zoom < 800;
  return true;
}

bool PreviewMenuItemChecked(CGenericFilterDlg& dialog, int action) {
  switch (action) {
    case ACTION_FULL_WINDOW:
    case ACTION_SPLIT_HORIZONTALLY:
    case ACTION_SPLIT_VERTICALLY:
      return dialog.GetPreviewSplitMode() == action - ACTION_FULL_WINDOW;
    default:
      break;
  }
  CImageView* view = dialog.GetImageView();
  if (!view) return false;
  const float zoom = view->GetZoom();
  switch (action) {
    case ACTION_ZOOM_25: return zoom == 25;
    case ACTION_ZOOM_50: return zoom == 50;
    case ACTION_ZOOM_100: return zoom == 100;
    case ACTION_ZOOM_200: return zoom == 200;
    case ACTION_ZOOM_400: return zoom == 400;
    case ACTION_ZOOM_800: return zoom == 800;
    case ACTION_BEST_FIT: return zoom == view->GetBestFitZoom();
    case ACTION_ZOOM_10: return zoom == 10;
    default: return false;
  }
}

void SaveSettingsFromChosenPreset(CGenericFilterDlg& dialog) {
  CApplication* application = dialog.GetDialogApplication();
  if (!application) return;
  CSaveParameterDialog save(application);
  CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
  CTreeItem* item = presets && presets->GetTree() ? presets->GetTree()->GetSelection() : nullptr;
  if (item && item->data) {
    auto* preset = static_cast<CPreset*>(item->data);
    save.SetInitialName(preset->GetName());
    if (!preset->IsPredefined()) {
      save.SetInitialGroup(preset->GetGroupName());
      save.SetInitialNotes(preset->GetDescription());
    }
  }
  if (save.DoModal(&dialog, TRANSLATOR::_SaveSettings, false) && presets) presets->Reload();
}

bool CSettingsTabBar::SelectTab(int index) {
  const bool selected = CTabBar::SelectTab(index);
  if (selected)
    if (CGenericDialog* dialog = GetDialog()) dialog->ProcessControls(false);
  return selected;
}

TARVELLO_NS_END
