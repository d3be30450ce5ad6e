// The About boxes: what they show, where their buttons open their dialogs
// (above the host's About box, which stays, or above the filter dialog once
// the run's About box has closed), and the application's steps that give
// the host's About box and the filter dialog their update checker.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ApplicationFunction.h"
#include "ui/FilterLabel.h"
#include "ui/StaticBox.h"
#include "workbench/AboutDialog.h"
#include "workbench/LicenseAgreementDialog.h"
#include "workbench/UpdateDialog.h"
#include "workbench/tests/UpdateTestSupport.h"

using namespace updatetest;

namespace {

std::string Text(CGenericControl* control) { return control ? UITextToUTF8(control->GetText()) : std::string("<none>"); }

std::string WindowTitle(CGenericDialog* dialog) {
  return gtk_window_get_title(GTK_WINDOW(dialog->GetWindowHandle()));
}

// An application that records its Preferences command, with the About box
// or the dialog it had on screen then.
class RecordingApplication : public FakeApplication {
 public:
  void ShowPreferences() override {
    ++preferences;
    aboutOnScreen = IsOnScreen(about);
  }
  int preferences = 0;
  CGenericDialog* about = nullptr;
  bool aboutOnScreen = false;
};

// The stand-in of a product's filter dialog.
class CFilterDialogStandIn : public uitest::CTestDialog {
 public:
  explicit CFilterDialogStandIn(CApplication* application) {
    SetDialogApplication(application);
    declare = [](uitest::CTestDialog* d) {
      d->AddOKButton();
      d->AddCancelButton();
    };
  }
  void CreateControl(bool update) override {
    CGenericDialog::CreateControl(update);
    Size(600, 400, true);
    AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
  }
};

// A product whose main dialog is the stand-in.
class StandInProduct : public CProductTables {
 public:
  using CProductTables::CProductTables;
  CGenericDialog* NewMainWindow() override { return new CFilterDialogStandIn(GetApplication()); }
  void ShowAbout() override { CAboutDialog::Run(GetApplication()); }
};

class AboutBox : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
    ClearBundleImageCache();
    app.DeclarePreference('prLa', 1);
    recording.DeclarePreference('prLa', 1);
    recording.DeclarePreference('prU1', 1);
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    UpdateTest::TearDown();
  }
  RecordingApplication recording;
};

// The product's title, its version and the maker's image, in both themes.
TEST_F(AboutBox, ShowsTheProductsTitleVersionAndImage) {
  for (int theme : {0, 1}) {
    SetPref('prTm', theme);
    CMainAboutDialog dialog(&app);
    EXPECT_TRUE(dialog.IsMainDialog());
    CDialogScript script;
    script.Then([&] { return TopDialog<CMainAboutDialog>() != nullptr; },
                [&] {
                  EXPECT_EQ(WindowTitle(&dialog), "About");
                  CDRect local;
                  dialog.GetLocalRect(&local);
                  EXPECT_EQ(RectWidth(local), 440);
                  EXPECT_EQ(RectHeight(local), 380);
                  EXPECT_EQ(Text(dialog.GetTitleLabel()), "Zephyra Plug-in");
                  EXPECT_EQ(Text(dialog.GetVersionLabel()), "v5.0.3 (build 5033)");
                  EXPECT_EQ(Text(dialog.GetUpdatesButton()), "Check for Updates");
                  EXPECT_EQ(Text(dialog.GetPreferencesButton()), "Preferences");
                  EXPECT_EQ(Text(dialog.GetLicenseButton()), "License Agreement");
                  for (CGenericControl* b :
                       {dialog.GetUpdatesButton(), dialog.GetPreferencesButton(), dialog.GetLicenseButton()}) {
                    EXPECT_EQ(RectWidth(*b->GetRect()), 130);
                    EXPECT_EQ(RectHeight(*b->GetRect()), 23);
                  }
                  // The buttons stand left of the texts, one above the other.
                  EXPECT_LT(dialog.GetUpdatesButton()->GetRect()->bottom, dialog.GetPreferencesButton()->GetRect()->top);
                  EXPECT_LT(dialog.GetUpdatesButton()->GetRect()->right, dialog.GetTitleLabel()->GetRect()->left);
                  EXPECT_LT(dialog.GetTitleLabel()->GetRect()->bottom, dialog.GetVersionLabel()->GetRect()->top + 1);
                  CStaticBox* image = dialog.GetImageBox();
                  EXPECT_EQ(image->GetImageID(), 203);
                  const CDRect box = *image->GetRect();
                  EXPECT_EQ(RectWidth(box), 150);
                  EXPECT_EQ(RectHeight(box), 30);
                  EXPECT_GT(box.top, dialog.GetLicenseButton()->GetRect()->bottom);
                  EXPECT_LT(box.bottom, dialog.GetOKButton()->GetRect()->top);
                  cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(dialog.GetWindowHandle()));
                  ASSERT_NE(shot, nullptr);
                  uitest::SavePicture(shot, theme ? "about-light.png" : "about-dark.png");
                  // The image and the title are drawn: ink of their own on
                  // the background.
                  const CDColor background = uitest::SurfacePixel(shot, box.left + 1, box.top - 4);
                  EXPECT_GT(uitest::CountDiffering(shot, box.left, box.top, box.right, box.bottom, background), 100);
                  const CDRect title = *dialog.GetTitleLabel()->GetRect();
                  EXPECT_GT(uitest::CountDiffering(shot, title.left, title.top, title.right, title.bottom, background), 50);
                  cairo_surface_destroy(shot);
                  dialog.DoOK();
                });
    script.Start();
    EXPECT_TRUE(dialog.DoModal(nullptr, CAboutDialog::Caption(), false));
    EXPECT_TRUE(script.Finished());
  }
}

// The host's About box: it is the main window and has an update checker
// while it is up; Check for Updates and Preferences open above it and it
// stays open; closing them returns to it.
TEST_F(AboutBox, TheHostsAboutBoxStaysOpenBelowWhatItsButtonsOpen) {
  CMainAboutDialog* about = nullptr;
  CDialogScript script;
  script
      .Then([&] { return TopDialog<CMainAboutDialog>() != nullptr; },
            [&] {
              about = TopDialog<CMainAboutDialog>();
              recording.about = about;
              EXPECT_EQ(recording.GetMainWindow(), about);
              ASSERT_NE(recording.GetUpdater(), nullptr);
              EXPECT_EQ(recording.GetUpdater()->GetOwner(), about);
              EXPECT_EQ(WindowTitle(about), "About");
              ClickButton(about->GetUpdatesButton());
            })
      .Then([&] { return TopDialog<CUpdateDialog>() != nullptr; },
            [&] {
              CUpdateDialog* update = TopDialog<CUpdateDialog>();
              EXPECT_TRUE(IsOnScreen(about));
              EXPECT_EQ(WindowTitle(update), "Update");
              // No check was made: the host's About box never checks on
              // its own.
              EXPECT_EQ(Text(update->GetStatusLabel()), "The update information has not been checked");
              EXPECT_EQ(Text(update->GetDownloadButton()), "Check now");
              EXPECT_EQ(server.hits.size(), 0u);
              ClickButton(update->GetDownloadButton());
            })
      .Then([&] { return recording.GetUpdater()->GetStatus().state == kUpdateUpToDate; },
            [&] {
              CUpdateDialog* update = TopDialog<CUpdateDialog>();
              ASSERT_NE(update, nullptr);
              EXPECT_EQ(Text(update->GetStatusLabel()), "No updates are available for Zephyra Plug-in");
              update->DoCancel();
            })
      .Then([&] { return TopDialog<CMainAboutDialog>() != nullptr; },
            [&] { ClickButton(about->GetPreferencesButton()); })
      .Then([&] { return recording.preferences == 1; }, [&] { about->DoOK(); });
  server.answer = Answer(200, "5033");
  script.Start();
  EXPECT_TRUE(recording.RunAboutDialog());
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(recording.aboutOnScreen);
  EXPECT_EQ(server.CheckHits(), 1);
  EXPECT_EQ(recording.GetMainWindow(), nullptr);
  EXPECT_EQ(recording.GetUpdater(), nullptr);
}

// Inside a filter run the About box closes when Check for Updates or
// Preferences is pressed; their dialog opens above the filter dialog, which
// stays open.
TEST_F(AboutBox, TheRunsAboutBoxClosesBeforeTheUpdateOrPreferencesDialogOpens) {
  for (bool updates : {true, false}) {
    SCOPED_TRACE(updates ? "Check for Updates" : "Preferences");
    recording.preferences = 0;
    CFilterDialogStandIn filter(&recording);
    CZephyraUpdate checker(&filter);
    recording.SetMainWindow(&filter);
    recording.SetUpdater(&checker);
    CAboutDialog* about = nullptr;
    CDialogScript script;
    script
        .Then([&] { return TopDialog<CFilterDialogStandIn>() != nullptr; },
              [&] { CAboutDialog::Run(&recording); })
        .Then([&] { return TopDialog<CAboutDialog>() != nullptr; },
              [&] {
                about = TopDialog<CAboutDialog>();
                recording.about = about;
                EXPECT_FALSE(about->IsMainDialog());
                EXPECT_EQ(WindowTitle(about), "About");
                ClickButton(updates ? about->GetUpdatesButton() : about->GetPreferencesButton());
              });
    if (updates) {
      script.Then([&] { return TopDialog<CUpdateDialog>() != nullptr; },
                  [&] {
                    EXPECT_FALSE(IsOnScreen(about));
                    EXPECT_TRUE(IsOnScreen(&filter));
                    TopDialog<CUpdateDialog>()->DoOK();
                  });
    }
    script.Then([&] { return TopDialog<CFilterDialogStandIn>() != nullptr && (updates || recording.preferences == 1); },
                [&] { filter.DoCancel(); });
    script.Start();
    EXPECT_FALSE(filter.DoModal(nullptr, UI_TEXT("Zephyra"), true));
    EXPECT_TRUE(script.Finished());
    if (!updates) {
      EXPECT_EQ(recording.preferences, 1);
      EXPECT_FALSE(recording.aboutOnScreen);
    }
    recording.SetUpdater(nullptr);
    recording.SetMainWindow(nullptr);
  }
}

// License Agreement shows the agreement to read, with OK alone, from both
// forms; it touches no preference.
TEST_F(AboutBox, LicenseAgreementShowsTheAgreementWithOKAlone) {
  for (bool main : {true, false}) {
    SCOPED_TRACE(main ? "host's About box" : "the run's About box");
    std::unique_ptr<CAboutDialog> about(main ? new CMainAboutDialog(&app) : new CAboutDialog(&app));
    CDialogScript script;
    script
        .Then([&] { return TopDialog<CAboutDialog>() != nullptr; }, [&] { ClickButton(about->GetLicenseButton()); })
        .Then([&] { return TopDialog<CLicenseAgreementDialog>() != nullptr; },
              [&] {
                CLicenseAgreementDialog* agreement = TopDialog<CLicenseAgreementDialog>();
                EXPECT_TRUE(agreement->IsViewMode());
                EXPECT_EQ(WindowTitle(agreement), "License Agreement");
                EXPECT_EQ(agreement->GetActionButtons().size(), 1u);
                EXPECT_EQ(Text(agreement->GetOKButton()), "OK");
                EXPECT_TRUE(IsOnScreen(about.get()));
                ClickButton(agreement->GetOKButton());
              })
        .Then([&] { return TopDialog<CAboutDialog>() != nullptr; }, [&] { about->DoOK(); });
    script.Start();
    about->DoModal(nullptr, CAboutDialog::Caption(), false);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(Pref('prLa'), 1);
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  }
}

// The run's dialog step: the dialog has an update checker while it is up,
// which checks on its own at the start (when the schedule says so) and is
// ended with the dialog, also in the middle of a request.
TEST_F(AboutBox, TheRunsDialogStepChecksForUpdatesWhileTheDialogIsUp) {
  CSilentPort silent;
  struct Row {
    int autoCheck;
    bool answers;
    int hits;
  };
  for (const Row& row : {Row{1, true, 1}, Row{0, true, 0}, Row{1, false, 0}}) {
    SCOPED_TRACE("prU1 " + std::to_string(row.autoCheck) + (row.answers ? "" : ", no answer"));
    server.answer = Answer(200, "5033");
    server.hits.clear();
    g_setenv("TARVELLO_UPDATE_URL", row.answers ? server.Address().c_str() : silent.Address().c_str(), TRUE);
    auto* application = new RecordingApplication();
    application->DeclarePreference('prU1', row.autoCheck);
    application->SetFunction(new StandInProduct(application));
    CZephyraUpdate* seen = nullptr;
    CDialogScript script;
    script
        .Then([&] { return TopDialog<CFilterDialogStandIn>() != nullptr; },
              [&] {
                seen = application->GetUpdater();
                ASSERT_NE(seen, nullptr);
                EXPECT_EQ(seen->GetOwner(), application->GetMainWindow());
              })
        .Then([&] { return !row.autoCheck || !row.answers || seen->GetStatus().state == kUpdateUpToDate; },
              [&] {
                if (!row.answers) {
                  EXPECT_TRUE(seen->IsRequestRunning());
                }
                TopDialog<CFilterDialogStandIn>()->DoOK();
              });
    script.Start();
    EXPECT_TRUE(application->DoUI());
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(application->GetUpdater(), nullptr);
    EXPECT_EQ(server.CheckHits(), row.hits);
    delete application;
  }
  EXPECT_TRUE(uitest::RunUntil([] { return CZephyraUpdate::GetRequestsInFlight() == 0; }));
}

}  // namespace
