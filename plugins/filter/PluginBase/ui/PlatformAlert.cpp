#include "ui/PlatformAlert.h"

#include <gtk/gtk.h>

#include <cstdio>

TARVELLO_NS_BEGIN

bool IsPlatformDisplayAvailable() {
  if (gdk_display_get_default()) return true;
  static bool tried = false;
  static bool available = false;
  if (!tried) {
    tried = true;
    available = gtk_init_check(nullptr, nullptr);
  }
  return available && gdk_display_get_default();
}

bool RunPlatformAlert(const std::string& text, bool withCancel, GtkWindow* parent, const std::string& detail) {
  if (!IsPlatformDisplayAvailable()) {
    std::fprintf(stderr, detail.empty() ? "%s\n" : "%s %s\n", text.c_str(), detail.c_str());
    return false;
  }
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, withCancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", text.c_str());
  if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
  if (withCancel) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (parent) gtk_window_present(parent);
  return response == GTK_RESPONSE_OK;
}

TARVELLO_NS_END
