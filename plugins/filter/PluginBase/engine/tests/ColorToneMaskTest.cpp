// The colour-range weights of the skin-tone mask: the wrapped hue bump, the
// single saturation and lightness bumps and the hue width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/ColorToneMask.h"

TARVELLO_USING_NS

namespace {

constexpr int kN = CColorToneMask::kScale;

// Entries 0..255 of a hue table with the given centre and width, solved
// once at entry 0 as Init does.
std::vector<int> HueTable(int centre, int width) {
  double buffer[CGenericSpline::kMaxKnots];
  std::vector<int> t;
  for (int i = 0; i < 256; ++i) t.push_back(CColorToneMask::CalcHValues(buffer, i == 0, kN, i * 256, centre, width));
  return t;
}

TEST(ColorToneMask, TheHueBumpWrapsAroundRed) {
  const std::vector<int> t = HueTable(0, 2000);
  EXPECT_EQ(t[0], 65535);
  // High hues are weighted like those just above 0, though not identically.
  EXPECT_EQ(t[255], 63753);
  EXPECT_EQ(t[1], 63907);
}

TEST(ColorToneMask, CentresWeighFullyAndTheOppositeHueNotAtAll) {
  CColorToneMask mask;
  mask.Init(128 * 256, 100 * 256, 150 * 256, 8000, 64);
  EXPECT_EQ(mask.GetH(), 128 * 256);
  EXPECT_EQ(mask.GetS(), 100 * 256);
  EXPECT_EQ(mask.GetL(), 150 * 256);
  EXPECT_EQ(mask.GetRadius(), 8000);
  EXPECT_EQ(mask.GetHueTable()[128], 65535);
  EXPECT_EQ(mask.GetSaturationTable()[100], 65535);
  EXPECT_EQ(mask.GetLightnessTable()[150], 65535);
  EXPECT_EQ(mask.GetHueTable()[0], 0);  // half a turn away
  // Hue weights are never negative; far from the centre they vanish.
  for (int i = 0; i < 256; ++i) EXPECT_GE(mask.GetHueTable()[i], 0) << i;
}

TEST(ColorToneMask, HueWidthRunsFromAFiftiethToAFifthOfTheRadius) {
  EXPECT_EQ(CColorToneMask::HueWidth(12800, 128), 2560);
  EXPECT_EQ(CColorToneMask::HueWidth(12800, 0), 256);
  EXPECT_EQ(CColorToneMask::HueWidth(40, 0), 0);
}

// A hue width of 0 puts knots on one another: the hue table is all zero.
TEST(ColorToneMask, AZeroHueWidthWeighsNoHue) {
  CColorToneMask mask;
  mask.Init(0, 32768, 32768, 40, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(mask.GetHueTable()[i], 0) << i;
  EXPECT_EQ(mask.GetSaturationTable()[128], 65535);
}

// Only the hue table is held at 0: saturation and lightness weights far
// from the centre are small but not cut off.
TEST(ColorToneMask, SaturationAndLightnessKeepTheirSmallSwings) {
  double buffer[CGenericSpline::kMaxKnots];
  CColorToneMask::CalcSLValues(buffer, true, kN, 0, 32768, 4000);
  const int far = CColorToneMask::CalcSLValues(buffer, false, kN, 0, 32768, 4000);
  EXPECT_NEAR(far, 89, 1);
  CColorToneMask mask;
  mask.Init(0, 32768, 32768, 2000, 128);
  EXPECT_GT(mask.GetLightnessTable()[0], 0);
  // Outside the bumps (saturation 2 x 2000 wide on either side of entry
  // 128, lightness 2000) every weight is below 1 %.
  for (int i = 0; i < 256; ++i) {
    if (std::abs(i - 128) > 16) {
      EXPECT_LT(std::abs(mask.GetSaturationTable()[i]), 656) << i;
    }
    if (std::abs(i - 128) > 8) {
      EXPECT_LT(std::abs(mask.GetLightnessTable()[i]), 656) << i;
    }
  }
}

TEST(ColorToneMask, ANewMaskHasZeroTables) {
  CColorToneMask mask;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(mask.GetHueTable()[i], 0);
    EXPECT_EQ(mask.GetSaturationTable()[i], 0);
    EXPECT_EQ(mask.GetLightnessTable()[i], 0);
  }
}

}  // namespace
