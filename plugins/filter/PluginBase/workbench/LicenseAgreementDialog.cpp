/*
 * Builds the licence window in steps: DeclareDialog creates the text control and the buttons,
 * CreateControl sizes and aligns them, and OnOK records the acceptance. The mode is read both when
 * the buttons are declared and again on OK, so SetViewMode has to be called before DeclareDialog
 * for the two to agree.
 */
#include "workbench/LicenseAgreementDialog.h"

#include <utility>

#include "core/LicenseAgreementPrompt.h"
#include "core/ProductIdentity.h"
#include "ui/ApplicationLink.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/RichEdit.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"

TARVELLO_NS_BEGIN

CLicenseAgreementDialog::CLicenseAgreementDialog(CApplication* application, bool viewMode)
    : CGenericDialog(application), m_view(viewMode), m_text(nullptr) {}

CLicenseAgreementDialog::~CLicenseAgreementDialog() = default;

std::string CLicenseAgreementDialog::ResourceName() { return LicenseAgreementResourceName(); }

void CLicenseAgreementDialog::DeclareDialog() {
  if (CFilterParamGroup* outer = AddDialogOuterGroup(this)) {
    AddBlankSpacer(outer, 5);
    m_text = static_cast<CRichEdit*>(outer->AddElementSafe(new CRichEdit(outer, UI_TEXT(""))));
    if (m_text) {
      m_text->ShowResource(ResourceName().c_str());
      m_text->SetWidth(250);
      m_text->SetHeight(310);
    }
    AddBlankSpacer(outer, 20);
  }
  CGenericControl* ok = AddOKButton();
  if (!m_view) {
    CGenericControl* cancel = AddCancelButton();
    // The same text serves as caption and tooltip. In view mode this is skipped, and OK keeps the
    // caption AddOKButton gave it.
    for (auto [button, text] : {std::pair{ok, TRANSLATOR::_Accept}, std::pair{cancel, TRANSLATOR::_Decline}}) {
      if (!button) continue;
      button->SetText(text);
      button->SetToolTip(text);
    }
  }
  SetDialogDeclared(true);
}

void CLicenseAgreementDialog::CreateControl(bool update) {
  // The base class goes first, so that sizing and alignment work on a dialog it has already
  // created.
  CGenericDialog::CreateControl(update);
  Size(500, 400, true);
  AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
}

void CLicenseAgreementDialog::OnOK() {
  // Accepting is recorded at once; the run saves the preferences.
  if (!m_view) UIWritePreference(GetDialogApplication(), kLicenseAcceptedKey, 1);
}

TARVELLO_NS_END
