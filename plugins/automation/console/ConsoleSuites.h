// The host suites the console uses beside the framework's holders (the
// action-descriptor and plug-ins suites, core/HostSuites.h). The console
// acquires each on first use and keeps it until Shutdown releases every
// suite: its listener runs between the host's calls of its entry point.
#pragma once

#include "core/HostSuites.h"
#include "tvsdk/ActionControlSuite.h"
#include "tvsdk/ActionReferenceSuite.h"

TARVELLO_NS_BEGIN

extern THostSuite<HostActionControlSuite> sPSActionControl;
extern THostSuite<HostActionReferenceSuite> sPSActionReference;

TARVELLO_NS_END
