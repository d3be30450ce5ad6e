// Kestrix's product object: the grain filter it hands the application and
// the data provider's 16-bit range, the fixed grain profile, the host
// descriptor that holds only the settings, and the About and Help commands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GrainImageFilter.h"
#include "GrainProfiler.h"
#include "KestrixTestSupport.h"
#include "core/ImagePSDataProvider.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "core/tests/UserGuideTestSupport.h"
#include "workbench/tests/ProductAboutTestSupport.h"

namespace {

using namespace kxtest;

// Runs the plug-in's application object against a fake host and compares what it reports with
// fixed values. In the first two tests a document description becomes a host, a host call is
// opened on that host, and only then is the application initialised, so the application is
// destroyed before the other two. The descriptor test keeps one host across several applications,
// because the recorded settings travel from one to the next through it. The About and Help tests
// start from the ready-made KestrixApp instead.
FakeFilterHost::Document Doc(int16_t mode, int planes, int depth) {
  FakeFilterHost::Document d;
  d.width = 40;
  d.height = 30;
  d.depth = depth;
  d.colourPlanes = planes;
  d.imageMode = mode;
  return d;
}

// The application's initialisation on a host image: the grain filter with
// its fixed profile, and the provider keeping the host's 16-bit range.
TEST(KestrixProduct, InitialisationMakesTheGrainFilterAndItsProfile) {
  struct Case {
    int16_t mode;
    int planes;
    int depth;
    bool greyscale;
  };
  // Lab has three planes and counts as colour, so only the two grey modes, at 8 and 16 bits,
  // expect greyscale.
  for (const Case& c : {Case{kHostModeRGB16, 3, 16, false}, Case{kHostModeGrayScale, 1, 8, true},
                        Case{kHostModeGrayScale16, 1, 16, true}, Case{kHostModeLab, 3, 8, false}}) {
    FakeFilterHost host(Doc(c.mode, c.planes, c.depth));
    FakeHostCall call(host);
    CPSPluginApplication app;
    ASSERT_TRUE(app.Init(NewApplicationFunction(&app)));
    auto* filter = dynamic_cast<Grain::CImageZPFilter*>(app.GetImageFilter());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->IsGreyscaleImage(), c.greyscale) << c.mode;
    auto* provider = dynamic_cast<CImagePSDataProvider*>(app.GetImageDataProvider());
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->KeepsHostRange16());
    ZPNOISEPROFILE* profile = filter->GetProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->count, 3);
    for (int L = 0; L < 3; ++L) {
      EXPECT_EQ(profile->level[L].bands, 11);
      EXPECT_EQ(profile->level[L].index, L);
      // The 22 rows read here are twice the 11 bands the level reports, so the rows past the band
      // count must be zero as well.
      for (int b = 0; b < 22; ++b)
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(profile->level[L].threshold[b][ch], 0);
    }
    EXPECT_FALSE(app.GetFunction()->HasOutputOptions());
  }
  Grain::CImageZPProfiler profiler;
  EXPECT_FALSE(profiler.BuildProfile(nullptr));
}

// A dialog run records the settings document alone; replayed, it gives the
// same values back and the play option decides the dialog.
TEST(KestrixProduct, TheDescriptorHoldsTheSettingsAlone) {
  FakeFilterHost host(Doc(kHostModeRGB, 3, 8));
  FakeHostCall call(host);
  FakeFilterHost::Descriptor recorded;
  {
    // The recording application lives in its own scope and is gone before the replay, so the
    // values checked later cannot come from its session.
    CPSPluginApplication app;
    app.Init(NewApplicationFunction(&app));
    app.FillProductPresets(TRANSLATOR::_GenericPresets);
    ASSERT_TRUE(app.GetSession()->SelectPreset('seKO'));
    CValueList* current = app.GetSession()->GetCurrent();
    current->GetByKey('stvS')->SetInt(static_cast<int>('seKO'));
    // This value is set by hand on top of the preset, and the replay has to bring it back as 1.
    current->GetByKey('kxFa')->SetInt(1);
    host.EnableWriteProcs();
    EXPECT_EQ(app.WriteScriptParameters(), 0);
    const FakeFilterHost::Descriptor* out = host.OutgoingDescriptor();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ((*out)[0].key, static_cast<HostKeyID>('pdRw'));
    EXPECT_EQ((*out)[0].data.find('\0'), std::string::npos);
    recorded = *out;
  }
  for (auto [play, dialog] : {std::pair<int16_t, bool>{kHostPlaySilent, false}, {kHostPlayShowDialog, true}}) {
    FakeFilterHost::Descriptor incoming = recorded;
    FakeFilterHost::Entry console;
    // An integer entry with another key is added to the recorded one. The replay must still
    // succeed, and IsRunningFromConsole must stay false although the entry holds 1.
    console.key = 'cnRn';
    console.type = kHostTypeInteger;
    console.integer = 1;
    incoming.push_back(console);
    host.SetIncomingDescriptor(incoming, play, false);
    CPSPluginApplication app;
    app.Init(NewApplicationFunction(&app));
    // Starts as the opposite of the expected answer, so a read that leaves the flag untouched
    // fails: for the silent play it begins true and must come back false.
    bool showDialog = !dialog;
    EXPECT_EQ(app.ReadScriptParameters(&showDialog), 0);
    EXPECT_EQ(showDialog, dialog);
    CValueList* current = app.GetSession()->GetCurrent();
    // This test never sets stvK or kxFs directly, unlike kxFa and stvS below.
    EXPECT_EQ(current->GetByKey('stvK')->GetInt(), 25);
    EXPECT_EQ(current->GetByKey('kxFs')->GetInt(), 1);
    EXPECT_EQ(current->GetByKey('kxFa')->GetInt(), 1);
    EXPECT_EQ(current->GetByKey('stvS')->GetInt(), static_cast<int>('seKO'));
    EXPECT_FALSE(app.IsRunningFromConsole());
  }
}

// ----------------------------------------------------------------- About

TEST(KestrixProduct, AboutShowsKestrixsTitleAndVersion) {
  KestrixApp k;
  wbtest::ExpectProductAbout(k.app, "About", "Kestrix Plug-in", "v2.0.1 (build 2013)");
}

// ------------------------------------------------------------------ Help

class KestrixHelp : public testing::TestWithParam<bool> {
 protected:
  core_test::UserGuideFolder m_Guide{"Kestrix"};
};

TEST_P(KestrixHelp, OpensTheUserGuideBesideTheBundleOrSaysItCannot) {
  const bool guidePresent = GetParam();
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before ShowHelp looks for it.
  if (guidePresent) std::ofstream(m_Guide.Beside("KestrixPluginUsersGuide.pdf")) << "%PDF-1.4\n";
  KestrixApp k;
  // Capturing starts after the application is built, so anything printed during its construction
  // stays out of the text that is checked.
  testing::internal::CaptureStderr();
  k.app.ShowHelp();
  const std::string said = testing::internal::GetCapturedStderr();
  m_Guide.ExpectGuideOpenedOrAlert("KestrixPluginUsersGuide.pdf", guidePresent, said);
}

INSTANTIATE_TEST_SUITE_P(Guide, KestrixHelp, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Present" : "Missing"); });

}  // namespace
