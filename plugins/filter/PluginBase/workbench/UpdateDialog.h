// The update dialog: what the update check found (its state, the product's
// version and an offered one), the Download button (Check now before any
// check, Download when an update is offered) and the automatic-check switch.
#pragma once

#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"
#include "workbench/UpdateCheck.h"

TARVELLO_NS_BEGIN

class CFilterCheckbox;
class CFilterLabel;
class CUpdateDialog;

// Check now (state 0) starts a check; Download (state 5) opens the product's
// download page; in the other states the button is hidden.
class CDownloadPushButton : public CPushButton {
 public:
  CDownloadPushButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CDownloadPushButton() override;
  void OnClicked(CDPoint* point) override;
};

class CUpdateDialog : public CGenericDialog {
 public:
  explicit CUpdateDialog(CApplication* application);
  ~CUpdateDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  // Reads 'prU1' and 'prU2' into the dialog's copies first.
  void Init() override;
  // Writes both copies back and saves the preferences ('prU2' keeps the
  // value it had); Cancel changes nothing.
  void OnOK() override;

  // Shows the copy of the status: the state's text, the versions and the
  // Download button.
  void RefreshDialog();
  // Takes the checker's status and shows it.
  void Refresh(const UpdateStatus& status);

  CZephyraUpdate* GetUpdate() { return m_update; }
  void SetUpdate(CZephyraUpdate* update) { m_update = update; }
  const UpdateStatus& GetStatus() const { return m_status; }
  void SetStatus(const UpdateStatus& status) { m_status = status; }
  int GetAutoCheck() const { return m_autoCheck; }

  CFilterLabel* GetStatusLabel() { return m_statusLabel; }
  CFilterLabel* GetCurrentVersionLabel() { return m_currentVersionLabel; }
  CFilterLabel* GetNewVersionLabel() { return m_newVersionLabel; }
  CDownloadPushButton* GetDownloadButton() { return m_downloadButton; }
  CFilterCheckbox* GetAutoCheckBox() { return m_autoCheckBox; }

 private:
  CZephyraUpdate* m_update;
  UpdateStatus m_status;
  int m_autoCheck;
  int m_schedule;
  CFilterLabel* m_statusLabel;
  CFilterLabel* m_currentVersionLabel;
  CFilterLabel* m_newVersionLabel;
  CDownloadPushButton* m_downloadButton;
  CFilterCheckbox* m_autoCheckBox;
};

TARVELLO_NS_END
