/*
 * Runs automation plug-ins by sending each request through call(), which builds the message, opens
 * a suite frame on the plug-in's own ledger and turns a C++ exception into a recorded rule
 * violation. The callers then take the violations from the session before they judge the returned
 * code. startAll fills started_ and shutdownAll empties it from the back; both warn and carry on
 * with the next plug-in. about and doIt serve a single request and throw HostFailure instead.
 */
#include "AutomationPlugins.h"

#include <algorithm>

#include "FilterRun.h"
#include "HostFailure.h"
#include "HostSession.h"
#include "Terminal.h"
#include "tvsdk/AutomationEntry.h"

namespace plughost {

namespace {

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// ResultText takes a 16-bit code, so a wider status is printed as a number: 70000 gives "error
// 70000", where narrowing it would have looked up 4464.
std::string CodeText(HostStatus st) {
  if (st >= INT16_MIN && st <= INT16_MAX) return ResultText(static_cast<int16_t>(st));
  return "error " + std::to_string(st);
}

}  // namespace

AutomationPlugins::AutomationPlugins(HostSession& session) : session_(session) {}

// The Shutdown calls use the session's suites, actions and plug-ins, so those must still be alive
// when this object is destroyed.
AutomationPlugins::~AutomationPlugins() { shutdownAll(); }

HostStatus AutomationPlugins::call(Plugin& plugin, const char* caller, const char* selector,
                                   HostActionParameters* parameters) {
  HostAutomationMessage message{};
  message.messageVersion = kHostAutomationMessageVersion;
  message.basicSuite = session_.suites().basicSuite();
  message.plugInRef = plugin.ref();
  message.actionParameters = parameters;
  // Stays 0 when the entry point throws, so a result of 0 means success only once the caller has
  // found no violations.
  HostStatus result = 0;
  {
    // The braces end the frame as soon as the entry point is done. The ledger outlives it, so a
    // suite acquired in one call can stay held until a later one.
    SuiteRegistry::Frame frame(session_.suites(), &plugin, &session_.actions().ledgerOf(&plugin), selector);
    Terminal::trace(std::string("call '") + plugin.name() + "' " + caller + " / " + selector);
    try {
      result = plugin.automationEntry()(caller, selector, &message);
    } catch (...) {
      session_.contractViolation(std::string("let an exception escape from its entry point during ") + selector);
    }
  }
  Terminal::trace(std::string(selector) + " returned " + std::to_string(result));
  return result;
}

void AutomationPlugins::startAll() {
  for (const auto& p : session_.plugins().plugins()) {
    Plugin& plugin = *p;
    if (plugin.manifest().kind != PluginKind::Automation) continue;
    // Lets startAll run again without a second Startup for plug-ins already started; those left
    // out before are tried again.
    if (std::find(started_.begin(), started_.end(), &plugin) != started_.end()) continue;
    try {
      plugin.load();
    } catch (const HostFailure& f) {
      Terminal::warning(std::string("the automation plug-in is left out: ") + f.what());
      continue;
    }
    const HostStatus result = call(plugin, kHostCallerInterface, kHostSelectorStartup, nullptr);
    std::vector<std::string> broken = session_.takeViolations();
    if (!broken.empty()) {
      Terminal::warning("the automation plug-in '" + plugin.name() + "' is left out: it broke the interface's rules: it " +
                        broken.front());
      continue;
    }
    // Added before the code is looked at: a nonzero Startup result only warns, and the plug-in
    // still gets its Shutdown later. One that broke a rule never reaches this line, so it gets
    // none.
    started_.push_back(&plugin);
    if (result != 0)
      Terminal::warning("the automation plug-in '" + plugin.name() + "' reported " + CodeText(result) +
                        " when it started");
  }
}

void AutomationPlugins::shutdownAll() {
  while (!started_.empty()) {
    Plugin& plugin = *started_.back();
    // Taken off the list before the call, so that no plug-in is shut down twice, even if
    // shutdownAll is entered again meanwhile. With A then B started, B goes first.
    started_.pop_back();
    const HostStatus result = call(plugin, kHostCallerInterface, kHostSelectorShutdown, nullptr);
    std::vector<std::string> broken = session_.takeViolations();
    if (!broken.empty())
      Terminal::warning("the automation plug-in '" + plugin.name() + "' broke the interface's rules: it " +
                        broken.front());
    else if (result != 0)
      Terminal::warning("the automation plug-in '" + plugin.name() + "' reported " + CodeText(result) +
                        " when it shut down");
    // Looked at only after Shutdown, which is the plug-in's last chance to release what it
    // acquired since Startup.
    std::vector<std::string> held = SuiteRegistry::outstanding(session_.actions().ledgerOf(&plugin));
    if (!held.empty())
      Terminal::warning("the automation plug-in '" + plugin.name() + "' shut down still holding the suite(s) " +
                        Join(held));
  }
}

namespace {

// Call this before using a result code, since a broken rule outweighs whatever the plug-in
// returned. Only the first violation is named in the message.
void ThrowIfBroken(HostSession& session, const Plugin& plugin) {
  std::vector<std::string> broken = session.takeViolations();
  if (!broken.empty())
    throw HostFailure(kExitPluginContract,
                      "the plug-in '" + plugin.name() + "' broke the interface's rules: it " + broken.front());
}

// The kind is tested first, so a filter is refused without being loaded.
void CheckAutomation(Plugin& plugin) {
  if (plugin.manifest().kind != PluginKind::Automation)
    throw HostFailure(kExitPluginLoad, "'" + plugin.name() + "' is a filter, not an automation plug-in");
  plugin.load();
}

}  // namespace

void AutomationPlugins::about(Plugin& plugin) {
  CheckAutomation(plugin);
  const HostStatus result = call(plugin, kHostCallerInterface, kHostSelectorAbout, nullptr);
  ThrowIfBroken(session_, plugin);
  // Cancelling the box is a normal way to leave it, not an error.
  if (result != 0 && result != kHostErrUserCancelled)
    throw HostFailure(kExitPluginError, "the plug-in '" + plugin.name() + "' reported " + CodeText(result) +
                                            " from its About box");
}

HostStatus AutomationPlugins::doIt(Plugin& plugin, int32_t playInfo, const Descriptor* descriptor) {
  CheckAutomation(plugin);
  HostActionParameters parameters{};
  parameters.playInfo = playInfo;
  parameters.recordInfo = kHostRecordDialogOptional;
  // The plug-in works on a copy that the session's descriptor table owns, so its changes do not
  // reach the caller's descriptor. Without a descriptor the parameter stays null.
  Descriptor* object = descriptor ? session_.descriptors().add(std::make_unique<Descriptor>(*descriptor)) : nullptr;
  parameters.descriptor = reinterpret_cast<HostActionDescriptor>(object);
  const HostStatus result = call(plugin, kHostCallerAction, kHostSelectorDoIt, &parameters);
  // The copy is removed before the violation check, because a throw from there would leave it in
  // the table.
  if (object) session_.descriptors().remove(object);
  ThrowIfBroken(session_, plugin);
  // Unlike about, a nonzero code is not turned into a failure here; the caller decides what it
  // means.
  return result;
}

}  // namespace plughost
