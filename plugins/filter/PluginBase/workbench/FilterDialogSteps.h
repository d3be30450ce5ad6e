// Steps the products' main dialogs take alike, on top of the filter dialog:
// the undo list rebuilt once a burst of changes is over, the states of the
// preview's context-menu items, Save Settings prefilled from the chosen
// preset, and settings tabs whose choice runs the dialog's synchronisation
// pass. A product's dialog calls them from its own hooks.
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

// Zoom out while the zoom is above 10 %, zoom in while below 800 %; every
// other item is enabled.
bool PreviewMenuItemEnabled(CGenericFilterDlg& dialog, int action);
// The split mode shown and the zoom steps and best fit the view is at.
bool PreviewMenuItemChecked(CGenericFilterDlg& dialog, int action);
// The Save Settings dialog, prefilled with the chosen preset's name (and,
// for a preset of the user's, its group and notes); the preset list shows
// the saved preset afterwards.
void SaveSettingsFromChosenPreset(CGenericFilterDlg& dialog);

// The settings tabs of a main dialog: choosing one runs the dialog's
// synchronisation pass, which decides for the selected tab's controls.
class CSettingsTabBar : public CTabBar {
 public:
  explicit CSettingsTabBar(CGenericContainer* parent) : CTabBar(parent) {}
  bool SelectTab(int index) override;
};

TARVELLO_NS_END
