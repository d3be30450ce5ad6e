/*
 * Builds the About box out of nested groups and lets its buttons lead on to further dialogs. The
 * constructor composes the version text, DeclareDialog sets up the button column, the text column
 * and the image row, and CreateControl gives the box its size and aligns it. The update and
 * preference buttons go through CloseUnlessMain, which ends the box unless it is the main dialog
 * and hands back the application they need next. The licence button opens its dialog above the box
 * and leaves the box open.
 */
#include "workbench/AboutDialog.h"

#include "core/Application.h"
#include "core/ProductIdentity.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/StaticBox.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"
#include "workbench/LicenseAgreementDialog.h"
#include "workbench/UpdateCheck.h"

TARVELLO_NS_BEGIN

namespace {

// The maker's image under the buttons and texts (a theme image).
constexpr int kMakerImage = 203;

// T needs a constructor taking the parent and the text. A null from AddElementSafe is passed on,
// with the sizing skipped.
template <class T>
T* AddButton(CFilterParamGroup* column, const UIChar* text) {
  T* button = static_cast<T*>(column->AddElementSafe(new T(column, text)));
  if (button) {
    button->SetWidth(130);
    button->SetHeight(23);
  }
  return button;
}

CFilterLabel* AddTextLabel(CFilterParamGroup* column, const UIChar* text) {
  auto* label = static_cast<CFilterLabel*>(column->AddElementSafe(new CFilterLabel(column, text)));
  if (label) {
    label->SetMultiline(false);
    label->SetWidth(200);
    label->SetHeight(20);
  }
  return label;
}

// Inside a filter run the About box closes before the dialog a button opens,
// which then stands above the filter dialog; the host's About box stays.
CApplication* CloseUnlessMain(CGenericControl* button) {
  CGenericDialog* dialog = button->GetDialog();
  if (!dialog) return nullptr;
  // Fetched before CloseDialog, so the caller gets the application without going back to a dialog
  // that has been closed.
  CApplication* application = dialog->GetDialogApplication();
  if (!dialog->IsMainDialog()) dialog->CloseDialog(1);
  return application;
}

}  // namespace

CAboutDialog::CAboutDialog(CApplication* application)
    : CGenericDialog(application),
      m_title(nullptr),
      m_versionLabel(nullptr),
      m_image(nullptr),
      m_updatesButton(nullptr),
      m_preferencesButton(nullptr),
      m_licenseButton(nullptr) {
  const ProductRelease& release = GetProductRelease();
  // The text has to be complete before DeclareDialog runs, which hands this string's buffer to the
  // version label.
  m_version.Copy(L"v");
  AppendVersionText(m_version, release.major, release.minor, release.third, release.build, false);
}

CAboutDialog::~CAboutDialog() = default;

CMainAboutDialog::~CMainAboutDialog() = default;

const UIChar* CAboutDialog::Caption() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
  return TRANSLATOR::_AboutLustrova;
#else
  return TRANSLATOR::_About;
#endif
}

void CAboutDialog::Run(CApplication* application) {
  // The dialog lives on the stack for the length of DoModal. Without an application it is opened
  // with a null parent.
  CAboutDialog dialog(application);
  dialog.DoModal(application ? application->GetMainWindow() : nullptr, Caption(), false);
}

void CAboutDialog::DeclareDialog() {
  // A group that could not be added skips just what belongs inside it. The OK button below is
  // added in either case, so the box still has it when the layout is incomplete.
  if (CFilterParamGroup* outer = AddDialogOuterGroup(this)) {
    AddBlankSpacer(outer, 10);

    // The buttons beside the product's title and version.
    CFilterParamGroup* top = AddBorderlessGroup(outer, ALIGN_VERTICAL);
    CFilterParamGroup* columns = top ? AddBorderlessGroup(top, ALIGN_HORIZONTAL) : nullptr;
    if (columns) {
      if (CFilterParamGroup* buttons = AddBorderlessGroup(columns, ALIGN_VERTICAL)) {
        buttons->SetFirstElementPos(0);
        m_updatesButton = AddButton<CUpdatesPushButton>(buttons, TRANSLATOR::_CheckforUpdates);
        AddBlankSpacer(buttons, 3);
        m_preferencesButton = AddButton<CPrefPushButton>(buttons, TRANSLATOR::_Preferences);
        AddBlankSpacer(buttons, 3);
        m_licenseButton = AddButton<CLicenseAgreementPushButton>(buttons, TRANSLATOR::_LicenseAgreement);
      }
      AddBlankSpacer(columns, 40);
      if (CFilterParamGroup* texts = AddBorderlessGroup(columns, ALIGN_VERTICAL)) {
        m_title = AddTextLabel(texts, GetProductRelease().title);
        if (m_title) m_title->SetFont(6);
        m_versionLabel = AddTextLabel(texts, m_version.GetBuffer());
      }
    }

    // The maker's image at the foot.
    AddBlankSpacer(outer, 10);
    AddBlankSpacer(outer, 20);
    AddBlankSpacer(outer, 3);
    AddBlankSpacer(outer, 3);
    CFilterParamGroup* foot = AddBorderlessGroup(outer, ALIGN_VERTICAL);
    CFilterParamGroup* row = foot ? AddBorderlessGroup(foot, ALIGN_HORIZONTAL) : nullptr;
    if (row) {
      row->SetPadding(0);
      row->SetFirstElementPos(0);
      m_image = static_cast<CStaticBox*>(row->AddElementSafe(new CStaticBox(row, UI_TEXT(""))));
      if (m_image) {
        m_image->SetImageID(kMakerImage);
        m_image->SetWidth(150);
        m_image->SetHeight(30);
      }
    }
  }
  AddOKButton();
  SetDialogDeclared(true);
}

void CAboutDialog::CreateControl(bool update) {
  // The base class creates the control first; the size is set before the alignment, which places
  // the groups within it.
  CGenericDialog::CreateControl(update);
  Size(440, 380, true);
  AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
}

CUpdatesPushButton::~CUpdatesPushButton() = default;

void CUpdatesPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  // The box may be closed after this call, so what follows uses the returned application and not
  // the button's dialog. With no application or no updater nothing opens.
  CApplication* application = CloseUnlessMain(this);
  if (CZephyraUpdate* updater = application ? application->GetUpdater() : nullptr) updater->ShowUI();
}

CPrefPushButton::~CPrefPushButton() = default;

void CPrefPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CApplication* application = CloseUnlessMain(this)) application->ShowPreferences();
}

CLicenseAgreementPushButton::~CLicenseAgreementPushButton() = default;

void CLicenseAgreementPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  CGenericDialog* about = GetDialog();
  if (!about) return;
  // Uses the same application as the About box and has that box as its parent, so the box must
  // stay open until DoModal returns.
  CLicenseAgreementDialog agreement(about->GetDialogApplication(), true);
  agreement.DoModal(about, TRANSLATOR::_LicenseAgreement, false);
}

TARVELLO_NS_END
