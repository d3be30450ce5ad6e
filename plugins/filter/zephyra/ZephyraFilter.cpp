/*
 * Builds the noise filter's settings panel and keeps it in step with the dialog's state.
 * _CreateSettingsPanel creates sliders tied by key to the session's current values: overall level
 * and reduction on top, then tabs for detail, frequency, and tone and colour. The last tab holds
 * levels and reductions in one place. Its two radio buttons raise actions that OnAction turns into
 * ShowRangeLevels, which sets a pair of flags and lets ProcessControls show one set and hide the
 * other. Control pointers start out null and are tested before use.
 */
#include "ZephyraFilter.h"

#include "core/Application.h"
#include "core/Preset.h"
#include "core/Session.h"
#include "ui/ContextMenu.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/SliderBar.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"
#include "workbench/FilterActions.h"
#include "workbench/FilterContextMenus.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/SaveParameterDialog.h"
#include "workbench/UndoRedoDropDown.h"

TARVELLO_NS_BEGIN

namespace {

// Zero-based position among the addPage calls in _CreateSettingsPanel: detail 0, frequency 1, tone
// and colour 2. Reordering the tabs there means changing this too, or ProcessControls would react
// to the wrong page.
constexpr int kTonalColorTab = 2;

// Accepts null, so the panel code can pass a column or group without testing it first.
void AddSpacer(CGenericControl* group) {
  if (group) group->AddElementSafe(new CBlankControl(group, 3, 3));
}

// A captioned group of sliders: no padding, 10 pixels inside its border;
// a flat one has the title-bar look.
CFilterParamGroup* AddCaptionedGroup(CFilterParamGroup* parent, const UIChar* caption, bool flat) {
  // A null parent gives a null group, so a failure travels down the chain and the caller's test
  // skips that part of the panel.
  CFilterParamGroup* group = parent ? parent->AddGroup(caption) : nullptr;
  if (!group) return nullptr;
  group->SetPadding(0);
  group->SetBorderPadding(10);
  if (flat) group->SetBorderStyle(0);
  return group;
}

// An uncaptioned group without padding or border.
CFilterParamGroup* AddInnerGroup(CFilterParamGroup* parent) {
  // The groups for levels and reductions made here go straight to AddSlider, which ignores a null
  // group.
  CFilterParamGroup* group = parent ? parent->AddGroup(UI_TEXT("")) : nullptr;
  if (!group) return nullptr;
  group->SetPadding(0);
  group->SetBorder(false);
  return group;
}

// The track colours of the colour-range sliders, in the order of their keys
// (reds, yellows, greens, cyans, blues, magentas, neutrals).
struct TrackColor {
  // Goes to SetColors as the second colour, after white; the full colour is the third.
  CDColor dark;
  CDColor color;
};
// Read with the same index as the key list in AddColorSliders. Moving an entry means moving it in
// kReductionColors and in both key lists as well.
const TrackColor kRangeColors[7] = {
    {MakeCDColor(64, 0, 0), MakeCDColor(255, 0, 0)},     {MakeCDColor(64, 64, 0), MakeCDColor(255, 255, 0)},
    {MakeCDColor(0, 64, 0), MakeCDColor(0, 255, 0)},     {MakeCDColor(0, 64, 64), MakeCDColor(0, 255, 255)},
    {MakeCDColor(0, 0, 64), MakeCDColor(0, 0, 255)},     {MakeCDColor(64, 0, 64), MakeCDColor(255, 0, 255)},
    {MakeCDColor(0, 0, 0), MakeCDColor(128, 128, 128)}};
// Reduction tracks go from the colour to white; the neutrals' from black.
const CDColor kReductionColors[7] = {MakeCDColor(255, 0, 0),   MakeCDColor(255, 255, 0), MakeCDColor(0, 255, 0),
                                     MakeCDColor(0, 255, 255), MakeCDColor(0, 0, 255),   MakeCDColor(255, 0, 255),
                                     MakeCDColor(0, 0, 0)};
const CDColor kWhite = MakeCDColor(255, 255, 255);

}  // namespace

// ----------------------------------------------------------------- dialog

CZephyraFilter::CZephyraFilter(CApplication* application)
    : CGenericFilterDlg(application),
      m_levelsShown(1),
      m_reductionsShown(0),
      m_levelsButton(nullptr),
      m_reductionsButton(nullptr),
      m_tonalLevels(nullptr),
      m_tonalReductions(nullptr),
      m_colorLevels(nullptr),
      m_colorReductions(nullptr) {
  // Stays null until the panel creates the tab bar; ProcessControls leaves the tone and colour
  // groups alone until then.
  m_settingsTabBar = nullptr;
  // The noise product opens in accurate preview at 100 %, and its lists
  // show names only (no thumbnails).
  m_previewMode = 0;
  m_openingZoom = 100;
  m_listThumbnails = false;
}

CZephyraFilter::~CZephyraFilter() = default;

// The flag selects the slider variant and its context menu. It is true for the 0..100 reductions
// and false for the rest, which includes the detail sliders as well as the levels. Returns null
// when the group is missing or the slider could not be created.
CFilterSlider* CZephyraFilter::AddSlider(CFilterParamGroup* group, long key, bool reduction) {
  if (!group) return nullptr;
  CApplication* application = GetDialogApplication();
  CValueList* current = application ? application->GetSession()->GetCurrent() : nullptr;
  CFilterSlider* slider = group->AddParam<CFilterSlider>(nullptr, key, reduction, current);
  if (slider) {
    // The menu name and the provider type chosen next depend on the same flag and have to stay
    // paired.
    const UIChar* menu = reduction ? kShortSliderMenuName : kIntegerSliderMenuName;
    void* provider = reduction ? CContextMenuProvider::Get<C1240ContextMenuProvider>(menu)
                               : CContextMenuProvider::Get<C1239ContextMenuProvider>(menu);
    slider->SetContextMenuProvider(static_cast<CContextMenuProvider*>(provider));
  }
  return slider;
}

// The array reference accepts exactly seven keys, so a list of another length does not compile and
// the index stays within both colour tables. With a null group no slider is made and each round of
// the loop is skipped.
void CZephyraFilter::AddColorSliders(CFilterParamGroup* group, const long (&keys)[7], bool reduction) {
  for (int i = 0; i < 7; ++i) {
    CFilterSlider* slider = AddSlider(group, keys[i], reduction);
    CSliderBar* bar = slider ? slider->GetBar() : nullptr;
    if (!bar) continue;
    if (reduction) {
      bar->SetStyle(1);
      // For 'st41' at index 0 this is red, white, white; for the neutrals at index 6 it is black,
      // white, white.
      bar->SetColors(kReductionColors[i], kWhite, kWhite);
    } else {
      bar->SetStyle(2);
      // For 'st4F' at index 0 this is white, dark red (64, 0, 0), full red (255, 0, 0).
      bar->SetColors(kWhite, kRangeColors[i].dark, kRangeColors[i].color);
    }
  }
}

// Fills the column from top to bottom, so the order of the blocks is the order on screen. The
// value table must already be in the session, because sliders and the drop-down refer to its keys.
// Each part is guarded on its own, so a group that can't be created leaves out only its own
// controls.
void CZephyraFilter::_CreateSettingsPanel(CFilterParamGroup* column, CFilterParamGroup* spacerColumn) {
  if (!column) return;
  if (CFilterParamGroup* level = AddCaptionedGroup(column, TRANSLATOR::_Noise_Level, true)) {
    AddSpacer(level);
    for (long key : {'stvB', 'stvC'}) AddSlider(level, key, false);
  }
  AddSpacer(spacerColumn);
  if (CFilterParamGroup* reduction = AddCaptionedGroup(column, TRANSLATOR::_NoiseReduction, true)) {
    AddSpacer(reduction);
    for (long key : {'stvK', 'stvL'}) AddSlider(reduction, key, true);
  }
  AddSpacer(spacerColumn);

  m_settingsTabBar = static_cast<CTabBar*>(column->AddElementSafe(new CSettingsTabBar(column)));
  // The level and reduction groups above remain; only the tabs are missing.
  if (!m_settingsTabBar) return;
  if (CFilterParamGroup* pages = m_settingsTabBar->CreateTabGroup()) {
    pages->SetPadding(0);
    pages->SetTopPadding(0);
    pages->SetLeftPadding(0);
  }
  m_settingsTabBar->SetTabGroupHeight(350);
  // Uses the caption for both name arguments and returns the page to fill, or null if the tab was
  // not created. Each call adds the next tab index, which kTonalColorTab relies on.
  auto addPage = [&](const UIChar* caption, const UIChar* toolTip) -> CFilterParamGroup* {
    CTabStrip* tab = m_settingsTabBar->AddTab(caption, caption, toolTip, true);
    return tab ? static_cast<CFilterParamGroup*>(tab->GetPage()) : nullptr;
  };

  if (CFilterParamGroup* page = addPage(TRANSLATOR::_Detail, TRANSLATOR::_Detail_Protection_and_Enhancement)) {
    AddSpacer(page);
    AddSpacer(page);
    if (CFilterParamGroup* protection = AddCaptionedGroup(page, TRANSLATOR::_Detail_Protection, false)) {
      AddSpacer(protection);
      for (long key : {'st4S', 'st4T'}) AddSlider(protection, key, false);
    }
    AddSpacer(page);
    if (CFilterParamGroup* enhancement = AddCaptionedGroup(page, TRANSLATOR::_DetailEnhancement, false)) {
      AddSpacer(enhancement);
      for (long key : {'stvH', 'stvU'}) AddSlider(enhancement, key, false);
      CApplication* application = GetDialogApplication();
      // Unlike the sliders, the drop-down takes the value itself instead of a key, so it is looked
      // up here and the control is left out if the key is absent.
      CValue* smoothening = application ? application->GetSession()->GetCurrent()->GetByKey('stvA') : nullptr;
      if (smoothening) {
        auto* choice = static_cast<CFilterDropDown*>(enhancement->AddElementSafe(
            new CFilterDropDown(enhancement, TRANSLATOR::_EdgeSmoothening, smoothening)));
        if (choice) {
          choice->SetLabelWidth(130);
          choice->SetLeftPadding(15);
          choice->SetWidth(160);
        }
      }
    }
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = addPage(TRANSLATOR::_Frequency, TRANSLATOR::_Noise_Frequency_Adjustment_Parameters)) {
    AddSpacer(page);
    AddSpacer(page);
    if (CFilterParamGroup* level = AddCaptionedGroup(page, TRANSLATOR::_Noise_Level, true)) {
      AddSpacer(level);
      for (long key : {'stvD', 'stvE', 'stvF', 'stvG'}) AddSlider(level, key, false);
    }
    AddSpacer(page);
    if (CFilterParamGroup* reduction = AddCaptionedGroup(page, TRANSLATOR::_NoiseReduction, true)) {
      AddSpacer(reduction);
      for (long key : {'stvM', 'stvN', 'stvO', 'stvP'}) AddSlider(reduction, key, true);
    }
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = addPage(TRANSLATOR::_Tonal_Color_Range, TRANSLATOR::_Tone_and_Color_Range_Adjustment_Parameters)) {
    AddSpacer(page);
    AddSpacer(page);
    if (CFilterParamGroup* row = page->AddGroup(UI_TEXT(""))) {
      row->SetDirection(ALIGN_HORIZONTAL);
      row->SetBorder(false);
      row->SetRadioGroup(true);
      row->AddElementSafe(new CBlankControl(row, 20, 20));
      // The button works on the dialog's own flag through its address, which is why
      // ShowRangeLevels can change the flag and then just refresh the button.
      m_levelsButton = static_cast<CFilterRadioButton*>(
          row->AddElementSafe(new CFilterRadioButton(row, TRANSLATOR::_Noise_Level, &m_levelsShown)));
      AddSpacer(row);
      m_reductionsButton = static_cast<CFilterRadioButton*>(
          row->AddElementSafe(new CFilterRadioButton(row, TRANSLATOR::_NoiseReduction, &m_reductionsShown)));
      struct Switch {
        CFilterRadioButton* button;
        int width, action;
      };
      // Copies both button pointers into the list, so it has to follow their creation. A button
      // that failed to appear is skipped and the other is still set up.
      for (Switch s : {Switch{m_levelsButton, 100, kShowLevelsAction}, Switch{m_reductionsButton, 120, kShowReductionsAction}}) {
        if (!s.button) continue;
        // A button counts as checked when its flag is 1, the value that ShowRangeLevels writes and
        // ProcessControls tests.
        s.button->SetCheckedValue(1);
        s.button->SetWidth(s.width);
        s.button->SetHeight(20);
        s.button->SetPadding(2);
        s.button->SetActionID(s.action);
      }
    }
    AddSpacer(page);
    if (CFilterParamGroup* tonal = AddCaptionedGroup(page, TRANSLATOR::_TonalRange, true)) {
      AddSpacer(tonal);
      if (CFilterParamGroup* both = AddInnerGroup(tonal)) {
        // Levels and reductions are both children of this group and share its space. Neither is
        // hidden here; ProcessControls decides which one is seen.
        both->SetDirection(ALIGN_FREEFORM);
        m_tonalLevels = AddInnerGroup(both);
        for (long key : {'stvQ', 'stvR', 'stvT'}) AddSlider(m_tonalLevels, key, false);
        m_tonalReductions = AddInnerGroup(both);
        for (long key : {'st4B', 'st4C', 'st4E'}) AddSlider(m_tonalReductions, key, true);
      }
    }
    AddSpacer(page);
    if (CFilterParamGroup* color = AddCaptionedGroup(page, TRANSLATOR::_ColorRange, true)) {
      AddSpacer(color);
      if (CFilterParamGroup* both = AddInnerGroup(color)) {
        both->SetDirection(ALIGN_FREEFORM);
        m_colorLevels = AddInnerGroup(both);
        // The keys run from reds to neutrals, like the colour tables. They are not evenly spaced
        // in the alphabet, so they are spelled out instead of computed.
        AddColorSliders(m_colorLevels, {'st4F', 'st4H', 'st4J', 'st4K', 'st4L', 'st4M', 'st4N'}, false);
        m_colorReductions = AddInnerGroup(both);
        AddColorSliders(m_colorReductions, {'st41', 'st43', 'st45', 'st46', 'st47', 'st48', 'st49'}, true);
      }
    }
    AddSpacer(page);
    page->ShowControl(false);
  }
}

// Keeps the two flags opposite, so one of the sets is always chosen. Both are written before
// either button is refreshed, since each button reads its own flag.
void CZephyraFilter::ShowRangeLevels(bool levels) {
  m_levelsShown = levels ? 1 : 0;
  m_reductionsShown = levels ? 0 : 1;
  for (CFilterRadioButton* button : {m_levelsButton, m_reductionsButton}) {
    if (!button) continue;
    button->UpdateControl();
    button->RedrawControl(true, false);
  }
  // The groups change here, not above: ProcessControls reads the new flags.
  ProcessControls(true);
}

// Brings the controls in line with the current state and may be called at any time; it does
// nothing until the dialog is declared. The argument governs only the parameter controls, while
// the undo list and preset list are renewed on each call.
void CZephyraFilter::ProcessControls(bool update) {
  if (!IsDialogDeclared()) return;
  if (m_addPreviewButton && m_previewTabBar)
    m_addPreviewButton->EnableControl(m_previewTabBar->GetTabCount() < CPreviewTabBar::kMaxTabs);
  // The flags are applied only while this page is selected, so a call made with another tab in
  // front leaves the groups as they are.
  if (m_settingsTabBar && m_settingsTabBar->GetSelectIndex() == kTonalColorTab) {
    CFilterParamGroup* shown[2] = {m_tonalLevels, m_colorLevels};
    CFilterParamGroup* hidden[2] = {m_tonalReductions, m_colorReductions};
    // Starts from showing levels and exchanges the two arrays when only the reductions flag is 1.
    // If both flags were 1, levels would win.
    if (m_levelsShown != 1 && m_reductionsShown == 1) std::swap(shown, hidden);
    // With neither flag set, both sets keep their present visibility.
    if (m_levelsShown == 1 || m_reductionsShown == 1) {
      // Hides before showing, so that the redraw of the chosen groups happens with the others
      // already gone from the shared space.
      for (CFilterParamGroup* g : hidden)
        if (g) g->ShowControl(false);
      for (CFilterParamGroup* g : shown)
        if (g) {
          g->ShowControl(true);
          g->RedrawControl(true, false);
        }
    }
  }
  if (update) UpdateParamControl();
  if (m_undoRedoDropDown) m_undoRedoDropDown->Refresh();
  if (m_presetDropDown) m_presetDropDown->Reload();
}

bool CZephyraFilter::GetPreviewPopupMenuItemEnabled(int action) { return IsViewMenuItemEnabled(action); }

bool CZephyraFilter::GetPreviewPopupMenuItemChecked(int action) { return IsViewMenuItemChecked(action); }


// Handles the two action numbers given to the radio buttons and returns at once, so the base class
// does not see them. Other actions are passed on unchanged; without that the rest of the dialog's
// commands would stop working.
void CZephyraFilter::OnAction(CGenericControl* source, CDPoint* point, int action) {
  switch (action) {
    case kShowLevelsAction:
      ShowRangeLevels(true);
      return;
    case kShowReductionsAction:
      ShowRangeLevels(false);
      return;
    default:
      CGenericFilterDlg::OnAction(source, point, action);
  }
}

TARVELLO_NS_END
