/*
 * Puts up GTK message boxes and supplies the display check, theme setting and window title that go
 * with them. RunPlatformAlert asks for a display first, which may initialise GTK, and only then
 * creates widgets. SetPlatformWindowsDark acts on an existing display and never opens one.
 */
#include "ui/PlatformAlert.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "core/ProductIdentity.h"

TARVELLO_NS_BEGIN

bool IsPlatformDisplayAvailable() {
  if (gdk_display_get_default()) return true;
  static bool tried = false;
  static bool available = false;
  // The result of the single gtk_init_check is remembered, so a failed attempt is not repeated at
  // each alert. A display opened later by other code is still found by the test at the top.
  if (!tried) {
    tried = true;
    available = gtk_init_check(nullptr, nullptr);
  }
  return available && gdk_display_get_default();
}

void SetPlatformWindowsDark(bool dark) {
  if (!gdk_display_get_default()) return;
  GtkSettings* settings = gtk_settings_get_default();
  gboolean now = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (now != (dark ? TRUE : FALSE)) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

std::string PlatformWindowTitle() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_CONSOLE
  // The console's windows are its own, whichever product's settings it reads.
  return kConsoleName;
#endif
  if (!ZephyraName) return std::string();
  // The conversion gives null for invalid characters; the title is then empty, and g_free accepts
  // the null.
  gchar* utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(ZephyraName), -1, nullptr, nullptr, nullptr);
  std::string title = utf8 ? utf8 : "";
  g_free(utf8);
  return title;
}

bool RunPlatformAlert(const std::string& text, bool withCancel, GtkWindow* parent, const std::string& detail) {
  if (!IsPlatformDisplayAvailable()) {
    std::fprintf(stderr, detail.empty() ? "%s\n" : "%s %s\n", text.c_str(), detail.c_str());
    return false;
  }
  // The text passes through "%s", so a percent sign in it is shown literally.
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, withCancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", text.c_str());
  if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(box), PlatformWindowTitle().c_str());
  if (withCancel) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (parent) gtk_window_present(parent);
  return response == GTK_RESPONSE_OK;
}

TARVELLO_NS_END
