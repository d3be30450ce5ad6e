/*
 * Delays the dialog's refresh until changes pause, and runs the dialog's control pass after a tab
 * is selected.
 */
#include "workbench/FilterDialogSteps.h"

#include "workbench/FilterDialog.h"

TARVELLO_NS_BEGIN

CRefreshAfterChangesTimer::~CRefreshAfterChangesTimer() = default;

void CRefreshAfterChangesTimer::OnTimer() {
  StopTimer();
  if (m_dialog) m_dialog->RefreshAfterChanges();
}

void CRefreshAfterChangesTimer::Schedule(bool now) {
  // A pending timer is dropped first, so a new call restarts the delay.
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
