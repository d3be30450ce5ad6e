// The skin-tone mask of a portrait tile: the colour measures, membership in
// the mask entries' ranges, feathering, the matte, and the processor steps
// that build and show the mask.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LVFilterMemory.h"
#include "LVFilterProcessor.h"
#include "LVSkinToneMask.h"
#include "engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

// A record with one mask entry centred on a colour (16-bit scale) with the
// given latitude and full fuzziness.
ZPNOISEFILTER Entry(int hue, int saturation, int lightness, int latitude) {
  ZPNOISEFILTER r{};
  r.maskHue = hue;
  r.maskSaturation = saturation;
  r.maskLuminance = lightness;
  r.maskLatitude = latitude;
  r.maskFuzziness = 128;
  return r;
}

// The mask of an interleaved 8-bit tile.
std::vector<uint8_t> Mask(const std::vector<ZPNOISEFILTER>& records, Rgb8& image, int opacity) {
  std::vector<uint8_t> plane(static_cast<size_t>(image.w) * image.h, 77);
  ComputeColorRangeMask(records.data(), records.size(), image.px.data(), kColorSequenceInterleaved, false, image.w,
                        image.h, opacity, plane.data());
  return plane;
}

TEST(SkinHsl, GreysBlacksAndPureColours) {
  const struct {
    int r, g, b;
    int h, s, l;
  } cases[] = {
      {100 << 8, 100 << 8, 100 << 8, 0, 0, 100 << 8},
      {0, 0, 0, 0, 0, 0},
      // Pure red: lightness 32640, saturation above the scale (capped by
      // its users), hue 0.
      {65280, 0, 0, 0, 65536, 32640},
      {0, 65280, 0, 21845, 65536, 32640},
      {0, 0, 65280, 43690, 65536, 32640},
      // Red hues below 0 wrap by 65535.
      {65280, 0, 256, 65535 - 10922 / 255, 65536, 32640},
      // In the upper half saturation is taken against 65535 - lightness.
      {65280, 32768, 32768, 0, ((65280 - 32768) << 15) / (65535 - 49024), 49024},
  };
  for (const auto& c : cases) {
    const SkinHsl v = ToSkinHsl(c.r, c.g, c.b);
    EXPECT_EQ(v.h, c.h) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(v.s, c.s) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(v.l, c.l) << c.r << " " << c.g << " " << c.b;
  }
}

// An entry without latitude weighs nothing: each pixel gets the share of
// the mask that the opacity leaves, 2 x (128 - opacity).
TEST(SkinToneMask, OpacitySetsTheFloorOfTheMask) {
  Rgb8 image(4, 3);
  image.Fill(200, 150, 120);
  const struct {
    int opacity;
    uint8_t expected;
  } cases[] = {{128, 0}, {100, 56}, {64, 128}, {0, 255}};
  for (const auto& c : cases) {
    for (uint8_t v : Mask({Entry(3072, 30000, 40000, 0)}, image, c.opacity)) EXPECT_EQ(v, c.expected) << c.opacity;
  }
}

TEST(SkinToneMask, TheCentreColourIsFullyInAndFarColoursAreOut) {
  // (200, 150, 120): hue 3276, saturation 30247, lightness 40960.
  const SkinHsl skin = ToSkinHsl(200 << 8, 150 << 8, 120 << 8);
  Rgb8 image(3, 1);
  image.Fill(200, 150, 120);
  image.at(1, 0)[0] = 40;  // blue
  image.at(1, 0)[1] = 60;
  image.at(1, 0)[2] = 220;
  image.at(2, 0)[0] = 128;  // grey
  image.at(2, 0)[1] = 128;
  image.at(2, 0)[2] = 128;
  const ZPNOISEFILTER entry = Entry(skin.h / 256 * 256, skin.s / 256 * 256, skin.l / 256 * 256, 12000);
  const std::vector<uint8_t> mask = Mask({entry}, image, 128);
  EXPECT_EQ(mask[0], 255);
  EXPECT_EQ(mask[1], 0);
  EXPECT_EQ(mask[2], 0);
  // A half-opaque mask lifts everything by half.
  const std::vector<uint8_t> half = Mask({entry}, image, 64);
  EXPECT_EQ(half[0], 255);
  EXPECT_EQ(half[1], 128);
  // With a second entry centred on the blue, the blue pixel is in too.
  const SkinHsl blue = ToSkinHsl(40 << 8, 60 << 8, 220 << 8);
  const std::vector<uint8_t> both =
      Mask({entry, Entry(blue.h / 256 * 256, blue.s / 256 * 256, blue.l / 256 * 256, 12000)}, image, 128);
  EXPECT_EQ(both[0], 255);
  EXPECT_EQ(both[1], 255);
  EXPECT_EQ(both[2], 0);
}

TEST(SkinToneMask, SixteenBitAndPlanarTilesGiveTheSameMask) {
  Rgb8 image(8, 2);
  for (int i = 0; i < 16; ++i) {
    uint8_t* p = image.at(i % 8, i / 8);
    p[0] = static_cast<uint8_t>(120 + 8 * i);
    p[1] = static_cast<uint8_t>(90 + 5 * i);
    p[2] = static_cast<uint8_t>(60 + 3 * i);
  }
  const std::vector<ZPNOISEFILTER> records = {Entry(3000, 30000, 40000, 20000)};
  const std::vector<uint8_t> expected = Mask(records, image, 100);
  std::vector<uint16_t> planar16(16 * 3);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 16; ++i) planar16[c * 16 + i] = static_cast<uint16_t>(image.px[3 * i + c] << 8);
  }
  std::vector<uint8_t> plane(16);
  ComputeColorRangeMask(records.data(), 1, planar16.data(), kColorSequencePlanar, true, 8, 2, 100, plane.data());
  EXPECT_EQ(plane, expected);
}

// 8-bit tiles take their hue and saturation from tables instead of dividing
// per pixel: every 8-bit colour must get the mask its samples shifted to 16
// bits get through the divisions.
TEST(SkinToneMask, EveryEightBitColourGetsTheMaskOfItsSixteenBitSamples) {
  const std::vector<ZPNOISEFILTER> records = {Entry(3000, 30000, 40000, 20000), Entry(43000, 50000, 20000, 9000),
                                              Entry(20000, 12000, 52000, 30000)};
  std::vector<uint8_t> planar8(3 * 65536), plane8(65536), plane16(65536);
  std::vector<uint16_t> planar16(3 * 65536);
  for (int b = 0; b < 256; ++b) {
    for (int i = 0; i < 65536; ++i) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(b)};
      for (int c = 0; c < 3; ++c) {
        planar8[c * 65536 + i] = rgb[c];
        planar16[c * 65536 + i] = static_cast<uint16_t>(rgb[c] << 8);
      }
    }
    ComputeColorRangeMask(records.data(), records.size(), planar8.data(), kColorSequencePlanar, false, 256, 256, 100,
                          plane8.data());
    ComputeColorRangeMask(records.data(), records.size(), planar16.data(), kColorSequencePlanar, true, 256, 256, 100,
                          plane16.data());
    ASSERT_EQ(plane8, plane16) << "blue " << b;
  }
}

TEST(MaskFeathering, SpreadsOutwardAtFullStrengthAndInwardByThreeQuarters) {
  CMaskFeatheringHandler handler;
  EXPECT_EQ(handler.OnBlend(200, 100), 125);
  EXPECT_EQ(handler.OnBlend(0, 40), 40);
  EXPECT_EQ(handler.OnBlend(100, 200), 200);
  EXPECT_EQ(handler.OnBlend(255, 255), 255);
}

TEST(MaskFeathering, BlurRadiusOfTheFeathering) {
  const struct {
    int feathering;
    float scale;
    float sigma;
  } cases[] = {{40, 1.0f, 5.541f}, {100, 1.0f, 11.0479f}, {100, 0.5f, 6.523f}, {8, 1.0f, 2.0f}, {1, 1.0f, 0.25f},
               {0, 1.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(FeatheringSigma(c.feathering, c.scale), c.sigma, 0.0005f) << c.feathering;
  EXPECT_EQ(FeatheringSigma(8, 1.0f), 2.0f);
}

TEST(MaskFeathering, FeatheringSoftensTheEdgeOnlyWhenAsked) {
  const int w = 40;
  const int h = 10;
  std::vector<uint8_t> hard(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = w / 2; x < w; ++x) hard[y * w + x] = 255;
  }
  std::vector<uint8_t> plane = hard;
  FeatherColorRangeMask(plane.data(), w, h, FeatheringSigma(0, 1.0f), nullptr);
  EXPECT_EQ(plane, hard);
  // Sigma 2 takes the recursive blur, with the portrait's scratch buffers.
  ZPFILTERMEMORY memory{};
  ZPInitFilterMemory(&memory);
  LVAllocateFilterMemory(&memory, w, h, 24, false);
  FeatherColorRangeMask(plane.data(), w, h, FeatheringSigma(8, 1.0f), &memory);
  const int row = 5 * w;
  EXPECT_GT(plane[row + w / 2 - 2], 0);     // the mask grew outward
  EXPECT_GE(plane[row + w / 2 + 1], 160);   // and was pulled in only partly
  EXPECT_EQ(plane[row + 2], 0);             // far away nothing changes
  EXPECT_EQ(plane[row + w - 3], 255);
  ZPFreeFilterMemory(&memory);
}

TEST(Matte, WhiteAndBlackMattesOverTheMask) {
  const uint8_t mask[4] = {0, 128, 255, 128};
  const struct {
    int matte;
    uint8_t expected[4];
  } cases[] = {{0, {100, 100, 100, 100}}, {1, {254, 176, 100, 176}}, {2, {0, 50, 100, 50}}};
  for (const auto& c : cases) {
    std::vector<uint8_t> px(4 * 3, 100);
    ShowColorRangeMask8(kColorSequenceInterleaved, mask, px.data(), nullptr, 4, 1, 4, 1, c.matte, false);
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(px[3 * i + k], c.expected[i]) << c.matte << " " << i;
    }
  }
  // 16-bit white is one step of 256 below the maximum.
  std::vector<uint16_t> px16(3 * 3, 0);
  const uint8_t none[3] = {0, 0, 0};
  ShowColorRangeMask16(kColorSequencePlanar, none, px16.data(), nullptr, 3, 1, 3, 1, 1, false);
  for (uint16_t v : px16) EXPECT_EQ(v, 65279);
}

TEST(Matte, TransparentPixelsKeepTheirShareOfTheirColourAndGreyTilesGetNone) {
  const uint8_t mask[3] = {0, 0, 0};
  const uint8_t alpha[3] = {0, 128, 255};
  std::vector<uint8_t> px(3 * 3, 100);  // planar: three planes of three samples
  ShowColorRangeMask8(kColorSequencePlanar, mask, px.data(), alpha, 3, 1, 3, 1, 1, false);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(px[c * 3 + 0], 100);                           // fully transparent
    EXPECT_EQ(px[c * 3 + 1], 100 + (((254 - 100) * 128) >> 8));
    EXPECT_EQ(px[c * 3 + 2], 254);
  }
  std::vector<uint8_t> grey(3, 100);
  ShowColorRangeMask8(kColorSequencePlanar, mask, grey.data(), nullptr, 3, 1, 3, 1, 1, true);
  EXPECT_EQ(grey, std::vector<uint8_t>(3, 100));
}

// The processor around the mask: one tile, the portrait work memory.
class MaskSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    ZPInitFilterMemory(&memory);
    LVAllocateFilterMemory(&memory, kW, kH, 24, false);
    processor.filterMemory = &memory;
    processor.profile = &profile;
    profile = FlatProfile(3, 40, 20);
  }
  void TearDown() override { ZPFreeFilterMemory(&memory); }

  static constexpr int kW = 24;
  static constexpr int kH = 16;
  ZPFILTERMEMORY memory{};
  ZPNOISEPROFILE profile{};
  CLVFilterProcessor processor;
};

// A greyscale tile has no colours to measure: its plane becomes opaque
// instead of keeping whatever it held, and no matte is drawn.
TEST_F(MaskSteps, GreyTilesGetAnOpaqueMaskAndNoMatte) {
  std::vector<uint8_t> grey(kW * kH, 90);
  std::vector<uint8_t> plane(kW * kH, 7);
  ZPIMAGETILE tile = Tile(grey.data(), kW, kH, 0, kColorSequencePlanar);
  tile.colorMaskData = plane.data();
  processor.bitsPerPixel = 8;
  ZPNOISEFILTER record = Entry(3000, 30000, 40000, 20000);
  record.maskMatte = 1;
  record.applyMask = 1;
  processor.filters.push_back(record);
  processor.CreateColorRangeMask(nullptr, nullptr, &tile, 128, 1);
  EXPECT_EQ(plane, std::vector<uint8_t>(kW * kH, 255));
  FILTERSETTINGS settings{};
  processor.OnAfterProcessTile(&settings, &tile);
  EXPECT_EQ(grey, std::vector<uint8_t>(kW * kH, 90));
}

// The feathering is the last record's; the tile's image scale shrinks it.
TEST_F(MaskSteps, FeatheringComesFromTheLastRecordAtTheImageScale) {
  Rgb8 image(kW, kH);
  image.Fill(40, 60, 220);
  for (int y = 0; y < kH; ++y) {
    for (int x = kW / 2; x < kW; ++x) {
      uint8_t* p = image.at(x, y);
      p[0] = 200;
      p[1] = 150;
      p[2] = 120;
    }
  }
  const SkinHsl skin = ToSkinHsl(200 << 8, 150 << 8, 120 << 8);
  ZPNOISEFILTER first = Entry(skin.h / 256 * 256, skin.s / 256 * 256, skin.l / 256 * 256, 12000);
  ZPNOISEFILTER last = first;
  last.maskFeathering = 40;
  processor.bitsPerPixel = 24;
  processor.filters.push_back(first);
  processor.filters.push_back(last);
  std::vector<uint8_t> plane(kW * kH);
  ZPIMAGETILE tile = Tile(image.px.data(), kW, kH, 0, kColorSequenceInterleaved);
  tile.colorMaskData = plane.data();
  processor.CreateColorRangeMask(nullptr, nullptr, &tile, 128, 0);
  const int row = 8 * kW;
  EXPECT_GT(plane[row + kW / 2 - 2], 0);
  EXPECT_GE(plane[row + kW - 1], 240);

  processor.filters[1].maskFeathering = 0;
  processor.CreateColorRangeMask(nullptr, nullptr, &tile, 128, 0);
  EXPECT_EQ(plane[row + kW / 2 - 2], 0);
  EXPECT_EQ(plane[row + kW / 2], 255);
}

// With a matte the tile is shown as its mask: the enhancements do not run,
// and with the mask off nothing is shown either.
TEST_F(MaskSteps, AMatteReplacesTheEnhancementsAndNeedsTheMask) {
  Rgb8 image(kW, kH);
  image.Fill(200, 150, 120);
  std::vector<uint8_t> plane(kW * kH, 0);
  ZPNOISEFILTER record{};
  record.enhance = 1;
  record.toneBrightness = 200;  // the enhancements would brighten
  record.maskMatte = 2;
  record.skipNoise = true;
  record.applyMask = 0;
  processor.bitsPerPixel = 24;
  processor.filters.push_back(record);
  ZPIMAGETILE tile = Tile(image.px.data(), kW, kH, 0, kColorSequenceInterleaved);
  tile.colorMaskData = plane.data();
  FILTERSETTINGS settings{};
  settings.filterMemory = &memory;
  const std::vector<uint8_t> before = image.px;
  processor.OnAfterProcessTile(&settings, &tile);
  EXPECT_EQ(image.px, before);
  processor.filters[0].applyMask = 1;
  processor.OnAfterProcessTile(&settings, &tile);
  EXPECT_EQ(image.px, std::vector<uint8_t>(before.size(), 0));  // mask 0 over a black matte
  // Without a matte the enhancements run.
  image.px = before;
  processor.filters[0].maskMatte = 0;
  processor.filters[0].skipNoise = false;
  processor.OnAfterProcessTile(&settings, &tile);
  EXPECT_GT(image.px[0], before[0]);
}

}  // namespace
