// The update check against a real HTTP server on the loopback: the replies
// and the states they give, the update dialog's texts and buttons, the
// schedule and the preferences 'prU1'-'prU3', the request's lifetime and
// time-out, and the clean-up beside the bundle.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "ui/tests/ControlTestSupport.h"
#include "core/PluginMain.h"
#include "core/TextUtils.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "workbench/UpdateDialog.h"
#include "workbench/tests/UpdateTestSupport.h"

using namespace updatetest;

namespace {

namespace fs = std::filesystem;

std::string Text(CGenericControl* control) { return control ? UITextToUTF8(control->GetText()) : std::string("<none>"); }

// A checker whose update dialog is recorded instead of shown.
class CRecordingUpdate : public CZephyraUpdate {
 public:
  using CZephyraUpdate::CZephyraUpdate;
  void ShowUI() override { ++shown; }
  int shown = 0;
};

std::vector<std::string>& LaunchedURIs() {
  static std::vector<std::string> uris;
  return uris;
}
bool RecordURI(const char* uri) {
  LaunchedURIs().push_back(uri);
  return true;
}

class UpdateCheck : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    LaunchedURIs().clear();
    SetDialogURILauncher(&RecordURI);
  }
  void TearDown() override {
    SetDialogURILauncher(nullptr);
    UpdateTest::TearDown();
  }
};

// What each reply offers and the state it leaves (the product is build 5033,
// version 5.0.3).
TEST_F(UpdateCheck, EachReplyGivesItsStateAndOfferedVersion) {
  struct Row {
    std::string reply;
    int state;
    const char* offered;  // the update dialog's new version, for state 5
  };
  const std::string longRun(40, '1');
  for (const Row& row : std::vector<Row>{
           {"5033", kUpdateUpToDate, nullptr},
           {"5034", kUpdateAvailable, "5.0.3 (build 5034)"},
           {"5032", kUpdateUpToDate, nullptr},
           {"50341", kUpdateAvailable, "5.0.3 (build 50341)"},
           {"5041 999", kUpdateAvailable, "5.0.4 (build 5041)"},
           {"build: 5101, 2048 bytes", kUpdateAvailable, "5.1 (build 5101)"},
           {"50", kUpdateUpToDate, nullptr},
           {"7", kUpdateFailed, nullptr},
           {"", kUpdateFailed, nullptr},
           {"abc", kUpdateFailed, nullptr},
           // Builds beyond 32 bits are no build.
           {"2147483647", kUpdateAvailable, "2.1.4 (build 2147483647)"},
           {"2147483648", kUpdateFailed, nullptr},
           {"99999999999 12", kUpdateFailed, nullptr},
           {longRun, kUpdateFailed, nullptr},
       }) {
    CRecordingUpdate update(&owner);
    CZephyraUpdate::UpdateCallback(static_cast<CZephyraUpdate*>(&update), row.reply.data(), static_cast<int>(row.reply.size()));
    const UpdateStatus& s = update.GetStatus();
    EXPECT_EQ(s.state, row.state) << row.reply;
    EXPECT_EQ(update.shown, row.state == kUpdateAvailable ? 1 : 0) << row.reply;
    if (row.offered) {
      CSimpleString text;
      AppendVersionText(text, s.major, s.minor, s.third, s.build, true);
      EXPECT_EQ(WideToUtf8(text.GetBuffer()), row.offered) << row.reply;
    } else if (row.state == kUpdateFailed) {
      EXPECT_EQ(s.major, -1) << row.reply;
      EXPECT_EQ(s.build, 0) << row.reply;
    }
  }
  // A failed read of the reply.
  CRecordingUpdate update(&owner);
  CZephyraUpdate::UpdateCallback(static_cast<CZephyraUpdate*>(&update), nullptr, -1);
  EXPECT_EQ(update.GetStatus().state, kUpdateFailed);
}

// Check now in the update dialog, against each kind of server: the state,
// what the dialog says, and what the preferences keep.
TEST_F(UpdateCheck, EachServerAnswerShowsItsStateInTheDialogAndKeepsThePreferences) {
  CSilentPort silent;
  const std::string refusing = RefusingAddress();
  struct Case {
    const char* name;
    ServerAnswer answer;
    std::string address;  // empty: the test server
    int state;
    const char* status;
    const char* newVersion;
    const char* button;  // null: hidden
  };
  const char* kError = "An error occured while trying to connect to the server!";
  const std::vector<Case> cases = {
      {"a newer build", Answer(200, "5034 1048576"), "", kUpdateAvailable, "Update is available for Zephyra Plug-in",
       "New version: 5.0.3 (build 5034)", "Download"},
      {"the same build", Answer(200, "5033 1048576"), "", kUpdateUpToDate, "No updates are available for Zephyra Plug-in", "",
       nullptr},
      {"status 503", Answer(503, "503 Service Unavailable"), "", kUpdateFailed, kError, "", nullptr},
      {"a redirect", Answer(302, "", "/x"), "", kUpdateAvailable, "Update is available for Zephyra Plug-in",
       "New version: 5.0.3 (build 5034)", "Download"},
      {"a body of 1 MB", Answer(200, "5034 " + std::string(1 << 20, ' ')), "", kUpdateFailed, kError, "", nullptr},
      {"a server that never answers", {}, silent.Address(), kUpdateFailed, kError, "", nullptr},
      {"a refused connection", {}, refusing, kUpdateFailed, kError, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The idle time-out is shortened only where it is what ends the check: a
    // busy machine may take longer than that to answer.
    CZephyraUpdate::SetIdleTimeout(c.address == silent.Address() ? 300 : 60 * 1000);
    SetPref('prU3', 100);
    std::error_code ec;
    fs::remove(SettingsFolder() + "/Preferences.xml", ec);
    server.answer = c.answer;
    server.hits.clear();
    g_setenv("TARVELLO_UPDATE_URL", (c.address.empty() ? server.Address() : c.address).c_str(), TRUE);

    CZephyraUpdate update(&owner);
    std::string status, newVersion, button;
    bool buttonShown = true;
    CDialogScript script;
    script
        .Then([&] { return TopDialog<CUpdateDialog>() != nullptr; },
              [&] {
                CUpdateDialog* dialog = TopDialog<CUpdateDialog>();
                EXPECT_EQ(Text(dialog->GetStatusLabel()), "The update information has not been checked");
                EXPECT_EQ(Text(dialog->GetDownloadButton()), "Check now");
                ClickButton(dialog->GetDownloadButton());
              })
        // Over: neither still checking nor (the click not handled yet) unchecked.
        .Then([&] {
                const int state = update.GetStatus().state;
                return state != kUpdateChecking && state != kUpdateNotChecked;
              },
              [&] {
                CUpdateDialog* dialog = update.GetDialog();
                ASSERT_NE(dialog, nullptr);
                status = Text(dialog->GetStatusLabel());
                newVersion = Text(dialog->GetNewVersionLabel());
                button = Text(dialog->GetDownloadButton());
                buttonShown = dialog->GetDownloadButton()->IsVisible();
                EXPECT_EQ(Text(dialog->GetCurrentVersionLabel()), "Current version: 5.0.3 (build 5033)");
                dialog->DoCancel();
              });
    script.Start();
    update.ShowUI();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(update.GetStatus().state, c.state);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(newVersion, c.newVersion);
    EXPECT_EQ(buttonShown, c.button != nullptr);
    if (c.button) {
      EXPECT_EQ(button, c.button);
    }
    EXPECT_FALSE(update.IsRequestRunning());
    EXPECT_FALSE(update.IsTimeoutArmed());
    // An offered update stores its hour stamp and saves it; nothing else
    // touches the schedule (Cancel stores nothing).
    const bool offered = c.state == kUpdateAvailable;
    EXPECT_EQ(Pref('prU3'), offered ? kNow : 100);
    EXPECT_EQ(SavedPref('prU3'), offered ? kNow : -1);
    EXPECT_EQ(Pref('prU1'), 1);
    EXPECT_EQ(Pref('prU2'), 0);
    if (c.address.empty()) {
      EXPECT_EQ(server.CheckHits(), 1);
    }
  }
  uitest::Flush();
  EXPECT_TRUE(uitest::RunUntil([] { return CZephyraUpdate::GetRequestsInFlight() == 0; }));
}

// The check asks for the product's own build, with an installation
// identifier that stays the same and holds only letters, digits and "-".
TEST_F(UpdateCheck, TheRequestNamesTheProductsBuildAndTheInstallation) {
  server.answer = Answer(200, "5033");
  const std::string id = CZephyraUpdate::GetInstallationID();
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9-]{8,}"))) << id;
  EXPECT_EQ(CZephyraUpdate::GetInstallationID(), id);
  for (int i = 0; i < 2; ++i) {
    CRecordingUpdate update(&owner);
    update.StartCheck();
    EXPECT_EQ(update.GetStatus().state, kUpdateChecking);
    ASSERT_TRUE(WaitForTheCheck(update));
    EXPECT_EQ(update.GetStatus().state, kUpdateUpToDate);
  }
  ASSERT_EQ(server.hits.size(), 2u);
  for (const auto& hit : server.hits) {
    EXPECT_EQ(hit.method, "GET");
    EXPECT_EQ(hit.path, "/checkforupdates/");
    EXPECT_EQ(hit.query, "v=5033&e=4&p=M&pi=" + id);
  }
  // The base address may be given without its final "/"; the download page
  // lies at the same address.
  std::string base = server.Address();
  base.pop_back();
  g_setenv("TARVELLO_UPDATE_URL", base.c_str(), TRUE);
  EXPECT_EQ(CZephyraUpdate::GetCheckAddress(), server.Address() + "checkforupdates/?v=5033&e=4&p=M&pi=" + id);
  EXPECT_EQ(CZephyraUpdate::GetDownloadPage(), server.Address() + "download.aspx");
  g_unsetenv("TARVELLO_UPDATE_URL");
  EXPECT_EQ(CZephyraUpdate::GetDownloadPage(), "https://www.tarvello.com/download.aspx");
}

// Addresses that are no web address fail the check at once, asking nothing.
TEST_F(UpdateCheck, AnAddressThatIsNoWebAddressFailsTheCheck) {
  for (const char* address : {"file:///etc/", "ftp://127.0.0.1/", "not an address", "http:///nohost/"}) {
    g_setenv("TARVELLO_UPDATE_URL", address, TRUE);
    CRecordingUpdate update(&owner);
    update.StartCheck();
    EXPECT_EQ(update.GetStatus().state, kUpdateFailed) << address;
    EXPECT_FALSE(update.IsRequestRunning()) << address;
  }
  CRecordingUpdate update(&owner);
  EXPECT_FALSE(update.DownloadURL("", &CZephyraUpdate::UpdateCallback, static_cast<CZephyraUpdate*>(&update)));
  EXPECT_EQ(update.GetStatus().state, kUpdateFailed);
  EXPECT_EQ(server.hits.size(), 0u);
}

// The start of a run checks as the user's schedule says.
TEST_F(UpdateCheck, TheScheduleDecidesWhetherARunChecks) {
  server.answer = Answer(200, "5033");
  struct Row {
    int autoCheck, schedule, hoursSinceOffer;
    bool checks;
  };
  for (const Row& row : std::vector<Row>{{0, 0, 1000, false},
                                         {1, 0, 0, true},
                                         {1, 1, 100, false},
                                         {1, 1, 200, true},
                                         {1, 2, 700, false},
                                         {1, 2, 800, true},
                                         {1, 3, 100000, false}}) {
    const std::string what = "prU1 " + std::to_string(row.autoCheck) + ", prU2 " + std::to_string(row.schedule) +
                             ", " + std::to_string(row.hoursSinceOffer) + " hours";
    SetPref('prU1', row.autoCheck);
    SetPref('prU2', row.schedule);
    SetPref('prU3', kNow - row.hoursSinceOffer);
    server.hits.clear();
    CRecordingUpdate update(&owner);
    update.StartUpdate();
    if (row.checks) {
      EXPECT_EQ(update.GetStatus().state, kUpdateChecking) << what;
      ASSERT_TRUE(WaitForTheCheck(update)) << what;
      EXPECT_EQ(update.GetStatus().state, kUpdateUpToDate) << what;
      EXPECT_EQ(server.CheckHits(), 1) << what;
      // Nothing was offered: the stamp stays, so the next start checks too.
      EXPECT_EQ(Pref('prU3'), kNow - row.hoursSinceOffer) << what;
    } else {
      EXPECT_EQ(update.GetStatus().state, kUpdateNotChecked) << what;
      EXPECT_FALSE(update.IsRequestRunning()) << what;
    }
  }
}

// An automatic check that finds an update opens the update dialog; the
// request is over before it opens, so no time-out turns the offer into an
// error while the dialog is up. Download opens the download page; OK keeps
// the switch and the schedule.
TEST_F(UpdateCheck, AnOfferedUpdateOpensTheDialogAndNoTimeOutReachesIt) {
  CZephyraUpdate::SetIdleTimeout(200);
  server.answer = Answer(200, "5034 1048576");
  SetPref('prU2', 2);
  SetPref('prU3', kNow - 1000);
  CZephyraUpdate update(&owner);
  CDialogScript script;
  script
      .Then([&] { return TopDialog<CUpdateDialog>() != nullptr; },
            [&] {
              EXPECT_FALSE(update.IsRequestRunning());
              EXPECT_FALSE(update.IsTimeoutArmed());
              // Several time-outs long.
              uitest::RunUntil([] { return false; }, 800);
              CUpdateDialog* dialog = update.GetDialog();
              ASSERT_NE(dialog, nullptr);
              uitest::ShootWindow(*dialog, "update-dialog-offered.png");
              EXPECT_EQ(update.GetStatus().state, kUpdateAvailable);
              EXPECT_EQ(Text(dialog->GetStatusLabel()), "Update is available for Zephyra Plug-in");
              EXPECT_EQ(Text(dialog->GetNewVersionLabel()), "New version: 5.0.3 (build 5034)");
              EXPECT_TRUE(dialog->GetDownloadButton()->IsVisible());
              EXPECT_EQ(SavedPref('prU3'), kNow);
              ClickButton(dialog->GetDownloadButton());
              EXPECT_EQ(LaunchedURIs(), std::vector<std::string>{server.Address() + "download.aspx"});
              dialog->DoOK();
            });
  script.Start();
  update.StartUpdate();
  ASSERT_TRUE(uitest::RunUntil([&] { return script.Finished() && !update.IsShown(); }, 30000));
  EXPECT_EQ(update.GetStatus().state, kUpdateAvailable);
  EXPECT_EQ(SavedPref('prU1'), 1);
  EXPECT_EQ(SavedPref('prU2'), 2);
  EXPECT_EQ(Pref('prU3'), kNow);
}

// A check that fails on its own says nothing: no dialog opens.
TEST_F(UpdateCheck, AnAutomaticCheckThatFailsStaysSilent) {
  g_setenv("TARVELLO_UPDATE_URL", RefusingAddress().c_str(), TRUE);
  CZephyraUpdate update(&owner);
  update.StartUpdate();
  ASSERT_TRUE(WaitForTheCheck(update));
  EXPECT_EQ(update.GetStatus().state, kUpdateFailed);
  EXPECT_FALSE(update.IsShown());
  EXPECT_EQ(CGenericDialog::GetTopModalDialog(), nullptr);
  EXPECT_EQ(SavedPref('prU3'), -1);
}

// One request at a time; FinishUpdate and the destructor end a running one,
// and what was in flight is freed without reaching the checker again.
TEST_F(UpdateCheck, ARunningRequestEndsOnceWithItsChecker) {
  CSilentPort silent;
  server.answer = Answer(200, "5033");
  {
    g_setenv("TARVELLO_UPDATE_URL", silent.Address().c_str(), TRUE);
    CRecordingUpdate update(&owner);
    update.StartCheck();
    EXPECT_TRUE(update.IsRequestRunning());
    EXPECT_TRUE(update.IsTimeoutArmed());
    uitest::RunUntil([] { return false; }, 100);
    // A new request ends the running one.
    g_setenv("TARVELLO_UPDATE_URL", server.Address().c_str(), TRUE);
    update.StartCheck();
    ASSERT_TRUE(WaitForTheCheck(update));
    EXPECT_EQ(update.GetStatus().state, kUpdateUpToDate);
    EXPECT_EQ(server.CheckHits(), 1);
  }
  {
    g_setenv("TARVELLO_UPDATE_URL", silent.Address().c_str(), TRUE);
    CRecordingUpdate update(&owner);
    update.StartCheck();
    uitest::RunUntil([] { return false; }, 100);
    update.FinishUpdate();
    EXPECT_FALSE(update.IsRequestRunning());
    EXPECT_FALSE(update.IsTimeoutArmed());
    update.FinishUpdate();
    EXPECT_EQ(update.GetStatus().state, kUpdateChecking);
  }
  {
    auto update = std::make_unique<CRecordingUpdate>(&owner);
    update->StartCheck();
    uitest::RunUntil([] { return false; }, 100);
    update.reset();
  }
  EXPECT_TRUE(uitest::RunUntil([] { return CZephyraUpdate::GetRequestsInFlight() == 0; }));
}

// A server that stops sending ends the request after the idle time-out.
TEST_F(UpdateCheck, AServerThatStopsAnsweringEndsTheCheckAfterTheIdleTimeOut) {
  CZephyraUpdate::SetIdleTimeout(300);
  CSilentPort silent;
  g_setenv("TARVELLO_UPDATE_URL", silent.Address().c_str(), TRUE);
  CRecordingUpdate update(&owner);
  const gint64 start = g_get_monotonic_time();
  update.StartCheck();
  ASSERT_TRUE(WaitForTheCheck(update));
  EXPECT_GE(g_get_monotonic_time() - start, 300 * 1000);
  EXPECT_EQ(update.GetStatus().state, kUpdateFailed);
  EXPECT_FALSE(update.IsRequestRunning());
}

// What an earlier update left beside the bundle goes at the start of a run;
// links are removed, never followed, and without a bundle name nothing is
// deleted.
TEST_F(UpdateCheck, TheCleanUpBesideTheBundleNeverFollowsLinks) {
  SetPref('prU1', 0);
  const std::string folder = Scratch("Plug-ins");
  const std::string keep = Scratch("keep");
  fs::create_directories(folder + "/Zephyra.plugin/Contents");
  fs::create_directories(folder + "/Zephyra.old/a/b");
  fs::create_directories(keep);
  WriteFileAtomically(keep + "/photo.tif", "pixels");
  WriteFileAtomically(folder + "/Zephyra.zip", "archive");
  WriteFileAtomically(folder + "/Zephyra.old/a/b/file", "old");
  fs::create_directory_symlink(keep, folder + "/Zephyra.old/a/link");
  auto startWith = [&](const std::string& bundle) {
    std::snprintf(gPlugInFSRef.path, sizeof gPlugInFSRef.path, "%s", bundle.c_str());
    CRecordingUpdate update(&owner);
    update.StartUpdate();
    EXPECT_EQ(update.GetStatus().state, kUpdateNotChecked);
  };
  startWith(folder + "/Zephyra.plugin");
  EXPECT_EQ(Utf16ToUtf8(gPlugInName), "Zephyra");
  EXPECT_EQ(Utf16ToUtf8(gPlugInPath), PathToFileURL(folder, false));
  EXPECT_TRUE(fs::exists(folder + "/Zephyra.plugin/Contents"));
  EXPECT_FALSE(fs::exists(folder + "/Zephyra.zip"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/Zephyra.old")));
  EXPECT_TRUE(fs::exists(keep + "/photo.tif"));

  // The left-over bundle itself a link: the link goes, its target stays.
  fs::create_directory_symlink(keep, folder + "/Zephyra.old");
  startWith(folder + "/Zephyra.plugin/");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/Zephyra.old")));
  EXPECT_TRUE(fs::exists(keep + "/photo.tif"));

  // A bundle without a name.
  WriteFileAtomically(folder + "/.zip", "someone's");
  fs::create_directories(folder + "/.old/mine");
  startWith(folder + "/.plugin");
  EXPECT_TRUE(gPlugInName.empty());
  EXPECT_TRUE(fs::exists(folder + "/.zip"));
  EXPECT_TRUE(fs::exists(folder + "/.old/mine"));
  std::memset(&gPlugInFSRef, 0, sizeof gPlugInFSRef);
}

// The update dialog in each state: the texts, the Download button, and OK
// and Cancel on the automatic-check switch; screenshots in both themes.
TEST_F(UpdateCheck, TheUpdateDialogFollowsTheStateAndStoresTheSwitchOnOK) {
  REQUIRE_DISPLAY();
  CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
  ClearBundleImageCache();
  SetPref('prU2', 2);
  struct Row {
    int state;
    const char* status;
    const char* button;
  };
  const std::vector<Row> rows = {
      {kUpdateNotChecked, "The update information has not been checked", "Check now"},
      {kUpdateFailed, "An error occured while trying to connect to the server!", nullptr},
      {kUpdateChecking, "Checking for updates...", nullptr},
      {kUpdateUpToDate, "No updates are available for Zephyra Plug-in", nullptr},
      {kUpdateAvailable, "Update is available for Zephyra Plug-in", "Download"},
  };
  for (int theme : {0, 1}) {
    SetPref('prTm', theme);
    for (bool confirm : {false, true}) {
      SetPref('prU1', 1);
      CUpdateDialog dialog(&app);
      UpdateStatus offered;
      offered.state = kUpdateAvailable;
      offered.major = 5;
      offered.minor = 1;
      offered.build = 5101;
      dialog.SetStatus(offered);
      CDialogScript script;
      script.Then([&] { return TopDialog<CUpdateDialog>() != nullptr; },
                  [&] {
                    CDRect local;
                    dialog.GetLocalRect(&local);
                    EXPECT_EQ(RectWidth(local), 400);
                    EXPECT_EQ(RectHeight(local), 310);
                    EXPECT_EQ(Text(dialog.GetNewVersionLabel()), "New version: 5.1 (build 5101)");
                    if (confirm) {
                      cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(dialog.GetWindowHandle()));
                      ASSERT_NE(shot, nullptr);
                      uitest::SavePicture(shot, theme ? "update-light.png" : "update-dark.png");
                      cairo_surface_destroy(shot);
                    }
                    for (const Row& row : rows) {
                      UpdateStatus status;
                      status.state = row.state;
                      const bool offer = row.state == kUpdateAvailable;
                      dialog.Refresh(offer ? offered : status);
                      EXPECT_EQ(Text(dialog.GetStatusLabel()), row.status);
                      EXPECT_EQ(Text(dialog.GetCurrentVersionLabel()), "Current version: 5.0.3 (build 5033)");
                      EXPECT_EQ(Text(dialog.GetNewVersionLabel()), offer ? "New version: 5.1 (build 5101)" : "");
                      EXPECT_EQ(dialog.GetDownloadButton()->IsVisible(), row.button != nullptr) << row.status;
                      if (row.button) {
                        EXPECT_EQ(Text(dialog.GetDownloadButton()), row.button);
                      }
                    }
                    // Download in state 5 opens the download page.
                    dialog.Refresh(offered);
                    ClickButton(dialog.GetDownloadButton());
                    EXPECT_EQ(LaunchedURIs().size(), 1u);
                    LaunchedURIs().clear();
                    // The switch off, then OK or Cancel.
                    EXPECT_TRUE(dialog.GetAutoCheckBox()->IsChecked());
                    ClickButton(dialog.GetAutoCheckBox());
                    EXPECT_EQ(dialog.GetAutoCheck(), 0);
                    ClickButton(confirm ? dialog.GetOKButton() : dialog.GetCancelButton());
                  });
      script.Start();
      EXPECT_EQ(dialog.DoModal(nullptr, UI_TEXT("Update"), false), confirm);
      EXPECT_TRUE(script.Finished());
      EXPECT_EQ(Pref('prU1'), confirm ? 0 : 1);
      EXPECT_EQ(Pref('prU2'), 2);
      EXPECT_EQ(SavedPref('prU1'), confirm ? 0 : -1);
      EXPECT_EQ(SavedPref('prU2'), confirm ? 2 : -1);
      std::error_code ec;
      fs::remove(SettingsFolder() + "/Preferences.xml", ec);
    }
  }
  CPluginBundle::SetPath("");
}

}  // namespace
