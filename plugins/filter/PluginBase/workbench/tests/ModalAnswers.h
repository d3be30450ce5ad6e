// What a user answers to the boxes and choosers a dialog opens in nested
// loops (alerts, questions, folder choosers), and running a dialog once its
// window is on screen.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/GenericDialog.h"
#include "ui/tests/UITestSupport.h"

namespace wbtest {

TARVELLO_USING_NS

// The next message or question box: its text is recorded, then it is
// answered with the response (GTK_RESPONSE_OK yes, _CANCEL no).
class CAlertAnswers {
 public:
  CAlertAnswers() : m_source(g_timeout_add(20, &CAlertAnswers::Poll, this)) {}
  ~CAlertAnswers() {
    if (m_source) g_source_remove(m_source);
  }
  // Answers, in order, the boxes that come.
  void Queue(int response) { m_responses.push_back(response); }
  const std::vector<std::string>& Texts() const { return m_texts; }

 private:
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<CAlertAnswers*>(data);
    if (self->m_responses.empty()) return G_SOURCE_CONTINUE;
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* box = nullptr;
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) box = GTK_WIDGET(l->data);
    g_list_free(windows);
    if (!box) return G_SOURCE_CONTINUE;
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    self->m_texts.push_back(text ? text : "");
    g_free(text);
    const int response = self->m_responses.front();
    self->m_responses.erase(self->m_responses.begin());
    gtk_dialog_response(GTK_DIALOG(box), response);
    return G_SOURCE_CONTINUE;
  }

  std::vector<int> m_responses;
  std::vector<std::string> m_texts;
  guint m_source;
};

// The next folder chooser: the folder is chosen as a user picks it (once
// the chooser shows it selected), or, for an empty folder, the chooser is
// cancelled. Its title is recorded. The chooser loads folders in the
// background, which takes seconds on a busy machine: the answer waits for
// the folder to show, and a chooser that never shows it is cancelled and
// the test fails, so that no other folder is ever chosen in its place.
class CFolderAnswers {
 public:
  CFolderAnswers() : m_source(g_timeout_add(20, &CFolderAnswers::Poll, this)) {}
  ~CFolderAnswers() {
    if (m_source) g_source_remove(m_source);
  }
  void Queue(const std::string& folder) { m_folders.push_back(folder); }
  const std::vector<std::string>& Titles() const { return m_titles; }

  // How long a chooser may take to show the folder.
  static constexpr gint64 kShowLimitUs = 40 * G_USEC_PER_SEC;

 private:
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<CFolderAnswers*>(data);
    if (self->m_folders.empty()) return G_SOURCE_CONTINUE;
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        chooser = GTK_WIDGET(l->data);
    g_list_free(windows);
    if (!chooser) return G_SOURCE_CONTINUE;
    const std::string folder = self->m_folders.front();
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    bool shown = folder.empty();
    if (!shown) {
      if (self->m_chooser != chooser) {
        self->m_chooser = chooser;
        self->m_since = g_get_monotonic_time();
        gtk_file_chooser_select_filename(files, folder.c_str());
        return G_SOURCE_CONTINUE;
      }
      gchar* chosen = gtk_file_chooser_get_filename(files);
      shown = chosen && folder == chosen;
      g_free(chosen);
      if (!shown) {
        if (g_get_monotonic_time() - self->m_since < kShowLimitUs) {
          gtk_file_chooser_select_filename(files, folder.c_str());
          return G_SOURCE_CONTINUE;
        }
        ADD_FAILURE() << "the folder chooser never showed " << folder;
      }
    }
    self->m_folders.erase(self->m_folders.begin());
    self->m_chooser = nullptr;
    const char* title = gtk_window_get_title(GTK_WINDOW(chooser));
    self->m_titles.push_back(title ? title : "");
    gtk_dialog_response(GTK_DIALOG(chooser), shown && !folder.empty() ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return G_SOURCE_CONTINUE;
  }

  std::vector<std::string> m_folders;
  std::vector<std::string> m_titles;
  GtkWidget* m_chooser = nullptr;
  gint64 m_since = 0;
  guint m_source;
};

// Runs the dialog once its window is on screen and out of the real
// pointer's reach. A window that a busy display does not map in time ends
// the run as a failure instead of running the script on a window that is
// not there.
inline bool RunShown(CGenericDialog& dialog, const std::function<void()>& script, CGenericDialog* parent = nullptr) {
  return uitest::RunModal(
      &dialog,
      [&] {
        const bool mapped = uitest::RunUntil(
            [&] { return dialog.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); },
            30000);
        if (!mapped) {
          ADD_FAILURE() << "the dialog's window was never shown";
          dialog.CloseDialog(2);
          return;
        }
        uitest::IsolateFromThePointer(GTK_WIDGET(dialog.GetWindowHandle()));
        uitest::HoldFocus(GTK_WIDGET(dialog.GetWindowHandle()));
        script();
      },
      parent, false, 90000);
}

// Runs `act` on the innermost modal dialog once it is a T on screen, out of
// the real pointer's reach and holding the keyboard; the caller then opens
// it (the call that opens it returns when it closes).
template <class T>
void WhenShown(std::function<void(T&)> act) {
  struct Job {
    std::function<void(T&)> act;
  };
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        auto* top = dynamic_cast<T*>(CGenericDialog::GetTopModalDialog());
        GtkWidget* window = top ? GTK_WIDGET(top->GetWindowHandle()) : nullptr;
        if (!window || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
        uitest::IsolateFromThePointer(window);
        uitest::HoldFocus(window);
        job->act(*top);
        delete job;
        return G_SOURCE_REMOVE;
      },
      new Job{std::move(act)});
}

}  // namespace wbtest
