// The console's entry point called directly, as the host calls it: About,
// Startup and Shutdown with the listener installed once and removed only
// when it was installed, "Do It", calls without a basic suite, and a
// listener whose suites cannot be had.
#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleHost.h"
#include "tvsdk/HostErrors.h"

namespace console_test {
namespace {

// The action-control suite as the host serves it, counting the listener
// calls and refusing AddNotify when asked.
struct NotifyCounts {
  int added = 0;
  int removed = 0;
  bool refuseAdd = false;
};
NotifyCounts gCounts;

HostStatus CountedAddNotify(HostPluginRef plugin, HostTypeID eventClass, HostNotifyProc proc, void* data) {
  ++gCounts.added;
  if (gCounts.refuseAdd) return kHostErrParam;
  return ph::ActionControlSuiteTable()->AddNotify(plugin, eventClass, proc, data);
}

HostStatus CountedRemoveNotify(HostPluginRef plugin, HostTypeID eventClass) {
  ++gCounts.removed;
  return ph::ActionControlSuiteTable()->RemoveNotify(plugin, eventClass);
}

class ConsoleEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    gCounts = NotifyCounts();
    counted = *ph::ActionControlSuiteTable();
    counted.AddNotify = CountedAddNotify;
    counted.RemoveNotify = CountedRemoveNotify;
    session.suites().add(kHostActionControlSuiteName, kHostActionControlSuiteVersion, &counted);
    session.plugins().scan({TARVELLO_PLUGINS_DIR});
    console = session.plugins().find("TarvelloPluginConsole");
    ASSERT_NE(console, nullptr);
    console->load();
  }
  void TearDown() override {
    // Whatever a test left installed goes, and every suite is given back.
    Call(kHostCallerInterface, kHostSelectorShutdown);
    EXPECT_EQ(session.actions().listenerCount(), 0u);
    EXPECT_TRUE(ph::SuiteRegistry::outstanding(session.actions().ledgerOf(console)).empty());
  }

  // One call of the entry point inside a call frame of the console's.
  HostStatus Call(const char* caller, const char* selector, HostActionParameters* parameters = nullptr,
                  bool withBasicSuite = true) {
    HostAutomationMessage message{};
    message.messageVersion = kHostAutomationMessageVersion;
    message.basicSuite = withBasicSuite ? session.suites().basicSuite() : nullptr;
    message.plugInRef = console->ref();
    message.actionParameters = parameters;
    ph::SuiteRegistry::Frame frame(session.suites(), console, &session.actions().ledgerOf(console), selector);
    return console->automationEntry()(caller, selector, &message);
  }

  ph::HostSession session;
  HostActionControlSuite counted{};
  ph::Plugin* console = nullptr;
};

TEST_F(ConsoleEntry, AboutShowsTheConsolesNameAndVersion) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorAbout), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tarvello Plug-in Console 1.2\n");
}

TEST_F(ConsoleEntry, TheListenerIsInstalledOnceAndRemovedOnce) {
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorStartup), 0);
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorStartup), 0);
  EXPECT_EQ(gCounts.added, 1);
  EXPECT_EQ(session.actions().listenerCount(), 1u);
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorShutdown), 0);
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorShutdown), 0);
  EXPECT_EQ(gCounts.removed, 1);
  EXPECT_EQ(session.actions().listenerCount(), 0u);
}

TEST_F(ConsoleEntry, AfterAFailedInstallationShutdownRemovesNothing) {
  gCounts.refuseAdd = true;
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorStartup), 0);
  EXPECT_EQ(session.actions().listenerCount(), 0u);
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorShutdown), 0);
  EXPECT_EQ(gCounts.removed, 0);
  // A later start installs it.
  gCounts.refuseAdd = false;
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorStartup), 0);
  EXPECT_EQ(session.actions().listenerCount(), 1u);
}

TEST_F(ConsoleEntry, DoItWithoutTheDialogDoesNothingAndRecordsNothing) {
  for (int32_t playInfo : {kHostPlayDefault, kHostPlaySilent}) {
    HostActionParameters parameters{};
    parameters.playInfo = playInfo;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Call(kHostCallerAction, kHostSelectorDoIt, &parameters), 0) << playInfo;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << playInfo;
    EXPECT_EQ(parameters.descriptor, nullptr) << playInfo;
  }
  // Through the host's own "Do It".
  ph::AutomationPlugins automation(session);
  EXPECT_EQ(automation.doIt(*console, kHostPlaySilent, nullptr), 0);
}

TEST_F(ConsoleEntry, CallsThatNeedASuiteWithoutABasicSuiteAnswerParm) {
  EXPECT_EQ(Call(kHostCallerInterface, kHostSelectorStartup, nullptr, false), static_cast<HostStatus>('Parm'));
  EXPECT_EQ(session.actions().listenerCount(), 0u);
  // Callers and selectors it does not know do nothing.
  EXPECT_EQ(Call("Someone Else", kHostSelectorStartup), 0);
  EXPECT_EQ(Call(kHostCallerInterface, "Reload"), 0);
  EXPECT_EQ(session.actions().listenerCount(), 0u);
  EXPECT_EQ(console->automationEntry()(kHostCallerInterface, kHostSelectorStartup, nullptr),
            static_cast<HostStatus>('Parm'));
}

// The listener runs outside the entry point: when a suite it needs cannot
// be had, it gives up on the event, and nothing reaches the host.
TEST_F(ConsoleEntry, AListenerWithoutItsSuitesLetsNothingThroughToTheHost) {
  ASSERT_EQ(Call(kHostCallerInterface, kHostSelectorStartup), 0);
  session.suites().remove(kHostActionReferenceSuiteName, kHostActionReferenceSuiteVersion);
  auto d = std::make_unique<ph::Document>(4, 4, ph::ColorMode::RGB, 8);
  d->addLayer("Background", false);
  ph::Document& doc = session.openDocument(std::move(d));
  ph::Descriptor event;
  event.put('pdOu', int32_t{1});
  const std::string settings = SettingsDocument("Soft");
  event.put('pdRw', ph::RawData{std::vector<uint8_t>(settings.begin(), settings.end())});
  const ph::ActionControl::FollowUp f = session.actions().notify(session.actions().typeID(kScriptedEvent), event);
  EXPECT_EQ(f.failure, "");
  EXPECT_EQ(f.plays, 0u);
  EXPECT_FALSE(session.hasViolations());
  EXPECT_EQ(doc.layerCount(), 1u);
}

}  // namespace
}  // namespace console_test
