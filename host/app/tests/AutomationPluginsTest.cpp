// Automation plug-ins as plughost runs them: started in turn when a command
// starts, shut down in reverse order, About and "Do It", and the plug-ins
// that fail or break the rules on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AutomationPlugins.h"
#include "HostFailure.h"
#include "HostSession.h"

namespace plughost::test {
namespace {

// Entry points are plain functions without a context of their own, so they share these globals
// with the tests. The list keeps the calls in the order they came.
std::vector<std::string> gCalls;
// What Entry returns when it does not throw, for Do It as well as for the interface selectors.
HostStatus gAnswer = 0;
bool gThrowOnStartup = false;
bool gKeepSuiteAtShutdown = false;
int32_t gPlayInfo = -1;
int32_t gDescribed = -1;

// Notes "<name> <selector>"; the message's plug-in names the caller.
HostStatus Entry(const char* name, const char* caller, const char* selector, void* message) {
  // Both plug-ins end up here. The call is noted before anything else, so one that throws
  // afterwards still shows in gCalls.
  auto* m = static_cast<HostAutomationMessage*>(message);
  gCalls.push_back(std::string(name) + " " + selector);
  EXPECT_EQ(m->messageVersion, kHostAutomationMessageVersion);
  EXPECT_NE(m->basicSuite, nullptr);
  // The caller string separates two kinds of message: those of the interface, which carry no
  // action parameters, and those of an action, which here can only be Do It and must carry them.
  const bool interface = std::strcmp(caller, kHostCallerInterface) == 0;
  if (!interface) {
    EXPECT_STREQ(caller, kHostCallerAction);
    EXPECT_STREQ(selector, kHostSelectorDoIt);
    gPlayInfo = m->actionParameters->playInfo;
    // A Do It without settings has a null descriptor, and gDescribed then keeps its earlier value.
    if (m->actionParameters->descriptor)
      ActionDescriptorSuiteTable()->GetInteger(m->actionParameters->descriptor, 'tiAm', &gDescribed);
    return gAnswer;
  }
  EXPECT_EQ(m->actionParameters, nullptr);
  const void* suite = nullptr;
  if (std::strcmp(selector, kHostSelectorStartup) == 0) {
    // An int is thrown rather than a std::exception, so a host that catches only the latter would
    // let it through.
    if (gThrowOnStartup && std::strcmp(name, "First") == 0) throw 1;
    // The suite stays acquired after Startup returns and is given back in Shutdown, unless the
    // test asks for it to be kept. That is what the ledger checks look at.
    m->basicSuite->AcquireSuite(kHostActionControlSuiteName, kHostActionControlSuiteVersion, &suite);
  } else if (std::strcmp(selector, kHostSelectorShutdown) == 0 && !gKeepSuiteAtShutdown) {
    m->basicSuite->ReleaseSuite(kHostActionControlSuiteName, kHostActionControlSuiteVersion);
  }
  return gAnswer;
}

// The entry type has no room for a name, so each plug-in gets a function of its own that adds one.
HostStatus FirstEntry(const char* c, const char* s, void* m) { return Entry("First", c, s, m); }
HostStatus SecondEntry(const char* c, const char* s, void* m) { return Entry("Second", c, s, m); }

// Registers two automation plug-ins with a filter between them, so that the tests also show the
// filter being passed over when the plug-ins are started.
class AutomationPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gAnswer = 0;
    gThrowOnStartup = gKeepSuiteAtShutdown = false;
    first = Add("First", FirstEntry);
    Manifest filter;
    filter.name = "AFilter";
    filter.modes = {{ColorMode::RGB, 8}};
    session.plugins().add(std::make_unique<Plugin>(filter, "/nowhere/AFilter.plugin"));
    second = Add("Second", SecondEntry);
  }
  // Attaches the entry function directly, so no bundle has to be loaded. The session's plug-in
  // list takes ownership, and the pointer returned here is good while the session lives.
  Plugin* Add(const std::string& name, HostAutomationEntryProc entry) {
    Manifest m;
    m.name = name;
    m.kind = PluginKind::Automation;
    Plugin* p = session.plugins().add(std::make_unique<Plugin>(m, "/nowhere/" + name + ".plugin"));
    p->attachAutomationEntry(entry);
    return p;
  }

  // An AutomationPlugins made inside a test is destroyed before the fixture's members, so its
  // shutdown calls still find the session in place.
  HostSession session;
  Plugin* first = nullptr;
  Plugin* second = nullptr;
};

TEST_F(AutomationPluginsTest, StartedInTurnAndShutDownInReverseOrder) {
  {
    // The inner block ends the object's life before gCalls is compared: the Shutdown calls come
    // from the destructor, as this test does not call shutdownAll.
    AutomationPlugins automation(session);
    automation.startAll();
    automation.startAll();  // once only
    EXPECT_EQ(automation.started(), (std::vector<Plugin*>{first, second}));
  }
  EXPECT_EQ(gCalls, (std::vector<std::string>{"First Startup", "Second Startup", "Second Shutdown", "First Shutdown"}));
  EXPECT_TRUE(SuiteRegistry::outstanding(session.actions().ledgerOf(first)).empty());
  EXPECT_FALSE(session.hasViolations());
}

TEST_F(AutomationPluginsTest, APlugInWhoseStartupThrowsIsLeftOut) {
  gThrowOnStartup = true;
  AutomationPlugins automation(session);
  testing::internal::CaptureStderr();
  automation.startAll();
  const std::string err = testing::internal::GetCapturedStderr();
  // The exception costs only First its place; Second, which comes later, is started as usual.
  EXPECT_EQ(automation.started(), (std::vector<Plugin*>{second}));
  EXPECT_NE(err.find("'First' is left out: it broke the interface's rules: it let an exception escape"),
            std::string::npos)
      << err;
  EXPECT_FALSE(session.hasViolations());
}

TEST_F(AutomationPluginsTest, SuitesStillHeldAtShutdownAreReported) {
  gKeepSuiteAtShutdown = true;
  AutomationPlugins automation(session);
  automation.startAll();
  testing::internal::CaptureStderr();
  // Shut down by hand instead of by the destructor, so that the messages fall between the start
  // and end of the capture.
  automation.shutdownAll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("'Second' shut down still holding the suite(s) \"ActionControl Suite\" v2"), std::string::npos)
      << err;
  EXPECT_NE(err.find("'First' shut down still holding"), std::string::npos) << err;
}

TEST_F(AutomationPluginsTest, AboutAndDoItReachThePlugInWithWhatTheyNeed) {
  AutomationPlugins automation(session);
  // startAll has not been called, and the log checked below has no Startup in it: About and Do It
  // reach a plug-in that was not started.
  automation.about(*second);
  Descriptor step;
  step.put('tiAm', int32_t{5});
  EXPECT_EQ(automation.doIt(*second, kHostPlayShowDialog, &step), 0);
  EXPECT_EQ(gPlayInfo, kHostPlayShowDialog);
  EXPECT_EQ(gDescribed, 5);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Second About", "Second Do It"}));
  // The step's descriptor lives for the call only.
  EXPECT_EQ(session.descriptors().size(), 0u);
  gAnswer = kHostErrParam;
  // The same failing answer takes two ways out: doIt returns the status to its caller, while
  // about, below, turns it into a HostFailure with an exit code.
  EXPECT_EQ(automation.doIt(*second, kHostPlaySilent, nullptr), kHostErrParam);
  try {
    automation.about(*second);
    ADD_FAILURE() << "an About that fails is an error";
  } catch (const HostFailure& f) {
    EXPECT_EQ(f.code(), kExitPluginError);
  }
  try {
    // A filter is refused with the code for loading problems, unlike the plug-in error given when
    // an About was called and failed.
    automation.about(*session.plugins().find("AFilter"));
    ADD_FAILURE() << "a filter has no automation About";
  } catch (const HostFailure& f) {
    EXPECT_EQ(f.code(), kExitPluginLoad);
  }
}

}  // namespace
}  // namespace plughost::test
