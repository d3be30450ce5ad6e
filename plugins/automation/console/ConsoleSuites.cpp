/*
 * Defines the one shared holder for each of the two suites, tied to its name and version.
 */
#include "ConsoleSuites.h"

TARVELLO_NS_BEGIN

THostSuite<HostActionControlSuite> sPSActionControl(kHostActionControlSuiteName, kHostActionControlSuiteVersion);
THostSuite<HostActionReferenceSuite> sPSActionReference(kHostActionReferenceSuiteName,
                                                        kHostActionReferenceSuiteVersion);

TARVELLO_NS_END
