// The interface headers compile as C and as C++, and both see the same layout.
#include "tvsdk/HostSDK.h"

#include <gtest/gtest.h>

#include <cstddef>

extern "C" {
// Defined in SdkFromC.c and declared again here by hand. C linkage carries no type information, so
// a signature changed on one side only would still link; keep the two lists in step.
size_t SdkC_FilterRecordSize(void);
size_t SdkC_OffsetOfAdvanceState(void);
size_t SdkC_OffsetOfDescriptorParameters(void);
size_t SdkC_AboutRecordSize(void);
size_t SdkC_OffsetOfAboutPluginRef(void);
size_t SdkC_DescriptorSuiteSize(void);
size_t SdkC_AutomationMessageSize(void);
uint32_t SdkC_FourCC(void);
int32_t SdkC_UnknownSuiteCode(void);
HostFilterEntryProc SdkC_ExampleEntry(void);
}

TEST(SdkLayout, CAndCxxAgree) {
  EXPECT_EQ(SdkC_FilterRecordSize(), sizeof(HostFilterRecord));
  // Equal sizes alone would not reveal two fields that swapped places or moved within padding, so
  // offsets are compared as well.
  EXPECT_EQ(SdkC_OffsetOfAdvanceState(), offsetof(HostFilterRecord, advanceState));
  EXPECT_EQ(SdkC_OffsetOfDescriptorParameters(), offsetof(HostFilterRecord, descriptorParameters));
  EXPECT_EQ(SdkC_AboutRecordSize(), sizeof(HostAboutRecord));
  EXPECT_EQ(SdkC_DescriptorSuiteSize(), sizeof(HostActionDescriptorSuite));
  EXPECT_EQ(SdkC_AutomationMessageSize(), sizeof(HostAutomationMessage));
  EXPECT_EQ(SdkC_UnknownSuiteCode(), kHostErrUnknownSuite);
}

TEST(SdkLayout, AboutAndFilterRecordShareTheirHead) {
  // A plug-in takes the basic suite and plug-in reference from the same place
  // whichever record it was given.
  EXPECT_EQ(offsetof(HostAboutRecord, basicSuite), offsetof(HostFilterRecord, basicSuite));
  EXPECT_EQ(offsetof(HostAboutRecord, plugInRef), offsetof(HostFilterRecord, plugInRef));
  // Crosses both language and record: the C offset in the about record against the C++ offset in
  // the filter record.
  EXPECT_EQ(SdkC_OffsetOfAboutPluginRef(), offsetof(HostFilterRecord, plugInRef));
}

TEST(SdkLayout, FourCharacterCodesMatchLiterals) {
  // The value of a multi-character literal is implementation-defined. This expects the first
  // character in the high byte, so 'pdRw' is 0x70645277.
  EXPECT_EQ(SdkC_FourCC(), static_cast<uint32_t>('pdRw'));
  EXPECT_EQ(kHostPropertySignature, static_cast<uint32_t>('8BIM'));
  EXPECT_EQ(kHostPropertyHighResolution, static_cast<uint32_t>('HDPI'));
  EXPECT_EQ(kHostTypeEnumerated, static_cast<uint32_t>('enum'));
  EXPECT_EQ(kHostEventClassAll, static_cast<uint32_t>('All '));
  EXPECT_EQ(static_cast<uint32_t>(kHostErrNoBasicSuite), static_cast<uint32_t>('Parm'));
}

TEST(SdkLayout, EntryWrittenInCRuns) {
  HostFilterRecord fr{};
  // Nonzero start values, like the -1 in result, prove that the zeros checked below were written
  // by the C entry, which clears these fields only for the prepare selector.
  fr.bufferSpace = 5;
  fr.maxSpace = 7;
  int16_t result = -1;
  intptr_t data = 0;
  SdkC_ExampleEntry()(kFilterSelectorPrepare, &fr, &data, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fr.bufferSpace, 0);
  EXPECT_EQ(fr.maxSpace, 0);
}
