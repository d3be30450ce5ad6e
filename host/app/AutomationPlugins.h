// Automation plug-ins (Kind=automation): plughost loads every one it finds
// when a command that runs plug-ins starts and calls its Startup, so that
// the listeners it installs hear every event of the run; it keeps them
// loaded and calls their Shutdown when it ends. About and "Do It" are
// called on request.
#pragma once

#include <vector>

#include "Descriptor.h"
#include "tvsdk/AutomationEntry.h"

namespace plughost {

class HostSession;
class Plugin;

class AutomationPlugins {
 public:
  explicit AutomationPlugins(HostSession& session);
  // Shuts down the plug-ins still started.
  ~AutomationPlugins();
  AutomationPlugins(const AutomationPlugins&) = delete;
  AutomationPlugins& operator=(const AutomationPlugins&) = delete;

  // Loads and starts every automation plug-in found. One that cannot be
  // loaded or whose Startup fails or breaks the interface's rules is
  // reported as a warning and left out; the others start.
  void startAll();
  // Shutdown of every started plug-in, the last started first. A plug-in
  // that still holds suites afterwards is reported.
  void shutdownAll();
  const std::vector<Plugin*>& started() const { return started_; }

  // The plug-in's About box. Throws HostFailure: kExitPluginLoad when it
  // cannot be loaded, kExitPluginContract when it breaks the interface's
  // rules, kExitPluginError for an error code.
  void about(Plugin& plugin);
  // "Do It": runs the plug-in with the play option (kHostPlayShowDialog or
  // kHostPlaySilent) and the step's descriptor, if any. Returns the
  // plug-in's code; throws HostFailure as about does when it cannot run or
  // breaks the rules.
  HostStatus doIt(Plugin& plugin, int32_t playInfo, const Descriptor* descriptor);

 private:
  HostStatus call(Plugin& plugin, const char* caller, const char* selector, HostActionParameters* parameters);

  HostSession& session_;
  std::vector<Plugin*> started_;
};

}  // namespace plughost
