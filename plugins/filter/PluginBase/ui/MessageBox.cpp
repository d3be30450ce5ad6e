#include "ui/MessageBox.h"

#include <gtk/gtk.h>

#include "ui/GenericDialog.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

namespace {

// Runs the alert over the innermost modal dialog; true when the answer was
// OK.
bool RunAlert(const UIChar* text, bool withCancel, const UIString& detail = UIString()) {
  CGenericDialog* top = CGenericDialog::GetTopModalDialog();
  GtkWindow* parent = top && top->GetWindowHandle() ? GTK_WINDOW(top->GetWindowHandle()) : nullptr;
  return RunPlatformAlert(UITextToUTF8(text), withCancel, parent, UITextToUTF8(detail));
}

}  // namespace

void MessageBox(const UIChar* text, bool) { RunAlert(text, false); }

void MessageBoxWithDetail(const UIChar* text, const UIString& detail) { RunAlert(text, false, detail); }

bool QuestionBox(const UIChar* text) { return RunAlert(text, true); }

TARVELLO_NS_END
