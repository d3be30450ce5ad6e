// Test support for a product's Help command: a scratch folder holding the
// product's bundle, the folder the user guide is looked for in, while the
// files the dialogs would open are recorded instead of opened. Where a
// display can be had the alert is a modal window, whether this test or an
// earlier one of the process opened the display: its text is recorded and
// it is answered with OK, so that the test never waits for a user. Without
// a display the alert goes to standard error.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/BundleResources.h"
#include "ui/GenericDialog.h"
#include "ui/PlatformAlert.h"

namespace core_test {

TARVELLO_USING_NS

class UserGuideFolder {
 public:
  explicit UserGuideFolder(const std::string& product)
      : m_Folder(std::filesystem::temp_directory_path() /
                 (product + "-help-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()))) {
    if (IsPlatformDisplayAvailable()) m_AlertWatch = g_timeout_add(20, &UserGuideFolder::AnswerAlert, this);
    std::filesystem::create_directories(m_Folder / (product + ".plugin") / "Contents");
    CPluginBundle::SetPath((m_Folder / (product + ".plugin")).string());
    SetDialogURILauncher(Record);
    Opened().clear();
  }
  ~UserGuideFolder() {
    if (m_AlertWatch) g_source_remove(m_AlertWatch);
    SetDialogURILauncher(nullptr);
    CPluginBundle::SetPath("");
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }
  UserGuideFolder(const UserGuideFolder&) = delete;
  UserGuideFolder& operator=(const UserGuideFolder&) = delete;

  // A file of that name beside the bundle.
  std::filesystem::path Beside(const std::string& name) const { return m_Folder / name; }
  // After the Help command: with the guide there it was opened, and nothing
  // was said; without it nothing was opened and the alert was given (said:
  // what standard error received; the texts of alert windows count too).
  void ExpectGuideOpenedOrAlert(const std::string& guideName, bool present, const std::string& stderrText) const {
    const std::string said = stderrText + m_AlertTexts;
    if (present) {
      ASSERT_EQ(Opened().size(), 1u);
      EXPECT_EQ(Opened()[0], "file://" + Beside(guideName).string());
      EXPECT_EQ(said.find("Unable to locate help file"), std::string::npos);
    } else {
      EXPECT_TRUE(Opened().empty());
      EXPECT_NE(said.find("Unable to locate help file"), std::string::npos) << said;
    }
  }

  // The URIs the dialogs were asked to open, in order.
  static std::vector<std::string>& Opened() {
    static std::vector<std::string> uris;
    return uris;
  }

 private:
  static bool Record(const char* uri) {
    Opened().push_back(uri);
    return true;
  }

  // Records the text of an alert window on screen and answers it with OK.
  static gboolean AnswerAlert(gpointer data) {
    auto* self = static_cast<UserGuideFolder*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
      gchar* text = nullptr;
      g_object_get(l->data, "text", &text, nullptr);
      self->m_AlertTexts += std::string(text ? text : "") + "\n";
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }

  std::filesystem::path m_Folder;
  std::string m_AlertTexts;
  guint m_AlertWatch = 0;
};

}  // namespace core_test
