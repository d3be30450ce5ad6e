/*
 * AutomationEntry.h - the entry point of an automation plug-in.
 *
 * An automation plug-in exports AutoPluginMain. It drives the host through
 * the action suites (ActionControlSuite.h and its neighbours) instead of
 * touching pixels. The host calls it with a caller and a selector:
 *
 *   caller                    selector          when
 *   kHostCallerInterface      kHostSelectorStartup   once, when the host loads
 *                                                    its plug-ins (the plug-in
 *                                                    stays loaded and may
 *                                                    install listeners)
 *   kHostCallerInterface      kHostSelectorShutdown  once, before the host exits
 *   kHostCallerInterface      kHostSelectorAbout     to show the About box
 *   kHostCallerAction         kHostSelectorDoIt      to run the plug-in; the
 *                                                    message's actionParameters
 *                                                    say whether to show its
 *                                                    dialog
 *
 * message points at a HostAutomationMessage. The return value is 0 for
 * success, kHostErrUserCancelled, or an error code.
 */
#ifndef TVSDK_AUTOMATION_ENTRY_H
#define TVSDK_AUTOMATION_ENTRY_H

#include "tvsdk/ActionTypes.h"
#include "tvsdk/BasicSuite.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostCallerInterface "Host Interface"
#define kHostCallerAction "Host Action"

#define kHostSelectorAbout "About"
#define kHostSelectorStartup "Startup"
#define kHostSelectorShutdown "Shutdown"
#define kHostSelectorDoIt "Do It"

/* The name the host looks up in the plug-in library. */
#define kHostAutomationEntryName "AutoPluginMain"

typedef struct HostActionParameters {
  int32_t playInfo;                 /* kHostPlayShowDialog or kHostPlaySilent */
  int32_t recordInfo;
  HostActionDescriptor descriptor;  /* the step's settings, or null */
} HostActionParameters;

typedef struct HostAutomationMessage {
  int32_t messageVersion;  /* kHostAutomationMessageVersion */
  const HostBasicSuite* basicSuite;
  HostPluginRef plugInRef;
  HostActionParameters* actionParameters;  /* kHostSelectorDoIt only, else null */
} HostAutomationMessage;

#define kHostAutomationMessageVersion 1

typedef HostStatus (*HostAutomationEntryProc)(const char* caller, const char* selector, void* message);

HOST_PLUGIN_EXPORT HostStatus AutoPluginMain(const char* caller, const char* selector, void* message);

TVSDK_EXTERN_C_END

#endif /* TVSDK_AUTOMATION_ENTRY_H */
