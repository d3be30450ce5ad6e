// Test support for a product's Help command: a scratch folder holding the
// product's bundle, the folder the user guide is looked for in, while the
// files the dialogs would open are recorded instead of opened. Alerts go to
// standard error: the display is taken away (the test runs in a process of
// its own, before anything opened one).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/BundleResources.h"
#include "ui/GenericDialog.h"

namespace core_test {

TARVELLO_USING_NS

class UserGuideFolder {
 public:
  explicit UserGuideFolder(const std::string& product)
      : m_Folder(std::filesystem::temp_directory_path() /
                 (product + "-help-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()))) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::filesystem::create_directories(m_Folder / (product + ".plugin") / "Contents");
    CPluginBundle::SetPath((m_Folder / (product + ".plugin")).string());
    SetDialogURILauncher(Record);
    Opened().clear();
  }
  ~UserGuideFolder() {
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
  // what standard error received).
  void ExpectGuideOpenedOrAlert(const std::string& guideName, bool present, const std::string& said) const {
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

  std::filesystem::path m_Folder;
};

}  // namespace core_test
