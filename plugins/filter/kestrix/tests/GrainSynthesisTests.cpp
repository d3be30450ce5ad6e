// The grain texture: the noise passes against the C library's own
// generator, the texture pinned bit for bit on a small side, its
// independence of everything but its settings, the preview reductions, and
// the Gaussian kernel of the image blur.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <vector>

#include "GrainSynthesis.h"
#include "KestrixTestSupport.h"

namespace {

using namespace kxtest;
using Grain::CGrainTexture;
using Grain::GrainPreview;
using Grain::ZPNOISEFILTER;

// A grain record with every balance off its neutral 128 and the settings of
// a colour tile.
struct GrainCase {
  ZPNOISEFILTER record{};
  Grain::FILTERSETTINGS settings{};
  GrainCase(int style, int density, bool greyscale = false, bool monochrome = false) {
    record.grainStyle = style;
    record.grainDensity = density;
    record.monochrome = monochrome ? 1 : 0;
    record.resolution = 2400;
    record.darkLightPositive = 150;
    record.darkLightNegative = 106;
    record.greenRedPositive = 140;
    record.greenRedNegative2 = 116;
    record.blueYellowPositive = 100;
    record.blueYellowNegative = 156;
    settings.noiseFilter = &record;
    settings.greyscale = greyscale;
    const int16_t amounts[3][3] = {{64, 40, 40}, {30, 20, 20}, {12, 8, 8}};
    std::memcpy(settings.grainAmount, amounts, sizeof(amounts));
  }
};

// One noise pass written out step by step with the C library's srandom and
// random().
void ReferencePass(int n, const GrainCase& c, int layer, int kind, int pass, int drop, std::vector<int>& y,
                   std::vector<int>& cr, std::vector<int>& cb) {
  const ZPNOISEFILTER& f = c.record;
  const int aY = c.settings.grainAmount[layer][0];
  const int aCr = f.monochrome == 1 ? 0 : c.settings.grainAmount[layer][1];
  const int aCb = f.monochrome == 1 ? 0 : c.settings.grainAmount[layer][2];
  const int aY3 = (3 * aY) / 2;
  const int sC = std::max((f.grainStyle == 1 ? 9 - layer + kind : layer + kind + 7) - drop, 0);
  const int sY = std::max(layer + kind + 8 - drop, 0);
  ::srandom(static_cast<unsigned>(pass * 4095 + layer + kind * 5 + 2));
  for (int i = 0; i < n * n; ++i) {
    if (!c.settings.greyscale) {
      int r = static_cast<int>(::random() >> 16) - 16383;
      int t = ((r * aCr) >> sC) * 8397 >> 14;
      if (t < 0 && f.greenRedNegative2 != 128) t = t * f.greenRedNegative2 >> 7;
      if (t > 0 && f.greenRedPositive != 128) t = t * f.greenRedPositive >> 7;
      cr[i] += t;
      r = static_cast<int>(::random() >> 16) - 16383;
      t = ((r * aCb) >> sC) * 8397 >> 14;
      if (t < 0 && f.blueYellowPositive != 128) t = t * f.blueYellowPositive >> 7;
      if (t > 0 && f.blueYellowNegative != 128) t = t * f.blueYellowNegative >> 7;
      cb[i] += t;
    }
    const int r = static_cast<int>(::random() >> 16) - 16383;
    int t = ((r * aY3) >> sY) * 16429 >> 14;
    if (t < 0 && f.darkLightNegative != 128) t = t * f.darkLightNegative >> 7;
    if (t > 0 && f.darkLightPositive != 128) t = t * f.darkLightPositive >> 7;
    y[i] += t;
  }
}

struct PassCase {
  const char* name;
  int style;
  bool greyscale;
  bool monochrome;
  int layer;
  int kind;
  int pass;
  GrainPreview preview;
  bool final;
  int drop;
};

class NoisePass : public testing::TestWithParam<PassCase> {};

TEST_P(NoisePass, DrawsExactlyTheCLibrarysNumbers) {
  const PassCase& p = GetParam();
  GrainCase c(p.style, 0, p.greyscale, p.monochrome);
  const int n = 24;
  std::vector<int> y(n * n, 7), cr(n * n, -3), cb(n * n, 5);
  std::vector<int> ry = y, rcr = cr, rcb = cb;
  Grain::AddFineGrain(n, &c.settings, p.layer, p.kind, y.data(), cr.data(), cb.data(), p.pass, p.final, p.preview);
  ReferencePass(n, c, p.layer, p.kind, p.pass, p.drop, ry, rcr, rcb);
  EXPECT_EQ(y, ry);
  EXPECT_EQ(cr, rcr);
  EXPECT_EQ(cb, rcb);
  if (p.greyscale || p.monochrome) {
    EXPECT_EQ(cr, std::vector<int>(n * n, -3));
    EXPECT_EQ(cb, std::vector<int>(n * n, 5));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, NoisePass,
    testing::Values(PassCase{"FilmGrain", 0, false, false, 0, 0, 0, {}, true, 0},
                    PassCase{"DigitalNoiseLevel2", 1, false, false, 2, 2, 7, {}, true, 0},
                    PassCase{"SingleChannel", 0, true, false, 1, 1, 3, {}, true, 0},
                    PassCase{"BlackAndWhiteStillDrawsColour", 0, false, true, 0, 5, 2, {}, true, 0},
                    PassCase{"FastPreviewAt25", 0, false, false, 0, 0, 1, {true, 25}, false, 2},
                    PassCase{"FastPreviewAt50", 1, false, false, 0, 0, 1, {true, 50}, false, 1},
                    PassCase{"FinalApplyIgnoresThePreview", 0, false, false, 0, 0, 1, {true, 25}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrainTexture, SideAndShiftsFollowThePreview) {
  struct Case {
    GrainPreview preview;
    bool final;
    int side;
    int drop;
  };
  const Case cases[] = {
      {{true, 100}, false, 1024, 0}, {{true, 50}, false, 512, 1}, {{true, 25}, false, 512, 2},
      {{false, 25}, false, 1024, 0}, {{true, 25}, true, 1024, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Grain::GrainTextureSide(c.preview, c.final), c.side) << c.preview.viewZoom;
    EXPECT_EQ(Grain::GrainShiftDrop(c.preview, c.final), c.drop) << c.preview.viewZoom;
  }
  // Zoom classes.
  for (auto [zoom, zoomClass] : {std::pair{51.0f, 100}, {50.0f, 50}, {26.0f, 50}, {25.0f, 25}, {12.5f, 25}})
    EXPECT_EQ(Grain::ViewZoomClass(zoom), zoomClass) << zoom;
}

// The finished texture of a small side, for the styles and densities,
// pinned bit for bit: a change of any step shows here.
TEST(GrainTexture, IsPinnedBitForBit) {
  struct Case {
    const char* name;
    int style;
    int density;
    bool greyscale;
    uint64_t hash;
    int first;  // layer 0 Y at (0, 0)
  };
  const Case cases[] = {
      {"FilmGrainLowDensity", 0, 0, false, 0x4f4ed8c7e9a3e029ull, -1275},
      {"FilmGrainHighDensity", 0, 2, false, 0xb38f3a0ad7c1bf39ull, 1295},
      {"FilmGrainNoDensityPass", 0, 3, false, 0xa6871a6d94b1db23ull, 179},
      {"DigitalNoiseMedium", 1, 1, false, 0x0234c3b4097b7785ull, 916},
      {"SingleChannel", 0, 1, true, 0x88e0313ec384999dull, 1628},
  };
  for (const Case& c : cases) {
    GrainCase g(c.style, c.density, c.greyscale);
    CGrainTexture texture;
    const int n = 32;
    Grain::SynthesiseGrain(texture, &g.settings, n, true, GrainPreview{});
    std::vector<int32_t> all;
    for (int p = 0; p < 3; ++p) all.insert(all.end(), texture.Layer(p, 0, n), texture.Layer(p, 0, n) + n * n);
    EXPECT_EQ(Fnv(all.data(), all.size()), c.hash) << c.name;
    EXPECT_EQ(texture.Layer(0, 0, n)[0], c.first) << c.name;
    if (c.greyscale) {
      for (int i = 0; i < n * n; ++i) {
        ASSERT_EQ(texture.Layer(1, 0, n)[i], 0);
        ASSERT_EQ(texture.Layer(2, 0, n)[i], 0);
      }
    }
  }
}

// A texture depends on its settings alone: synthesised again, or on two
// threads at once, it comes out the same.
TEST(GrainTexture, DependsOnItsSettingsAlone) {
  GrainCase g(0, 2);
  CGrainTexture first;
  Grain::PrepareGrain(first, &g.settings, true, GrainPreview{});
  ASSERT_EQ(first.GetSide(), 1024);
  const size_t count = 1024 * 1024;
  const uint64_t expected = Fnv(first.Layer(0, 0, 1024), count) ^ Fnv(first.Layer(1, 0, 1024), count);
  CGrainTexture a, b;
  GrainCase ga(0, 2), gb(0, 2);
  std::thread ta([&] { Grain::PrepareGrain(a, &ga.settings, true, GrainPreview{}); });
  std::thread tb([&] { Grain::PrepareGrain(b, &gb.settings, true, GrainPreview{}); });
  ta.join();
  tb.join();
  EXPECT_EQ(Fnv(a.Layer(0, 0, 1024), count) ^ Fnv(a.Layer(1, 0, 1024), count), expected);
  EXPECT_EQ(Fnv(b.Layer(0, 0, 1024), count) ^ Fnv(b.Layer(1, 0, 1024), count), expected);
  // Synthesising into a texture that held another one gives the same too.
  GrainCase other(1, 0);
  Grain::PrepareGrain(a, &other.settings, true, GrainPreview{});
  Grain::PrepareGrain(a, &ga.settings, true, GrainPreview{});
  EXPECT_EQ(Fnv(a.Layer(0, 0, 1024), count) ^ Fnv(a.Layer(1, 0, 1024), count), expected);
}

// The grain is stronger for larger amounts and the reduced texture of a
// fast preview has the reduced side.
TEST(GrainTexture, StrengthFollowsTheAmountAndThePreviewSide) {
  auto rms = [](int luma) {
    GrainCase g(0, 0);
    g.settings.grainAmount[0][0] = static_cast<int16_t>(luma);
    CGrainTexture t;
    Grain::SynthesiseGrain(t, &g.settings, 128, true, GrainPreview{});
    double sum = 0;
    for (int i = 0; i < 128 * 128; ++i) sum += static_cast<double>(t.Layer(0, 0, 128)[i]) * t.Layer(0, 0, 128)[i];
    return std::sqrt(sum / (128 * 128));
  };
  const double weak = rms(10), medium = rms(40), strong = rms(100);
  EXPECT_GT(weak, 0.0);
  EXPECT_GT(medium, weak * 2);
  EXPECT_GT(strong, medium * 1.5);

  GrainCase g(0, 0);
  CGrainTexture t;
  Grain::PrepareGrain(t, &g.settings, false, GrainPreview{true, 25});
  EXPECT_EQ(t.GetSide(), 512);
  // Without a grain record nothing is synthesised.
  CGrainTexture none;
  Grain::FILTERSETTINGS empty{};
  Grain::PrepareGrain(none, &empty, true, GrainPreview{});
  EXPECT_EQ(none.GetSide(), 0);
}

TEST(GaussianKernel, FillsOneQuadrantAndLeavesTheRestZero) {
  Grain::GaussianKernel kernel;
  std::memset(kernel, 0x7F, sizeof(kernel));
  const float s = 2.3f;
  Grain::PrepareGaussianBlur(kernel, s);
  EXPECT_EQ(kernel[0][0], static_cast<int32_t>(1591.5963711602737 / s));
  EXPECT_EQ(kernel[1][2], static_cast<int32_t>(1591.5963711602737 / s * std::pow(2.7183, -5.0 / (2.0 * s))));
  EXPECT_EQ(kernel[0][1], kernel[1][0]);
  // Offsets beyond int(s) + 4 = 6 are 0: the blur reads up to int(1 + s) + 5.
  for (int t = 7; t < Grain::kGaussianKernelSide; ++t) {
    EXPECT_EQ(kernel[0][t], 0) << t;
    EXPECT_EQ(kernel[t][0], 0) << t;
  }
  // A variance too large for the table fills it up to its edge, no further.
  Grain::PrepareGaussianBlur(kernel, 300.0f);
  EXPECT_EQ(kernel[0][0], 5);
  // No variance: an empty kernel.
  Grain::PrepareGaussianBlur(kernel, 0.0f);
  EXPECT_EQ(kernel[0][0], 0);
}

}  // namespace

