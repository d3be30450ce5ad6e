// The About box: the product's title and version, the maker's image, and
// three buttons: Check for Updates, Preferences and License Agreement.
//
// CAboutDialog is opened from inside a filter run, above the filter dialog;
// Check for Updates and Preferences close it before their dialog opens above
// the filter dialog. CMainAboutDialog is the host's About box outside any
// run: it is the session's main dialog and stays open below the dialogs its
// buttons open. Title and version come from the product's release
// (core/ProductIdentity.h), the image from the product's bundle.
#pragma once

#include "core/SimpleString.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CStaticBox;

class CAboutDialog : public CGenericDialog {
 public:
  explicit CAboutDialog(CApplication* application);
  ~CAboutDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;

  // The caption of the About box in this product ("About", or the
  // product's own).
  static const UIChar* Caption();
  // The product's About command: the About box above the application's
  // main window.
  static void Run(CApplication* application);

  // "v5.0.3 (build 5033)" for the product's release.
  const UIChar* GetVersionText() { return m_version.GetBuffer(); }
  CFilterLabel* GetTitleLabel() { return m_title; }
  CFilterLabel* GetVersionLabel() { return m_versionLabel; }
  CStaticBox* GetImageBox() { return m_image; }
  CGenericControl* GetUpdatesButton() { return m_updatesButton; }
  CGenericControl* GetPreferencesButton() { return m_preferencesButton; }
  CGenericControl* GetLicenseButton() { return m_licenseButton; }

 private:
  CSimpleString m_version;
  CFilterLabel* m_title;
  CFilterLabel* m_versionLabel;
  CStaticBox* m_image;
  CGenericControl* m_updatesButton;
  CGenericControl* m_preferencesButton;
  CGenericControl* m_licenseButton;
};

// The host's About box: the main dialog of its session.
class CMainAboutDialog : public CAboutDialog {
 public:
  explicit CMainAboutDialog(CApplication* application) : CAboutDialog(application) {}
  ~CMainAboutDialog() override;
  bool IsMainDialog() override { return true; }
};

// Shows the update dialog of the application's update checker.
class CUpdatesPushButton : public CPushButton {
 public:
  CUpdatesPushButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CUpdatesPushButton() override;
  void OnClicked(CDPoint* point) override;
};

// The product's preferences.
class CPrefPushButton : public CPushButton {
 public:
  CPrefPushButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CPrefPushButton() override;
  void OnClicked(CDPoint* point) override;
};

// The licence agreement, to read (OK only).
class CLicenseAgreementPushButton : public CPushButton {
 public:
  CLicenseAgreementPushButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CLicenseAgreementPushButton() override;
  void OnClicked(CDPoint* point) override;
};

TARVELLO_NS_END
