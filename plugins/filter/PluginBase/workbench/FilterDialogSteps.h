// Pieces the products' main dialogs use alike, on top of the filter dialog:
// the undo list rebuilt once a burst of changes is over, and settings tabs
// whose choice runs the dialog's synchronisation pass.
#pragma once

#include "core/Timer.h"
#include "ui/TabBar.h"

TARVELLO_NS_BEGIN

class CGenericFilterDlg;

// Rebuilds the dialog's undo list once, then stops.
class CUndoListRefreshTimer : public CTimer {
 public:
  // The delay after which the undo list follows a burst of changes.
  static constexpr int kDelay = 50;

  explicit CUndoListRefreshTimer(CGenericFilterDlg* dialog) : m_dialog(dialog) {}
  ~CUndoListRefreshTimer() override;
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
