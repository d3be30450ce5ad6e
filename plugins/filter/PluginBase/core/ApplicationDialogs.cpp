// The application's steps that open windows: the product's main dialog with
// its update check, the licence agreement and the About box. They live apart from the rest of the
// application so that the application itself needs no toolkit header.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/Application.h"
#include "core/ApplicationFunction.h"
#include "core/LicenseAgreementPrompt.h"
#include "core/ProductIdentity.h"
#include "ui/CocoaUI.h"
#include "ui/GenericDialog.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"
#ifndef TARVELLO_NARROW_TEXT  // the console builds none of these windows
#include "workbench/AboutDialog.h"
#include "workbench/LicenseAgreementDialog.h"
#include "workbench/UpdateCheck.h"
#endif

TARVELLO_NS_BEGIN

namespace {

constexpr long kOpenZoomedKey = 'prWz';

// Asks a dialog to open a file beside the bundle when no window of the
// application is up (the request needs no window of its own).
class CFileOpener final : public CGenericDialog {
 public:
  explicit CFileOpener(CApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override {}
};

#ifndef TARVELLO_NARROW_TEXT  // the console opens no user guide
// The text as a multibyte string of the C library's current locale; empty
// when it cannot be converted.
std::string ToMultibyte(const std::wstring& text) {
  const size_t length = std::wcstombs(nullptr, text.c_str(), 0);
  if (length == static_cast<size_t>(-1)) return std::string();
  std::vector<char> buffer(length + 1);
  std::wcstombs(buffer.data(), text.c_str(), buffer.size());
  return std::string(buffer.data(), length);
}
#endif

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
  // The update check of the run: on its own at the start, as the user's
  // schedule allows, and from the About box while the dialog is up.
  std::unique_ptr<CZephyraUpdate> updater(NewUpdater(window));
  SetUpdater(updater.get());
  updater->StartUpdate();
  if (GetPreferenceValue(kOpenZoomedKey, 0) == 1) window->SetMaximized(true);
  OnBeforeUI();
  // The dialog's caption is the product's name.
  const bool confirmed = window->DoModal(nullptr, ZephyraName, true);
  OnAfterUI();
  updater->FinishUpdate();
  SetUpdater(nullptr);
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

void CApplication::ShowUserGuide(const wchar_t* fileName) {
#ifndef TARVELLO_NARROW_TEXT
  const std::string name = fileName ? ToMultibyte(fileName) : std::string();
  bool opened = false;
  if (!name.empty()) {
    if (CGenericDialog* window = GetMainWindow()) {
      opened = window->OpenFile(name.c_str());
    } else {
      CFileOpener opener(this);
      opened = opener.OpenFile(name.c_str());
    }
  }
  if (!opened) MessageBox(TRANSLATOR::_Unable_to_locate_help_file, false);
#else
  (void)fileName;
#endif
}

bool CApplication::RunAboutDialog() {
#ifdef TARVELLO_NARROW_TEXT
  return false;
#else
  if (!CCocoaUI::IsDisplayAvailable()) return false;
  // The About box is the session's main dialog; an update check started
  // from it runs during its modal loop and ends with it.
  CMainAboutDialog dialog(this);
  std::unique_ptr<CZephyraUpdate> updater(NewUpdater(&dialog));
  CGenericDialog* previous = GetMainWindow();
  SetUpdater(updater.get());
  SetMainWindow(&dialog);
  dialog.DoModal(nullptr, CAboutDialog::Caption(), false);
  SetMainWindow(previous);
  SetUpdater(nullptr);
  updater.reset();
  return true;
#endif
}

CZephyraUpdate* CApplication::NewUpdater(CGenericDialog* owner) {
#ifdef TARVELLO_NARROW_TEXT
  (void)owner;
  return nullptr;
#else
  if (m_Function)
    if (CZephyraUpdate* own = m_Function->NewUpdater(owner)) return own;
  return new CZephyraUpdate(owner);
#endif
}

TARVELLO_NS_END
