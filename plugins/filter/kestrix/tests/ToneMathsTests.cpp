// The tone, toning and colour curves and the 16-bit conversions of the tone
// pass, and the pass itself on small tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "KestrixTestSupport.h"
#include "ToneMaths.h"
#include "TonePass.h"

namespace {

using namespace kxtest;
using namespace TARVELLO_NS::Grain;
using Grain::FILTERSETTINGS;
using Grain::ZPNOISEFILTER;

std::vector<int32_t> ToneCurve(int range, int grey, int black, int white, int cs, int cm, int ch, int bs, int bm,
                               int bh) {
  std::vector<int32_t> table(static_cast<size_t>(range) + 1, 12345);
  double cache[50] = {};
  PreCalculateYContrastSub(cache, range, table.data(), grey, black, white, cs, cm, ch, bs, bm, bh);
  return table;
}

TEST(ToneCurve, NeutralSettingsGiveNoOffset) {
  for (int range : {kToneRange16, kToneRange8}) {
    const std::vector<int32_t> t = ToneCurve(range, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int32_t v) { return v == 0; })) << range;
  }
}

TEST(ToneCurve, EveryEntryKeepsTheSumInsideTheRange) {
  struct Case {
    int cs, cm, ch, bs, bm, bh, grey, black, white;
  };
  const Case cases[] = {{256, 256, 256, 0, 0, 0, 0, 0, 0},       {-256, -256, -256, 0, 0, 0, 0, 0, 0},
                        {0, 0, 0, 256, 256, 256, 0, 0, 0},       {0, 0, 0, -256, -256, -256, 0, 0, 0},
                        {100, -50, 200, 50, -120, 80, 128, -128, 128}, {0, 0, 0, 0, 0, 0, -128, 128, -128}};
  for (const Case& c : cases) {
    const std::vector<int32_t> t = ToneCurve(kToneRange16, c.grey, c.black, c.white, c.cs, c.cm, c.ch, c.bs, c.bm, c.bh);
    for (int x = 0; x <= kToneRange16; ++x) {
      ASSERT_GE(x + t[x], 0) << x;
      ASSERT_LE(x + t[x], kToneRange16) << x;
    }
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[kToneRange16], 0);
  }
}

TEST(ToneCurve, BrightnessAndContrastMoveTheCurveTheirWay) {
  const int R = kToneRange16;
  // Shadows brightness: 0 at black, rising toward the dark point.
  const std::vector<int32_t> shadows = ToneCurve(R, 0, 0, 0, 0, 0, 0, 256, 0, 0);
  EXPECT_EQ(shadows[0], 0);
  EXPECT_GT(shadows[R / 8], 0);
  EXPECT_GT(shadows[R / 4], shadows[R / 16]);
  // Midtones brightness raises the middle, highlights brightness lowered
  // pulls the light end down.
  EXPECT_GT(ToneCurve(R, 0, 0, 0, 0, 0, 0, 0, 100, 0)[R / 2], 0);
  EXPECT_LT(ToneCurve(R, 0, 0, 0, 0, 0, 0, 0, 0, -100)[7 * R / 8], 0);
  // Contrast lowers the dark point's region and raises the light one's.
  const std::vector<int32_t> contrast = ToneCurve(R, 0, 0, 0, 0, 100, 0, 0, 0, 0);
  EXPECT_LT(contrast[R / 4], 0);
  EXPECT_GT(contrast[3 * R / 4], 0);
}

TEST(ToningCurves, SplitPointAndValues) {
  const int R = kToneRange16;
  double cache[50] = {};
  std::vector<int32_t> t(static_cast<size_t>(R) + 1);
  PreCalculateToningSub(cache, R, t.data(), -1000, 3000, 0);
  EXPECT_EQ(t[0], -1000);
  EXPECT_EQ(t[R], 3000);
  EXPECT_EQ(t[R / 2], 1000);
  PreCalculateToningSub(cache, R, t.data(), -1000, 3000, -128);
  EXPECT_EQ(t[(R * 128) >> 9], 1000);
  PreCalculateToningSub(cache, R, t.data(), -1000, 3000, 128);
  EXPECT_EQ(t[(R * 384) >> 9], 1000);
  // The same toner at both ends is flat (truncated spline values: within
  // one of it).
  PreCalculateToningSub(cache, R, t.data(), 700, 700, 40);
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int32_t v) { return v == 700 || v == 699; }));

  struct Case {
    int greenRed, blueYellow, strength;
    bool eightBit;
    int cr, cb;
  };
  const Case cases[] = {
      {128, 0, 1024, false, 22479, 0},   {-128, 0, 1024, false, -22471, 0}, {0, 128, 1024, false, 0, -22471},
      {0, -128, 1024, false, 0, 22479},  {40, 40, 512, false, 3512, -3511}, {128, -128, 1024, true, 11196, 11196},
      {0, 0, 1024, false, 0, 0},
  };
  for (const Case& c : cases) {
    int cr = 1, cb = 1;
    ToningValues(c.greenRed, c.blueYellow, c.strength, c.eightBit, &cr, &cb);
    EXPECT_EQ(cr, c.cr) << c.greenRed << " " << c.blueYellow;
    EXPECT_EQ(cb, c.cb) << c.greenRed << " " << c.blueYellow;
  }
}

TEST(ColourTables, ColoursHoldTheirValuesAtTheirCentres) {
  double cache[50] = {};
  const int T = kHueTableSize;
  auto at = [&](double degrees, bool doublePositive) {
    const int x = static_cast<int>(degrees * T / 360.0);
    return CalcHSLValues(cache, true, T, x, 10, 20, -30, 40, 50, -60, 70, doublePositive, false);
  };
  // The spline is truncated: within one of 64 times the colour's value.
  struct Case {
    double degrees;
    bool doublePositive;
    int value;
  };
  const Case cases[] = {{0, false, 640},  {60, false, -1920}, {120, false, 2560}, {180, false, 3200},
                        {240, false, -3840}, {300, false, 4480}, {30, false, 1280}, {120, true, 5120},
                        {60, true, -1920}};
  for (const Case& c : cases) EXPECT_NEAR(at(c.degrees, c.doublePositive), c.value, 1) << c.degrees;
  // All zero: flat zero.
  for (int x = 0; x < T; x += 997) EXPECT_EQ(CalcHSLValues(cache, x == 0, T, x, 0, 0, 0, 0, 0, 0, 0, true, false), 0);
}

TEST(ColourTables, BlackAndWhiteMixesBalanceAndResponse) {
  ZPNOISEFILTER r{};
  r.monochrome = 1;
  r.monoBalance[0] = 60;   // reds
  r.monoBalance[4] = -30;  // greens
  r.monoResponse[6] = 24;  // blues
  auto tables = std::make_unique<GRAINTONETABLES>();
  PreCalculateYContrast(tables.get(), 48, &r, ToneTableRequest{});
  // k = -(60 - 30) / 6 = -5 for every colour.
  EXPECT_EQ(tables->lightnessTable[0], 64 * (60 - 5));
  EXPECT_EQ(tables->lightnessTable[kHueTableSize / 3], 64 * (-30 - 5));
  EXPECT_EQ(tables->lightnessTable[2 * kHueTableSize / 3], 64 * (24 - 5));
  EXPECT_TRUE(tables->built);
  EXPECT_TRUE(ToneTablesMatch(tables->builtFrom, r));
  ZPNOISEFILTER other = r;
  other.monoResponse[6] = 25;
  EXPECT_FALSE(ToneTablesMatch(tables->builtFrom, other));
  other = r;
  other.lumaGrainAmount = 90;  // grain only: the tables still serve
  EXPECT_TRUE(ToneTablesMatch(tables->builtFrom, other));
}

TEST(Conversions, RgbThroughHslAndPolarLabComesBack) {
  std::vector<uint16_t> px;
  for (int r = 0; r <= 32767; r += 4681)
    for (int g = 0; g <= 32767; g += 4681)
      for (int b = 0; b <= 32767; b += 4681) px.insert(px.end(), {0, uint16_t(r), uint16_t(g), uint16_t(b)});
  const std::vector<uint16_t> original = px;
  const int n = static_cast<int>(px.size() / 4);
  ConvertRGBToHSL16(px.data(), n);
  std::vector<uint16_t> hsl = px;
  ConvertHSLToRGB16(px.data(), n);
  for (size_t i = 0; i < px.size(); ++i) ASSERT_NEAR(px[i], original[i], 16) << i;
  // Greys have neither hue nor saturation; lightness is the mean of max and min.
  EXPECT_EQ(hsl[1], 0);
  EXPECT_EQ(hsl[2], 0);
  // HSL to polar Lab and back keeps lightness exactly, hue and saturation
  // within the rounding of the polar form.
  std::vector<uint16_t> lab = hsl;
  ConvertHSLToLab16(lab.data(), n);
  ConvertLabToHSL16(lab.data(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(lab[4 * i + 3], hsl[4 * i + 3]);
    if (hsl[4 * i + 2] > 2000) {
      const int dh = std::abs(lab[4 * i + 1] - hsl[4 * i + 1]);
      EXPECT_LE(std::min(dh, 32767 - dh), 40) << i;
    }
    EXPECT_NEAR(lab[4 * i + 2], hsl[4 * i + 2], 4) << i;
  }
  // Quadrants of the polar hue.
  uint16_t q[4 * 4] = {0, 0, 16383 + 1000, 16383 + 1000, 0, 0, 16383 - 1000, 16383 + 1000,
                       0, 0, 16383 - 1000, 16383 - 1000, 0, 0, 16383, 16383 - 1000};
  ConvertLabToHSL16(q, 4);
  EXPECT_NEAR(q[1], 4096, 2);
  EXPECT_NEAR(q[5], 12288, 2);
  EXPECT_NEAR(q[9], 20479, 2);
  EXPECT_EQ(q[13], 24574);
  for (int64_t v : {0LL, 1LL, 2LL, 15LL, 16LL, 1000000LL, 2147395600LL})
    EXPECT_NEAR(SquareRootNewton(v), std::sqrt(static_cast<double>(v)), 1.0) << v;
}

// The polar conversions pixel by pixel: the chroma is twice the Newton
// root of a^2 + b^2 (kept at 32767) for every a and b of a fine grid and
// the edges of the range, whatever the pixels beside it, and the hue wheel
// gives every hue's cosine and sine as the formula does.
TEST(Conversions, PolarLabTakesEveryPixelAsItsFormulaSays) {
  std::vector<uint16_t> px;
  for (int a = 0; a <= 32767; a += 97)
    for (int b : {0, 1, 2, 16382, 16383, 16384, 16385, 32766, 32767, a, 32767 - a, (a * 7) % 32768})
      px.insert(px.end(), {0, 1000, uint16_t(a), uint16_t(b)});
  std::vector<uint16_t> hsl = px;
  ConvertLabToHSL16(hsl.data(), static_cast<int>(hsl.size() / 4));
  for (size_t i = 0; i < px.size(); i += 4) {
    const int64_t a = px[i + 2] - 16383, b = px[i + 3] - 16383;
    ASSERT_EQ(hsl[i + 2], std::min(2 * SquareRootNewton(a * a + b * b), 32767)) << a << "," << b;
    ASSERT_EQ(hsl[i + 3], 1000);
  }
  std::vector<uint16_t> wheel;
  for (int h = 0; h <= 32767; ++h) wheel.insert(wheel.end(), {0, uint16_t(h), uint16_t((h * 13) % 32768), 500});
  std::vector<uint16_t> lab = wheel;
  ConvertHSLToLab16(lab.data(), static_cast<int>(lab.size() / 4));
  constexpr double kRadians = 0.00019175930253921748;
  for (size_t i = 0; i < wheel.size(); i += 4) {
    const double angle = wheel[i + 1] * kRadians, half = wheel[i + 2] / 2.0;
    ASSERT_EQ(lab[i + 2], std::clamp(static_cast<int>(std::cos(angle) * half) + 16383, 0, 32767)) << wheel[i + 1];
    ASSERT_EQ(lab[i + 3], std::clamp(static_cast<int>(std::sin(angle) * half) + 16383, 0, 32767)) << wheel[i + 1];
  }
}

// The pass on a small tile: neutral settings keep the colours within a
// level, black and white makes the channels equal, the selection keeps the
// pixels it leaves out exactly.
class TonePass : public testing::Test {
 protected:
  PlanarTile<uint8_t> Photo() {
    PlanarTile<uint8_t> t(32, 16);
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x) {
        t.at(0, x, y) = static_cast<uint8_t>(20 + 7 * x);
        t.at(1, x, y) = static_cast<uint8_t>(240 - 6 * x);
        t.at(2, x, y) = static_cast<uint8_t>(30 + 12 * y);
      }
    return t;
  }
  void Run(PlanarTile<uint8_t>& t, ZPNOISEFILTER& r) {
    GrainMemory memory(t.w, t.h, false);
    PreCalculateYContrast(static_cast<GRAINTONETABLES*>(memory.record.productTables), 24, &r, ToneTableRequest{});
    FILTERSETTINGS s{};
    s.noiseFilter = &r;
    s.filterMemory = &memory.record;
    ProcessBCS2(24, &s, &t.record, t.w, t.h, t.w, t.h);
  }
  static ZPNOISEFILTER Neutral() {
    ZPNOISEFILTER r{};
    r.lumaColorsBalance = 256;
    return r;
  }
};

TEST_F(TonePass, NeutralSettingsKeepTheColours) {
  PlanarTile<uint8_t> t = Photo();
  const std::vector<uint8_t> before = t.px;
  ZPNOISEFILTER r = Neutral();
  Run(t, r);
  for (size_t i = 0; i < t.px.size(); ++i) ASSERT_NEAR(t.px[i], before[i], 2) << i;
}

TEST_F(TonePass, BlackAndWhiteGivesGreysAndTheMaskKeepsItsPixels) {
  PlanarTile<uint8_t> t = Photo();
  const std::vector<uint8_t> before = t.px;
  std::vector<uint8_t> mask(static_cast<size_t>(t.w) * t.h, 255);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < 8; ++x) mask[static_cast<size_t>(y) * t.w + x] = x == 7 ? 128 : 0;
  t.SetMask(mask);
  ZPNOISEFILTER r{};
  r.monochrome = 1;
  Run(t, r);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      if (x < 7) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(t.at(c, x, y), before[static_cast<size_t>(c) * t.w * t.h + y * t.w + x]);
      } else if (x > 7) {
        ASSERT_LE(std::abs(t.at(0, x, y) - t.at(1, x, y)), 1) << x << "," << y;
        ASSERT_LE(std::abs(t.at(1, x, y) - t.at(2, x, y)), 1) << x << "," << y;
      }
    }
}

// A colour met again in a tile takes the result it had (its pixels in the
// rows after it and in its own row, whatever else took its place in
// between): a tile of more colours than the pass keeps, each repeated in a
// scattered order and partly under a graded selection, comes out pixel for
// pixel as each pixel run on its own. For 8-bit RGB, Lab and grey tiles.
TEST_F(TonePass, EveryPixelComesOutAsItWouldAlone) {
  constexpr int kW = 700, kH = 300;
  struct Case {
    const char* name;
    int bits;
    bool lab;
  };
  for (const Case c : {Case{"rgb", 24, false}, Case{"lab", 24, true}, Case{"grey", 8, false}}) {
    PlanarTile<uint8_t> t(kW, kH);
    t.record.labMode = c.lab;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::vector<uint32_t> colours(90000);
    for (uint32_t& colour : colours) colour = next() >> 8;
    std::vector<uint8_t> mask(static_cast<size_t>(kW) * kH, 255);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t colour = colours[(next() >> 8) % colours.size()];
        for (int ch = 0; ch < 3; ++ch) t.at(ch, x, y) = static_cast<uint8_t>(colour >> (8 * ch));
        if (y % 7 == 3) mask[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(x % 256);
      }
    t.SetMask(mask);
    const PlanarTile<uint8_t> before = t;
    ZPNOISEFILTER r = Neutral();
    r.masterSaturation = 30;
    r.shadowsToningGreenRed = 40;
    r.shadowsToningStrength = 600;
    r.shadowsBrightness = 20;
    GrainMemory memory(kW, kH, false);
    PreCalculateYContrast(static_cast<GRAINTONETABLES*>(memory.record.productTables), c.bits, &r, ToneTableRequest{});
    FILTERSETTINGS s{};
    s.noiseFilter = &r;
    s.filterMemory = &memory.record;
    ProcessBCS2(c.bits, &s, &t.record, kW, kH, kW, kH);
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 5) {
        PlanarTile<uint8_t> one(1, 1);
        one.record.labMode = c.lab;
        for (int ch = 0; ch < 3; ++ch)
          one.at(ch, 0, 0) = before.px[static_cast<size_t>(ch) * kW * kH + static_cast<size_t>(y) * kW + x];
        one.SetMask({mask[static_cast<size_t>(y) * kW + x]});
        ProcessBCS2(c.bits, &s, &one.record, 1, 1, 1, 1);
        const int channels = c.bits == 8 ? 1 : 3;
        for (int ch = 0; ch < channels; ++ch)
          ASSERT_EQ(t.at(ch, x, y), one.at(ch, 0, 0)) << c.name << " " << x << "," << y << " channel " << ch;
      }
  }
}

}  // namespace
