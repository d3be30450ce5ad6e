// The portrait engine: the per-pixel settings object, the tile settings
// step, the portrait's edge detection and sharpening, the work memory, and
// whole tiles through the portrait processor and image filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../../PluginBase/core/tests/FakeImageProvider.h"
#include "LVApplicationMeta.h"
#include "LVFilterMemory.h"
#include "LVFilterPixelSettings.h"
#include "LVFilterProcessor.h"
#include "LVFreqFilter.h"
#include "LVImageFilter.h"
#include "LVSkinToneMask.h"
#include "core/Image.h"
#include "core/tests/FakeApplication.h"
#include "engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

// Work memory of the portrait allocator, owned by the test.
struct LVMemory {
  ZPFILTERMEMORY record{};
  LVMemory(int w, int h, int bitsPerPixel = 24) {
    ZPInitFilterMemory(&record);
    LVAllocateFilterMemory(&record, w, h, bitsPerPixel, false);
  }
  ~LVMemory() { ZPFreeFilterMemory(&record); }
  LVMemory(const LVMemory&) = delete;
  LVMemory& operator=(const LVMemory&) = delete;
};

// The records of Lustrova's default values (or with some changed), as the
// portrait tile filter makes them for a tile of an image of that size.
class PortraitRecords {
 public:
  PortraitRecords() {
    m_Tables = new CLVApplicationMeta(&m_Application);
    m_Application.SetFunction(m_Tables);
    m_Tables->InitFilterParams();
  }
  CValueDataList Values(std::initializer_list<std::pair<long, int>> changes = {}) {
    CValueDataList list;
    for (CValue& v : m_Application.GetSession()->GetCurrent()->GetValues()) list.Add(CValueData(v.GetValueKey(), v.GetInt()));
    for (const auto& [key, value] : changes) list.GetByKey(key)->SetInt(value);
    return list;
  }
  CImageFilterValueProvider* Definitions() { return &m_Application; }

 private:
  FakeApplication m_Application;
  CLVApplicationMeta* m_Tables;
};

// ------------------------------------------------------- settings object

FILTERSETTINGS SettingsWith(int strength, int threshold, int blend) {
  FILTERSETTINGS s{};
  for (int l = 0; l < kEngineLevels; ++l) {
    for (int c = 0; c < 3; ++c) {
      s.reduction[l][c] = static_cast<int16_t>(strength + c);
      for (int b = 0; b < kEngineBands; ++b) s.bandThreshold[l][c][b] = threshold + 100 * b + c;
    }
  }
  for (int c = 0; c < 3; ++c) {
    for (int b = 0; b < kEngineBands; ++b) s.bandReduction[0][c][b] = blend + b + c;
  }
  return s;
}

TEST(PixelSettings, EveryPositionOfALevelAndBandReadsTheSameValues) {
  CFilterPixelSettingsAv settings;
  settings.Fill(SettingsWith(60, 1000, 100), 4);
  for (int band = 0; band < kEngineBands; ++band) {
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{640, 17}, std::pair{99999, 333}}) {
      EXPECT_EQ(settings.GetLevel0(2, row, column, band), 60);
      EXPECT_EQ(settings.GetLevel1(2, row, column, band), 61);
      EXPECT_EQ(settings.GetLevel2(2, row, column, band), 62);
      EXPECT_EQ(settings.GetThres0(3, row, column, band), 1000 + 100 * band);
      EXPECT_EQ(settings.GetThres2(3, row, column, band), 1002 + 100 * band);
      EXPECT_EQ(settings.GetBlend0(row, column, band), 100 + band);
      EXPECT_EQ(settings.GetBlend1(row, column, band), 101 + band);
    }
  }
  // Levels from the profile's count on read 0.
  EXPECT_EQ(settings.GetLevel0(4, 0, 0, 5), 0);
  EXPECT_EQ(settings.GetThres1(7, 0, 0, 5), 0);
}

// Strengths and blends keep their low byte; thresholds above 65535 are held
// at 65535, as in the engine's band table (a wrapped threshold would filter
// almost nothing exactly where most filtering was asked for).
TEST(PixelSettings, StrengthsKeepTheirLowByteAndThresholdsSaturate) {
  CFilterPixelSettingsAv settings;
  settings.Fill(SettingsWith(300, 70000, 0), 1);
  EXPECT_EQ(settings.GetLevel0(0, 0, 0, 0), 44);
  EXPECT_EQ(settings.GetThres0(0, 0, 0, 0), 65535);
}

// ----------------------------------------------------------- tile steps

// One tile of the processor, with its records and portrait work memory.
struct TileRun {
  static constexpr int kW = 48;
  static constexpr int kH = 40;
  LVMemory memory{kW, kH};
  Rgb8 image{kW, kH};
  std::vector<uint8_t> mask = std::vector<uint8_t>(kW * kH, 255);
  ZPIMAGETILE tile = Tile(image.px.data(), kW, kH, 4, kColorSequenceInterleaved);
  ZPNOISEPROFILE profile{};
  CLVFilterProcessor processor;

  explicit TileRun(const ZPNOISEFILTER& record) {
    CImageLVFilter::FillFixedProfile(&profile);
    tile.colorMaskData = mask.data();
    processor.tiles.tile = &tile;
    processor.filterMemory = &memory.record;
    processor.profile = &profile;
    processor.bitsPerPixel = 24;
    processor.filters.push_back(record);
    // Skin on the left, a bright grey on the right, with some texture.
    Lcg noise(3);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = image.at(x, y);
        const int n = noise.Gauss(6);
        const int base[3] = {x < kW / 2 ? 200 : 190, x < kW / 2 ? 150 : 190, x < kW / 2 ? 120 : 190};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(base[c] + n, 0, 255));
      }
    }
  }
};

ZPNOISEFILTER DefaultRecord(PortraitRecords& portrait, std::initializer_list<std::pair<long, int>> changes = {}) {
  CImageLVFilter filter;
  filter.SetValueProvider(portrait.Definitions());
  CValueDataList values = portrait.Values(changes);
  CImageZPBaseFilter::FilterRecords records;
  filter.CreateFilterParams(nullptr, &records, &values);
  return records.at(0);
}

TEST(TileSettings, WithoutTheMaskTheColourMaskIsSetAside) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait, {{'lvMk', 0}}));
  FILTERSETTINGS all[1]{};
  FILTERSETTINGS s{};
  run.processor.PrepareSettings(&all[0], &run.processor.filters[0], &run.profile);
  run.processor.CreateTileSettings(all, &s, &run.tile);
  EXPECT_EQ(run.tile.colorMaskData, nullptr);
  EXPECT_EQ(run.mask, std::vector<uint8_t>(run.mask.size(), 255));  // not computed
  ASSERT_NE(s.pixelSettings, nullptr);
  EXPECT_EQ(s.tileTable, static_cast<CFilterPixelSettingsAv*>(s.pixelSettings)->GetTable());
  delete s.pixelSettings;  // as Process does: frees nothing, ends the object
}

TEST(TileSettings, AMatteBuildsNoPyramidButTheSettingsAndTheMask) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait, {{'lvSa', 1}}));
  ZPFILTERLEVEL& level0 = run.memory.record.level[0];
  std::fill(level0.srcY, level0.srcY + TileRun::kW * TileRun::kH, -7);
  FILTERSETTINGS all[1]{};
  FILTERSETTINGS s{};
  run.processor.PrepareSettings(&all[0], &run.processor.filters[0], &run.profile);
  run.processor.CreateTileSettings(all, &s, &run.tile);
  EXPECT_EQ(level0.srcY[0], -7);
  ASSERT_NE(s.pixelSettings, nullptr);
  EXPECT_NE(run.mask, std::vector<uint8_t>(run.mask.size(), 255));
  delete s.pixelSettings;
}

TEST(TileSettings, WhileProfilingOnlyThePyramidIsBuilt) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait));
  run.processor.profiling = true;
  FILTERSETTINGS all[1]{};
  FILTERSETTINGS s{};
  run.processor.CreateTileSettings(all, &s, &run.tile);
  EXPECT_EQ(s.pixelSettings, nullptr);
  EXPECT_NE(run.memory.record.level[0].srcY[0], 0);  // level 0 converted
  EXPECT_EQ(run.mask, std::vector<uint8_t>(run.mask.size(), 255));
}

// A tile marked Lab (which the portrait's data provider never hands over)
// is still converted with the RGB formulas.
TEST(TileSettings, TheFirstLevelIsAlwaysBuiltFromRgb) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait));
  run.image.Fill(255, 255, 0);
  run.tile.labMode = true;
  run.processor.CreatePyramidFirstLevel(&run.tile);
  EXPECT_EQ(run.memory.record.level[0].srcY[0], ((1645 + 3226) * 255) >> 6);
  EXPECT_EQ(run.memory.record.level[0].workCr[5], ((2810 - 2355) * 255) >> 6);
}

// ------------------------------------------------ frequency-filter steps

// A level-1 filter object over planes of w x h, reading its thresholds
// from a settings object.
struct LevelOne {
  static constexpr int kW = 16;
  static constexpr int kH = 12;
  LVMemory memory{4 * kW, 4 * kH};
  CFilterPixelSettingsAv pixelSettings;
  FILTERSETTINGS settings{};
  CLVFreqFilter filter;
  explicit LevelOne(int threshold) {
    FILTERSETTINGS s = SettingsWith(64, threshold, 128);
    for (int l = 0; l < kEngineLevels; ++l) {
      for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < kEngineBands; ++b) s.bandThreshold[l][c][b] = threshold;
      }
    }
    pixelSettings.Fill(s, 8);
    settings.pixelSettings = &pixelSettings;
    settings.tileTable = pixelSettings.GetTable();
    settings.filterMemory = &memory.record;
    filter.settings = &settings;
    filter.level = 1;
    filter.width = kW;
    filter.height = kH;
    filter.active = true;
    filter.bindLevel(1);
  }
};

// On level 1 the darkest band's luminance threshold is a sixteenth.
TEST(PortraitEdges, TheDarkestBandOfLevelOneHasASixteenthOfTheThreshold) {
  LevelOne one(1600);
  const int p = 5 * LevelOne::kW + 5;
  int TY;
  int TCr;
  int TCb;
  one.filter.workY[p] = 1000;  // band 0
  one.filter.edgeThresholds(5, 5, p, TY, TCr, TCb);
  EXPECT_EQ(TY, 100);
  one.filter.workY[p] = 3000;  // band 1
  one.filter.edgeThresholds(5, 5, p, TY, TCr, TCb);
  EXPECT_EQ(TY, 1600);
  one.filter.level = 2;  // other levels keep it
  one.filter.workY[p] = 1000;
  one.filter.workCr[p] = 0;
  one.filter.workCb[p] = 0;
  one.filter.edgeThresholds(5, 5, p, TY, TCr, TCb);
  EXPECT_EQ(TY, 1600);
}

// The eight fixed neighbours: a sample differing strongly from the one two
// samples up and left is marked, with that neighbour; neighbours in other
// directions (one step away) are not compared.
TEST(PortraitEdges, MarksComeFromTheEightFixedNeighboursOnly) {
  LevelOne one(800);
  const int w = LevelOne::kW;
  const size_t n = static_cast<size_t>(w) * LevelOne::kH;
  std::memset(one.filter.edgeY, 0, n);
  std::memset(one.filter.edgeCr, 0, n);
  std::memset(one.filter.edgeCb, 0, n);
  for (size_t i = 0; i < n; ++i) {
    one.filter.workY[i] = 3000;
    one.filter.workCr[i] = 0;
    one.filter.workCb[i] = 0;
  }
  one.filter.markEdges();
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(one.filter.edgeY[i], 0) << i;
  one.filter.workY[6 * w + 6] = 3000 + 800;    // strong against every neighbour
  one.filter.workY[2 * w + 12] = 3000 + 650;   // weak (above 3/4, below 7/8)
  one.filter.markEdges();
  EXPECT_EQ(one.filter.edgeY[6 * w + 6], 3);
  EXPECT_EQ(one.filter.edgeY[4 * w + 4], 3);    // (-2, -2)
  EXPECT_EQ(one.filter.edgeY[9 * w + 6], 3);    // (0, 3)
  EXPECT_EQ(one.filter.edgeY[6 * w + 3], 3);    // (-3, 0)
  EXPECT_EQ(one.filter.edgeY[5 * w + 6], 0);    // one step up: not a neighbour
  EXPECT_EQ(one.filter.edgeY[6 * w + 7], 0);
  EXPECT_EQ(one.filter.edgeY[2 * w + 12], 4);
  EXPECT_EQ(one.filter.edgeY[5 * w + 12], 4);   // (0, 3), unclassified before
}

// Rows whose neighbours lie inside the level have their comparisons made a
// row at a time; the marks are the same as one sample at a time.
TEST(PortraitEdges, RowsAtATimeMarkAsSampleBySample) {
  LevelOne one(700);
  const size_t n = static_cast<size_t>(LevelOne::kW) * LevelOne::kH;
  Lcg noise(11);
  for (size_t i = 0; i < n; ++i) {
    one.filter.workY[i] = 6000 + noise.Gauss(600);
    one.filter.workCr[i] = noise.Gauss(400);
    one.filter.workCb[i] = noise.Gauss(400);
  }
  auto marks = [&]() {
    std::memset(one.filter.edgeY, 0, n);
    std::memset(one.filter.edgeCr, 0, n);
    std::memset(one.filter.edgeCb, 0, n);
    one.filter.markEdges();
    std::vector<uint8_t> m(one.filter.edgeY, one.filter.edgeY + n);
    m.insert(m.end(), one.filter.edgeCr, one.filter.edgeCr + n);
    m.insert(m.end(), one.filter.edgeCb, one.filter.edgeCb + n);
    return m;
  };
  const std::vector<uint8_t> rows = marks();
  int32_t* scratch = one.memory.record.rowScratch;
  one.memory.record.rowScratch = nullptr;  // no row buffers: sample by sample
  const std::vector<uint8_t> samples = marks();
  one.memory.record.rowScratch = scratch;
  EXPECT_EQ(rows, samples);
  EXPECT_NE(std::count(rows.begin(), rows.end(), 3), 0);
  EXPECT_NE(std::count(rows.begin(), rows.end(), 4), 0);
  EngineSimd::PinBaseline(true);
  EXPECT_EQ(marks(), rows);
  EngineSimd::PinBaseline(false);
}

TEST(PortraitEdges, LevelZeroIsNeverClassified) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait));
  for (int y = 0; y < TileRun::kH; ++y) {
    for (int x = 0; x < 6; ++x) run.image.at(x, y)[0] = run.image.at(x, y)[1] = run.image.at(x, y)[2] = 10;
  }
  run.processor.Process(TileRun::kW, TileRun::kH);
  const ZPFILTERMEMORY& m = run.memory.record;
  const size_t n = static_cast<size_t>(TileRun::kW) * TileRun::kH;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(m.level[0].edgeY[i], 0) << i;
    ASSERT_EQ(m.level[0].edgeCr[i], 0) << i;
    ASSERT_EQ(m.level[0].edgeCb[i], 0) << i;
  }
  bool marked = false;
  const size_t n1 = static_cast<size_t>(TileRun::kW / 2) * (TileRun::kH / 2);
  for (size_t i = 0; i < n1; ++i) marked = marked || m.level[1].edgeY[i] != 0;
  EXPECT_TRUE(marked);
}

// Sharpening on level 0: every opaque interior sample gets half of the
// correction, whatever its class; the border rows and columns, samples next
// to a partly transparent one and coarser levels are left alone; a flat
// area stays as it is, and results stay inside the luminance range.
template <class Filter, int kMaxY>
void ExpectPortraitSharpening() {
  constexpr int w = 16;
  constexpr int h = 12;
  constexpr int n = w * h;
  LVMemory memory(w, h);
  FILTERSETTINGS settings{};
  settings.filterMemory = &memory.record;
  Filter f;
  f.settings = &settings;
  f.width = w;
  f.height = h;
  f.active = true;
  f.bindLevel(0);
  std::vector<uint8_t> opacity(n, 255);
  opacity[3 * w + 12] = 200;
  std::vector<int32_t> before(n);
  // A step from a flat dark half to a bright textured half near the top of
  // the range.
  for (int i = 0; i < n; ++i) {
    const int x = i % w;
    before[i] = x < 8 ? kMaxY / 4 : kMaxY - 40 * (i % 3);
    f.workY[i] = before[i];
  }
  f.opacity = opacity.data();
  f.sharpening = 30;
  f.level = 1;
  f.unsharpMask();
  for (int i = 0; i < n; ++i) ASSERT_EQ(f.workY[i], before[i]) << "level 1, " << i;
  f.level = 0;
  f.unsharpMask();
  const auto k = Filter::sharpenFactors(30);
  bool clamped = false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int p = y * w + x;
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool nearTransparent = std::abs(x - 12) <= 1 && std::abs(y - 3) <= 1;
      if (border || nearTransparent || x < 7) {
        EXPECT_EQ(f.workY[p], before[p]) << x << "," << y;  // untouched, or flat
      } else {
        EXPECT_EQ(f.workY[p], Filter::sharpenSample(before.data() + p, w, k, 1)) << x << "," << y;
      }
      EXPECT_GE(f.workY[p], 0);
      EXPECT_LE(f.workY[p], kMaxY);
      clamped = clamped || (f.workY[p] == kMaxY && before[p] < kMaxY);
    }
  }
  EXPECT_TRUE(clamped);
}

TEST(PortraitSharpening, LevelZeroEveryOpaqueInteriorSampleHalfStrength8) {
  ExpectPortraitSharpening<CLVFreqFilter, 21906>();
}

TEST(PortraitSharpening, LevelZeroEveryOpaqueInteriorSampleHalfStrength16) {
  ExpectPortraitSharpening<CLVFreqFilter16, 43982>();
}

// ---------------------------------------------------------- work memory

TEST(PortraitMemory, BothDepthsGetTheSameBuffersAndTheOpacityPyramid) {
  for (int bits : {24, 48}) {
    LVMemory memory(100, 80, bits);
    const ZPFILTERLEVEL& l = memory.record.level[0];
    SCOPED_TRACE(bits);
    for (const void* slot : {static_cast<const void*>(l.tempY), static_cast<const void*>(l.tempCr),
                             static_cast<const void*>(l.tempCb), static_cast<const void*>(l.maskTemp),
                             static_cast<const void*>(l.blurBufferA), static_cast<const void*>(l.blurBufferB),
                             static_cast<const void*>(l.hueTable), static_cast<const void*>(l.luminanceTable)}) {
      EXPECT_NE(slot, nullptr);
    }
    // A record made for an opaque tile can take a transparent one later.
    EXPECT_TRUE(ZPFilterMemoryFits(&memory.record, 100, 80, true));
    EXPECT_EQ(memory.record.level[1].tempY, nullptr);
  }
}

// The blur lines hold what the recursive blur of the largest sigma needs
// beyond the tile's longer side, also for tiles much smaller than that.
TEST(PortraitMemory, BlurLinesFitTheLargestBlurOfASmallTile) {
  EXPECT_EQ(LVBlurLineElements(20, 20), static_cast<size_t>(20 + 16 * 253));
  EXPECT_EQ(LVBlurLineElements(2000, 784), static_cast<size_t>(4 * 2000));
  const float sigmas[] = {FeatheringSigma(100, 1.0f), 40 * 0.33333334f, 507.0f};
  for (float sigma : sigmas) {
    EXPECT_GE(LVBlurLineElements(20, 20), static_cast<size_t>(20 + 16 * (static_cast<int>(sigma) / 2))) << sigma;
  }
}

// ------------------------------------------------------- whole tiles

// The portrait processor skips the enhancement step of 8-bit tiles when it
// has nothing to do: that step gives every 8-bit colour back unchanged
// (one blue in three of all colours checked here), so skipping it changes
// no pixel.
TEST(PortraitTiles, NeutralEnhancementsLeaveEvery8BitColourAsItIs) {
  const int w = 256 * 86;
  const int h = 256;
  LVMemory memory(w, h);
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 256; ++r)
      for (int b = 0; b < 86; ++b) {
        uint8_t* p = &px[(static_cast<size_t>(g) * w + r * 86 + b) * 3];
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(3 * b);
      }
  const std::vector<uint8_t> before = px;
  CGenericFilterProcessor processor;
  processor.bitsPerPixel = 24;
  FILTERSETTINGS settings{};
  settings.filterMemory = &memory.record;
  ZPNOISEFILTER neutral{};
  neutral.enhance = 1;
  ZPIMAGETILE tile = Tile(px.data(), w, h, 0, kColorSequenceInterleaved);
  processor.ProcessBCS(&settings, &neutral, &tile);
  EXPECT_TRUE(px == before);
}

// A 20 x 20 image with the widest feathering and the strongest softness:
// the blurs' lines reach far beyond the tile's sides (a sanitizer build
// catches any overrun).
TEST(PortraitTiles, ASmallTileTakesTheWidestBlurs) {
  PortraitRecords portrait;
  TileRun run(DefaultRecord(portrait, {{'lvSx', 100}, {'kxBl', 40}, {'stvM', 40}}));
  Rgb8 small(20, 20);
  small.Fill(200, 150, 120);
  LVMemory memory(20, 20);
  std::vector<uint8_t> mask(400, 255);
  ZPIMAGETILE tile = Tile(small.px.data(), 20, 20, 0, kColorSequenceInterleaved);
  tile.colorMaskData = mask.data();
  run.processor.tiles.tile = &tile;
  run.processor.filterMemory = &memory.record;
  EXPECT_TRUE(run.processor.Process(20, 20));
}

// The output pixels of a w x h image through the portrait image filter, in
// 600-pixel tiles with 92 pixels of padding, on `tasks` tasks.
std::vector<int> FilterImage(PortraitRecords& portrait, int w, int h, bool sixteen,
                             const FakeImageProvider::SourceFn& source, int tasks,
                             const std::vector<std::pair<long, int>>& changes) {
  static TablesEnvironment tables;
  FakeImageProvider provider(w, h, sixteen, source);
  CImage image;
  image.SetSize(w, h);
  image.SetTileSize(600, 92);
  image.SetDataProvider(&provider);
  EXPECT_TRUE(image.CreateTiles());
  CLVImageFilter filter;
  filter.BuildProfile();
  filter.SetValueProvider(portrait.Definitions());
  filter.Init(tasks);
  CValueDataList values = portrait.Values();
  for (const auto& [key, value] : changes) values.GetByKey(key)->SetInt(value);
  filter.SetFilterParam(&values);
  for (int i = 0; i < image.GetTileCount(); ++i) filter.AddTile(image.GetTile(i), true, nullptr);
  filter.StartFilter(true, &image);
  EXPECT_EQ(filter.GetError(), 0);
  image.DeleteTiles();
  return provider.OutputPixels();
}

// A synthetic portrait-like image filtered, as one checksum (FNV-1a over
// the output samples).
uint64_t FilteredChecksum(PortraitRecords& portrait, bool sixteen, const std::vector<std::pair<long, int>>& changes) {
  auto source = [sixteen](int x, int y, int c) {
    const int dx = x - 200, dy = y - 150;
    const bool face = dx * dx + dy * dy < 110 * 110;
    int v = face ? (c == 0 ? 205 : c == 1 ? 152 : 124) : (c == 2 ? 170 : 70 + (x / 37) * 9 % 60);
    v += static_cast<int>((static_cast<unsigned>(x * 2654435761u) ^ static_cast<unsigned>(y * 40503u + c * 977u)) % 15) - 7;
    v = std::clamp(v, 0, 255);
    return sixteen ? v * 257 : v;
  };
  uint64_t h = 1469598103934665603ull;
  for (int v : FilterImage(portrait, 460, 330, sixteen, source, 2, changes)) {
    for (int k = 0; k < 2; ++k) {
      h ^= static_cast<uint8_t>(v >> (8 * k));
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Pins the portrait engine's results bit for bit (speed work must not change
// them), for the vectorised and the baseline copies of the engine's loops.
TEST(PortraitTiles, GoldenResults) {
  PortraitRecords portrait;
  const struct {
    const char* name;
    bool sixteen;
    std::vector<std::pair<long, int>> changes;
    uint64_t expected;
  } cases[] = {
      {"default 8-bit", false, {{'lvSh', 100}, {'lvSr', 40}}, 0x8126834f62f1b9a9ull},
      {"glamour 8-bit", false, {{'lvSh', 100}, {'lvSr', 40}, {'lvEm', 0}, {'stvM', 32}, {'kxBl', 24}, {'st4X', 2}, {'st4W', 10}}, 0x04076ea0bf1543f9ull},
      {"smoothing and feathering 16-bit", true, {{'lvSh', 100}, {'lvSr', 40}, {'stvN', 10}, {'stvO', 16}, {'stvP', 20}, {'lvSx', 40}, {'st4V', 4}}, 0x616479580675fa4dull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t vectorised = FilteredChecksum(portrait, c.sixteen, c.changes);
    EngineSimd::PinBaseline(true);
    const uint64_t baseline = FilteredChecksum(portrait, c.sixteen, c.changes);
    EngineSimd::PinBaseline(false);
    std::printf("%s: %016llx\n", c.name, static_cast<unsigned long long>(vectorised));
    EXPECT_EQ(vectorised, c.expected);
    EXPECT_EQ(baseline, vectorised);
  }
}

// The image filter with the portrait processor: whatever the task count,
// the image comes out the same, and the skin side changes.
TEST(PortraitTiles, TheImageFilterGivesTheSameResultOnAnyTaskCount) {
  PortraitRecords portrait;
  auto source = [](int x, int y, int c) {
    const bool skin = ((x / 40) + (y / 40)) % 2 == 0;
    const int base = skin ? (c == 0 ? 200 : c == 1 ? 150 : 120) : (c == 2 ? 180 : 60);
    return std::clamp(base + static_cast<int>((x * 7 + y * 13 + c * 5) % 11) - 5, 0, 255);
  };
  const std::vector<std::pair<long, int>> mask = {{'lvSh', 100}, {'lvSr', 40}};
  const std::vector<int> one = FilterImage(portrait, 700, 500, false, source, 1, mask);
  EXPECT_EQ(FilterImage(portrait, 700, 500, false, source, 4, mask), one);
  size_t changed = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (int c = 0; c < 3; ++c) changed += one[(y * 700 + x) * 3 + c] != source(x, y, c);
    }
  }
  EXPECT_GT(changed, 100u);
}

}  // namespace
