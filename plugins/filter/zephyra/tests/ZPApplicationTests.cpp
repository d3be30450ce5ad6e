// Zephyra's product object: the noise filter it hands the application, the
// noise profile measured before the dialog opens, and the About and Help
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZPApplication.h"
#include "core/Image.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/FakeImageProvider.h"
#include "core/tests/UserGuideTestSupport.h"
#include "engine/ColorTables.h"
#include "engine/ImageZPFilter.h"
#include "ui/GenericDialog.h"
#include "workbench/tests/ProductAboutTestSupport.h"

namespace {

// An application with Zephyra's product object, tables and image filter,
// as the application's Init leaves them.
class ZephyraProduct : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool tables = (CreateLAB2YCrCbCTables(false), true);
    (void)tables;
    m_Product = new CZPApplication(&m_Application);
    m_Application.SetFunction(m_Product);
    m_Application.SetImageFilter(m_Product->NewImageFilter());
    m_Product->InitFilterParams();
    m_Product->InitPrefParams();
  }
  CImageZPBaseFilter* Filter() { return dynamic_cast<CImageZPBaseFilter*>(m_Application.GetImageFilter()); }

  FakeApplication m_Application;
  CZPApplication* m_Product = nullptr;  // owned by the application
};

TEST_F(ZephyraProduct, TheHostEntryBuildsZephyrasProductObject) {
  CApplicationFunction* function = NewApplicationFunction(&m_Application);
  EXPECT_NE(dynamic_cast<CZPApplication*>(function), nullptr);
  EXPECT_EQ(function->GetApplication(), &m_Application);
  delete function;
}

TEST_F(ZephyraProduct, TheImageFilterIsTheNoiseFilterWithAnEmptyProfile) {
  auto* filter = dynamic_cast<CImageZPFilter*>(m_Application.GetImageFilter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetValueProvider(), &m_Application);
  EXPECT_FALSE(filter->IsProfiling());
  ZPNOISEPROFILE* profile = filter->GetProfile();
  ASSERT_NE(profile, nullptr);
  const ZPNOISEPROFILE zero{};
  EXPECT_EQ(profile->count, 0);
  for (int k = 0; k < kEngineLevels; ++k)
    for (int j = 0; j < 2 * kEngineBands; ++j)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(profile->level[k].threshold[j][c], zero.level[k].threshold[j][c]);
  // Each filter has a profile of its own.
  CImageFilter* other = m_Product->NewImageFilter();
  EXPECT_NE(dynamic_cast<CImageZPBaseFilter*>(other)->GetProfile(), profile);
  delete other;
}

TEST_F(ZephyraProduct, TheProfileOfAFlatGreyImageHoldsTheMinimumNoise) {
  m_Application.SetImageDataProvider(new FakeImageProvider(900, 700, false, [](int, int, int) { return 128; }));
  EXPECT_EQ(m_Product->BuildProfile(), 0);
  ZPNOISEPROFILE* p = Filter()->GetProfile();
  EXPECT_EQ(p->count, 6);
  EXPECT_EQ(p->luminanceOnly, 0);
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < kEngineBands; ++j)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p->level[k].threshold[j][c], 1) << k << " " << j << " " << c;
        EXPECT_GE(p->level[k].threshold[kEngineBands + j][c], 1);
      }
  // The grey was measured on every tile: its band carries the weight.
  int heaviest = 0;
  for (int j = 0; j < kEngineBands; ++j) heaviest = std::max<int>(heaviest, p->level[0].threshold[kEngineBands + j][0]);
  EXPECT_GT(heaviest, 1);
  // The image filter is not switched to measuring by the profiling pass.
  EXPECT_FALSE(Filter()->IsProfiling());
}

// A tile that cannot be loaded leaves the profile unmeasured: the pass
// answers with the scheduler's error, which the application's run ends with.
TEST_F(ZephyraProduct, AProfilingPassWhoseTilesFailToLoadAnswersWithTheError) {
  auto* provider = new FakeImageProvider(1300, 700, false, [](int, int, int) { return 128; });
  provider->failLoadAt.insert(1);
  m_Application.SetImageDataProvider(provider);
  EXPECT_EQ(m_Product->BuildProfile(), -108);  // a load that failed without a host code
}

TEST_F(ZephyraProduct, WithoutAnImageEveryProfileValueIsOne) {
  EXPECT_EQ(m_Product->BuildProfile(), 0);
  ZPNOISEPROFILE* p = Filter()->GetProfile();
  EXPECT_EQ(p->count, 6);
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 2 * kEngineBands; ++j)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p->level[k].threshold[j][c], 1);
}

// ----------------------------------------------------------------- About

TEST_F(ZephyraProduct, AboutShowsZephyrasTitleAndVersion) {
  wbtest::ExpectProductAbout(m_Application, "About", "Zephyra Plug-in", "v5.0.3 (build 5033)");
}

// ------------------------------------------------------------------ Help

class MainWindow : public CGenericDialog {
 public:
  explicit MainWindow(CApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override {}
};

class ZephyraHelp : public ZephyraProduct, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    ZephyraProduct::SetUp();
    m_Guide = std::make_unique<core_test::UserGuideFolder>("Zephyra");
  }
  void TearDown() override {
    m_Application.SetMainWindow(nullptr);
    m_Guide.reset();
  }
  std::unique_ptr<core_test::UserGuideFolder> m_Guide;
};

TEST_P(ZephyraHelp, OpensTheUserGuideBesideTheBundleOrSaysItCannot) {
  const auto [guidePresent, withMainWindow] = GetParam();
  const std::filesystem::path guide = m_Guide->Beside("ZephyraPluginUsersGuide.pdf");
  if (guidePresent) std::ofstream(guide) << "%PDF-1.4\n";
  MainWindow window(&m_Application);
  if (withMainWindow) m_Application.SetMainWindow(&window);

  testing::internal::CaptureStderr();
  m_Application.ShowHelp();
  const std::string said = testing::internal::GetCapturedStderr();

  m_Guide->ExpectGuideOpenedOrAlert("ZephyraPluginUsersGuide.pdf", guidePresent, said);
}

INSTANTIATE_TEST_SUITE_P(GuideAndWindow, ZephyraHelp, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "WithGuide" : "WithoutGuide") +
                                  (std::get<1>(info.param) ? "AndMainWindow" : "AndNoWindow");
                         });

}  // namespace
