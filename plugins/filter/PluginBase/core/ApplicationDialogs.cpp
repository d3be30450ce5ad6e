// The application's steps that open windows: the product's main dialog, the
// licence agreement and the About box. They live apart from the rest of the
// application so that the application itself needs no toolkit header.
#include "core/Application.h"
#include "core/ApplicationFunction.h"
#include "core/LicenseAgreementPrompt.h"
#include "core/ProductIdentity.h"
#include "ui/CocoaUI.h"
#include "ui/GenericDialog.h"
#include "ui/Translator.h"
#include "workbench/LicenseAgreementDialog.h"

TARVELLO_NS_BEGIN

namespace {
constexpr long kOpenZoomedKey = 'prWz';
}  // namespace

void CApplication::DestroyMainWindow() {
  delete m_MainWindow;
  m_MainWindow = nullptr;
}

bool CApplication::DoUI() {
#ifdef TARVELLO_NARROW_TEXT
  return false;  // the console's own application runs its dialogs
#else
  CGenericDialog* window = m_Function ? m_Function->NewMainWindow() : nullptr;
  if (!window) return false;
  DestroyMainWindow();
  SetMainWindow(window);
  if (GetPreferenceValue(kOpenZoomedKey, 0) == 1) window->SetMaximized(true);
  OnBeforeUI();
  // The dialog's caption is the product's name.
  const bool confirmed = window->DoModal(nullptr, ZephyraName, true);
  OnAfterUI();
  return confirmed;
#endif
}

bool CApplication::ShowLicenseAgreement() {
  // Accepted by the environment: the run stores it as it stores the
  // dialog's Accept.
  if (LicenseAcceptedByEnvironment()) return true;
  if (CCocoaUI::IsDisplayAvailable()) {
    switch (RunLicenseAgreementDialog()) {
      case LicenseAnswer::kAccepted:
        return true;
      case LicenseAnswer::kDeclined:
        return false;
      case LicenseAnswer::kUnavailable:
        break;
    }
  }
  return AskLicenseAgreementOnTerminal();
}

LicenseAnswer CApplication::RunLicenseAgreementDialog() {
#ifdef TARVELLO_NARROW_TEXT
  return LicenseAnswer::kUnavailable;  // the console shows no agreement
#else
  if (!CCocoaUI::IsDisplayAvailable()) return LicenseAnswer::kUnavailable;
  // The agreement is the run's main dialog while it is up; it lives here.
  CLicenseAgreementDialog dialog(this, false);
  CGenericDialog* previous = GetMainWindow();
  SetMainWindow(&dialog);
  const bool accepted = dialog.DoModal(nullptr, TRANSLATOR::_LicenseAgreement, false);
  SetMainWindow(previous);
  return accepted ? LicenseAnswer::kAccepted : LicenseAnswer::kDeclined;
#endif
}

// The workbench's About dialog plugs in here.
bool CApplication::RunAboutDialog() { return false; }

TARVELLO_NS_END
