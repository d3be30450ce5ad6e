/*
 * Builds the update dialog, shows one update status in it and lets its button act on that status.
 * The dialog works on its own copies: Init reads the two preferences into members, DeclareDialog
 * creates the controls, and CreateControl lays them out and fills them through RefreshDialog. A
 * later status comes in through Refresh, which stores it and redraws. The button reads the same
 * stored status when clicked, and only OnOK writes the preference copies back.
 */
#include "workbench/UpdateDialog.h"

#include "core/Application.h"
#include "core/ProductIdentity.h"
#include "core/SimpleString.h"
#include "ui/ApplicationLink.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kAutoCheckKey = 'prU1';
constexpr long kScheduleKey = 'prU2';

// The texts for the up-to-date and available states are openings that end in "for"; RefreshDialog
// completes them with the product title, as in "No updates are available for Zephyra Plug-in".
const UIChar* StateText(int state) {
  switch (state) {
    case kUpdateNotChecked:
      return TRANSLATOR::_The_update_information_has_not_been_checked;
    case kUpdateFailed:
      return TRANSLATOR::_An_error_occured_while_trying_to_connect_to_the_server;
    case kUpdateChecking:
      return TRANSLATOR::_Checking_for_updates;
    case kUpdateUpToDate:
      return TRANSLATOR::_No_updates_are_available_for;
    case kUpdateAvailable:
      return TRANSLATOR::_Update_is_available_for;
  }
  // Reached only by a state outside the five cases; the status label then goes blank.
  return UI_TEXT("");
}

CFilterLabel* AddLabel(CFilterParamGroup* group) {
  auto* label = static_cast<CFilterLabel*>(group->AddElementSafe(new CFilterLabel(group, UI_TEXT(""))));
  if (label) label->SetMultiline(false);
  return label;
}

// A borderless row of the given group.
CFilterParamGroup* AddRow(CFilterParamGroup* group) {
  CFilterParamGroup* row = AddBorderlessGroup(group, ALIGN_HORIZONTAL);
  if (row) row->SetPadding(0);
  return row;
}

}  // namespace

CDownloadPushButton::~CDownloadPushButton() = default;

// The state picks the action here and the caption in RefreshDialog, so a state added to one needs
// its counterpart in the other.
void CDownloadPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  // The cast yields null when the button sits in another kind of dialog, and the click then does
  // nothing more than the base class did.
  auto* dialog = dynamic_cast<CUpdateDialog*>(GetDialog());
  if (!dialog) return;
  switch (dialog->GetStatus().state) {
    case kUpdateNotChecked:
      if (CZephyraUpdate* update = dialog->GetUpdate()) update->StartCheck();
      break;
    case kUpdateAvailable:
      dialog->OpenURL(CZephyraUpdate::GetDownloadPage().c_str());
      break;
    default:
      break;
  }
}

// The control pointers stay null until DeclareDialog runs, which is why RefreshDialog tests each
// one before use.
CUpdateDialog::CUpdateDialog(CApplication* application)
    : CGenericDialog(application),
      m_update(nullptr),
      m_autoCheck(0),
      m_schedule(0),
      m_statusLabel(nullptr),
      m_currentVersionLabel(nullptr),
      m_newVersionLabel(nullptr),
      m_downloadButton(nullptr),
      m_autoCheckBox(nullptr) {}

CUpdateDialog::~CUpdateDialog() = default;

void CUpdateDialog::Init() {
  m_autoCheck = UIReadPreference(GetDialogApplication(), kAutoCheckKey, 0);
  m_schedule = UIReadPreference(GetDialogApplication(), kScheduleKey, 0);
  CGenericDialog::Init();
}

void CUpdateDialog::DeclareDialog() {
  if (CFilterParamGroup* outer = AddDialogOuterGroup(this)) {
    AddBlankSpacer(outer, 15);
    if (CFilterParamGroup* info = outer->AddGroup(TRANSLATOR::_UpdateInformation)) {
      AddBlankSpacer(info, 5);
      m_statusLabel = AddLabel(info);
      AddBlankSpacer(info, 5);
      m_currentVersionLabel = AddLabel(info);
      AddBlankSpacer(info, 5);
      m_newVersionLabel = AddLabel(info);
      AddBlankSpacer(info, 5);
      if (CFilterParamGroup* row = AddRow(info)) {
        // This caption is provisional: RefreshDialog replaces it or hides the button, depending on
        // the state.
        m_downloadButton = static_cast<CDownloadPushButton*>(
            row->AddElementSafe(new CDownloadPushButton(row, TRANSLATOR::_Download)));
        if (m_downloadButton) {
          m_downloadButton->SetWidth(120);
          m_downloadButton->SetHeight(24);
        }
      }
      AddBlankSpacer(info, 5);
    }
    AddBlankSpacer(outer, 15);
    if (CFilterParamGroup* configuration = outer->AddGroup(TRANSLATOR::_Configuration)) {
      AddBlankSpacer(configuration, 5);
      if (CFilterParamGroup* row = AddRow(configuration)) {
        // The checkbox is given the address of m_autoCheck, so it works on the dialog's copy and
        // the stored preference stays untouched until OnOK.
        m_autoCheckBox = static_cast<CFilterCheckbox*>(row->AddElementSafe(
            new CFilterCheckbox(row, TRANSLATOR::_Automatically_check_for_updates, &m_autoCheck)));
        if (m_autoCheckBox) m_autoCheckBox->SetWidth(220);
      }
      AddBlankSpacer(configuration, 5);
    }
  }
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
}

void CUpdateDialog::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(400, 310, true);
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
  // Comes last because the labels are created empty and the button's visibility depends on the
  // state; a status set before the dialog was created appears here.
  RefreshDialog();
}

void CUpdateDialog::OnOK() {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  UIWritePreference(application, kAutoCheckKey, m_autoCheck);
  UIWritePreference(application, kScheduleKey, m_schedule);
  if (!application->SavePreferences()) application->ReportUnsavedSettings("preferences");
}

void CUpdateDialog::Refresh(const UpdateStatus& status) {
  // Stored before the redraw, since RefreshDialog and the button's click both read m_status rather
  // than the argument.
  m_status = status;
  RefreshDialog();
}

void CUpdateDialog::RefreshDialog() {
  const ProductRelease& release = GetProductRelease();
  const int state = m_status.state;
  if (m_statusLabel) {
    CSimpleString text(StateText(state));
    if (state == kUpdateUpToDate || state == kUpdateAvailable) text.Append(release.title);
    m_statusLabel->SetText(text.GetBuffer());
  }
  if (m_currentVersionLabel) {
    CSimpleString text(TRANSLATOR::_Currentversion);
    AppendVersionText(text, release.major, release.minor, release.third, release.build, false);
    m_currentVersionLabel->SetText(text.GetBuffer());
  }
  if (m_newVersionLabel) {
    // Starts empty so that a version offered earlier is cleared from the label once the state is
    // no longer kUpdateAvailable.
    CSimpleString text;
    if (state == kUpdateAvailable) {
      text.Copy(TRANSLATOR::_Newversion);
      AppendVersionText(text, m_status.major, m_status.minor, m_status.third, m_status.build, true);
    }
    m_newVersionLabel->SetText(text.GetBuffer());
  }
  if (m_downloadButton) {
    // While checking, after a failure and when up to date the button is hidden and keeps its old
    // caption.
    const bool shown = state == kUpdateNotChecked || state == kUpdateAvailable;
    if (shown) m_downloadButton->SetText(state == kUpdateNotChecked ? TRANSLATOR::_Checknow : TRANSLATOR::_Download_);
    m_downloadButton->ShowControl(shown);
  }
  RedrawControl(true, false);
}

TARVELLO_NS_END
