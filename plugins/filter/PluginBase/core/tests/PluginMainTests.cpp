// The host entry point: selectors, per-call globals, suites released at the
// end of every call, and failures reported as result codes (TestAdd is the
// product of this test executable).
#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>

#include "FakeFilterHost.h"
#include "SettingsTestSupport.h"
#include "TestAddExpectation.h"
#include "core/ApplicationFunction.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "testproduct/TestAddProduct.h"
#include "ui/CocoaUI.h"
#include "ui/GenericDialog.h"
#include "workbench/AboutDialog.h"

TARVELLO_USING_NS

namespace {

using Doc = FakeFilterHost::Document;

// The tests share one pattern: build a document, optionally fill it, choose what the descriptor
// asks for, then make one entry point call and look at the host and the globals afterwards.
class PluginMainTest : public core_test::SettingsTest {
 protected:
  // Result and data start at zero for every call, so nothing passes from one call to the next
  // through them. EndCall runs before the result is returned, so what a test reads from the host
  // is the state after the call has ended. The record argument replaces the filter record for a
  // selector that takes another record type, as the About call does.
  static int16_t Call(FakeFilterHost& host, int16_t selector, void* record = nullptr) {
    int16_t result = 0;
    intptr_t data = 0;
    PluginMain(selector, record ? record : &host.record, &data, &result);
    host.EndCall();
    return result;
  }

  // Stores 'prLa' = 1 as an accepted agreement would.
  static void AcceptLicense() {
    // This application is built outside any host call, so no filter record may still be set.
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.GetPreferences()->SetPrefParam('prLa', 1);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(application.SavePreferences());
  }

  // Only a depth of 16 selects the 16-bit mode; any other depth gets the plain RGB mode.
  static Doc RGB(int w, int h, int depth = 8) {
    Doc d;
    d.width = w;
    d.height = h;
    d.depth = depth;
    d.imageMode = depth == 16 ? kHostModeRGB16 : kHostModeRGB;
    return d;
  }

  // Neighbouring columns, rows and planes get different values, so a shifted or swapped sample
  // shows up. With max 255, plane 1 at x = 650, y = 0 holds (8450 + 0 + 101) % 256 = 103.
  static void Fill(FakeFilterHost& host, int w, int h, int planes, int max) {
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) host.Sample(p, x, y) = static_cast<uint16_t>((x * 13 + y * 7 + p * 101) % (max + 1));
  }

  // A descriptor that asks for a silent run with no recorded settings.
  static void Silent(FakeFilterHost& host) { host.SetIncomingDescriptor({}, kHostPlaySilent, false, false); }

  // The variable belongs to the process and would outlast the test that sets it. Clearing it here
  // also covers a test that an ASSERT ended early.
  void TearDown() override { g_unsetenv("TESTADD_FAIL"); }
};

TEST_F(PluginMainTest, SelectorsOutsideStartDoOnlyTheirSmallJob) {
  FakeFilterHost host(RGB(10, 10));
  host.record.bufferSpace = 1234;
  host.record.maxSpace = 5678;
  // Nonzero rectangles, like the two sizes above, make a later clearing visible.
  host.record.inRect = host.record.outRect = host.record.maskRect = HostRect32{1, 2, 3, 4};
  HostFilterRecord before;
  // A raw byte copy takes the padding along too, which the memcmp below also compares.
  std::memcpy(&before, &host.record, sizeof(before));

  for (int16_t selector : {int16_t{kFilterSelectorParameters}, int16_t{kFilterSelectorFinish}, int16_t{9}}) {
    EXPECT_EQ(Call(host, selector), 0);
    EXPECT_EQ(std::memcmp(&before, &host.record, sizeof(before)), 0) << selector;
    EXPECT_EQ(gApplication, nullptr);
    EXPECT_TRUE(host.held.empty());
  }
  // The loop has shown both sizes unchanged, so the zeros come from this call.
  EXPECT_EQ(Call(host, kFilterSelectorPrepare), 0);
  EXPECT_EQ(host.record.bufferSpace, 0);
  EXPECT_EQ(host.record.maxSpace, 0);
  EXPECT_EQ(Call(host, kFilterSelectorContinue), 0);
  for (const HostRect32& r : {host.record.inRect, host.record.outRect, host.record.maskRect})
    EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
  EXPECT_TRUE(host.held.empty());
  // An empty list of held suites would also pass if none had ever been acquired; this count rules
  // that out.
  EXPECT_GT(host.acquisitions, 0);
  EXPECT_EQ(std::string(gPlugInFSRef.path), host.pluginPath);
}

TEST_F(PluginMainTest, HighResolutionFlagIsReadOnEveryCall) {
  FakeFilterHost host(RGB(4, 4));
  host.hdpi = 1;
  Call(host, kFilterSelectorParameters);
  EXPECT_TRUE(gHDPIAware);
  host.hdpi = 0;
  Call(host, kFilterSelectorFinish);
  EXPECT_FALSE(gHDPIAware);
  // A host that does not answer is no high-resolution host: the flag of an
  // earlier call does not stay.
  host.hdpi = 1;
  // The flag has to be true again first, or the false expected below could simply be left over
  // from the call before.
  Call(host, kFilterSelectorParameters);
  ASSERT_TRUE(gHDPIAware);
  host.answerHdpi = false;
  Call(host, kFilterSelectorFinish);
  EXPECT_FALSE(gHDPIAware);
}

// A holder that cannot acquire its suite raises a code; the entry point
// turns it into the call's result, releases what it holds and leaves no
// application behind.
TEST_F(PluginMainTest, SuiteFailuresBecomeResultCodes) {
  struct Case {
    const char* suite;  // null: no basic suite at all
    HostStatus code;
    int16_t result;
  };
  const Case cases[] = {
      {nullptr, 0, kHostErrParam},                                    // 'Parm'
      {kHostPropertySuiteName, kHostErrUnsupported, kHostErrUnsupported},  // 16-bit codes as they are
      {kHostPluginsSuiteName, kHostErrUnknownSuite, kHostErrParam},    // 32-bit codes as -50
  };
  for (const Case& c : cases) {
    // Each case gets its own host, so refusals do not add up from row to row.
    FakeFilterHost host(RGB(4, 4));
    // The row without a suite name takes the basic suite away altogether, and its code of 0 is not
    // used.
    if (c.suite)
      host.refuse[c.suite] = c.code;
    else
      host.record.basicSuite = nullptr;
    EXPECT_EQ(Call(host, kFilterSelectorStart), c.result) << (c.suite ? c.suite : "no basic suite");
    EXPECT_EQ(gApplication, nullptr);
    EXPECT_TRUE(host.held.empty());
  }
}

TEST_F(PluginMainTest, SilentStartFiltersTheImageAndSavesTheSettings) {
  AcceptLicense();
  FakeFilterHost host(RGB(700, 300));
  Fill(host, 700, 300, 3, 255);
  std::vector<uint16_t> before;
  // The filter changes the document in place, so column 650 of plane 1 is saved before the call
  // for the comparison below.
  for (int y = 0; y < 300; ++y) before.push_back(host.Sample(1, 650, y));
  Silent(host);
  const HostHandle incoming = host.descriptorParameters.descriptor;

  EXPECT_EQ(Call(host, kFilterSelectorStart), 0);
  EXPECT_EQ(host.watch, 1);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), (std::pair<int32_t, int32_t>(0, 100)));
  EXPECT_EQ(host.progress.back(), (std::pair<int32_t, int32_t>(1, 1)));  // one 700-pixel tile
  // The descriptor carries no settings, so the expected values use the default amount.
  for (int y = 0; y < 300; ++y) EXPECT_EQ(host.Sample(1, 650, y), TestAddResult8(before[y], kTestAddDefaultAmount, 255));
  EXPECT_TRUE(host.held.empty());
  EXPECT_EQ(gApplication, nullptr);
  EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
  EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  EXPECT_EQ(host.descriptorParameters.descriptor, incoming);  // a silent run records nothing
}

TEST_F(PluginMainTest, AgreementNotYetAcceptedEndsASilentRunAsCancelledAndWritesNothing) {
  FakeFilterHost host(RGB(20, 20));
  Fill(host, 20, 20, 3, 255);
  const uint16_t sample = host.Sample(0, 5, 5);
  Silent(host);
  // With a display the agreement dialog comes up: the user declines it.
  bool shown = false;
  // Call does not return while the dialog is open, so the answer has to come from a timer. It
  // looks every 20 ms and keeps running until a modal dialog is up.
  const guint decline = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        CGenericDialog* top = CGenericDialog::GetTopModalDialog();
        if (!top) return G_SOURCE_CONTINUE;
        *static_cast<bool*>(data) = true;
        top->DoCancel();
        return G_SOURCE_REMOVE;
      },
      &shown);
  EXPECT_EQ(Call(host, kFilterSelectorStart), kHostErrUserCancelled);
  // Once the callback has returned G_SOURCE_REMOVE, its id is no longer valid. If no dialog came
  // up, the source is still pending and holds a pointer to a local variable, so it must be removed
  // here.
  if (!shown) g_source_remove(decline);
  EXPECT_EQ(host.Sample(0, 5, 5), sample);
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

TEST_F(PluginMainTest, WithoutADialogToShowTheRunIsCancelled) {
  // With the agreement accepted, the cancellation below cannot come from the agreement dialog.
  AcceptLicense();
  FakeFilterHost host(RGB(20, 20));
  Fill(host, 20, 20, 3, 255);
  const uint16_t sample = host.Sample(2, 3, 3);
  host.record.descriptorParameters = nullptr;  // no descriptor: the dialog is wanted
  EXPECT_EQ(Call(host, kFilterSelectorStart), kHostErrUserCancelled);
  EXPECT_EQ(host.Sample(2, 3, 3), sample);
  // Only the last used settings are checked, since AcceptLicense has itself saved the preferences.
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

TEST_F(PluginMainTest, FailingWorkerTaskReportsOutOfMemory) {
  AcceptLicense();
  g_setenv("TESTADD_FAIL", "task", TRUE);
  FakeFilterHost host(RGB(1300, 50));
  Silent(host);
  EXPECT_EQ(Call(host, kFilterSelectorStart), kHostErrMemoryFull);
  EXPECT_EQ(gApplication, nullptr);
  EXPECT_TRUE(host.held.empty());
}

TEST_F(PluginMainTest, ImageBeyondTheCoordinateLimitIsRefusedBeforeAnyPixel) {
  AcceptLicense();
  FakeFilterHost host(RGB(33000, 2));
  Silent(host);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Call(host, kFilterSelectorStart), kHostErrParam);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("33000 x 2"), std::string::npos) << message;
  // No recorded input request means the size was refused before the filter asked for image data.
  EXPECT_TRUE(host.inRequests.empty());
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

// The About call shows the host's About box (as the main window, with an
// update checker), or without a display the product and its version.
TEST_F(PluginMainTest, AboutShowsTheAboutBoxAndReadsNoPixels) {
  FakeFilterHost host(RGB(50, 50));
  HostAboutRecord about{};
  about.recordVersion = kHostAboutRecordVersion;
  about.recordSize = sizeof(about);
  // Sharing the host's basic suite lets the check of held suites at the end cover this call too.
  about.basicSuite = host.record.basicSuite;
  about.plugInRef = host.record.plugInRef;
  // The findings are noted while the dialog is open, because the application is gone once the call
  // returns.
  struct Seen {
    bool aboutBox = false;
    bool updater = false;
  } seen;
  const bool display = CCocoaUI::IsDisplayAvailable();
  if (display)
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          CGenericDialog* top = CGenericDialog::GetTopModalDialog();
          if (!top) return G_SOURCE_CONTINUE;
          auto* s = static_cast<Seen*>(data);
          s->aboutBox = dynamic_cast<CMainAboutDialog*>(top) && gApplication && gApplication->GetMainWindow() == top;
          s->updater = gApplication && gApplication->GetUpdater();
          // Accepting the box closes it, which lets the blocked call return.
          top->DoOK();
          return G_SOURCE_REMOVE;
        },
        &seen);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Call(host, kFilterSelectorAbout, &about), 0);
  const std::string shown = testing::internal::GetCapturedStdout();
  if (display) {
    EXPECT_TRUE(seen.aboutBox);
    EXPECT_TRUE(seen.updater);
  } else {
    EXPECT_NE(shown.find("Zephyra Plug-in v5.0.3 (build 5033)"), std::string::npos) << shown;
  }
  EXPECT_EQ(host.advanceCalls, 0);
  EXPECT_TRUE(host.inRequests.empty());
  EXPECT_TRUE(host.progress.empty());
  // A silent start sets this to 1, so -1 shows the About call left it alone.
  EXPECT_EQ(host.watch, -1);  // no property change
  EXPECT_EQ(gFilterRecord, nullptr);
  EXPECT_EQ(gApplication, nullptr);
  EXPECT_TRUE(host.held.empty());
}

}  // namespace
