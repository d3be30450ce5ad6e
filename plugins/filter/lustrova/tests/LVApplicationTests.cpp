// Lustrova's product object: the portrait filter it hands the application,
// the automatic skin mask measured from the image before the dialog opens,
// the mask status, and the About and Help commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LVApplication.h"
#include "LVImageFilter.h"
#include "LustrovaFilter.h"
#include "core/Image.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/FakeImageProvider.h"
#include "core/tests/UserGuideTestSupport.h"
#include "workbench/tests/ProductAboutTestSupport.h"

namespace {

constexpr long kMaskKeys[5] = {'lvSh', 'lvSs', 'lvSt', 'lvSr', 'lvHw'};

// An application with Lustrova's product object, tables and image filter,
// as the application's Init leaves them.
class LustrovaProduct : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Product = new CLVApplication(&m_Application);
    m_Application.SetFunction(m_Product);
    m_Application.SetImageFilter(m_Product->NewImageFilter());
    m_Product->InitFilterParams();
    m_Product->InitPrefParams();
  }
  CValue* Current(long key) { return m_Application.GetSession()->GetCurrent()->GetByKey(key); }
  void SetPreference(long key, int value) { m_Application.GetPreferences()->GetByKey(key)->SetInt(value); }
  // The image the product measures.
  void SetImage(int w, int h, FakeImageProvider::SourceFn source) {
    m_Application.SetImageDataProvider(new FakeImageProvider(w, h, false, std::move(source)));
  }
  std::vector<int> Automatic() {
    return {m_Product->GetAutoH(), m_Product->GetAutoS(), m_Product->GetAutoL(), m_Product->GetAutoR(),
            m_Product->GetAutoHW()};
  }
  void SetAutomatic(const std::vector<int>& values) {
    m_Product->SetAutoH(values[0]);
    m_Product->SetAutoS(values[1]);
    m_Product->SetAutoL(values[2]);
    m_Product->SetAutoR(values[3]);
    m_Product->SetAutoHW(values[4]);
  }
  std::vector<int> CurrentMask() {
    std::vector<int> v;
    for (long key : kMaskKeys) v.push_back(Current(key)->GetInt());
    return v;
  }

  FakeApplication m_Application;
  CLVApplication* m_Product = nullptr;  // owned by the application
};

TEST_F(LustrovaProduct, TheHostEntryBuildsLustrovasProductObject) {
  CApplicationFunction* function = NewApplicationFunction(&m_Application);
  EXPECT_NE(dynamic_cast<CLVApplication*>(function), nullptr);
  EXPECT_EQ(function->GetApplication(), &m_Application);
  CGenericDialog* window = function->NewMainWindow();
  EXPECT_NE(dynamic_cast<CLustrovaFilter*>(window), nullptr);
  delete window;
  delete function;
  EXPECT_EQ(Automatic(), std::vector<int>(5, 0));  // nothing measured yet
}

// Lustrova's About box has a caption of its own.
TEST_F(LustrovaProduct, AboutShowsLustrovasTitleAndVersion) {
  wbtest::ExpectProductAbout(m_Application, "About Lustrova", "Lustrova Plug-in", "v2.3.5 (build 2352)");
}

TEST_F(LustrovaProduct, TheImageFilterIsThePortraitFilterWithTheFixedProfile) {
  auto* filter = dynamic_cast<CLVImageFilter*>(m_Application.GetImageFilter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetValueProvider(), &m_Application);
  EXPECT_FALSE(filter->IsProfiling());
  ZPNOISEPROFILE* profile = filter->GetProfile();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->count, 7);
  EXPECT_EQ(profile->level[0].threshold[0][0], 128);
  EXPECT_EQ(profile->level[2].threshold[3][1], 192 >> 4);
  CImageFilter* other = m_Product->NewImageFilter();
  EXPECT_NE(dynamic_cast<CImageZPBaseFilter*>(other)->GetProfile(), profile);
  delete other;
}

// The automatic values of small synthetic images, with and without centre
// weighting, as a separate transcription of the measurement computes them.
TEST_F(LustrovaProduct, AutomaticMaskOfSyntheticImages) {
  struct Case {
    const char* name;
    int w, h;
    std::function<int(int, int, int)> source;
    std::vector<int> plain;
    std::vector<int> centreWeighted;
  };
  auto skin = [](int, int, int c) { return c == 0 ? 200 : c == 1 ? 150 : 120; };
  const Case cases[] = {
      {"uniform skin", 64, 64, skin, {100, 40, 62, 62, 31}, {100, 40, 62, 62, 31}},
      {"skin beside a dark brown", 60, 40,
       [](int x, int, int c) { return x < 30 ? (c == 0 ? 200 : c == 1 ? 150 : 120) : (c == 0 ? 90 : c == 1 ? 60 : 40); },
       {106, 39, 43, 62, 31}, {102, 40, 57, 62, 31}},
      {"warm gradient", 80, 50,
       [](int x, int y, int c) { return c == 0 ? 120 + x : c == 1 ? 80 + y : 60 + (x * y) % 40; },
       {99, 36, 45, 82, 100}, {97, 36, 46, 82, 100}},
      // No hue below 32 of 256: every bin stays 0.
      {"blue", 30, 20, [](int, int, int c) { return c == 0 ? 20 : c == 1 ? 40 : 200; }, {0, 0, 0, 62, 20},
       {0, 0, 0, 62, 20}},
      // Under 4 pixels a side there is no central circle to weigh by.
      {"tiny", 3, 3, [](int x, int y, int c) { return c == 0 ? 200 + x : c == 1 ? 150 + y : 120; },
       {104, 40, 62, 62, 31}, {105, 40, 62, 62, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetImage(c.w, c.h, c.source);
    SetPreference('prCw', 0);
    m_Product->CalcDefaultMask();
    EXPECT_EQ(Automatic(), c.plain);
    SetPreference('prCw', 1);
    m_Product->CalcDefaultMask();
    EXPECT_EQ(Automatic(), c.centreWeighted);
  }
}

// Long sides from 600 are reduced to 300..599 pixels before measuring.
TEST_F(LustrovaProduct, ImagesFrom600PixelsAreReducedBeforeTheyAreMeasured) {
  const struct {
    int w, h;
    int measuredW, measuredH;
  } cases[] = {{599, 300, 599, 300}, {600, 400, 300, 200}, {1300, 700, 325, 175}, {250, 1800, 41, 300}};
  for (const auto& c : cases) {
    auto* provider = new FakeImageProvider(c.w, c.h, false, [](int, int, int) { return 128; });
    m_Application.SetImageDataProvider(provider);
    m_Product->CalcDefaultMask();
    // The reduced copy is the newest image the provider caches.
    CImage reduced;
    reduced.SetSize(c.w, c.h);
    const int longSide = std::max(c.w, c.h);
    reduced.SetTileSize(longSide, 1);
    reduced.SetScale(static_cast<float>(longSide / (longSide < 600 ? 1 : longSide / 300)) / longSide);
    reduced.SetForced8Bit(true);
    CCacheImage* cached = provider->FindCachedImage(&reduced);
    ASSERT_NE(cached, nullptr) << c.w << " x " << c.h;
    ASSERT_EQ(cached->GetTileCount(), 1);
    EXPECT_EQ(cached->GetTile(0)->GetWidth(), c.measuredW) << c.w << " x " << c.h;
    EXPECT_EQ(cached->GetTile(0)->GetHeight(), c.measuredH) << c.w << " x " << c.h;
  }
}

// A host that refuses the pixels leaves the values as they were, instead of
// measuring planes that were never read.
TEST_F(LustrovaProduct, AnImageThatCannotBeReadLeavesTheAutomaticValues) {
  SetAutomatic({11, 22, 33, 44, 55});
  auto* provider = new FakeImageProvider(400, 300, false, [](int, int, int) { return 128; });
  provider->failLoadAt.insert(0);
  m_Application.SetImageDataProvider(provider);
  m_Product->CalcDefaultMask();
  EXPECT_EQ(Automatic(), (std::vector<int>{11, 22, 33, 44, 55}));
  // Without an image (the About call) nothing is measured either.
  m_Application.SetImageDataProvider(nullptr);
  delete provider;
  m_Product->CalcDefaultMask();
  EXPECT_EQ(Automatic(), (std::vector<int>{11, 22, 33, 44, 55}));
}

TEST_F(LustrovaProduct, TheMaskStatusDecidesWhatTheMaskBecomes) {
  SetAutomatic({120, 30, 60, 70, 45});
  // The values the dialog opened with.
  CValueDataList* initial = m_Application.GetSession()->GetInitial();
  initial->FillFrom(m_Application.GetSession()->GetCurrent());
  const int opened[5] = {80, 55, 65, 45, 90};
  for (int i = 0; i < 5; ++i) initial->GetByKey(kMaskKeys[i])->SetInt(opened[i]);

  Current('lvMn')->SetInt(CLVApplicationMeta::kMaskAuto);
  m_Product->SwitchMask();
  EXPECT_EQ(CurrentMask(), (std::vector<int>{120, 30, 60, 70, 45}));
  Current('lvMn')->SetInt(CLVApplicationMeta::kMaskLastUsed);
  m_Product->SwitchMask();
  EXPECT_EQ(CurrentMask(), (std::vector<int>{80, 55, 65, 45, 90}));
  Current('lvSh')->SetInt(7);
  Current('lvMn')->SetInt(CLVApplicationMeta::kMaskCustom);
  m_Product->SwitchMask();
  EXPECT_EQ(Current('lvSh')->GetInt(), 7);
  // "Last Used" with one of the five missing from the opened values: nothing.
  CValueDataList partial;
  for (int i = 0; i < 4; ++i) partial.Add(CValueData(kMaskKeys[i], 1));
  *initial = partial;
  Current('lvMn')->SetInt(CLVApplicationMeta::kMaskLastUsed);
  m_Product->SwitchMask();
  EXPECT_EQ(Current('lvSh')->GetInt(), 7);
}

// The automatic values may lie outside a value's range (a hue of 206): they
// are stored as they are.
TEST_F(LustrovaProduct, AutomaticValuesAreStoredUnclamped) {
  m_Product->SetAutoH(206);
  m_Product->SwitchMask();  // 'lvMn' is "Auto" by default
  EXPECT_EQ(Current('lvSh')->GetInt(), 206);
}

TEST_F(LustrovaProduct, LoadingMeasuresTheMaskAndSelectingAPresetAppliesTheStatus) {
  SetImage(64, 64, [](int, int, int c) { return c == 0 ? 200 : c == 1 ? 150 : 120; });
  m_Product->OnLoadApplication();
  EXPECT_EQ(CurrentMask(), (std::vector<int>{100, 40, 62, 62, 31}));
  // "Custom" keeps the user's mask; the values are still measured.
  for (long key : kMaskKeys) Current(key)->SetInt(9);
  Current('lvMn')->SetInt(CLVApplicationMeta::kMaskCustom);
  m_Product->SetAutoH(0);
  m_Product->OnLoadApplication();
  EXPECT_EQ(m_Product->GetAutoH(), 100);
  EXPECT_EQ(CurrentMask(), std::vector<int>(5, 9));
  // "Default" sets the status back to "Auto", whose values then apply.
  m_Application.LoadPresets(true);
  ASSERT_TRUE(m_Application.GetSession()->SelectPreset('setA'));
  EXPECT_EQ(CurrentMask(), (std::vector<int>{100, 40, 62, 62, 31}));
}

TEST_F(LustrovaProduct, TheMaskIsCustomWhenItIsNeitherTheAutomaticNorTheOpenedOne) {
  SetAutomatic({120, 30, 60, 70, 45});
  CValueDataList* initial = m_Application.GetSession()->GetInitial();
  initial->FillFrom(m_Application.GetSession()->GetCurrent());  // the table defaults
  m_Product->SwitchMask();
  EXPECT_FALSE(m_Product->IsCurrentMaskCustom());  // the automatic values
  for (int i = 0; i < 5; ++i) Current(kMaskKeys[i])->SetInt(initial->GetByKey(kMaskKeys[i])->GetInt());
  EXPECT_FALSE(m_Product->IsCurrentMaskCustom());  // the opened values
  Current('lvSr')->SetInt(Current('lvSr')->GetInt() + 1);
  EXPECT_TRUE(m_Product->IsCurrentMaskCustom());
  // Keys the opened values lack are not compared.
  CValueDataList withoutLatitude;
  for (long key : {'lvSh', 'lvSs', 'lvSt', 'lvHw'}) withoutLatitude.Add(CValueData(key, Current(key)->GetInt()));
  *initial = withoutLatitude;
  EXPECT_FALSE(m_Product->IsCurrentMaskCustom());
}

// ------------------------------------------------------------------ Help

class LustrovaHelp : public LustrovaProduct, public ::testing::WithParamInterface<bool> {
 protected:
  core_test::UserGuideFolder m_Guide{"Lustrova"};
};

TEST_P(LustrovaHelp, OpensTheUserGuideBesideTheBundleOrSaysItCannot) {
  const bool guidePresent = GetParam();
  const std::filesystem::path guide = m_Guide.Beside("LustrovaPluginUsersGuide.pdf");
  if (guidePresent) std::ofstream(guide) << "%PDF-1.4\n";
  testing::internal::CaptureStderr();
  m_Application.ShowHelp();
  const std::string said = testing::internal::GetCapturedStderr();
  m_Guide.ExpectGuideOpenedOrAlert("LustrovaPluginUsersGuide.pdf", guidePresent, said);
}

INSTANTIATE_TEST_SUITE_P(Guide, LustrovaHelp, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithGuide" : "WithoutGuide");
                         });

}  // namespace
