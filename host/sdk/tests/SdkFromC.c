/* Compiles the whole interface as C and reports a few layout facts, so that
 * the C++ test can check that both languages see the same records. */
#include "tvsdk/HostSDK.h"

#include <stddef.h>

size_t SdkC_FilterRecordSize(void) { return sizeof(HostFilterRecord); }
size_t SdkC_OffsetOfAdvanceState(void) { return offsetof(HostFilterRecord, advanceState); }
size_t SdkC_OffsetOfDescriptorParameters(void) { return offsetof(HostFilterRecord, descriptorParameters); }
size_t SdkC_AboutRecordSize(void) { return sizeof(HostAboutRecord); }
size_t SdkC_OffsetOfAboutPluginRef(void) { return offsetof(HostAboutRecord, plugInRef); }
size_t SdkC_DescriptorSuiteSize(void) { return sizeof(HostActionDescriptorSuite); }
size_t SdkC_AutomationMessageSize(void) { return sizeof(HostAutomationMessage); }
uint32_t SdkC_FourCC(void) { return HOST_FOURCC('p', 'd', 'R', 'w'); }
int32_t SdkC_UnknownSuiteCode(void) { return kHostErrUnknownSuite; }

/* A filter entry written in C type-checks against the interface. */
static void ExampleEntry(int16_t selector, void* record, intptr_t* data, int16_t* result) {
  (void)data;
  if (selector == kFilterSelectorPrepare) {
    HostFilterRecord* fr = (HostFilterRecord*)record;
    fr->bufferSpace = 0;
    fr->maxSpace = 0;
  }
  *result = kHostNoError;
}

HostFilterEntryProc SdkC_ExampleEntry(void) { return ExampleEntry; }
