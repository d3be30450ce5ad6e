// CGenericFilterDlg: the main dialog of a filter, in which the user sets
// the filter's parameters while watching a live, zoomable before-and-after
// preview. Three columns: at the left the Settings group (Save, Presets,
// the undo list, the preset chooser and the product's settings panel), in
// the centre the preview (its tabs, the split toggles, Add Preview,
// Bracketing, Fast Preview or Accurate, the image view and its zoom bar),
// at the right the product's logo, About and Help, the product's sections,
// the navigator, OK and Cancel.
//
// Every product's main dialog derives from it and fills its hooks: the
// settings panel, the image view, the sections of the right column, the
// states of the preview's context menu and the mode queries.
//
// The structure and the preferences of the window are in FilterDialog.cpp,
// the actions, keys, preview updates, undo and the modes in
// FilterDialogActions.cpp, bracketing in Bracketing.cpp.
#pragma once

#include <memory>

#include "core/ValueList.h"
#include "ui/GenericDialog.h"
#include "workbench/Bracketing.h"
#include "workbench/FilterDialogHooks.h"

TARVELLO_NS_BEGIN

class CFilterPresetDropDown;
class CFilterRadioButton;
class CImageCheckbox;
class CImageNavigator;
class CImageView;
class CImageViewZoom;
class CPreviewTabBar;
class CPushButton;
class CRefreshAfterChangesTimer;
class CTabBar;
class CUndoRedoDropDown;

class CGenericFilterDlg : public CGenericDialog, public CFilterDialogHooks {
 public:
  explicit CGenericFilterDlg(CApplication* application);
  ~CGenericFilterDlg() override;

  int GetPlatformControlType() override { return 0; }
  void CreateControl(bool update) override;
  void OnAction(CGenericControl* source, CDPoint* point, int action) override;
  void EnableElements(bool enable) override;
  void DeclareDialog() override;
  void ReAllign() override;
  void Init() override;
  void PostUpdatePreview(int step, bool redraw, bool process) override;
  void UpdatePreview(bool) override;
  bool IsMainDialog() override { return true; }
  bool IsModalDialog() override { return false; }
  void OnShowDialog() override;
  bool OnBeforeOK() override;
  // Outside reset mode the dialog closes; in reset mode the values go back
  // to those the dialog opened with and it stays open.
  bool OnBeforeCancel(bool force) override;
  void OnCancel() override;
  void OnAbout() override;
  void OnHelp() override;
  void OnModeChange() override;
  void SetPreviewFocus() override;
  bool CanUndo() override;
  bool CanRedo() override;
  bool ProcessKeyDown(bool command, bool shift, bool option, int character) override;
  void StartResetMode() override;
  void StopResetMode() override;
  CGenericContainer* GetActionButtonGroup() override;
  void OnNotify(int) override {}

  // Product hooks and the dialog's own steps.
  virtual void InitProfile() = 0;
  virtual void CreatePreviewPart(int left, int top);
  virtual void _CreateSettingsPanel(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) = 0;
  virtual void _CreateImageOutput(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) = 0;
  virtual void _CreateAboveNavigatorSection(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) = 0;
  // The preview's image view; a plain one unless the product has its own.
  virtual CImageView* _CreateImageView(CFilterParamGroup* group);
  virtual void CreateNavigatorPart(int, int) {}
  virtual void RedrawPreviewBox();
  virtual void RedrawNavigatorBox();
  virtual void SetPanMode() = 0;
  virtual bool IsSelectMode() = 0;
  virtual bool IsPanMode() = 0;
  virtual bool IsPickerMode() { return false; }
  virtual bool IsTempPanMode() { return m_tempPanMode; }
  virtual bool IsZoomInMode() { return m_tempZoomInMode; }
  virtual bool IsZoomOutMode() { return m_tempZoomOutMode; }
  virtual bool IsFastPreviewMode() { return m_previewMode == 1; }
  virtual void OnSelectRegion(CDRect*) {}
  virtual void OnPickColor(CDPoint*) {}
  virtual void StartTempPanMode();
  virtual void EndTempPanMode();
  virtual void StartTempZoomInMode();
  virtual void StartTempZoomOutMode();
  virtual void EndTempZoomMode();
  virtual bool SetModeCursor() { return true; }
  // The Parameter Bracketing dialog the Bracketing button opens: the
  // framework's, unless the product has one of its own.
  virtual std::unique_ptr<CBracketingDialog> NewBracketingDialog();
  // Makes a series of previews of one value (Bracketing.cpp).
  virtual void DoBracketing(long key, int previews, int step, bool remember, int replace);
  virtual void DoDuoBracketing(long key1, long key2, int previews, int step);
  virtual void LoadPreferences();
  virtual void SavePreferences();
  bool GetPreviewPopupMenuItemEnabled(int action) override = 0;
  bool GetPreviewPopupMenuItemChecked(int action) override = 0;
  virtual bool IsPresetSettingKey(long) { return false; }
  virtual void LoadPresets() {}
  virtual CGenericControl* GetPresetsCombobox() { return nullptr; }
  virtual CGenericControl* GetPresetsGroupCombobox() { return nullptr; }
  int GetShowMask() override { return 0; }
  virtual void SetTempShowMask(bool) {}
  void GoToHistory(int index) override;
  void DoUndo() override;
  void DoRedo() override;
  virtual void NextPreviewTab();
  virtual void PrevPreviewTab();
  virtual void FirstPreviewTab();
  virtual void LastPreviewTab();

  // The refresh that follows the changes of a burst once it is over, or at
  // once for a change that shows at once: the undo list takes the new
  // history. A product refreshes its own views with it.
  virtual void RefreshAfterChanges();

  // The Save Settings dialog, prefilled from the preset chosen in the
  // preset list (a built-in preset gives its name only); the list shows the
  // new preset afterwards.
  void SaveSettings();
  // The preview menu's zoom and split items as every product shows them:
  // Zoom Out enabled above 10 %, Zoom In below 800 %; a split item checked
  // in its split mode, a zoom item at its zoom, Best Fit at the best fit.
  // False for other items.
  bool IsViewMenuItemEnabled(int action);
  bool IsViewMenuItemChecked(int action);
  // Copies the current value of the key into every preview.
  void ApplyValueToAllPreviews(long key);
  // The Bracketing button: the Parameter Bracketing dialog, then the series.
  void ShowPreviewThumbs();
  // The Presets button's manager closed: the preset list shows the presets
  // as they now are, and when the manager changed the current values (a
  // preset that lived in another folder was current), the controls and the
  // preview follow them.
  void OnPresetsManaged(const CValueDataList& before);

  CFilterPresetDropDown* GetPresetDropDown() { return m_presetDropDown; }
  CUndoRedoDropDown* GetUndoRedoDropDown() { return m_undoRedoDropDown; }
  CImageView* GetImageView() { return m_imageView; }
  CImageNavigator* GetImageNavigator() { return m_imageNavigator; }
  CImageViewZoom* GetZoomControl() { return m_zoomControl; }
  CPreviewTabBar* GetPreviewTabBar() { return m_previewTabBar; }
  CTabBar* GetSettingsTabBar() { return m_settingsTabBar; }
  CFilterParamGroup* GetSettingsGroup() { return m_settingsGroup; }
  CFilterParamGroup* GetPreviewGroup() { return m_previewGroup; }
  CFilterParamGroup* GetNavigatorGroup() { return m_navigatorGroup; }
  CFilterParamGroup* GetRightColumn() { return m_rightColumn; }
  CPushButton* GetAddPreviewButton() { return m_addPreviewButton; }
  CImageCheckbox* GetSplitToggle(int mode);
  CBracketingList* GetRecentBracketings() { return &m_recentBracketings; }
  CValueDataList* GetLastValues() { return &m_lastValues; }
  int GetPreviewMode() const { return m_previewMode; }
  int GetPreviewSplitMode() const { return m_previewSplitMode; }
  int GetReplacePreviews() const { return m_replacePreviews; }
  bool IsResetMode() const { return m_resetMode; }

 protected:
  // The session's current values.
  CValueList* Current();

  CFilterPresetDropDown* m_presetDropDown;
  CUndoRedoDropDown* m_undoRedoDropDown;
  int m_previewMode;
  CImageNavigator* m_imageNavigator;
  CImageView* m_imageView;
  CValueDataList m_lastValues;
  CPreviewTabBar* m_previewTabBar;
  CFilterParamGroup* m_settingsGroup;
  CFilterParamGroup* m_rightColumn;
  CBracketingList m_recentBracketings;
  int m_replacePreviews;
  CImageViewZoom* m_zoomControl;
  bool m_tempPanMode;
  bool m_tempZoomInMode;
  bool m_tempZoomOutMode;
  CFilterParamGroup* m_navigatorGroup;
  CFilterParamGroup* m_previewGroup;
  CTabBar* m_settingsTabBar;
  CPushButton* m_addPreviewButton;
  CImageCheckbox* m_fullWindowBox;
  CImageCheckbox* m_splitHorizontalBox;
  CImageCheckbox* m_splitVerticalBox;
  int m_previewSplitMode;
  bool m_resetMode;
  // Whether the undo list, the preset list and the preview tabs' list show
  // thumbnails (set by the product before the dialog is declared).
  bool m_listThumbnails;
  // The zoom the image opens at, in percent; 0 for the best fit.
  int m_openingZoom;

 private:
  // What a change of the values does to the preview and the history.
  void ApplyChange(int step, bool redraw, bool process);
  // After undo, redo or a jump in the history: the controls, the values
  // the preview last saw and the preview follow the history's state.
  void AfterHistoryMove();
  void SelectPreviewTab(int index);
  void SetSplitMode(int mode);
  void CloseDropDowns();

  std::unique_ptr<CRefreshAfterChangesTimer> m_refreshTimer;
};

// The filter dialog's right column, at the dialog's right edge: 232 wide,
// engraved, filled from the bottom up (OK and Cancel, above them the
// navigator, above that the product's groups). Null when refused.
CFilterParamGroup* AddFilterDialogRightColumn(CGenericDialog* dialog);
// Lays the filter dialog's columns out over the dialog's whole content,
// hidden while they move, then redraws them.
void AlignFilterDialogColumns(CGenericDialog* dialog);

TARVELLO_NS_END
