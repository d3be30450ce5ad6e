// The console's window: the preset manager pointed at a product's presets,
// with a product chooser above it and two buttons below it. "Run Preset"
// plays the product's filter silently on the current layer with the
// selected preset; "Open Filter" opens the filter's own dialog with that
// preset loaded. The console has no image and no filter of its own: it
// reads the product's presets and preferences through the product's tables
// and hands the preset file's bytes to the host.
#pragma once

#include "core/Value.h"
#include "ui/FilterDropDown.h"
#include "ui/GenericButton.h"
#include "workbench/PresetManagerDialog.h"

TARVELLO_NS_BEGIN

class CConsoleApplication;
class CFilterLabel;
class CTarvelloConsoleDlg;

// The "Plugin:" chooser, bound to the dialog's product choice; a change
// selects the product.
class CPluginCombo : public CFilterDropDown {
 public:
  CPluginCombo(CGenericControl* parent, CTarvelloConsoleDlg* dialog);
  ~CPluginCombo() override;
  void OnValueChanged() override;

 private:
  CTarvelloConsoleDlg* m_console;
};

// "Run Preset" (show-dialog flag 0) and "Open Filter" (flag 1): plays the
// product's filter with the selected preset.
class CRunPresetPushButton : public CPushButton {
 public:
  CRunPresetPushButton(CGenericControl* parent, const UIChar* text, bool showDialog);
  ~CRunPresetPushButton() override;
  void OnClicked(CDPoint* point) override;
  bool ShowsDialog() const { return m_showDialog; }

 private:
  bool m_showDialog;
};

class CTarvelloConsoleDlg : public CPresetManagerDialog {
 public:
  // The argument is not used: the dialog makes its own applications.
  explicit CTarvelloConsoleDlg(CApplication* application);
  ~CTarvelloConsoleDlg() override;

  void CreateControl(bool update) override;
  bool IsMainDialog() override { return true; }
  void CreateChildren(CFilterParamGroup* spacerParent, CFilterParamGroup* parent, CGenericControl* extra) override;
  void OnPresetSelectionChange(bool final) override;

  // Applies the product choice: asks to keep an edited preset location,
  // then shows the chosen product's preset location and presets.
  void SelectPlugin();
  // Plays the selected preset with the chosen product's filter, with its
  // dialog or silently. While it runs the status line beside the play
  // buttons says so (the buttons wait); afterwards it says how the run
  // ended, and a failure is also told in a message box whose detail says
  // why.
  void RunSelectedPreset(bool showDialog);

  // The string identifier of the chosen product's filter event; null until
  // a product is selected.
  const char* GetEventIdentifier() const { return m_eventID; }
  CValue* GetPluginChoice() { return &m_pluginChoice; }
  CPluginCombo* GetPluginCombo() { return m_pluginCombo; }
  CRunPresetPushButton* GetRunButton() { return m_runButton; }
  CRunPresetPushButton* GetOpenButton() { return m_openButton; }
  // The status line beside the play buttons: what Run Preset and Open
  // Filter are doing or did.
  CFilterLabel* GetStatusLine() { return m_status; }
  CConsoleApplication* GetConsoleApplication() { return m_dialogApplication; }

 private:
  void GiveTheTreeTheSpareHeight();
  // Shows the text in the status line at once (also while a play keeps
  // the window from drawing).
  void ShowStatus(const UIString& text);

  CValue m_pluginChoice;
  const char* m_eventID;
  CPluginCombo* m_pluginCombo;
  CRunPresetPushButton* m_runButton;
  CRunPresetPushButton* m_openButton;
  CFilterLabel* m_status;
  CConsoleApplication* m_dialogApplication;
  CConsoleApplication* m_presetsApplication;
};

TARVELLO_NS_END
