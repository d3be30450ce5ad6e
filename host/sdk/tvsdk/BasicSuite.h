/*
 * BasicSuite.h - how a plug-in reaches the host's suites.
 *
 * Every record the host hands a plug-in (the filter record, the about record,
 * the automation message) carries a pointer to the basic suite. All other
 * suites are acquired from it by name and version:
 *
 *     const HostColorSpaceSuite* cs = NULL;
 *     if (basic->AcquireSuite(kHostColorSpaceSuiteName,
 *                             kHostColorSpaceSuiteVersion,
 *                             (const void**)&cs) == 0) {
 *       ...
 *       basic->ReleaseSuite(kHostColorSpaceSuiteName, kHostColorSpaceSuiteVersion);
 *     }
 *
 * Rules:
 *  - A suite pointer is valid from a successful AcquireSuite until the
 *    matching ReleaseSuite.
 *  - Every AcquireSuite made during one call of the plug-in's entry point must
 *    be balanced by a ReleaseSuite before that call returns. The host checks
 *    this and treats an unbalanced call as a fault of the plug-in. (An
 *    automation plug-in that keeps suites from its start-up to its shutdown
 *    balances them over that span instead.)
 *  - A name or version the host does not provide gives kHostErrUnknownSuite
 *    and a null pointer; it is never fatal.
 */
#ifndef TVSDK_BASIC_SUITE_H
#define TVSDK_BASIC_SUITE_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

typedef struct HostBasicSuite {
  /* Looks a suite up by its registered name and version. On success *suite
   * points at the suite's function table; on failure it is set to null and
   * kHostErrUnknownSuite (or kHostErrParam for null arguments) is returned. */
  HostStatus (*AcquireSuite)(const char* name, int32_t version, const void** suite);

  /* Gives back one acquisition of the suite. Releasing a suite that is not
   * held returns kHostErrSuiteNotHeld. */
  HostStatus (*ReleaseSuite)(const char* name, int32_t version);
} HostBasicSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_BASIC_SUITE_H */
