// The product's licence agreement, shown from the bundle's RTF document.
//
// Accept mode (the first start of the product): the buttons read Accept and
// Decline; Accept stores 'prLa' = 1 in the preferences and the run goes on,
// Decline or the close box end the run as cancelled and store nothing. In
// this mode the dialog is the run's main dialog. View mode (from the About
// dialog): only OK, and no preference is touched.
#pragma once

#include <string>

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CRichEdit;

class CLicenseAgreementDialog : public CGenericDialog {
 public:
  CLicenseAgreementDialog(CApplication* application, bool viewMode);
  ~CLicenseAgreementDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  bool IsMainDialog() override { return !m_view; }
  void OnOK() override;

  bool IsViewMode() const { return m_view; }
  void SetViewMode(bool view) { m_view = view; }
  CRichEdit* GetTextControl() { return m_text; }

  // The agreement's resource: "<product short name>license.rtf" (ZP, LV, KX).
  static std::string ResourceName();

 private:
  bool m_view;
  CRichEdit* m_text;
};

TARVELLO_NS_END
