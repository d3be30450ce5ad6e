// The frame of a product's Preferences dialog: the product's panel edits
// the application's preference values in place, so every change shows at
// once; a copy of all preferences taken when the panel is built is what
// Cancel (and the close box) return to; OK writes the preferences
// document; Reset puts the interface, cache and performance preferences
// back to their defaults (in memory, until OK or Cancel).
#pragma once

#include <vector>

#include "core/ValueList.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CFilterDropDown;
class CFilterLabel;
class CFilterSlider;
class CTabBar;

class CPreferencesDialog : public CGenericDialog {
 public:
  explicit CPreferencesDialog(CApplication* application);
  ~CPreferencesDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  // Writes the preferences document; the dialog closes whatever the outcome.
  bool OnBeforeOK() override;
  // Every preference of the copy gets its value back; nothing is written.
  bool OnBeforeCancel(bool closing) override;
  // The close box ends the dialog without OnBeforeCancel: the same here.
  void OnCancel() override;
  // The product's panel.
  virtual void CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl* extra) = 0;

  // The application whose preferences the dialog edits: its own, else the
  // running one.
  CApplication* GetPreferencesApplication();
  // A preference changed: the brightness follows the theme, the shade
  // labels name their shades, and the windows show the new look.
  void PostUpdatePreview(int step, bool redraw, bool process) override;
  CValueList* GetSavedPreferences() { return &m_savedPreferences; }
  CTabBar* GetSettingsTabBar() { return m_settingsTabBar; }
  CFilterSlider* GetBrightnessSlider() { return m_brightnessSlider; }

  // The preferences Reset returns to their defaults, in order: the
  // frame's are kResetKeys (interface, cache and performance); a product
  // whose Reset covers other preferences names its own.
  virtual std::vector<long> GetResetKeys();
  static const long kResetKeys[12];

  // The name of a background shade (a preference of 0..100): "Black",
  // "Very Dark Gray" ... "White".
  static const UIChar* ShadeName(int value);

 protected:
  // Builders the products' panels share. The tab bar of the panel (its
  // pages 280 high), remembered as the dialog's.
  CTabBar* AddSettingsTabBar(CFilterParamGroup* group);
  // A tab with its page, or null.
  static CFilterParamGroup* AddPage(CTabBar* bar, const UIChar* caption);
  // Blank 3 x 3 controls before a row.
  static void AddSpacers(CGenericControl* group, int count);
  // A drop-down of a preference's own texts, 230 wide.
  static CFilterDropDown* AddChoice(CFilterParamGroup* group, const UIChar* caption, CValue* value, int labelWidth);
  // A slider of a preference with the value's name, 300 wide.
  static CFilterSlider* AddSlider(CFilterParamGroup* group, long key, bool percent, CValueList* preferences);
  // The small-print label (100 x 15) under a background slider that names
  // the shade of the preference `key`; every change of the preferences
  // renames it.
  CFilterLabel* AddShadeLabel(CFilterParamGroup* group, int leftPadding, long key);
  // The note that the performance preferences take effect at the next start.
  static CFilterLabel* AddPerformanceNote(CFilterParamGroup* page);
  // The Color Theme group of an Interface page: the theme and the
  // brightness of the dark theme (remembered as the brightness slider).
  void AddThemeGroup(CFilterParamGroup* page, CValueList* preferences);
  // The Multiprocessor Support group of a Performance page (the number of
  // threads).
  static void AddThreadsGroup(CFilterParamGroup* page, CValueList* preferences);
  // The brightness applies to the dark theme only.
  void EnableBrightness();

  // Redraws the application's main window (when there is one) and, unless
  // it is the main window, this dialog: a new theme shows everywhere.
  void RedrawWindows();
  void RestoreSavedPreferences();

  CTabBar* m_settingsTabBar;
  CValueList m_savedPreferences;
  CFilterSlider* m_brightnessSlider;

 private:
  struct ShadeLabel {
    CFilterLabel* label;
    long key;
  };
  std::vector<ShadeLabel> m_shadeLabels;
  bool m_restored;
};

// Reset: the preferences of kResetKeys to their defaults, then the dialog
// shows them.
class CResetDefaultPushButton : public CPushButton {
 public:
  CResetDefaultPushButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CResetDefaultPushButton() override;
  void OnClicked(CDPoint* point) override;
};

TARVELLO_NS_END
