/*
 * Shows the installer's modal GTK dialogs and turns their responses into plain results. Both
 * alerts start from NewAlert, which makes a titled dialog without buttons; the caller adds its
 * own, runs it and destroys it. Each call blocks in gtk_dialog_run until the user answers, while
 * the main loop keeps running, so other handlers can run in the meantime.
 */
#include "InstallerPrompts.h"

#include "InstallerPlaces.h"

namespace installer {

namespace {

GtkWidget* NewAlert(GtkWindow* parent, GtkMessageType type, const std::string& message, const std::string& detail) {
  // Texts go through "%s" because GTK takes a format here: a percent sign in a path or message
  // would otherwise be read as a directive.
  GtkWidget* d =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(d), kInstallerTitle);
  if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", detail.c_str());
  return d;
}

}  // namespace

void InstallerPrompts::Inform(GtkWindow* parent, Kind kind, const std::string& message, const std::string& detail) {
  const GtkMessageType type = kind == Kind::Error     ? GTK_MESSAGE_ERROR
                              : kind == Kind::Warning ? GTK_MESSAGE_WARNING
                                                      : GTK_MESSAGE_INFO;
  GtkWidget* d = NewAlert(parent, type, message, detail);
  gtk_dialog_add_button(GTK_DIALOG(d), "ok", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

bool InstallerPrompts::Ask(GtkWindow* parent, const std::string& question, const std::string& yes,
                           const std::string& no) {
  GtkWidget* d = NewAlert(parent, GTK_MESSAGE_QUESTION, question, "");
  gtk_dialog_add_button(GTK_DIALOG(d), no.c_str(), GTK_RESPONSE_NO);
  gtk_dialog_add_button(GTK_DIALOG(d), yes.c_str(), GTK_RESPONSE_YES);
  // Return picks the "no" answer, so a stray key press does not confirm.
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_NO);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  // Closing the dialog without pressing a button gives another response and therefore counts as
  // no.
  return r == GTK_RESPONSE_YES;
}

std::string InstallerPrompts::ChooseFolder(GtkWindow* parent) {
  GtkWidget* d =
      gtk_file_chooser_dialog_new("Choose a host's plug-ins folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Choose", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(d), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), FALSE);
  std::string folder;
  if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
    // The returned name is newly allocated and may be null, hence the check before copying and the
    // g_free after it.
    gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
    if (f) folder = f;
    g_free(f);
  }
  gtk_widget_destroy(d);
  return folder;
}

}  // namespace installer
