// Kestrix's image filter: the translation of the values into the grain
// record, its derived fields, the automatic resolution and image blur, the
// preview reductions, and the grain texture the scheduler prepares for each
// tile before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "GrainImageFilter.h"
#include "KestrixTestSupport.h"
#include "core/Image.h"
#include "core/tests/FakeImageProvider.h"

namespace {

using namespace kxtest;
using Grain::ZPNOISEFILTER;

// What a tiled run of the grain filter gives: the output pixels, the
// filter's error and how many textures it synthesised.
struct TiledGrainRun {
  std::vector<int> pixels;
  int error = 0;
  int syntheses = 0;
};

// Filters a width x height RGB image of source's samples with Kestrix's
// grain, in tiles of tileSize padded by padding, on the given number of
// tasks; reverse hands the tiles over last first. When beforeTile is given
// it is called before each tile t is added, and the tile carries the
// current values as its own; otherwise the filter holds them for every
// tile.
TiledGrainRun RunTiledGrain(KestrixApp& k, int width, int height, int tileSize, int padding, int tasks,
                            const FakeImageProvider::SourceFn& source, bool reverse = false,
                            const std::function<void(int tile)>& beforeTile = {}) {
  FakeImageProvider provider(width, height, false, source);
  CImage image;
  image.SetSize(width, height);
  image.SetTileSize(tileSize, padding);
  image.SetDataProvider(&provider);
  image.CreateTiles();
  Grain::CImageZPFilter filter;
  filter.SetValueProvider(&k.app);
  filter.Init(tasks);
  CValueDataList values = k.Values();
  if (!beforeTile) filter.SetFilterParam(&values);
  const int count = image.GetTileCount();
  for (int i = 0; i < count; ++i) {
    const int t = reverse ? count - 1 - i : i;
    if (beforeTile) {
      beforeTile(t);
      CValueDataList own = k.Values();
      filter.AddTile(image.GetTile(t), true, &own);
    } else {
      filter.AddTile(image.GetTile(t), true, nullptr);
    }
  }
  filter.StartFilter(true, nullptr);
  return TiledGrainRun{provider.OutputPixels(), filter.GetError(), filter.GetSynthesisCount()};
}

TEST(GrainRecord, ValuesEnterOnTheirEngineScales) {
  KestrixApp k;
  struct Case {
    long key;
    int value;
    int32_t ZPNOISEFILTER::*field;
    int expected;
  };
  const Case cases[] = {
      {'kxRs', 3500, &ZPNOISEFILTER::resolution, 3500},         {'stvK', 100, &ZPNOISEFILTER::lumaGrainAmount, 128},
      {'stvL', 50, &ZPNOISEFILTER::colorGrainAmount, 64},        {'kxMh', 180, &ZPNOISEFILTER::masterHue, 1024},
      {'kxMh', -180, &ZPNOISEFILTER::masterHue, -1024},         {'kxTi', 200, &ZPNOISEFILTER::shadowsToningStrength, 1024},
      {'kxFt', 100, &ZPNOISEFILTER::lensFilterDensity, 128},     {'kxBs', -100, &ZPNOISEFILTER::shadowsBrightness, -256},
      {'kxFc', 300, &ZPNOISEFILTER::lensFilterHue, 300},         {'kxGp', 100, &ZPNOISEFILTER::curveMidPoint, 128},
      {'st4W', 50, &ZPNOISEFILTER::midtonesContrast, 128},       {'kxSm', -100, &ZPNOISEFILTER::splitToningMidPoint, -128},
  };
  for (const Case& c : cases) {
    k.Set('kxAr', 0);  // the resolution as set
    k.Set(c.key, c.value);
    const ZPNOISEFILTER r = RecordOf(k, k.Values());
    EXPECT_EQ(r.*c.field, c.expected) << c.key << " " << c.value;
    k.Value(c.key)->ResetDefault();
  }
  k.Set('kxHy', -180);
  k.Set('kxBm', 100);
  k.Set('kxXc', 100);
  k.Set('kxRr', -100);
  const ZPNOISEFILTER r = RecordOf(k, k.Values());
  EXPECT_EQ(r.rangeHue[2], -324);
  EXPECT_EQ(r.rangeHue[1], 0);
  EXPECT_EQ(r.rangeBrightness[7], 256);
  EXPECT_EQ(r.monoBalance[5], 128);
  EXPECT_EQ(r.monoResponse[0], -128);
  EXPECT_EQ(r.monoResponse[1], -64);  // the in-between mean
}

TEST(GrainRecord, DerivedFieldsOfTheFixedFormulas) {
  KestrixApp k;
  k.Set('st4B', 20);
  k.Set('st4C', -20);
  k.Set('stvQ', 10);   // D = 64
  k.Set('st4F', -20);  // G = -128
  k.Set('st4L', 5);    // B = 32
  k.Set('kxMr', 40);
  k.Set('kxMy', 21);
  ZPNOISEFILTER r = RecordOf(k, k.Values());
  EXPECT_EQ(r.lumaNoiseStrength, -100);
  EXPECT_EQ(r.colorNoiseStrength, -100);
  EXPECT_EQ(r.flags, 15);
  EXPECT_EQ(r.levelParamLow, 5);
  EXPECT_EQ(r.levelParamHigh, 5);
  EXPECT_EQ(r.shadowsGrainAmount, 128);
  EXPECT_EQ(r.midtonesGrainAmount, 0);
  EXPECT_EQ(r.midtonesGrainAmount2, 0);
  EXPECT_EQ(r.highlightsGrainAmount, 64);
  EXPECT_EQ(r.darkLightPositive, 192);
  EXPECT_EQ(r.darkLightNegative, 64);
  EXPECT_EQ(r.darkLightNegative2, 64);
  EXPECT_EQ(r.greenRedPositive, 0);
  EXPECT_EQ(r.greenRedNegative2, 256);
  EXPECT_EQ(r.blueYellowPositive, 160);
  EXPECT_EQ(r.blueYellowNegative, 96);
  EXPECT_EQ(r.colorBalanceSum, (-128 + 32 + 256) / 2);
  EXPECT_EQ(r.colorBalanceNegativeSum, (256 + 128 - 32) / 2);
  EXPECT_EQ(r.colorBalanceDifference, (-128 - 32 + 256) / 2);
  EXPECT_EQ(r.rangeSaturation[1], (51 + 26) >> 1);
  EXPECT_EQ(r.lumaColorsBalance, 256);
  // Film grain: fixed level weights whatever the sliders say.
  k.Set('stvM', 20);
  r = RecordOf(k, k.Values());
  EXPECT_EQ(std::vector<int32_t>(r.levelWeight, r.levelWeight + 6), (std::vector<int32_t>{128, 32, 8, 0, 0, 0}));
  // Digital noise: the sliders' weights, the fourth and fifth at 64.
  k.Set('kxGs', 1);
  k.Set('stvM', 0);
  r = RecordOf(k, k.Values());
  EXPECT_EQ(std::vector<int32_t>(r.levelWeight, r.levelWeight + 6), (std::vector<int32_t>{64, 64, 64, 64, 64, 0}));
  k.Set('stvM', -20);
  k.Set('stvO', 20);
  r = RecordOf(k, k.Values());
  EXPECT_EQ(r.levelWeight[0], 0);
  EXPECT_EQ(r.levelWeight[2], 128);
  // The same toner copies the shadows toning into the highlights fields.
  k.Set('kxSt', 1);
  k.Set('kxTb', 30);
  k.Set('kxTr', -40);
  k.Set('kxTi', 150);
  k.Set('khTb', -90);
  k.Set('khTr', 90);
  k.Set('khTi', 20);
  r = RecordOf(k, k.Values());
  EXPECT_EQ(r.highlightsToningBlueYellow, r.shadowsToningBlueYellow);
  EXPECT_EQ(r.highlightsToningGreenRed, r.shadowsToningGreenRed);
  EXPECT_EQ(r.highlightsToningStrength, r.shadowsToningStrength);
  // Black and white: no per-channel tone whatever the balance.
  k.Set('kxLt', 100);
  k.Set('kxFs', 1);
  r = RecordOf(k, k.Values());
  EXPECT_EQ(r.lumaColorsBalance, 0);
}

TEST(AutoResolution, FromTheImageSizeAndTheFilmFormat) {
  struct Case {
    int width, height, format;
    int resolution;
  };
  const Case cases[] = {{3000, 2000, 0, 2100}, {4000, 3000, 7, 1800}, {30000, 20000, 0, 7200}, {600, 400, 0, 1800},
                        {0, 0, 0, 1800},       {6000, 4000, 1, 2700}};
  for (const Case& c : cases)
    EXPECT_EQ(Grain::AutoResolution(c.width, c.height, c.format), c.resolution) << c.width << " " << c.format;
  struct BlurCase {
    int luma, density, resolution, blur;
  };
  const BlurCase blurs[] = {{30, 0, 2100, 23}, {100, 3, 1800, 41}, {100, 0, 7200, 266}, {0, 0, 7200, 0}};
  for (const BlurCase& c : blurs)
    EXPECT_EQ(Grain::AutoImageBlur(c.luma, 100, c.resolution, c.density), c.blur) << c.luma << " " << c.resolution;
}

TEST(AutoResolution, TheTileFilterTakesTheWholeImagesSize) {
  KestrixApp k;
  k.Set('stvK', 30);
  ZPNOISEFILTER r = RecordOf(k, k.Values(), 3000, 2000);
  EXPECT_EQ(r.resolution, 2100);
  EXPECT_EQ(r.imageBlur, 23);
  // Auto off: the values as set.
  k.Set('kxAr', 0);
  k.Set('kxRs', 3300);
  k.Set('kxBl', 7);
  r = RecordOf(k, k.Values(), 3000, 2000);
  EXPECT_EQ(r.resolution, 3300);
  EXPECT_EQ(r.imageBlur, 7);
}

TEST(AutoResolution, TheApplicationsTwinReportsOrStores) {
  KestrixApp k;
  // No image: the size 0 x 0 gives the lowest resolution.
  CValueDataList list = k.Values();
  list.GetByKey('stvK')->SetInt(60);
  int resolution = -1, blur = -1;
  Grain::CalcAutoResolutionAndImageBlur(&k.app, &list, &resolution, &blur);
  EXPECT_EQ(resolution, 1800);
  EXPECT_EQ(blur, 40);
  EXPECT_EQ(list.GetByKey('kxBl')->GetInt(), 0);
  Grain::CalcAutoResolutionAndImageBlur(&k.app, &list, nullptr, nullptr);
  EXPECT_EQ(list.GetByKey('kxBl')->GetInt(), 40);
  // Auto off: outputs hold the list's own values, nothing is stored.
  list.GetByKey('kxAr')->SetInt(0);
  list.GetByKey('kxRs')->SetInt(5000);
  list.GetByKey('kxBl')->SetInt(9);
  Grain::CalcAutoResolutionAndImageBlur(&k.app, &list, &resolution, &blur);
  EXPECT_EQ(resolution, 5000);
  EXPECT_EQ(blur, 9);
  Grain::CalcAutoResolutionAndImageBlur(&k.app, &list, nullptr, nullptr);
  EXPECT_EQ(list.GetByKey('kxRs')->GetInt(), 5000);
}

TEST(PreviewReduction, SmallerPreviewsGetWeakerFinerSettings) {
  KestrixApp k;
  k.Set('kxAr', 0);
  k.Set('kxRs', 4000);
  k.Set('kxBl', 320);
  k.Set('stvK', 90);
  k.Set('stvL', 60);
  k.Set('kxGs', 1);
  k.Set('stvN', 20);
  const ZPNOISEFILTER full = RecordOf(k, k.Values());
  EXPECT_EQ(full.imageBlur, 320);
  // 50 %: resolution >> 1, blur >> 2 and >> 1 again, weights one level down.
  ZPNOISEFILTER half = RecordOf(k, k.Values(), 600, 400, 0.5f);
  EXPECT_EQ(half.resolution, 2000);
  EXPECT_EQ(half.imageBlur, 320 >> 3);
  EXPECT_EQ(half.lumaGrainAmount, full.lumaGrainAmount);
  EXPECT_EQ(half.levelWeight[0], full.levelWeight[1]);
  EXPECT_EQ(half.levelParamLow, 5 >> 1);
  // 25 %: amounts x 2/3, resolution >> 2, blur >> 4 and >> 2, weights two down.
  ZPNOISEFILTER quarter = RecordOf(k, k.Values(), 600, 400, 0.25f);
  EXPECT_EQ(quarter.resolution, 1000);
  EXPECT_EQ(quarter.imageBlur, 320 >> 6);
  EXPECT_EQ(quarter.lumaGrainAmount, (2 * full.lumaGrainAmount) / 3);
  EXPECT_EQ(quarter.colorGrainAmount, (2 * full.colorGrainAmount) / 3);
  EXPECT_EQ(quarter.levelWeight[0], full.levelWeight[2]);
  EXPECT_EQ(quarter.levelWeight[4], full.levelWeight[4]);
  // A preview smaller than one percent (thumbnails of a huge image): no
  // division by zero, no shift past the integer's width.
  const ZPNOISEFILTER tiny = RecordOf(k, k.Values(), 60000, 40000, 0.004f);
  EXPECT_EQ(tiny.resolution, 0);
  EXPECT_EQ(tiny.imageBlur, 0);
  EXPECT_EQ(tiny.lumaGrainAmount, (2 * full.lumaGrainAmount) / 3);
}

// Tiles whose values ask for different textures: a tile starts only when
// the texture it reads is in place, and it is rebuilt only while no task
// reads it. Each tile then comes out as if it was filtered alone.
TEST(GrainScheduling, EveryTileGetsTheTextureOfItsOwnValues) {
  KestrixApp k;
  auto source = [](int x, int y, int c) { return 60 + ((x * 3 + y * 5 + c * 40) % 120); };
  auto run = [&](const std::vector<int>& lumas, int tasks, int* syntheses) {
    const TiledGrainRun result = RunTiledGrain(k, 800, 200, 200, 20, tasks, source, false,
                                               [&](int t) { k.Set('stvK', lumas[static_cast<size_t>(t)]); });
    EXPECT_EQ(result.error, 0);
    if (syntheses != nullptr) *syntheses = result.syntheses;
    return result.pixels;
  };
  int syntheses = 0;
  const std::vector<int> mixed = run({20, 80, 80, 20}, 4, &syntheses);
  EXPECT_EQ(syntheses, 3);
  // The same tiles each with the values of the run.
  const std::vector<int> weak = run({20, 20, 20, 20}, 4, &syntheses);
  EXPECT_EQ(syntheses, 1);
  const std::vector<int> strong = run({80, 80, 80, 80}, 1, nullptr);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 800; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * 800 + x) * 3 + c;
        const bool strongTile = x >= 200 && x < 600;
        ASSERT_EQ(mixed[i], strongTile ? strong[i] : weak[i]) << x << "," << y;
      }
}

// The grain of an image does not depend on how many tasks filter it.
TEST(GrainScheduling, TheResultDoesNotDependOnTheTaskCount) {
  KestrixApp k;
  k.Select('seKN');  // Tri-X, black and white with fine grain
  k.Set('kxFa', 1);
  k.Set('kxCz', 1);
  k.Set('kxTb', 40);
  k.Set('kxTr', 40);
  auto source = [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; };
  std::vector<std::vector<int>> outputs;
  for (int tasks : {1, 3, 8}) {
    TiledGrainRun result = RunTiledGrain(k, 1300, 700, 600, 92, tasks, source);
    ASSERT_EQ(result.error, 0);
    EXPECT_EQ(result.syntheses, 1) << tasks;
    outputs.push_back(std::move(result.pixels));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0], outputs[2]);
  EXPECT_TRUE(std::none_of(outputs[0].begin(), outputs[0].end(), [](int v) { return v < 0; }));
}

// What a tile's inner rectangle gets does not depend on how much padding
// the tile has beyond what the blur and the half-size level reach: a
// strongly blurred film grain comes out the same with tiles of 600 padded
// by 92 and by 150 pixels, and with tiles of 250 padded by 40.
TEST(GrainScheduling, TheTilesPaddingChangesNothing) {
  KestrixApp k;
  k.Select('seK4');  // Portra 400NC
  k.Set('kxAr', 0);
  k.Set('kxBl', 400);
  auto source = [](int x, int y, int c) { return (x * 5 + y * 9 + c * 70 + (x * y) % 37) % 256; };
  std::vector<std::vector<int>> outputs;
  for (auto [size, padding] : {std::pair{600, 92}, std::pair{600, 150}, std::pair{250, 40}}) {
    TiledGrainRun result = RunTiledGrain(k, 1300, 700, size, padding, 4, source);
    ASSERT_EQ(result.error, 0);
    outputs.push_back(std::move(result.pixels));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0], outputs[2]);
}

// The grain runs on across the tiles: sampled at image coordinates, it has
// no seam where one tile meets the next and does not repeat at a tile's
// offset. On a flat grey at 7200 dpi (a strongly magnified, smooth grain)
// the correlation of neighbouring columns stays as high across the 600-px
// tile edges as inside the tiles, and the grain of a tile is not the grain
// of its neighbour again (which began 508 pixels further on, where its
// padding does).
TEST(GrainScheduling, TheGrainRunsOnAcrossTileEdges) {
  KestrixApp k;
  k.Set('kxAr', 0);
  k.Set('kxRs', 7200);
  k.Set('stvK', 60);
  constexpr int kW = 1800, kH = 1200;
  std::vector<std::vector<int>> outputs;
  for (int tasks : {1, 8}) {
    // The tiles in reverse order: the order they run in changes nothing.
    TiledGrainRun result = RunTiledGrain(k, kW, kH, 600, 92, tasks, [](int, int, int) { return 128; }, true);
    ASSERT_EQ(result.error, 0);
    outputs.push_back(std::move(result.pixels));
  }
  ASSERT_EQ(outputs[0], outputs[1]);
  const std::vector<int>& out = outputs[0];
  // The green plane's grain, minus its mean.
  double mean = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) mean += out[(static_cast<size_t>(y) * kW + x) * 3 + 1];
  mean /= static_cast<double>(kW) * kH;
  auto grain = [&](int x, int y) { return out[(static_cast<size_t>(y) * kW + x) * 3 + 1] - mean; };
  // The correlation of two column ranges [a, a + n) and [b, b + n) over
  // every row.
  auto correlation = [&](int a, int b, int n) {
    double ab = 0, aa = 0, bb = 0;
    for (int y = 0; y < kH; ++y)
      for (int i = 0; i < n; ++i) {
        const double u = grain(a + i, y), v = grain(b + i, y);
        ab += u * v;
        aa += u * u;
        bb += v * v;
      }
    return ab / std::sqrt(aa * bb);
  };
  double inside = 0;
  int count = 0;
  for (int x = 10; x + 1 < kW; x += 37) {
    if (x % 600 > 590 || x % 600 < 10) continue;
    inside += correlation(x, x + 1, 1);
    ++count;
  }
  inside /= count;
  ASSERT_GT(inside, 0.5);
  for (int seam : {600, 1200}) EXPECT_GT(correlation(seam - 1, seam, 1), inside - 0.15) << seam;
  EXPECT_LT(std::abs(correlation(100, 608, 490)), 0.3);
}

}  // namespace
