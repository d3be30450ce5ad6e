#include "workbench/FilterDialogSteps.h"

#include "workbench/FilterDialog.h"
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

bool CSettingsTabBar::SelectTab(int index) {
  const bool selected = CTabBar::SelectTab(index);
  if (selected)
    if (CGenericDialog* dialog = GetDialog()) dialog->ProcessControls(false);
  return selected;
}

TARVELLO_NS_END
