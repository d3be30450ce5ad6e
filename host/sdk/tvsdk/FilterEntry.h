/*
 * FilterEntry.h - the entry point of a filter plug-in.
 *
 * A filter library exports one function, PluginMain, which the host calls
 * once per step of a filter run:
 *
 *   selector                   record            what the plug-in does
 *   kFilterSelectorAbout 0     HostAboutRecord   shows its About box
 *   kFilterSelectorParameters 1  HostFilterRecord  asks for settings; the host
 *                              calls it before Prepare when it has no recorded
 *                              settings for the run
 *   kFilterSelectorPrepare 2   HostFilterRecord  sets bufferSpace and maxSpace
 *   kFilterSelectorStart 3     HostFilterRecord  the run: requests pixels,
 *                              filters them (advanceState may be called any
 *                              number of times) and may leave requests set
 *   kFilterSelectorContinue 4  HostFilterRecord  called, with the data for the
 *                              requests served, as long as inRect, outRect or
 *                              maskRect is not empty; the plug-in empties them
 *                              when it is done
 *   kFilterSelectorFinish 5    HostFilterRecord  the run is over (also after a
 *                              failed Start or Continue)
 *
 * record: the about record for About, otherwise the filter record; never the
 * one in place of the other.
 * data: a slot the host keeps for the plug-in from call to call (0 at load).
 * result: 0 on entry; the plug-in stores 0 for success,
 *   kHostErrUserCancelled when the user cancelled, or another negative code
 *   for a failure. After a non-zero result the host skips the remaining steps
 *   except Finish.
 *
 * All calls happen on the host's main thread, one at a time.
 */
#ifndef TVSDK_FILTER_ENTRY_H
#define TVSDK_FILTER_ENTRY_H

#include "tvsdk/BasicSuite.h"
#include "tvsdk/FilterRecord.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kFilterSelectorAbout 0
#define kFilterSelectorParameters 1
#define kFilterSelectorPrepare 2
#define kFilterSelectorStart 3
#define kFilterSelectorContinue 4
#define kFilterSelectorFinish 5

/* The name the host looks up in the plug-in library. */
#define kHostFilterEntryName "PluginMain"

typedef struct HostAboutRecord {
  int32_t recordVersion;  /* kHostAboutRecordVersion */
  int32_t recordSize;     /* sizeof(HostAboutRecord) */
  /* Same place as in the filter record. */
  const HostBasicSuite* basicSuite;
  HostPluginRef plugInRef;
  int32_t reserved[8];    /* 0 */
} HostAboutRecord;

#define kHostAboutRecordVersion 1

typedef void (*HostFilterEntryProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);

HOST_PLUGIN_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

TVSDK_EXTERN_C_END

#endif /* TVSDK_FILTER_ENTRY_H */
