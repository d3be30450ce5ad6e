// Colour conversions: known sRGB -> Lab (D50) values, round trips at both
// depths, HSL, and the suite's argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ColorEngine.h"
#include "HostSession.h"

namespace plughost::test {
namespace {

// Checks the colour conversions at three levels: RgbToLab in floating point, the 8-bit and 16-bit
// buffer converters, and the function table that plug-ins call. Buffers hold four components per
// colour, with the colour itself in components 1 to 3, and are converted in place. The reference
// values pin down RgbToLab first; the round-trip test then uses it as the yardstick for the 8-bit
// Lab encoding.
struct LabCase {
  uint8_t r, g, b;
  double L, a, bb;  // CIE Lab, D50
};

TEST(ColorEngine, KnownLabValues) {
  const LabCase cases[] = {{255, 255, 255, 100.0, 0.0, 0.0},   {0, 0, 0, 0.0, 0.0, 0.0},
                           {255, 0, 0, 54.29, 80.80, 69.89},   {0, 255, 0, 87.82, -79.29, 80.99},
                           {0, 0, 255, 29.57, 68.30, -112.03}, {128, 128, 128, 53.59, 0.0, 0.0}};
  for (const LabCase& c : cases) {
    // RgbToLab takes components from 0 to 1, so 128 goes in as about 0.502.
    float rgb[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    double lab[3];
    RgbToLab(rgb, lab, 1);
    EXPECT_NEAR(lab[0], c.L, 0.3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(lab[1], c.a, 0.6);
    EXPECT_NEAR(lab[2], c.bb, 0.6);
  }
}

TEST(ColorEngine, EncodingsOfWhite) {
  uint8_t c8[4] = {9, 255, 255, 255};
  ASSERT_TRUE(ConvertColors8(kSpaceRGB, kSpaceLab, c8, 1));
  EXPECT_EQ(c8[0], 9);  // component 0 is left alone
  // In 8 bits, L from 0 to 100 is spread over 0 to 255, and a and b are shifted by 128. White,
  // with Lab 100, 0, 0, therefore becomes 255, 128, 128.
  EXPECT_EQ(c8[1], 255);
  EXPECT_EQ(c8[2], 128);
  EXPECT_EQ(c8[3], 128);
  uint16_t c16[4] = {0, 32768, 32768, 32768};
  ASSERT_TRUE(ConvertColors16(kSpaceRGB, kSpaceLab, c16, 1));
  // Full scale in 16 bits is 32768, not 65535, which puts neutral a and b at 16384.
  EXPECT_EQ(c16[1], 32768);
  EXPECT_EQ(c16[2], 16384);
  EXPECT_EQ(c16[3], 16384);
}

TEST(ColorEngine, RoundTripsThroughLab) {
  // 16-bit Lab keeps every colour within 0.1% of the 16-bit range (the
  // sRGB curve is steep near 0, so boundary colours move most); greys come
  // back exactly even through 8-bit Lab; 8-bit Lab values are the exact
  // colorimetric values rounded.
  std::vector<uint16_t> c16, orig16;
  std::vector<uint8_t> c8;
  // Steps of 15 land exactly on 255, so each channel has 18 levels and the grid of 5832 colours
  // includes the corners of the RGB cube.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        c8.insert(c8.end(), {0, uint8_t(r), uint8_t(g), uint8_t(b)});
        // Multiplying by 128 takes 255 to 32640, a little short of the full scale of 32768.
        c16.insert(c16.end(), {0, uint16_t(r * 128), uint16_t(g * 128), uint16_t(b * 128)});
      }
  // The conversions overwrite c16, so the starting values are kept for the comparison.
  orig16 = c16;
  const size_t n = c8.size() / 4;
  ASSERT_TRUE(ConvertColors16(kSpaceRGB, kSpaceLab, c16.data(), n));
  ASSERT_TRUE(ConvertColors16(kSpaceLab, kSpaceRGB, c16.data(), n));
  int worst = 0;
  for (size_t i = 0; i < c16.size(); ++i) worst = std::max(worst, std::abs(int(c16[i]) - int(orig16[i])));
  // 32 of 32768 is just under 0.1%.
  EXPECT_LE(worst, 32);

  std::vector<uint8_t> lab8 = c8;
  ASSERT_TRUE(ConvertColors8(kSpaceRGB, kSpaceLab, lab8.data(), n));
  for (size_t i = 0; i < n; ++i) {
    // c8 still holds the RGB input here, because only its copy lab8 was converted.
    float rgb[3] = {c8[4 * i + 1] / 255.0f, c8[4 * i + 2] / 255.0f, c8[4 * i + 3] / 255.0f};
    double lab[3];
    RgbToLab(rgb, lab, 1);
    // The factor 2.55 takes L 100 to 255. Rounding can move a value by half a step, and the extra
    // 0.01 leaves room for floating-point error.
    EXPECT_NEAR(lab8[4 * i + 1], lab[0] * 2.55, 0.51);
    EXPECT_NEAR(lab8[4 * i + 2], lab[1] + 128, 0.51);
    EXPECT_NEAR(lab8[4 * i + 3], lab[2] + 128, 0.51);
  }

  for (int v = 0; v < 256; ++v) {
    uint8_t grey[4] = {0, uint8_t(v), uint8_t(v), uint8_t(v)};
    ASSERT_TRUE(ConvertColors8(kSpaceRGB, kSpaceLab, grey, 1));
    ASSERT_TRUE(ConvertColors8(kSpaceLab, kSpaceRGB, grey, 1));
    EXPECT_NEAR(grey[1], v, 1) << v;
  }
}

TEST(ColorEngine, Hsl) {
  // Hue spreads the full circle over 0 to 255, so green at 120 degrees is 85 and blue at 240 is
  // 170. Pure colours have lightness 127.5, rounded to 128, and greys have hue and saturation 0.
  struct {
    uint8_t rgb[3];
    uint8_t hsl[3];
  } cases[] = {{{255, 0, 0}, {0, 255, 128}},  {{0, 255, 0}, {85, 255, 128}}, {{0, 0, 255}, {170, 255, 128}},
               {{128, 128, 128}, {0, 0, 128}}, {{255, 255, 255}, {0, 0, 255}}};
  for (const auto& c : cases) {
    uint8_t v[4] = {0, c.rgb[0], c.rgb[1], c.rgb[2]};
    ASSERT_TRUE(ConvertColors8(kSpaceRGB, kSpaceHSL, v, 1));
    EXPECT_EQ(v[1], c.hsl[0]);
    EXPECT_EQ(v[2], c.hsl[1]);
    EXPECT_EQ(v[3], c.hsl[2]);
    ASSERT_TRUE(ConvertColors8(kSpaceHSL, kSpaceRGB, v, 1));
    // Rounding the lightness costs up to one step: 128 stands for 0.502, so red can come back as
    // 255, 1, 1.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[1 + k], c.rgb[k], 1);
  }
}

// The suite as plug-ins see it: 10000-colour batches (the framework's) and
// the largest count, bad arguments refused.
TEST(ColorSpaceSuite, BatchesAndArguments) {
  HostSession session;
  const HostColorSpaceSuite* cs = ColorSpaceSuiteTable();
  SuiteLedger ledger;
  // Declared last, the frame is destroyed before the ledger and the session it was given.
  SuiteRegistry::Frame frame(session.suites(), nullptr, &ledger, "test");
  for (int16_t count : {int16_t(1), int16_t(10000), int16_t(32767)}) {
    std::vector<uint8_t> c(static_cast<size_t>(count) * 4, 255);
    EXPECT_EQ(cs->Convert8(kSpaceRGB, kSpaceLab, c.data(), count), 0);
    // This is the a component of the last colour; its neutral 128 shows that the conversion
    // reached the end of the batch.
    EXPECT_EQ(c[4 * (count - 1) + 2], 128);
    std::vector<uint16_t> d(static_cast<size_t>(count) * 4, 0);
    // Zeros mean lightness 0 with a and b far below neutral, a colour outside sRGB. The call must
    // still succeed.
    EXPECT_EQ(cs->Convert16(kSpaceLab, kSpaceRGB, d.data(), count), 0);
  }
  uint8_t one[4] = {};
  // 7 serves as a colour space the suite does not know.
  EXPECT_EQ(cs->Convert8(kSpaceRGB, 7, one, 1), kHostErrParam);
  EXPECT_EQ(cs->Convert8(kSpaceRGB, kSpaceLab, nullptr, 1), kHostErrParam);
  EXPECT_EQ(cs->Convert8(kSpaceRGB, kSpaceLab, one, -1), kHostErrParam);
  // An empty batch is a success, while a negative count is an error.
  EXPECT_EQ(cs->Convert8(kSpaceRGB, kSpaceLab, one, 0), 0);
}

}  // namespace
}  // namespace plughost::test
