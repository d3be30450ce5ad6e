// The automation entry point: the host's basic suite and the console's
// plug-in reference are taken from every message; the interface caller
// starts, stops and shows About, the action caller runs "Do It". Nothing
// thrown on the way reaches the host.
#include <cstring>

#include "ConsoleSuites.h"
#include "TarvelloConsole.h"
#include "core/PluginMain.h"
#include "tvsdk/HostErrors.h"
#include "tvsdk/PluginsSuite.h"

TARVELLO_NS_BEGIN

namespace {
constexpr const char* kAboutText = "Tarvello Plug-in Console 1.2";
}  // namespace

void ShowConsoleAbout() { ShowConsoleAlert(kAboutText); }

HostStatus Execute(HostActionParameters* actionParameters) {
  // The console records nothing into the action.
  if (actionParameters && actionParameters->playInfo == kHostPlayShowDialog) return RunConsoleDialog();
  return 0;
}

HostStatus Startup() {
  StartTarvelloConsole();
  return 0;
}

HostStatus Shutdown() {
  StopTarvelloConsole();
  ReleaseAllSuites();
  return 0;
}

TARVELLO_NS_END

TARVELLO_USING_NS

extern "C" HOST_PLUGIN_EXPORT HostStatus AutoPluginMain(const char* caller, const char* selector, void* message) {
  HostStatus result = 0;
  bool resultSet = false;
  try {
    auto* m = static_cast<HostAutomationMessage*>(message);
    sSPBasic = m ? m->basicSuite : nullptr;
    gPlugInRef = m ? m->plugInRef : nullptr;
    const bool interface = caller && std::strcmp(caller, kHostCallerInterface) == 0;
    const bool action = caller && std::strcmp(caller, kHostCallerAction) == 0;
    if (interface && selector) {
      if (std::strcmp(selector, kHostSelectorAbout) == 0) {
        ShowConsoleAbout();
        result = 0;
        resultSet = true;
      } else if (std::strcmp(selector, kHostSelectorStartup) == 0) {
        result = Startup();
        resultSet = true;
      } else if (std::strcmp(selector, kHostSelectorShutdown) == 0) {
        result = Shutdown();
        resultSet = true;
      }
    } else if (action && selector && std::strcmp(selector, kHostSelectorDoIt) == 0) {
      // The bundle's location, for the window-classes library beside it;
      // without it the dialog finds none, which it reports itself.
      std::memset(&gPlugInFSRef, 0, sizeof gPlugInFSRef);
      if (const HostPluginsSuite* plugins = sSPPlugins.TryGet())
        if (plugins->GetPluginFileSpecification(gPlugInRef, &gPlugInFSRef) != 0)
          std::memset(&gPlugInFSRef, 0, sizeof gPlugInFSRef);
      result = Execute(m ? m->actionParameters : nullptr);
      resultSet = true;
    }
  } catch (...) {
    // A suite that could not be acquired throws the host's code.
    return resultSet ? result : static_cast<HostStatus>(kHostErrNoBasicSuite);
  }
  return result;
}
