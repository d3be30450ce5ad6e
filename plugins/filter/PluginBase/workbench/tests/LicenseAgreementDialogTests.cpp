// The licence agreement dialog: its two modes, what accepting and declining
// store, and the run's agreement step that opens it.
#include <gtest/gtest.h>

#include "core/Application.h"
#include "core/Preferences.h"
#include "core/tests/FakeApplication.h"
#include "ui/RichEdit.h"
#include "ui/tests/UITestSupport.h"
#include "workbench/LicenseAgreementDialog.h"

using namespace uitest;

namespace {

// The tests share one way in: Run() opens a dialog and plays a script on it, and Accepted() reads
// back what the dialog left in the preference. gtest builds a new fixture for each test, so
// nothing stored by one test reaches the next.
class LicenseAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
    ClearBundleImageCache();
    // Starts at 0, so a 1 read later by Accepted() was stored during the test.
    app.DeclarePreference('prLa', 0);
  }
  void TearDown() override { CPluginBundle::SetPath(""); }

  // Runs the dialog until the window is up, then does `act` and returns the
  // dialog's result.
  bool Run(CLicenseAgreementDialog& dialog, const std::function<void()>& act) {
    bool result = false;
    // On the heap because a GLib timeout passes its callback a single pointer. The captures are
    // references to Run's arguments, which stay valid because DoModal blocks Run while the script
    // plays.
    auto* run = new std::function<void()>([&] {
      // The handle is tested first: gtk_widget_get_mapped needs an existing widget.
      RunUntil([&] { return dialog.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); });
      IsolateFromThePointer(GTK_WIDGET(dialog.GetWindowHandle()));
      act();
    });
    // Scheduled before DoModal, which does not return until the dialog ends; the timeout fires
    // from the loop running inside it.
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* f = static_cast<std::function<void()>*>(data);
          (*f)();
          // Freed here because G_SOURCE_REMOVE makes this the only call.
          delete f;
          return G_SOURCE_REMOVE;
        },
        run);
    result = dialog.DoModal(nullptr, UI_TEXT("License Agreement"), false);
    return result;
  }
  static GtkWidget* ViewOf(CGenericControl* c) { return GTK_WIDGET(c->GetControlHandle()); }
  int Accepted() { return app.GetPreferences()->GetPrefParam('prLa'); }

  FakeApplication app;
};

TEST_F(LicenseAgreement, AcceptModeShowsTheAgreementWithAcceptAndDecline) {
  CLicenseAgreementDialog dialog(&app, false);
  EXPECT_TRUE(dialog.IsMainDialog());
  bool result = Run(dialog, [&] {
    CGenericControl* accept = dialog.GetOKButton();
    CGenericControl* decline = dialog.GetCancelButton();
    ASSERT_NE(decline, nullptr);
    EXPECT_EQ(UIString(accept->GetText()), UI_TEXT("Accept"));
    EXPECT_EQ(UIString(decline->GetText()), UI_TEXT("Decline"));
    CDRect local;
    dialog.GetLocalRect(&local);
    // Rectangles read top, left, bottom, right: the dialog is 500 wide and 400 high.
    EXPECT_EQ(local, MakeCDRect(0, 0, 400, 500));
    // The agreement fills the outer group; the buttons stand below it.
    CDRect text = *dialog.GetTextControl()->GetRect();
    EXPECT_EQ(text, MakeCDRect(12, 10, 322, 490));
    // 90 wide and 23 high, its top at 367 below the text's bottom at 322. Decline ends at 385, 5
    // pixels to the left.
    EXPECT_EQ(*accept->GetRect(), MakeCDRect(367, 390, 390, 480));
    EXPECT_EQ(*decline->GetRect(), MakeCDRect(367, 295, 390, 385));
    std::string shown = dialog.GetTextControl()->GetShownText();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(shown.rfind("Zephyra Plug-in\nEnd-User Licence Agreement\n", 0), 0u) << shown.substr(0, 80);
    // The window shows the text: dark ink in the text area.
    cairo_surface_t* shot = Screenshot(GTK_WIDGET(dialog.GetWindowHandle()));
    ASSERT_NE(shot, nullptr);
    uitest::SavePicture(shot, "license-accept.png");
    // Counts pixels whose red is below 100. The area is 480 x 310, or 148800 pixels, so more than
    // 500 dark ones needs real text but not an exact rendering.
    int ink = 0;
    for (int y = text.top; y < text.bottom; ++y)
      for (int x = text.left; x < text.right; ++x)
        if (CDColorRed(SurfacePixel(shot, x, y)) < 100) ++ink;
    EXPECT_GT(ink, 500);
    cairo_surface_destroy(shot);
    // The middle of the 90 x 23 button, in its own coordinates.
    SendClick(ViewOf(accept), 45, 11);
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(Accepted(), 1);
}

TEST_F(LicenseAgreement, DeclineAndTheCloseBoxStoreNothing) {
  struct Case {
    const char* name;
    std::function<void(CLicenseAgreementDialog&)> act;
  };
  for (const Case& c : {Case{"Decline", [](CLicenseAgreementDialog& d) { SendClick(ViewOf(d.GetCancelButton()), 45, 11); }},
                        Case{"Escape", [](CLicenseAgreementDialog& d) { SendKeyStroke(GTK_WIDGET(d.GetWindowHandle()), GDK_KEY_Escape); }},
                        Case{"close box", [](CLicenseAgreementDialog& d) { gtk_window_close(GTK_WINDOW(d.GetWindowHandle())); }}}) {
    // A new dialog for each way out. The preference is not reset between cases, as each must leave
    // it at 0.
    CLicenseAgreementDialog dialog(&app, false);
    EXPECT_FALSE(Run(dialog, [&] { c.act(dialog); })) << c.name;
    EXPECT_EQ(Accepted(), 0) << c.name;
  }
}

TEST_F(LicenseAgreement, ViewModeHasOnlyOKAndTouchesNoPreference) {
  CLicenseAgreementDialog dialog(&app, true);
  EXPECT_FALSE(dialog.IsMainDialog());
  bool result = Run(dialog, [&] {
    EXPECT_EQ(dialog.GetCancelButton(), nullptr);
    EXPECT_EQ(dialog.GetActionButtons().size(), 1u);
    EXPECT_EQ(UIString(dialog.GetOKButton()->GetText()), UI_TEXT("OK"));
    EXPECT_NE(dialog.GetTextControl()->GetShownText().find("Limitation of liability"), std::string::npos);
    SendKeyStroke(GTK_WIDGET(dialog.GetWindowHandle()), GDK_KEY_Return);
  });
  // Closing with OK also gives true here, so the result alone does not mean the agreement was
  // accepted; the preference stays 0.
  EXPECT_TRUE(result);
  EXPECT_EQ(Accepted(), 0);
}

TEST_F(LicenseAgreement, AMissingAgreementLeavesTheTextEmptyAndTheDialogWorks) {
  CTempBundle empty;
  CLicenseAgreementDialog dialog(&app, false);
  bool result = Run(dialog, [&] {
    // A missing agreement gives an empty text and does not keep the dialog from opening.
    EXPECT_EQ(dialog.GetTextControl()->GetShownText(), "");
    dialog.DoCancel();
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(CLicenseAgreementDialog::ResourceName(), "ZPlicense.rtf");
}

// The run's agreement step opens the dialog as its main window.
TEST_F(LicenseAgreement, TheRunsAgreementStepUsesTheDialog) {
  for (bool accept : {true, false}) {
    // The accepting pass leaves 1 behind; without this reset the declining pass would read it.
    app.GetPreferences()->SetPrefParam('prLa', 0);
    CGenericDialog* seenMain = nullptr;
    bool isAgreement = false;
    // The callback is a plain function pointer and cannot capture, so it reaches the test's locals
    // through these pointers.
    struct Answer {
      bool accept;
      CApplication* app;
      CGenericDialog** seenMain;
      bool* isAgreement;
    };
    auto* answer = new Answer{accept, &app, &seenMain, &isAgreement};
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
          auto* a = static_cast<Answer*>(data);
          CGenericDialog* top = CGenericDialog::GetTopModalDialog();
          // No dialog yet: try again in 30 ms.
          if (!top) return G_SOURCE_CONTINUE;
          *a->seenMain = a->app->GetMainWindow();
          *a->isAgreement = dynamic_cast<CLicenseAgreementDialog*>(top) != nullptr;
          if (a->accept)
            top->DoOK();
          else
            top->DoCancel();
          delete a;
          return G_SOURCE_REMOVE;
        },
        answer);
    EXPECT_EQ(app.RunLicenseAgreementDialog(), accept ? LicenseAnswer::kAccepted : LicenseAnswer::kDeclined);
    EXPECT_TRUE(isAgreement);
    EXPECT_NE(seenMain, nullptr);
    // The main window is set only while the step runs: seen non-null from inside the dialog, null
    // again once it has returned.
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_EQ(Accepted(), accept ? 1 : 0);
  }
}

}  // namespace
