// What the portrait dialog does while it runs: its actions, the controls it
// enables, its keys, the pick and expand modes, the matte it shows, the
// refresh after every change, its preferences, the states of the preview's
// menu, and the colour work its preview view asks of it.
#include "LVActions.h"
#include "LVApplication.h"
#include "LVMaskColor.h"
#include "LustrovaFilter.h"
#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/Preset.h"
#include "core/Session.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/SkinColorBox.h"
#include "ui/SkinColorSampleBox.h"
#include "ui/StaticBox.h"
#include "ui/Translator.h"
#include "workbench/FilterActions.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/SaveParameterDialog.h"
#include "workbench/UndoRedoDropDown.h"

// Drives the dialog's picking, matte, output and read-out from a few int flags and the session's
// current values. OnAction changes the flags; UpdatePicker and SetMatte carry a change on to the
// buttons and the preview. ProcessControls works the other way, deriving what is enabled from the
// values, and it drops both picker flags when the mask is off. GetShowMask folds the mask switch
// and the matte flags into the number kept under 'lvSa'. The colour questions are answered by
// CLVMaskColor from the colour and, where needed, the current values.
TARVELLO_NS_BEGIN

namespace {

constexpr long kMaskOnKey = 'lvMk';
constexpr long kEnhancementsOnKey = 'lvEe';
constexpr long kMatteKey = 'lvSa';
constexpr long kMaskStatusKey = 'lvMn';
constexpr long kOutputKey = 'pdOu';
constexpr long kAutoExpandKey = 'prMe';
constexpr long kDefaultLatitudeKey = 'prMl';
// Index of "Custom" among the texts of 'lvMn': Last Used is 0, Auto 1, Custom 2.
constexpr int kCustomMask = 2;

}  // namespace

// -------------------------------------------------------------- actions

void CLustrovaFilter::OnAction(CGenericControl* source, CDPoint* point, int action) {
  switch (action) {
    case LV_ACTION_MENU_PICK:
      // The menu action flips the flag itself and then shares the path of LV_ACTION_PICK, which
      // takes m_pickMode as it finds it. A second choice of the same item therefore turns picking
      // off again.
      m_pickMode = m_pickMode == 1 ? 0 : 1;
      [[fallthrough]];
    case LV_ACTION_PICK:
      // Pick and expand exclude each other. The other flag is cleared before UpdatePicker, which
      // redraws both buttons from the flags.
      m_expandMode = 0;
      UpdatePicker(m_pickMode);
      break;
    case LV_ACTION_MENU_EXPAND:
      m_expandMode = m_expandMode == 1 ? 0 : 1;
      [[fallthrough]];
    case LV_ACTION_EXPAND:
      m_pickMode = 0;
      UpdatePicker(m_expandMode);
      break;
    case ACTION_UNDO:
      if (CanUndo()) {
        DoUndo();
        SetPreviewFocus();
      }
      break;
    case ACTION_REDO:
      if (CanRedo()) {
        DoRedo();
        SetPreviewFocus();
      }
      break;
    case LV_ACTION_MASK_NONE:
      SetMatte(1, 0, 0);
      break;
    case LV_ACTION_MASK_WHITE:
      SetMatte(0, 1, 0);
      break;
    case LV_ACTION_MASK_BLACK:
      SetMatte(0, 0, 1);
      break;
    case LV_ACTION_MASK_STATUS: {
      // The status changed: the mask colour follows it, as one undo step.
      CApplication* application = GetDialogApplication();
      // Without an application, or with a product of another type, the cast gives null: the mask
      // is not switched, but the controls and the preview are still refreshed.
      if (auto* product = dynamic_cast<CLVApplication*>(application ? application->GetFunction() : nullptr))
        product->SwitchMask();
      UpdateParamControl();
      PostUpdatePreview(0, true, true);
      break;
    }
    // Caught here so that it does not reach the framework; the picker mode and the matte are still
    // brought up to date below.
    case LV_ACTION_NOTHING:
      break;
    default:
      CGenericFilterDlg::OnAction(source, point, action);
      break;
  }
  // An action can end with the dialog gone, so no member is touched until this check has passed.
  if (!IsAlive(this)) return;
  // Whatever the action, the view picks in the mode the flags say and the
  // values carry the matte on screen.
  if (CImageLVView* view = GetLVImageView())
    view->SetPickerMode(m_pickMode == 1 ? CImageLVView::kPick : m_expandMode == 1 ? CImageLVView::kExpand
                                                                                 : CImageLVView::kNoPicker);
  // SetMatte changes the flags without writing the value, so the new matte reaches 'lvSa' here.
  if (CValue* matte = CurrentValue(kMatteKey)) matte->SetInt(GetShowMask());
}

// Callers pass exactly one 1. GetShowMask tests just the white and black flags; the none flag
// serves the check mark in the preview's menu.
void CLustrovaFilter::SetMatte(int none, int white, int black) {
  m_matteNone = none;
  m_matteWhite = white;
  m_matteBlack = black;
  PostUpdatePreview(0, true, true);
}

void CLustrovaFilter::RefreshPickerButtons() {
  for (CImageCheckbox* button : {m_pickButton, m_expandButton}) {
    if (!button) continue;
    button->UpdateControl();
    button->RedrawControl(true, false);
  }
}

// The flag is the mode just changed, 1 when a picker went on. The group is expanded or collapsed
// only if its state differs, so going from pick straight to expand leaves an open Mask Preview as
// it is.
void CLustrovaFilter::UpdatePicker(int flag) {
  RefreshPickerButtons();
  SetPreviewFocus();
  ProcessControls(true);
  RedrawPreviewBox();
  if (m_autoExpand == 1 && m_maskPreviewGroup && m_maskPreviewGroup->IsExpanded() != (flag == 1))
    m_maskPreviewGroup->Expand(flag == 1);
}

// Sets both flags together, so the two modes are not on at once. Unlike UpdatePicker it leaves the
// focus, the controls and the Mask Preview group alone.
void CLustrovaFilter::SwitchToExpandMode() {
  m_pickMode = 0;
  m_expandMode = 1;
  RefreshPickerButtons();
}


// ------------------------------------------------------------- controls

int CLustrovaFilter::GetShowMask() {
  // A missing mask value counts as off. The matte flags survive while the mask is off: with White
  // chosen the result goes from 1 to 0, and back to 1 once the mask is on again.
  CValue* on = CurrentValue(kMaskOnKey);
  if (!on || on->GetInt() == 0) return 0;
  if (m_matteWhite == 1) return 1;
  if (m_matteBlack == 1) return 2;
  return 0;
}

void CLustrovaFilter::ProcessControls(bool update) {
  // Before the dialog is declared there is nothing to enable, so the call does nothing.
  if (!IsDialogDeclared()) return;
  if (m_addPreviewButton && m_previewTabBar)
    m_addPreviewButton->EnableControl(m_previewTabBar->GetTabCount() < CPreviewTabBar::kMaxTabs);

  CValue* on = CurrentValue(kMaskOnKey);
  const bool maskOn = on && on->GetInt() == 1;
  for (CFilterSlider* slider : m_maskSliders)
    if (slider) slider->EnableControl(maskOn);
  // The casts give the four different pointer types one common type, which the braced list needs.
  for (CGenericControl* control : {static_cast<CGenericControl*>(m_pickButton), static_cast<CGenericControl*>(m_expandButton),
                                   static_cast<CGenericControl*>(m_colorGroup), static_cast<CGenericControl*>(m_maskDropDown)})
    if (control) control->EnableControl(maskOn);
  if (!maskOn) {
    // No mask, no picking.
    m_pickMode = 0;
    m_expandMode = 0;
    RefreshPickerButtons();
    // The view stops picking at once, not at the next action: a click would
    // still change the colour of a mask that is switched off.
    if (CImageLVView* view = GetLVImageView()) view->SetPickerMode(CImageLVView::kNoPicker);
    // Empties the read-out and hides the swatch, which would otherwise keep showing the last
    // colour under the picker.
    ShowColorInfo(nullptr);
    SetModeCursor();
  }

  if (m_enhancementsGroup) {
    CValue* enhancements = CurrentValue(kEnhancementsOnKey);
    // This switches the whole group by the Enhancements value; the caption is then enabled again,
    // so it stays usable while the rest is off.
    m_enhancementsGroup->EnableElements(enhancements && enhancements->GetInt() == 1);
    if (CGenericContainer* caption = m_enhancementsGroup->GetCaptionGroup()) caption->EnableControl(true);
  }

  if (CValue* matte = CurrentValue(kMatteKey)) matte->SetInt(GetShowMask());
  CApplication* application = GetDialogApplication();
  auto* product = dynamic_cast<CLVApplication*>(application ? application->GetFunction() : nullptr);
  // The status is moved to Custom when the product reports a custom mask colour; nothing here
  // moves it back.
  if (product && product->IsCurrentMaskCustom())
    if (CValue* status = CurrentValue(kMaskStatusKey)) status->SetInt(kCustomMask);

  // Output: the transparency mask needs a mask, and a layer that can take
  // transparency unless the result goes to a new layer.
  CValue* output = CurrentValue(kOutputKey);
  // 0 is the current layer, 1 a new layer, 2 a new document; a missing value counts as 0.
  const int target = output ? output->GetInt() : 0;
  auto* provider =
      application ? dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()) : nullptr;
  const bool transparency = provider && provider->IsTransparencyAvailable();
  // With the mask off the check box is disabled and the warning stays as it was. Targets 0 and 2
  // follow the provider: without transparency the box is disabled and the warning shown. Target 1
  // hides the warning here and gets its check box enabled below.
  if (!maskOn) {
    if (m_transparencyCheckbox) m_transparencyCheckbox->EnableControl(false);
  } else if (target != 0 && target != 2) {
    if (m_transparencyWarning) m_transparencyWarning->ShowControl(false);
  } else {
    if (m_transparencyCheckbox) m_transparencyCheckbox->EnableControl(transparency);
    if (m_transparencyWarning) m_transparencyWarning->ShowControl(!transparency);
  }
  // A new layer can take transparency whatever the provider says, so this does not look at the
  // transparency flag.
  if (target == 1 && maskOn && m_transparencyCheckbox) m_transparencyCheckbox->EnableControl(true);

  if (update) UpdateParamControl();
  if (m_undoRedoDropDown) m_undoRedoDropDown->Refresh();
  if (m_presetDropDown) m_presetDropDown->Reload();
}

// The framework goes first, so a key it handles does not reach the matte shortcuts. They run
// through OnAction, as the menu items do, and so share its closing updates. Lower-casing matters
// because Shift may deliver 'W' for 'w'.
bool CLustrovaFilter::ProcessKeyDown(bool command, bool shift, bool option, int character) {
  if (CGenericFilterDlg::ProcessKeyDown(command, shift, option, character)) return true;
  if (!command || !shift || option) return false;
  switch (std::tolower(character)) {
    case 'n':
      OnAction(nullptr, nullptr, LV_ACTION_MASK_NONE);
      return true;
    case 'w':
      OnAction(nullptr, nullptr, LV_ACTION_MASK_WHITE);
      return true;
    case 'b':
      OnAction(nullptr, nullptr, LV_ACTION_MASK_BLACK);
      return true;
    default:
      return false;
  }
}

// -------------------------------------------------------------- refresh

void CLustrovaFilter::RefreshAfterChanges() {
  CGenericFilterDlg::RefreshAfterChanges();
  RefreshMaskPreview();
}

// Hands the thumbnail a list filled from the current values. While it is hidden nothing is done,
// and OnGroupExpanded catches up when the group opens.
void CLustrovaFilter::RefreshMaskPreview() {
  CValueList* current = Current();
  if (m_maskPreview && current && m_maskPreview->IsVisible()) {
    CValueDataList values;
    values.FillFrom(current);
    m_maskPreview->SetValueDataList(values);
    m_maskPreview->RedrawControl(true, false);
  }
}

void CLustrovaFilter::OnGroupExpanded(CFilterParamGroup* group) {
  CGenericFilterDlg::OnGroupExpanded(group);
  if (group != m_maskPreviewGroup || !group->IsExpanded()) return;
  // While closed the thumbnail was not kept up to date.
  RefreshMaskPreview();
  // Opening the group showed all of it, the swatch too.
  if (m_sampleBox && m_readOutText[0].empty()) m_sampleBox->ShowControl(false);
}

void CLustrovaFilter::SavePreferences() {
  CGenericFilterDlg::SavePreferences();
  CApplication* application = GetDialogApplication();
  // Written only when the preferences already hold the key, so none is added to a product without
  // it.
  if (application && application->GetPreferences()->GetByKey(kAutoExpandKey))
    application->GetPreferences()->SetPrefParam(kAutoExpandKey, m_autoExpand);
}

// ---------------------------------------------------------- preview menu

bool CLustrovaFilter::GetPreviewPopupMenuItemEnabled(int action) { return IsViewMenuItemEnabled(action); }

bool CLustrovaFilter::GetPreviewPopupMenuItemChecked(int action) {
  switch (action) {
    case LV_ACTION_MENU_PICK:
      return m_pickMode == 1;
    case LV_ACTION_MENU_EXPAND:
      return m_expandMode == 1;
    case LV_ACTION_MASK_NONE:
      return m_matteNone == 1;
    case LV_ACTION_MASK_WHITE:
      return m_matteWhite == 1;
    case LV_ACTION_MASK_BLACK:
      return m_matteBlack == 1;
    default:
      return IsViewMenuItemChecked(action);
  }
}

// ----------------------------------------------------------- colour work

bool CLustrovaFilter::IsSkinColor(CDColor* color) { return color && CLVMaskColor::IsSkinColor(*color); }

void CLustrovaFilter::ShowColorInfo(CDColor* color) {
  if (!color) {
    for (int i = 0; i < 6; ++i) {
      // An empty first text is also how OnGroupExpanded knows there is no colour to show.
      m_readOutText[i].clear();
      if (m_readOut[i]) m_readOut[i]->SetText(UI_TEXT(""));
    }
    if (m_sampleBox) {
      m_sampleBox->SetHue(0);
      m_sampleBox->SetSaturation(0);
      m_sampleBox->SetLuminance(0);
      m_sampleBox->SetBlack(true);
      m_sampleBox->ShowControl(false);
      m_sampleBox->RedrawControl(true, false);
    }
    return;
  }
  const LVColorReadOut out = CLVMaskColor::ReadOut(*color, Current(), TRANSLATOR::_Not_a_skin_color);
  // The order must match the label indices: hue, saturation, luminance, red, green, blue.
  const std::wstring* texts[6] = {&out.hueText, &out.saturationText, &out.luminanceText,
                                  &out.redText, &out.greenText,      &out.blueText};
  for (int i = 0; i < 6; ++i) {
    // The text is copied into a member first, so the pointer given to the label outlives the local
    // read-out.
    m_readOutText[i] = *texts[i];
    if (m_readOut[i]) m_readOut[i]->SetText(m_readOutText[i].c_str());
  }
  if (m_sampleBox) {
    m_sampleBox->SetHue(out.hueByte);
    m_sampleBox->SetSaturation(out.saturationByte);
    m_sampleBox->SetLuminance(out.luminanceByte);
    // A colour that is not skin turns the swatch black, whatever bytes were set above.
    m_sampleBox->SetBlack(!out.skin);
    m_sampleBox->ShowControl(true);
    m_sampleBox->RedrawControl(true, false);
  }
}

void CLustrovaFilter::AddColorToMask(CDColor* color, int mode, CValueDataList* list) {
  CApplication* application = GetDialogApplication();
  if (!color || !application) return;
  // The latitude comes from the 'prMl' preference, not from the current 'lvSr' value; the mode and
  // the list are passed on as they came.
  CLVMaskColor::AddColorToMask(*color, mode, list, Current(), application->GetPreferenceValue(kDefaultLatitudeKey, 0));
}

TARVELLO_NS_END
