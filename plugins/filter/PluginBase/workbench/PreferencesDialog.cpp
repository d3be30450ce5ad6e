#include "workbench/PreferencesDialog.h"

#include "core/Application.h"
#include "core/PluginMain.h"
#include "ui/FilterParamGroup.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

const long CPreferencesDialog::kResetKeys[12] = {'prTm', 'prBl', 'prPb', 'prTb', 'prTc', 'prTx',
                                                 'prTi', 'prTs', 'prBo', 'prBf', 'prBb', 'prLb'};

CPreferencesDialog::CPreferencesDialog(CApplication* application)
    : CGenericDialog(application), m_settingsTabBar(nullptr), m_restored(false) {}

CPreferencesDialog::~CPreferencesDialog() = default;

CResetDefaultPushButton::~CResetDefaultPushButton() = default;

CApplication* CPreferencesDialog::GetPreferencesApplication() {
  return GetDialogApplication() ? GetDialogApplication() : gApplication;
}

void CPreferencesDialog::DeclareDialog() {
  // What Cancel returns to.
  if (CApplication* application = GetPreferencesApplication())
    m_savedPreferences.FillFrom(static_cast<TValueList<CValue>*>(application->GetPreferences()));
  m_restored = false;
  CFilterParamGroup* main = GetMainGroup() ? GetMainGroup() : AddMainGroup();
  CFilterParamGroup* group = main ? main->AddGroup(UI_TEXT("")) : nullptr;
  if (group) {
    group->SetBorderStyle(2);
    group->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
    group->SetHAlign(CONTROL_ALIGN_STRETCH);
    group->SetPadding(5);
    group->SetTopPadding(0);
    group->SetBottomPadding(50);
    group->SetFirstElementPos(1);
    group->SetBorderPadding(1);
    group->SetElementPadding(1);
    CreateChildren(group, group, nullptr);
  }
  AddOKButton();
  AddCancelButton();
  AddFunctionButton<CResetDefaultPushButton>(TRANSLATOR::_Reset);
  SetDialogDeclared(true);
}

void CPreferencesDialog::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(400, 375, true);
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
  if (!application || m_restored) return;
  m_restored = true;
  for (CValue& value : application->GetPreferences()->GetValues())
    if (CValue* saved = m_savedPreferences.GetByKey(value.GetValueKey())) value.CopyDataFrom(static_cast<CValueData*>(saved));
}

bool CPreferencesDialog::OnBeforeCancel(bool closing) {
  RestoreSavedPreferences();
  RedrawWindows();
  return CGenericDialog::OnBeforeCancel(closing);
}

void CPreferencesDialog::OnCancel() {
  if (GetDialogResult() == 2) return;  // restored by OnBeforeCancel
  RestoreSavedPreferences();
  RedrawWindows();
}

void CPreferencesDialog::RedrawWindows() {
  CApplication* application = GetPreferencesApplication();
  CGenericDialog* main = application ? application->GetMainWindow() : nullptr;
  if (main && main != this && CGenericDialog::IsValidDialog(main)) main->RedrawControl(true, true);
  RedrawControl(true, true);
}

void CResetDefaultPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  auto* dialog = dynamic_cast<CPreferencesDialog*>(GetDialog());
  CApplication* application = dialog ? dialog->GetPreferencesApplication() : nullptr;
  if (!application) return;
  for (long key : CPreferencesDialog::kResetKeys)
    if (CValue* value = application->GetPreferences()->GetByKey(key)) value->ResetDefault();
  dialog->PostUpdatePreview(0, true, true);
  dialog->UpdateParamControl();
}

TARVELLO_NS_END
