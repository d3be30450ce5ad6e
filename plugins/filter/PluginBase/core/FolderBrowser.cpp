/*
 * Runs a modal GTK file chooser and hands the picked path back to the caller. The free functions
 * use one short-lived browser object: the caller's path goes in as UTF-16, Browse replaces it only
 * after an accepted choice, and the result is converted back to a wide string.
 */
#include "core/FolderBrowser.h"

#include <gtk/gtk.h>

#include "core/TextUtils.h"
#include "ui/GenericDialog.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

bool FileAndFolderBrowser::Browse(bool folder, const wchar_t* title) {
  // GTK cannot build widgets without a display, so this must come before the dialog is created;
  // callers see the same false as after a cancel.
  if (!gdk_display_get_default()) return false;
  const std::string caption = title ? WideToUtf8(title) : std::string();
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title ? caption.c_str() : nullptr, nullptr,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Over the dialog that asked, titled with the product's name when the
  // caller gave no title (its look follows the dialog's theme).
  if (CGenericDialog* top = CGenericDialog::GetTopModalDialog(); top && top->GetWindowHandle())
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(top->GetWindowHandle()));
  if (!title) gtk_window_set_title(GTK_WINDOW(dialog), PlatformWindowTitle().c_str());
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // With an empty path the start folder is left to GTK.
  if (!m_Path.empty()) gtk_file_chooser_set_current_folder(chooser, Utf16ToUtf8(m_Path).c_str());

  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // GTK can return null even after an accept, which counts as nothing chosen; otherwise the
    // string is ours and must be freed with g_free.
    if (gchar* filename = gtk_file_chooser_get_filename(chooser)) {
      m_Path = Utf8ToUtf16(filename);
      g_free(filename);
      chosen = true;
    }
  }
  // gtk_dialog_run leaves the dialog alive, so it is destroyed here after either answer.
  gtk_widget_destroy(dialog);
  return chosen;
}

bool BrowseForFileOrFolder(bool folder, std::wstring& path, CGenericDialog*, const wchar_t* title) {
  FileAndFolderBrowser browser;
  browser.SetPath(WideToUtf16(path));
  if (!browser.Browse(folder, title)) return false;
  path = Utf16ToWide(browser.GetPath());
  return true;
}

bool BrowseForFolder(std::wstring& path, CGenericDialog* parent, const wchar_t* title) {
  return BrowseForFileOrFolder(true, path, parent, title);
}

TARVELLO_NS_END
