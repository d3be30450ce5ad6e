// CLustrovaFilter: Lustrova's main dialog. The framework's filter dialog
// with the portrait product's settings: Detail Smoothing, the Skin Tones
// Mask (its status, the On/Off switch, the feathering, opacity and hue
// fuzziness, the HSL colour boxes, the Show Mask choice and the two
// pickers, the colour sliders) and the Enhancements; in the right column
// the Output group (where the result goes, and the transparency mask) and
// the Mask Preview (a thumbnail of the skin mask, the colour under the
// picker and its H, S, L and R, G, B read-out).
//
// The structure is here (LustrovaFilter.cpp); the actions, the enabling of
// the controls, the keys, the preview updates and the picker's colour work
// are in LustrovaFilterActions.cpp.
#pragma once

#include <string>

#include "LVImageView.h"
#include "core/FrameworkNamespace.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "workbench/FilterDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CFilterSlider;
class CImageLVMaskPreview;
class CLustrovaFilter;
class CSkinColorBox;
class CSkinColorHueBox;
class CSkinColorSampleBox;
class CStaticBox;

// An image check box whose caption says its state: "On" while checked,
// "Off" otherwise.
class COnOffCheckBox : public CImageCheckbox {
 public:
  COnOffCheckBox(CGenericControl* parent, CValue* value);
  ~COnOffCheckBox() override;
  const UIChar* GetText() override;
};

// A drop-down whose mouse wheel steps over separators, stays within the
// value's range and does nothing while the drop-down is disabled. A wheel
// or arrow-key step that changes the choice runs the drop-down's action, as
// a choice from its menu does.
class CLVFilterDropDown : public CFilterDropDown {
 public:
  using CFilterDropDown::CFilterDropDown;
  ~CLVFilterDropDown() override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  bool OnKeyDown(int key) override;

 private:
  void ChooseStepped(int previous);
};

class CLustrovaFilter : public CGenericFilterDlg, public CLVPickerHooks {
 public:
  explicit CLustrovaFilter(CApplication* application);
  ~CLustrovaFilter() override;

  // Structure (LustrovaFilter.cpp).
  // The Show Mask choice starts from 'lvSa', then the framework's dialog.
  void DeclareDialog() override;
  // The framework's preview part, with the portrait view's own menu, the
  // Mask Preview collapsed while it opens by itself and the sample box
  // hidden until there is a colour to show.
  void CreatePreviewPart(int left, int top) override;
  void CreateControl(bool update) override;
  // The auto-expand flag from 'prMe', then the framework's start.
  void Init() override;
  void OnShowDialog() override;
  void InitProfile() override {}
  void _CreateSettingsPanel(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) override;
  void _CreateImageOutput(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) override;
  void _CreateAboveNavigatorSection(CFilterParamGroup* group, CFilterParamGroup* spacerGroup) override;
  CImageView* _CreateImageView(CFilterParamGroup* group) override;
  void SetPanMode() override { SetModeCursor(); }
  bool IsSelectMode() override { return false; }
  bool IsPanMode() override { return true; }

  // Behaviour (LustrovaFilterActions.cpp).
  void OnAction(CGenericControl* source, CDPoint* point, int action) override;
  void ProcessControls(bool update) override;
  // The framework's keys, then Command+Shift+N, W and B for the mattes.
  bool ProcessKeyDown(bool command, bool shift, bool option, int character) override;
  // 0 while the mask is off; else 1 for the white matte, 2 for the black.
  int GetShowMask() override;
  // The framework's preferences, and the auto-expand flag as 'prMe'.
  void SavePreferences() override;
  bool GetPreviewPopupMenuItemEnabled(int action) override;
  bool GetPreviewPopupMenuItemChecked(int action) override;
  // The undo list and the mask thumbnail follow the current values once a
  // burst of changes is over.
  void RefreshAfterChanges() override;
  // The Mask Preview, however it was opened, shows the mask of the current
  // values at once; the swatch stays hidden until there is a colour.
  void OnGroupExpanded(CFilterParamGroup* group) override;

  // The picker's questions (CLVPickerHooks).
  bool IsPickerMode() override { return m_pickMode == 1 || m_expandMode == 1; }
  bool IsSkinColor(CDColor* color) override;
  void ShowColorInfo(CDColor* color) override;
  void AddColorToMask(CDColor* color, int mode, CValueDataList* list) override;
  void SwitchToExpandMode() override;
  CImageLVMaskPreview* GetMaskPreview() override { return m_maskPreview; }

  CImageLVView* GetLVImageView() { return dynamic_cast<CImageLVView*>(m_imageView); }
  CSkinColorBox* GetSkinColorBox() { return m_skinColorBox; }
  CSkinColorHueBox* GetSkinHueBox() { return m_skinHueBox; }
  CImageCheckbox* GetPickButton() { return m_pickButton; }
  CImageCheckbox* GetExpandButton() { return m_expandButton; }
  CFilterDropDown* GetMaskDropDown() { return m_maskDropDown; }
  CFilterParamGroup* GetColorGroup() { return m_colorGroup; }
  CFilterParamGroup* GetEnhancementsGroup() { return m_enhancementsGroup; }
  CFilterParamGroup* GetMaskPreviewGroup() { return m_maskPreviewGroup; }
  CFilterParamGroup* GetOutputGroup() { return m_outputGroup; }
  CFilterCheckbox* GetTransparencyCheckbox() { return m_transparencyCheckbox; }
  CStaticBox* GetTransparencyWarning() { return m_transparencyWarning; }
  CSkinColorSampleBox* GetSampleBox() { return m_sampleBox; }
  // The read-out labels: hue, saturation, luminance, red, green, blue.
  CFilterLabel* GetReadOutLabel(int index) { return index >= 0 && index < 6 ? m_readOut[index] : nullptr; }
  int GetPickMode() const { return m_pickMode; }
  int GetExpandMode() const { return m_expandMode; }
  int GetAutoExpand() const { return m_autoExpand; }
  // The Show Mask flags: None, White, Black.
  int GetMatteNone() const { return m_matteNone; }
  int GetMatteWhite() const { return m_matteWhite; }
  int GetMatteBlack() const { return m_matteBlack; }

 private:
  // A slider of a current value with its menu, or null when the value is
  // missing.
  CFilterSlider* AddSlider(CFilterParamGroup* group, long key, bool percent, const UIChar* menu, bool integerMenu);
  // Both picker buttons show their flags.
  void RefreshPickerButtons();
  // After a picker action: the buttons, the preview's focus, the controls
  // and the Mask Preview (opened while a picker is on, when it opens by
  // itself).
  void UpdatePicker(int flag);
  void SetMatte(int none, int white, int black);
  // While it is shown, the mask thumbnail takes the current values.
  void RefreshMaskPreview();
  CValue* CurrentValue(long key);

  CImageLVMaskPreview* m_maskPreview;
  CSkinColorBox* m_skinColorBox;
  CSkinColorHueBox* m_skinHueBox;
  CImageCheckbox* m_pickButton;
  CImageCheckbox* m_expandButton;
  // 'lvSh', 'lvHw', 'lvSx', 'lvSs', 'lvSt', 'lvSr', 'lvSo'.
  CFilterSlider* m_maskSliders[7];
  CFilterDropDown* m_maskDropDown;
  CFilterParamGroup* m_colorGroup;
  CFilterParamGroup* m_enhancementsGroup;
  CFilterDropDown* m_portraitSizeDropDown;
  CFilterParamGroup* m_maskPreviewGroup;
  CFilterLabel* m_readOut[6];
  std::wstring m_readOutText[6];
  CSkinColorSampleBox* m_sampleBox;
  CFilterParamGroup* m_outputGroup;
  CFilterCheckbox* m_transparencyCheckbox;
  CStaticBox* m_transparencyWarning;
  CFilterDropDown* m_outputDropDown;
  int m_matteNone;
  int m_matteBlack;
  int m_matteWhite;
  int m_pickMode;
  int m_expandMode;
  int m_autoExpand;
};

TARVELLO_NS_END
