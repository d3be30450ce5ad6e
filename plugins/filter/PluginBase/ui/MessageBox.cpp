#include "ui/MessageBox.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "ui/CocoaUI.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

namespace {

// Runs the alert; true when the answer was OK.
bool RunAlert(const UIChar* text, bool withCancel) {
  std::string message = UITextToUTF8(text);
  if (!CCocoaUI::IsDisplayAvailable()) {
    fprintf(stderr, "%s\n", message.c_str());
    return false;
  }
  CGenericDialog* top = CGenericDialog::GetTopModalDialog();
  GtkWindow* parent = top && top->GetWindowHandle() ? GTK_WINDOW(top->GetWindowHandle()) : nullptr;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, withCancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", message.c_str());
  if (withCancel) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (parent) gtk_window_present(parent);
  return response == GTK_RESPONSE_OK;
}

}  // namespace

void MessageBox(const UIChar* text, bool) { RunAlert(text, false); }

bool QuestionBox(const UIChar* text) { return RunAlert(text, true); }

TARVELLO_NS_END
