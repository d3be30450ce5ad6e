/*
 * Edits the application's preferences in place while the dialog is open, so cancelling has to put
 * a snapshot back. DeclareDialog takes that snapshot before CreateChildren builds the contents,
 * for which the Add methods supply tabs, groups and controls. PostUpdatePreview brings the
 * dependent controls and both windows up to date after a change. OnBeforeOK saves, while
 * OnBeforeCancel and OnCancel share one restore that runs at most once per declaration.
 */
#include "workbench/PreferencesDialog.h"

#include "core/Application.h"
#include "core/PluginMain.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"

TARVELLO_NS_BEGIN

const long CPreferencesDialog::kResetKeys[12] = {'prTm', 'prBl', 'prPb', 'prTb', 'prTc', 'prTx',
                                                 'prTi', 'prTs', 'prBo', 'prBf', 'prBb', 'prLb'};

CPreferencesDialog::CPreferencesDialog(CApplication* application)
    : CGenericDialog(application), m_settingsTabBar(nullptr), m_brightnessSlider(nullptr), m_restored(false) {}

CPreferencesDialog::~CPreferencesDialog() = default;

CResetDefaultPushButton::~CResetDefaultPushButton() = default;

// Prefers the dialog's own application to the global one. The result can still be null, so callers
// check it.
CApplication* CPreferencesDialog::GetPreferencesApplication() {
  return GetDialogApplication() ? GetDialogApplication() : gApplication;
}

void CPreferencesDialog::DeclareDialog() {
  // What Cancel returns to.
  if (CApplication* application = GetPreferencesApplication())
    m_savedPreferences.FillFrom(static_cast<TValueList<CValue>*>(application->GetPreferences()));
  m_restored = false;
  // The list holds plain pointers to labels of an earlier declaration, so it is emptied before new
  // ones are added.
  m_shadeLabels.clear();
  CFilterParamGroup* group = AddDialogOuterGroup(this);
  if (group) {
    group->SetFirstElementPos(1);
    group->SetBorderPadding(1);
    group->SetElementPadding(1);
    CreateChildren(group, group, nullptr);
  }
  AddOKButton();
  AddCancelButton();
  AddFunctionButton<CResetDefaultPushButton>(UITableText(TRANSLATOR::_Reset));
  SetDialogDeclared(true);
}

void CPreferencesDialog::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(400, 375, true);
  // The tab is selected after the base class has created the controls and the size is set.
  if (m_settingsTabBar) m_settingsTabBar->SelectTab(0);
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
}

bool CPreferencesDialog::OnBeforeOK() {
  if (CApplication* application = GetPreferencesApplication())
    if (!application->SavePreferences()) application->ReportUnsavedSettings("preferences");
  return CGenericDialog::OnBeforeOK();
}

void CPreferencesDialog::RestoreSavedPreferences() {
  CApplication* application = GetPreferencesApplication();
  // Both cancel paths come through here, and the flag makes the second call do nothing.
  if (!application || m_restored) return;
  m_restored = true;
  // Goes through the live values and copies only their data back. A preference whose key is not in
  // the snapshot keeps its present value.
  for (CValue& value : application->GetPreferences()->GetValues())
    if (CValue* saved = m_savedPreferences.GetByKey(value.GetValueKey())) value.CopyDataFrom(static_cast<CValueData*>(saved));
}

bool CPreferencesDialog::OnBeforeCancel(bool closing) {
  RestoreSavedPreferences();
  // Redrawn after the restore, so the main window shows the old settings again.
  RedrawWindows();
  return CGenericDialog::OnBeforeCancel(closing);
}

void CPreferencesDialog::OnCancel() {
  if (GetDialogResult() == 2) return;  // restored by OnBeforeCancel
  // Reached for any other result; if the values are already back, only the redraw has an effect.
  RestoreSavedPreferences();
  RedrawWindows();
}

std::vector<long> CPreferencesDialog::GetResetKeys() { return {std::begin(kResetKeys), std::end(kResetKeys)}; }

// The bounds are exclusive: 20 is still very dark gray and 21 is dark gray. Anything below 6,
// negative values included, is black, and 96 or more is white.
const UIChar* CPreferencesDialog::ShadeName(int value) {
  if (value < 6) return TRANSLATOR::_Black;
  if (value < 21) return TRANSLATOR::_VeryDarkGray;
  if (value < 41) return TRANSLATOR::_DarkGray;
  if (value < 61) return TRANSLATOR::_MediumGray;
  if (value < 81) return TRANSLATOR::_LightGray;
  if (value < 96) return TRANSLATOR::_VeryLightGray;
  return TRANSLATOR::_White;
}

CTabBar* CPreferencesDialog::AddSettingsTabBar(CFilterParamGroup* group) {
  m_settingsTabBar = group ? group->AddTabBar() : nullptr;
  if (m_settingsTabBar) {
    if (CFilterParamGroup* pages = m_settingsTabBar->CreateTabGroup()) {
      pages->SetPadding(0);
      pages->SetTopPadding(0);
      pages->SetLeftPadding(0);
    }
    m_settingsTabBar->SetTabGroupHeight(280);
  }
  return m_settingsTabBar;
}

// Null if the bar, the tab or its page is absent. AddChoice, AddSlider, the label methods and the
// group methods accept a null parent and then add nothing, so a result can be passed on unchecked.
CFilterParamGroup* CPreferencesDialog::AddPage(CTabBar* bar, const UIChar* caption) {
  CTabStrip* tab = bar ? bar->AddTab(caption, caption, caption, true) : nullptr;
  return tab ? static_cast<CFilterParamGroup*>(tab->GetPage()) : nullptr;
}

void CPreferencesDialog::AddSpacers(CGenericControl* group, int count) { AddBlankSpacer(group, 3, count); }

CFilterDropDown* CPreferencesDialog::AddChoice(CFilterParamGroup* group, const UIChar* caption, CValue* value,
                                               int labelWidth) {
  // A preference that GetByKey does not find arrives as null and simply gets no control.
  if (!group || !value) return nullptr;
  auto* choice = static_cast<CFilterDropDown*>(group->AddElementSafe(new CFilterDropDown(group, caption, value)));
  if (choice) {
    choice->SetLeftPadding(10);
    choice->SetLabelWidth(labelWidth);
    choice->SetWidth(230);
    choice->SetHAlign(CONTROL_ALIGN_START);
  }
  return choice;
}

CFilterSlider* CPreferencesDialog::AddSlider(CFilterParamGroup* group, long key, bool percent,
                                             CValueList* preferences) {
  auto* slider = group ? group->AddParam<CFilterSlider>(nullptr, key, percent, preferences) : nullptr;
  if (slider) {
    slider->SetLabelWidth(100);
    slider->SetLeftPadding(10);
    slider->SetWidth(300);
    slider->SetHAlign(CONTROL_ALIGN_START);
  }
  return slider;
}

CFilterLabel* CPreferencesDialog::AddShadeLabel(CFilterParamGroup* group, int leftPadding, long key) {
  auto* label = group ? static_cast<CFilterLabel*>(group->AddElementSafe(new CFilterLabel(group, UI_TEXT("")))) : nullptr;
  if (label) {
    label->SetLeftPadding(leftPadding);
    label->SetHeight(15);
    label->SetWidth(100);
    label->SetHAlign(CONTROL_ALIGN_START);
    label->SetFont(7);
    // The label starts empty; PostUpdatePreview finds it in this list and sets its text from the
    // preference with this key.
    m_shadeLabels.push_back({label, key});
  }
  return label;
}

// The arguments are ignored: every call refreshes everything. A shade preference of 50, for
// example, makes its label read medium gray.
void CPreferencesDialog::PostUpdatePreview(int, bool, bool) {
  CApplication* application = GetPreferencesApplication();
  if (!application) return;
  CPreferences* preferences = application->GetPreferences();
  EnableBrightness();
  for (const ShadeLabel& shade : m_shadeLabels) shade.label->SetText(ShadeName(preferences->GetPrefParam(shade.key)));
  RedrawWindows();
}

CFilterLabel* CPreferencesDialog::AddPerformanceNote(CFilterParamGroup* page) {
  auto* note = page ? static_cast<CFilterLabel*>(page->AddElementSafe(
                          new CFilterLabel(page, TRANSLATOR::_Changes_to_Performance_parameters)))
                    : nullptr;
  if (note) {
    note->SetFont(7);
    note->SetLeftPadding(10);
    note->SetHeight(30);
    note->SetWidth(300);
    note->SetHAlign(CONTROL_ALIGN_START);
  }
  return note;
}

void CPreferencesDialog::AddThemeGroup(CFilterParamGroup* page, CValueList* preferences) {
  CFilterParamGroup* theme = page && preferences ? page->AddGroup(TRANSLATOR::_ColorTheme) : nullptr;
  if (!theme) return;
  AddSpacers(theme, 2);
  AddChoice(theme, TRANSLATOR::_SelectTheme, preferences->GetByKey('prTm'), 100);
  AddSpacers(theme, 1);
  // Kept so that EnableBrightness can switch the slider when the theme changes.
  m_brightnessSlider = AddSlider(theme, 'prBl', true, preferences);
  AddSpacers(theme, 1);
}

void CPreferencesDialog::AddThreadsGroup(CFilterParamGroup* page, CValueList* preferences) {
  if (!page || !preferences) return;
  AddSpacers(page, 2);
  if (CFilterParamGroup* threads = page->AddGroup(TRANSLATOR::_MultiprocessorSupport)) {
    AddSpacers(threads, 2);
    AddChoice(threads, TRANSLATOR::_NumberofThreads, preferences->GetByKey('prTc'), 120);
    AddSpacers(threads, 2);
  }
}

void CPreferencesDialog::EnableBrightness() {
  CApplication* application = GetPreferencesApplication();
  if (m_brightnessSlider && application)
    m_brightnessSlider->EnableControl(application->GetPreferences()->GetPrefParam('prTm') == 0);
}

void CPreferencesDialog::RedrawWindows() {
  CApplication* application = GetPreferencesApplication();
  CGenericDialog* main = application ? application->GetMainWindow() : nullptr;
  // The main window may be this dialog, which is redrawn below anyway, or may no longer be valid,
  // so both are checked first.
  if (main && main != this && CGenericDialog::IsValidDialog(main)) main->RedrawControl(true, true);
  RedrawControl(true, true);
}

void CResetDefaultPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  auto* dialog = dynamic_cast<CPreferencesDialog*>(GetDialog());
  CApplication* application = dialog ? dialog->GetPreferencesApplication() : nullptr;
  if (!application) return;
  // Resets only the listed keys, and in the live preferences. The snapshot is untouched, so Cancel
  // also undoes a reset, and nothing is saved before OK.
  for (long key : dialog->GetResetKeys())
    if (CValue* value = application->GetPreferences()->GetByKey(key)) value->ResetDefault();
  // The labels and the brightness slider depend on the preferences, so they are refreshed after
  // all resets, followed by the parameter controls.
  dialog->PostUpdatePreview(0, true, true);
  dialog->UpdateParamControl();
}

TARVELLO_NS_END
