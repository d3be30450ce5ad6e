// Pieces the products' main dialogs use alike, on top of the filter dialog:
// the refresh once a burst of changes is over, and settings tabs whose
// choice runs the dialog's synchronisation pass.
#pragma once

#include "core/Timer.h"
#include "ui/TabBar.h"

TARVELLO_NS_BEGIN

class CGenericFilterDlg;

// Runs the filter dialog's refresh after changes (its undo list, and what
// the product refreshes with it) once, then stops.
class CRefreshAfterChangesTimer : public CTimer {
 public:
  // The delay after which the refresh follows a burst of changes.
  static constexpr int kDelay = 50;

  explicit CRefreshAfterChangesTimer(CGenericFilterDlg* dialog) : m_dialog(dialog) {}
  ~CRefreshAfterChangesTimer() override;
  void OnTimer() override;
  // The refresh now, or kDelay after the last call.
  void Schedule(bool now);

 private:
  CGenericFilterDlg* m_dialog;
};

// The settings tabs of a main dialog: choosing one runs the dialog's
// synchronisation pass, which decides for the selected tab's controls.
class CSettingsTabBar : public CTabBar {
 public:
  explicit CSettingsTabBar(CGenericContainer* parent) : CTabBar(parent) {}
  bool SelectTab(int index) override;
};

TARVELLO_NS_END
