/*
 * Exercises CGenericFilterProcessor stage by stage: turning a filter record and a noise profile
 * into per-band settings, copying those into the 16-bit tile table, converting pixels to level 0,
 * building the pyramid, and the separate tone pass. Subclasses override the virtual steps to count
 * calls or to feed known planes. The processor keeps plain pointers to the profile, the work
 * memory and the tile, so each test keeps these alive for as long as the processor runs. Expected
 * values are worked out by hand with the engine's truncating integer steps, so the order of
 * multiplications and divisions matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ColorToneFilter.h"

using namespace enginetest;

namespace {

// Constructed before the first test of this program file runs, so the colour conversion finds its
// lookup tables filled.
const TablesEnvironment kTables;

// A processor whose settings can be prepared without a tile.
struct Prepared {
  // The processor points at this member, not at the caller's profile, so a temporary may be passed
  // in. A copied Prepared would still point into the one it was copied from.
  ZPNOISEPROFILE profile;
  CGenericFilterProcessor processor;
  FILTERSETTINGS settings{};
  Prepared(const ZPNOISEPROFILE& p, ZPNOISEFILTER record, int bitsPerPixel) : profile(p) {
    processor.profile = &profile;
    processor.bitsPerPixel = bitsPerPixel;
    processor.PrepareSettings(&settings, &record, &profile);
  }
};

// Moves away from the neutral record in a few places so that each factor shows up in the band
// table: luma 120 %, chroma 90 %, and a further 110 % on level 0 alone.
ZPNOISEFILTER BandTableRecord() {
  ZPNOISEFILTER f = FullReduction();
  f.lumLevel = 20;
  f.colorLevel = -10;
  f.colorReduction = 100;
  f.freqLevel[0] = 10;
  f.freqReduction[0] = 124;
  // Copied as raw bytes, so the element type and the count of four must match the arrays in the
  // record.
  const int32_t toneLevel[4] = {-20, 0, 10, 40};
  const int32_t toneReduction[4] = {100, 128, 64, 200};
  std::memcpy(f.toneLevel, toneLevel, sizeof(toneLevel));
  std::memcpy(f.toneReduction, toneReduction, sizeof(toneReduction));
  f.hueLevel[0] = 25;
  f.hueReduction[2] = 100;
  f.lumDetailProtection = 10;
  f.sharpening = 7;
  f.contrast = 3;
  return f;
}

TEST(PrepareSettings, BuildsTheBandTableOfTheGivenSettings) {
  Prepared p(UniformProfile(6, 100, 50, 40), BandTableRecord(), 24);
  const FILTERSETTINGS& s = p.settings;
  // The settings hold the index of the coarsest level, one less than the profile's count of 6.
  EXPECT_EQ(s.levels, 5);
  EXPECT_FALSE(s.singleChannel);
  // (v x (f x 65536)) >> 23: 128 x 124 / 128 and 100 x 124 / 128.
  EXPECT_EQ(s.reduction[0][0], 124);
  // 100 x 124 / 128 is 96.875 and the shift drops the fraction.
  EXPECT_EQ(s.reduction[0][1], 96);
  EXPECT_EQ(s.reduction[1][0], 128);
  // Levels 0 and 1 take the record's sharpening, level 2 takes its contrast.
  EXPECT_EQ(s.sharpening[0], 7);
  EXPECT_EQ(s.sharpening[1], 7);
  EXPECT_EQ(s.sharpening[2], 3);
  EXPECT_EQ(s.lumDetailProtection, 64);
  // 25 becomes 32, that is 25 x 128 / 100. The hue reductions below are held as the distance to
  // 128: 100 gives 28, and a full 128 gives 0.
  EXPECT_EQ(s.hueLevel[0], 32);
  EXPECT_EQ(s.hueReduction[2], 28);
  EXPECT_EQ(s.hueReduction[0], 0);
  // Tonal reduction over the 11 bands, capped at 128.
  const int rd[11] = {100, 107, 114, 121, 128, 96, 64, 109, 128, 128, 128};
  // The four tonal reductions sit at bands 0, 4, 6 and 9 with straight lines between them. Band 1
  // is 100 + 28 / 4 = 107, band 7 is 64 + 136 / 3 = 109; band 8 would be 154 and is capped, as is
  // the 200 from band 9 on.
  for (int b = 0; b < 11; ++b) {
    EXPECT_EQ(s.bandReduction[0][0][b], rd[b]) << b;
    EXPECT_EQ(s.bandReduction[0][2][b], rd[b]) << b;
  }
  // Level 0: lumF = 120 x 110 / 100, colF = 90 x 110 / 100; thresholds << 6.
  EXPECT_EQ(s.bandThreshold[0][0][0], 105 * 64);
  // Band 0 has tone level -20. Luma: 120 x 110 / 100 = 132, x 80 / 100 = 105, and 105 % of 100 is
  // 105. Chroma: 90 x 110 / 100 = 99, x 80 / 100 = 79, so Cr is 50 x 79 / 100 = 39 and Cb is 40 x
  // 79 / 100 = 31.
  EXPECT_EQ(s.bandThreshold[0][1][0], 39 * 64);
  EXPECT_EQ(s.bandThreshold[0][2][0], 31 * 64);
  // Band 10 has tone level 40: 132 x 140 / 100 = 184 for luma, and 99 x 140 / 100 = 138 for
  // chroma, which makes 50 x 138 / 100 = 69.
  EXPECT_EQ(s.bandThreshold[0][0][10], 184 * 64);
  EXPECT_EQ(s.bandThreshold[0][1][10], 69 * 64);
  // Levels from 3 on scale luma by (96 - 2b) / 128 and chroma by
  // ((m - b/2) / m) x 9/10.
  EXPECT_EQ(s.bandThreshold[3][0][4], 7680 * 88 / 128);
  // Band 4 has tone level 0 and m is 11: 50 x 90 / 100 = 45, shifted to 2880, then 9 x 2880 / 11 =
  // 2356 and 2356 x 9 / 10 = 2120. Each division truncates, so the order is part of the expected
  // value.
  EXPECT_EQ(s.bandThreshold[3][1][4], (9 * 2880) / 11 * 9 / 10);
  EXPECT_EQ(s.edgeMode[0], 0);
}

TEST(PrepareSettings, SixteenBitThresholdsAreOnTheDoubledScale) {
  // The same 105 as in the 24-bit test, but shifted by 7 instead of 6. The 16-bit record below is
  // a single grey channel, while 48 bits are three channels of 16.
  Prepared p(UniformProfile(6, 100, 50, 40), BandTableRecord(), 48);
  EXPECT_EQ(p.settings.bandThreshold[0][0][0], 105 * 128);
  EXPECT_FALSE(p.settings.singleChannel);
  Prepared grey(UniformProfile(6, 100, 50, 40), BandTableRecord(), 16);
  EXPECT_TRUE(grey.settings.singleChannel);
}

// Settings 1 to 3 select modes 0 to 2 directly, whatever the noise: setting 3 stays at mode 2 even
// with thresholds of 200. Only the remaining settings weigh the luma threshold against the luma
// reduction.
TEST(PrepareSettings, EdgeModes) {
  const struct {
    int edgeSmoothing;
    int16_t profileY;
    int lumReduction;
    int mode;
  } cases[] = {
      {1, 10, 128, 0}, {2, 10, 128, 1}, {3, 200, 128, 2},
      // Automatic: strong noise and strong reduction smooth edges fully,
      // weaker noise or reduction less.
      {0, 100, 128, 0}, {0, 20, 128, 1}, {0, 20, 64, 2}, {0, 10, 128, 2}, {0, 100, 76, 1},
      // 4 has no mode of its own and is treated as automatic.
      {4, 100, 128, 0},
  };
  for (const auto& c : cases) {
    ZPNOISEFILTER f = FullReduction();
    f.edgeSmoothing = c.edgeSmoothing;
    f.lumReduction = c.lumReduction;
    Prepared p(UniformProfile(6, c.profileY, 10, 10), f, 24);
    EXPECT_EQ(p.settings.edgeMode[0], c.mode)
        << c.edgeSmoothing << " " << c.profileY << " " << c.lumReduction;
  }
}

// Profiles with a level count or band count outside the records' arrays
// are kept inside them.
TEST(PrepareSettings, ProfileSizesOutsideTheRecordsAreClamped) {
  for (const int count : {0, -3, 9, 100}) {
    ZPNOISEPROFILE profile = UniformProfile(count, 50, 20, 20);
    // 40 bands are more than a level has room for, and 0 is the opposite extreme. Nothing is
    // asserted about them directly: preparing the settings has to cope with both, and the checks
    // cover the level count.
    profile.level[0].bands = 40;
    profile.level[1].bands = 0;
    Prepared p(profile, FullReduction(), 24);
    EXPECT_GE(p.settings.levels, 0);
    EXPECT_LE(p.settings.levels, 7);
  }
  // A count of 12 ends at index 7, the last level of the record, and not at 11.
  Prepared big(UniformProfile(12, 50, 20, 20), FullReduction(), 24);
  EXPECT_EQ(big.settings.levels, 7);
}

// Thresholds above 65535 used to keep their low 16 bits in the band table
// (76800 became 11264), so strong settings filtered almost nothing.
TEST(TileTable, ThresholdsSaturateInsteadOfWrapping) {
  Prepared p(UniformProfile(6, 600, 600, 600), FullReduction(), 48);
  // 600 << 7 = 76800 is still whole in the settings. The limit applies only on the way into the
  // 16-bit tile table, where 76800 - 65536 would leave 11264.
  ASSERT_EQ(p.settings.bandThreshold[0][0][5], 76800);
  ZPTILETABLE table;
  CGenericFilterProcessor::FillTileTable(&table, p.settings, 6);
  EXPECT_EQ(table.thresholdY[0][5], 65535);
  EXPECT_EQ(table.thresholdCr[0][5], 65535);
  // Values in range are copied as they are; levels past the count stay 0.
  Prepared q(UniformProfile(6, 100, 50, 40), BandTableRecord(), 24);
  // The table still holds the saturated values, so this fill has to replace them.
  CGenericFilterProcessor::FillTileTable(&table, q.settings, 6);
  EXPECT_EQ(table.thresholdY[0][0], 105 * 64);
  // Strengths come from the per-level reduction (124 for luma, 96 for chroma), while reductionY is
  // indexed by band alone and takes the tonal value, 107 for band 1.
  EXPECT_EQ(table.strengthY[0][3], 124);
  EXPECT_EQ(table.strengthCr[0][3], 96);
  EXPECT_EQ(table.reductionY[1], 107);
  // Six levels use indices 0 to 5, so index 6 is the first one past the count.
  EXPECT_EQ(table.thresholdY[6][0], 0);
  EXPECT_EQ(table.strengthY[6][0], 0);
}

// Records the calls of the product hooks.
class HookProcessor : public CGenericFilterProcessor {
 public:
  int pyramids = 0;
  int before = 0;
  int after = 0;
  int tileRuns = 0;
  int masks = 0;
  // Start values that the tests never pass, so a hook that was not called cannot look like one
  // called with 0.
  int maskOpacity = -1;
  int maskMatte = -1;
  // A marker that is never dereferenced. It differs from null, so finding null later proves that
  // ProcessTile ran and saw no mask.
  uint8_t* maskSeenByTile = reinterpret_cast<uint8_t*>(1);
  // When set, each tile's settings get an object that sets this flag on destruction; the bool must
  // outlive the run.
  bool* pixelSettingsDeleted = nullptr;

  // Counts and then forwards, so the noise pass still works on real planes. The before, after and
  // mask hooks only record.
  void CreateTilePyramid(ZPIMAGETILE* tile) override {
    ++pyramids;
    CGenericFilterProcessor::CreateTilePyramid(tile);
  }
  void OnBeforeProcessTile(FILTERSETTINGS*, ZPIMAGETILE*) override { ++before; }
  void OnAfterProcessTile(FILTERSETTINGS*, ZPIMAGETILE*) override { ++after; }
  bool ProcessTile(FILTERSETTINGS* s, ZPIMAGETILE* tile, bool flag) override {
    ++tileRuns;
    maskSeenByTile = tile->colorMaskData;
    return CGenericFilterProcessor::ProcessTile(s, tile, flag);
  }
  void CreateColorRangeMask(FILTERSETTINGS*, FILTERSETTINGS*, ZPIMAGETILE*, int opacity,
                            int matte) override {
    ++masks;
    maskOpacity = opacity;
    maskMatte = matte;
  }
  // The object is attached once the base call has prepared the settings. From then on the run owns
  // it and has to delete it.
  void CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* s, ZPIMAGETILE* tile) override {
    CGenericFilterProcessor::CreateTileSettings(all, s, tile);
    if (pixelSettingsDeleted != nullptr) s->pixelSettings = new Settings(pixelSettingsDeleted);
  }

 private:
  // Returns 0 for every level, threshold and blend; what the tests look at is the destructor,
  // which reports that the object was released.
  struct Settings : CFilterPixelSettings {
    bool* deleted;
    explicit Settings(bool* d) : deleted(d) {}
    ~Settings() override { *deleted = true; }
    uint8_t GetLevel0(int, int, int, int) override { return 0; }
    uint8_t GetLevel1(int, int, int, int) override { return 0; }
    uint8_t GetLevel2(int, int, int, int) override { return 0; }
    uint16_t GetThres0(int, int, int, int) override { return 0; }
    uint16_t GetThres1(int, int, int, int) override { return 0; }
    uint16_t GetThres2(int, int, int, int) override { return 0; }
    uint8_t GetBlend0(int, int, int) override { return 0; }
    uint8_t GetBlend1(int, int, int) override { return 0; }
    uint8_t GetBlend2(int, int, int) override { return 0; }
  };
};

// A 40 x 40 tile whose inner rectangle runs from 4 to 36. The image must be declared before the
// tile, which takes its pixel pointer, and the processor comes last so that it is destroyed before
// the records it points to.
class ProcessorHooksTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 40;
  Rgb8 image{kSide, kSide};
  Memory memory{kSide, kSide, false};
  ZPNOISEPROFILE profile = FlatProfile(6, 80, 60);
  std::vector<uint8_t> colorMask = std::vector<uint8_t>(kSide * kSide, 255);
  ZPIMAGETILE tile = Tile(image.px.data(), kSide, kSide, 4, kColorSequenceInterleaved);
  HookProcessor processor;

  // Appends the record to the processor's list, so a second call in one test would run both
  // records.
  void Run(const ZPNOISEFILTER& record) {
    processor.tiles.tile = &tile;
    processor.filterMemory = &memory.record;
    processor.profile = &profile;
    processor.filters.push_back(record);
    processor.Process(kSide, kSide);
  }
};

TEST_F(ProcessorHooksTest, PlainRunBuildsThePyramidAndClearsTheColourMask) {
  tile.colorMaskData = colorMask.data();
  bool deleted = false;
  processor.pixelSettingsDeleted = &deleted;
  Run(FullReduction());
  EXPECT_EQ(processor.pyramids, 1);
  EXPECT_EQ(processor.before, 1);
  EXPECT_EQ(processor.tileRuns, 1);
  EXPECT_EQ(processor.after, 1);
  EXPECT_EQ(processor.masks, 0);
  // Without applyMask the run drops the tile's pointer to the mask. The buffer itself still
  // belongs to the fixture.
  EXPECT_EQ(tile.colorMaskData, nullptr);
  // Checked while the processor is still alive, so the deletion must have happened inside Process.
  EXPECT_TRUE(deleted);
}

// With the noise pass skipped, neither the pyramid nor ProcessTile is needed, yet the hooks around
// the tile still run once and the mask hook receives the record's opacity and matte.
TEST_F(ProcessorHooksTest, SkipNoiseWithAMatteRunsOnlyTheHooks) {
  ZPNOISEFILTER f = FullReduction();
  f.skipNoise = true;
  f.maskMatte = 1;
  f.applyMask = 1;
  f.maskOpacity = 77;
  Run(f);
  EXPECT_EQ(processor.pyramids, 0);
  EXPECT_EQ(processor.tileRuns, 0);
  EXPECT_EQ(processor.before, 1);
  EXPECT_EQ(processor.after, 1);
  EXPECT_EQ(processor.masks, 1);
  EXPECT_EQ(processor.maskOpacity, 77);
  EXPECT_EQ(processor.maskMatte, 1);
}

TEST_F(ProcessorHooksTest, OutputTransparencyHidesTheColourMaskFromTheNoisePass) {
  tile.colorMaskData = colorMask.data();
  processor.outputTransparency = true;
  ZPNOISEFILTER f = FullReduction();
  f.applyMask = 1;
  Run(f);
  EXPECT_EQ(processor.tileRuns, 1);
  // The pointer is hidden only during the noise pass; the next check shows that the tile has its
  // mask back afterwards.
  EXPECT_EQ(processor.maskSeenByTile, nullptr);
  EXPECT_EQ(tile.colorMaskData, colorMask.data());
}

// A work record too small for the tile is never overrun: the tile is left
// as it was.
TEST_F(ProcessorHooksTest, MemoryTooSmallForTheTileLeavesItUnchanged) {
  // Room for 40 x 20 only. The image is filled with noise because a flat one could pass through
  // the filter unchanged and hide a write.
  Memory small(kSide, kSide / 2, false);
  Lcg rng(3);
  for (uint8_t& v : image.px) v = static_cast<uint8_t>(rng.Next());
  const std::vector<uint8_t> before = image.px;
  processor.tiles.tile = &tile;
  processor.filterMemory = &small.record;
  processor.profile = &profile;
  processor.filters.push_back(FullReduction());
  processor.Process(kSide, kSide);
  EXPECT_EQ(processor.tileRuns, 0);
  EXPECT_EQ(image.px, before);
}

// Fills level 0 with synthetic planes so the pyramid can be checked.
class PlaneProcessor : public CGenericFilterProcessor {
 public:
  // Level-0 luma in row order, at least width x height entries; the tile may then have no pixel
  // data at all.
  std::vector<int32_t> y;
  void CreatePyramidFirstLevel(ZPIMAGETILE* tile) override {
    const int n = tile->outerRect.right * tile->outerRect.bottom;
    ZPFILTERLEVEL& l = filterMemory->level[0];
    for (int i = 0; i < n; ++i) {
      // Both plane sets are filled, as a normal conversion does. Cr is the negated luma, which
      // checks averaging below zero, and the constant Cb must stay constant on every level.
      l.srcY[i] = l.workY[i] = y[i];
      l.srcCr[i] = l.workCr[i] = -y[i];
      l.srcCb[i] = l.workCb[i] = 7;
    }
  }
};

TEST(CreateTilePyramid, HalvesTheSizeRoundingUpAndAveragesByOpacity) {
  const int w = 5;
  const int h = 3;
  Memory mem(w, h, true);
  ZPNOISEPROFILE profile = FlatProfile(3, 10, 10);
  PlaneProcessor p;
  p.filterMemory = &mem.record;
  p.profile = &profile;
  p.y = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
  std::vector<uint8_t> opacity(w * h, 255);
  ZPIMAGETILE tile = Tile(nullptr, w, h, 0, 0);
  tile.transData = opacity.data();
  p.CreateTilePyramid(&tile);
  // Level 1 is 3 x 2; (0,0) averages columns 0..1 of rows 0..1: q = 4 x 120
  // / 4 = 120 -> 30.
  const ZPFILTERLEVEL& l1 = mem.record.level[1];
  // A coarse sample (x, y) averages the 3 x 3 window around (2x, 2y), clipped to the plane. At the
  // corner only four samples are left: 0 + 10 + 50 + 60 = 120.
  EXPECT_EQ(l1.srcY[0], 30);
  EXPECT_EQ(l1.workY[0], 30);
  EXPECT_EQ(l1.srcCr[0], -30);
  EXPECT_EQ(l1.srcCb[0], 7);
  // (1,0) averages the 3 x 2 window of columns 1..3: (10+20+30+60+70+80)/6.
  EXPECT_EQ(l1.srcY[1], 45);
  EXPECT_EQ(l1.opacity[1], 255);
  // Level 2 is 2 x 1; (0,0) averages level 1's 30, 45 / 80, 95: q = 250.
  EXPECT_EQ(l1.srcY[3], 80);
  // q is four times the mean: 250 >> 2 = 62 with remainder 2, which is too small to round up.
  EXPECT_EQ(mem.record.level[2].srcY[0], 62);

  // Transparent samples carry no weight, and the minimum opacity passes on.
  opacity = {0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
  // The fifteen new values go into the vector's existing storage, so the tile's transparency
  // pointer is still valid.
  p.CreateTilePyramid(&tile);
  // With a weight sum of 0 there is nothing to divide by, so the sample becomes 0.
  EXPECT_EQ(l1.srcY[0], 0);  // every weight 0
  EXPECT_EQ(l1.opacity[0], 0);
  // (1,0): weights 0,255,255 / 0,255,255 over 10,20,30 / 60,70,80.
  const int q = 4 * (20 + 30 + 70 + 80) / 4;
  // 200 / 4 = 50 is the mean of the four opaque samples, so q is 200 and the result 50.
  EXPECT_EQ(l1.srcY[1], (q & 3) == 3 ? (q >> 2) + 1 : q >> 2);
  EXPECT_EQ(l1.opacity[1], 0);
}

// Each level is half the previous one rounded up, and only as many levels
// as the profile has are built.
TEST(CreateTilePyramid, LevelSizesFollowTheProfileCount) {
  const int w = 101;
  const int h = 67;
  const int sizes[6][2] = {{101, 67}, {51, 34}, {26, 17}, {13, 9}, {7, 5}, {4, 3}};
  for (const int count : {4, 6}) {
    Memory mem(w, h, false);
    // Differs from both 0 and the test value 1000, so any write to a plane shows.
    constexpr int32_t kUntouched = 0x7A7A7A7A;
    for (int l = 1; l < kEngineLevels; ++l) {
      std::fill(mem.record.level[l].srcY, mem.record.level[l].srcY + ZPFilterLevelElements(w, h, l), kUntouched);
    }
    ZPNOISEPROFILE profile = FlatProfile(count, 10, 10);
    PlaneProcessor p;
    p.filterMemory = &mem.record;
    p.profile = &profile;
    p.y.assign(w * h, 1000);
    ZPIMAGETILE tile = Tile(nullptr, w, h, 0, 0);
    p.CreateTilePyramid(&tile);
    for (int l = 1; l < 6; ++l) {
      const int32_t* plane = mem.record.level[l].srcY;
      const int n = sizes[l][0] * sizes[l][1];
      if (l < count) {
        // The last sample is written and the one after it is not, which pins the size and also
        // shows that rows are packed without a gap. Reading plane[n] is allowed because every
        // plane has a margin.
        EXPECT_EQ(plane[n - 1], 1000) << count << " " << l;
        EXPECT_EQ(plane[n], kUntouched) << count << " " << l;
      } else {
        EXPECT_EQ(plane[0], kUntouched) << count << " " << l;
      }
    }
  }
}

TEST(CreateTilePyramid, RoundsUpOnlyAtThreeQuarters) {
  Memory mem(2, 2, false);
  ZPNOISEPROFILE profile = FlatProfile(2, 10, 10);
  PlaneProcessor p;
  p.filterMemory = &mem.record;
  p.profile = &profile;
  ZPIMAGETILE tile = Tile(nullptr, 2, 2, 0, 0);
  const struct {
    std::vector<int32_t> y;
    int expected;
  } cases[] = {{{1, 1, 1, 0}, 1}, {{1, 1, 0, 0}, 0}, {{1, 0, 0, 0}, 0}, {{2, 2, 2, 1}, 2}};
  // One window covers all four samples, so q is simply their sum: 3 rounds up to 1, 2 and 1 give
  // 0, and 7 = 4 + 3 gives 2.
  for (const auto& c : cases) {
    p.y = c.y;
    p.CreateTilePyramid(&tile);
    EXPECT_EQ(mem.record.level[1].srcY[0], c.expected);
  }
}

struct FirstLevelCase {
  const char* name;
  int bitsPerPixel;
  int sequence;
  bool lab;
  bool profiling;
  std::vector<uint16_t> samples;  // one pixel, in the tile's layout
  int y, cr, cb;
};

class FirstLevelTest : public ::testing::TestWithParam<FirstLevelCase> {};

TEST_P(FirstLevelTest, ConvertsOnePixel) {
  const FirstLevelCase c = GetParam();
  Memory mem(1, 1, false);
  // Narrows each sample to a byte. For the 16-bit cases this buffer is meaningless and the tile
  // points at the words instead.
  std::vector<uint8_t> bytes(c.samples.begin(), c.samples.end());
  std::vector<uint16_t> words = c.samples;
  const bool sixteen = c.bitsPerPixel == 16 || c.bitsPerPixel == 48;
  ZPIMAGETILE tile = Tile(sixteen ? static_cast<void*>(words.data()) : bytes.data(), 1, 1, 0,
                          c.sequence);
  tile.labMode = c.lab;
  ZPNOISEPROFILE profile = FlatProfile(1, 10, 10);
  CGenericFilterProcessor p;
  p.filterMemory = &mem.record;
  p.profile = &profile;
  p.bitsPerPixel = c.bitsPerPixel;
  p.profiling = c.profiling;
  // Marks the working planes with a value that none of the cases expects, so an untouched plane
  // can be told from a converted one.
  mem.record.level[0].workY[0] = mem.record.level[0].workCb[0] = -1;
  p.CreatePyramidFirstLevel(&tile);
  const ZPFILTERLEVEL& l = mem.record.level[0];
  EXPECT_EQ(l.srcY[0], c.y);
  EXPECT_EQ(l.srcCr[0], c.cr);
  EXPECT_EQ(l.srcCb[0], c.cb);
  // A profiling run reads the source planes only and leaves the working
  // planes as they were.
  EXPECT_EQ(l.workY[0], c.profiling ? -1 : c.y);
  EXPECT_EQ(l.workCb[0], c.profiling ? -1 : c.cb);
}

// White adds the red and cyan factors: (1645 + 3853) x 255 >> 6 = 21906, and for Cr 2810 - 2809
// leaves 1, so 255 >> 6 = 3 and not 0. Bgr stores blue first and must match Cyan. In a profiling
// run 16-bit samples count on the 8-bit scale, 65535 as 255. The names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FirstLevelTest,
    ::testing::Values(
        FirstLevelCase{"GreyEightBit", 8, 1, false, false, {200}, (5498 * 200) >> 6, 200 >> 6, 200 >> 6},
        FirstLevelCase{"White", 24, 1, false, false, {255, 255, 255}, 21906, 3, 3},
        FirstLevelCase{"Cyan", 24, 1, false, false, {0, 255, 255}, (3853 * 255) >> 6,
                       (-2809 * 255) >> 6, (948 * 255) >> 6},
        FirstLevelCase{"Bgr", 24, 2, false, false, {255, 255, 0}, (3853 * 255) >> 6,
                       (-2809 * 255) >> 6, (948 * 255) >> 6},
        FirstLevelCase{"LabEightBit", 24, 1, true, false, {128, 0, 255}, 10996, -11192, -11196},
        FirstLevelCase{"WhiteSixteenBit", 48, 1, false, false, {65535, 65535, 65535}, 43982, 7, 7},
        FirstLevelCase{"SixteenBitProfiling", 48, 1, false, true, {65535, 0, 0},
                       (1645 * 255) >> 6, (2810 * 255) >> 6, (-947 * 255) >> 6},
        // 16-bit samples are halved before the lookup: 65535 reads entry 32767.
        FirstLevelCase{"LabSixteenBit", 48, 1, true, false, {65535, 0, 65535}, 43981, -22471,
                       -22478}),
    [](const auto& info) { return info.param.name; });

// The tone pass of the portrait product, through work memory that carries
// the tone tables.
class BcsTest : public ::testing::Test {
 protected:
  static constexpr int kW = 4;
  static constexpr int kH = 2;
  Memory memory{kW, kH, false};
  CGenericFilterProcessor processor;
  FILTERSETTINGS settings{};
  ZPNOISEFILTER record{};

  void SetUp() override {
    ZPFILTERLEVEL& l = memory.record.level[0];
    // Allocated with ZPAllocBuffer because the fixture's memory record frees these slots along
    // with its own planes.
    for (int32_t** slot : {&l.hueTable, &l.saturationTable, &l.lightnessTable, &l.luminanceTable}) {
      *slot = static_cast<int32_t*>(ZPAllocBuffer(65536, sizeof(int32_t)));
    }
    settings.filterMemory = &memory.record;
    record.toneBrightness = 10;
    record.toneContrast = 5;
    record.tint = 3;
    record.tintCurve[0] = 4;
    record.warmthCurve[1] = 6;
  }

  // The tone filter's result for one 8-bit pixel, rounded back to 8 bits.
  std::vector<int> Expected(int r, int g, int b) {
    // A separate record, so the tables kept by the processor under test are not disturbed. Its
    // slots point into the vector and must not be handed to ZPFreeFilterMemory.
    ZPFILTERMEMORY scratch{};
    ZPInitFilterMemory(&scratch);
    std::vector<int32_t> tables(4 * 65536);
    ZPFILTERLEVEL& l = scratch.level[0];
    l.hueTable = &tables[0];
    l.saturationTable = &tables[65536];
    l.lightnessTable = &tables[2 * 65536];
    l.luminanceTable = &tables[3 * 65536];
    CColorToneFilter f;
    f.InitArrays(&scratch);
    // Contrast and brightness each have three places and the record's value goes into the middle
    // one. In InitColor the five tint entries fill places 1 to 4 and 7 of the hue group, and the
    // warmth entries do the same in the saturation group.
    f.InitTone(0, 0, 0, 0, record.toneContrast, 0, 0, record.toneBrightness, 0);
    f.InitColor(record.tintCurve[0], record.tintCurve[1], record.tintCurve[2], record.tintCurve[3],
                0, 0, record.tintCurve[4], record.warmthCurve[0], record.warmthCurve[1],
                record.warmthCurve[2], record.warmthCurve[3], 0, 0, record.warmthCurve[4], 0, 0,
                0, 0, 0, 0, record.tint);
    // Samples enter on the 16-bit scale, 200 as 51200. On the way back bit 7 rounds, and the cap
    // is needed because 65535 would round to 256.
    int v[3] = {r << 8, g << 8, b << 8};
    f.BrightnessContrastSaturationPixel(v[0], v[1], v[2], false);
    std::vector<int> out;
    for (int c : v) out.push_back(std::min((c >> 8) + ((c >> 7) & 1), 255));
    return out;
  }
};

TEST_F(BcsTest, InterleavedAndBgrTilesGiveTheSameColours) {
  const uint8_t rgb[kW * kH][3] = {{200, 40, 30}, {10, 200, 90}, {0, 0, 0},     {255, 255, 255},
                                   {90, 90, 200}, {128, 64, 32}, {30, 160, 160}, {250, 10, 250}};
  std::vector<uint8_t> interleaved;
  std::vector<uint8_t> bgr;
  for (const auto& p : rgb) {
    interleaved.insert(interleaved.end(), {p[0], p[1], p[2]});
    bgr.insert(bgr.end(), {p[2], p[1], p[0]});
  }
  processor.bitsPerPixel = 24;
  ZPIMAGETILE a = Tile(interleaved.data(), kW, kH, 0, kColorSequenceInterleaved);
  ZPIMAGETILE b = Tile(bgr.data(), kW, kH, 0, kColorSequenceInterleavedBGR);
  // The pass writes in place; with no inset every pixel is converted, so the two buffers can be
  // compared sample by sample.
  processor.ProcessBCS(&settings, &record, &a);
  processor.ProcessBCS(&settings, &record, &b);
  for (int i = 0; i < kW * kH; ++i) {
    const std::vector<int> e = Expected(rgb[i][0], rgb[i][1], rgb[i][2]);
    EXPECT_EQ(interleaved[3 * i], e[0]) << i;
    EXPECT_EQ(interleaved[3 * i + 1], e[1]) << i;
    EXPECT_EQ(interleaved[3 * i + 2], e[2]) << i;
    EXPECT_EQ(bgr[3 * i], interleaved[3 * i + 2]) << i;
    EXPECT_EQ(bgr[3 * i + 1], interleaved[3 * i + 1]) << i;
    EXPECT_EQ(bgr[3 * i + 2], interleaved[3 * i]) << i;
  }
}

TEST_F(BcsTest, SelectionMaskBlendsUnlessTheRunWritesTransparency) {
  std::vector<uint8_t> pixels(kW * kH * 3, 200);
  std::vector<uint8_t> mask(kW * kH, 0);
  mask[1] = 128;
  mask[2] = 255;
  processor.bitsPerPixel = 24;
  ZPIMAGETILE tile = Tile(pixels.data(), kW, kH, 0, kColorSequenceInterleaved);
  tile.maskData = mask.data();
  processor.ProcessBCS(&settings, &record, &tile);
  const int full = Expected(200, 200, 200)[0];
  EXPECT_EQ(pixels[0], 200);  // mask 0 keeps the sample
  // Mask 255 gives the full result, not 255/256 of it.
  EXPECT_EQ(pixels[6], full);
  const int v = ((200 << 8) + (((full << 8) - (200 << 8)) * 128 >> 8));
  // The tolerance of one is needed because full has already been rounded to 8 bits before it is
  // blended here.
  EXPECT_NEAR(pixels[3], (v >> 8) + ((v >> 7) & 1), 1);

  // The first pass changed the pixels in place, so they are reset before the run that ignores the
  // selection mask.
  std::fill(pixels.begin(), pixels.end(), 200);
  processor.outputTransparency = true;
  processor.ProcessBCS(&settings, &record, &tile);
  EXPECT_EQ(pixels[0], full);
}

// Enhancements on the mask only blur the colour mask they are weighted by,
// unless that mask is the tile's output transparency: it is then written as
// the user previewed it.
TEST_F(BcsTest, TheColourMaskIsBlurredOnlyWhenItIsNotTheOutputTransparency) {
  record.enhanceOnMaskOnly = 1;
  record.applyMask = 1;
  processor.bitsPerPixel = 24;
  for (const bool transparency : {false, true}) {
    std::vector<uint8_t> pixels(kW * kH * 3, 120);
    const std::vector<uint8_t> hardEdge = {0, 0, 255, 255, 0, 0, 255, 255};
    // A fresh copy for each round, because the blur works on the tile's mask in place. The step
    // from 0 to 255 within each row is what a blur would soften.
    std::vector<uint8_t> mask = hardEdge;
    ZPIMAGETILE tile = Tile(pixels.data(), kW, kH, 0, kColorSequenceInterleaved);
    tile.colorMaskData = mask.data();
    processor.outputTransparency = transparency;
    processor.ProcessBCS(&settings, &record, &tile);
    if (transparency) {
      EXPECT_EQ(mask, hardEdge);
    } else {
      EXPECT_NE(mask, hardEdge);
    }
  }
}

// The tone tables are kept for the next tile with the same settings and
// rebuilt when the settings change.
TEST_F(BcsTest, ToneTablesFollowTheSettingsFromTileToTile) {
  processor.bitsPerPixel = 24;
  // Starts from the same pixels on each call while the processor stays the same, so a difference
  // can only come from the settings or from tables kept between calls.
  auto run = [&](int brightness) {
    record.toneBrightness = brightness;
    std::vector<uint8_t> pixels = {200, 40, 30, 10, 200, 90, 128, 128, 128, 250, 10, 250,
                                   90,  90, 200, 1, 2,   3,  60,  70,  80,  5,   200, 5};
    ZPIMAGETILE tile = Tile(pixels.data(), kW, kH, 0, kColorSequenceInterleaved);
    processor.ProcessBCS(&settings, &record, &tile);
    return pixels;
  };
  const std::vector<uint8_t> first = run(10);
  const std::vector<uint8_t> again = run(10);
  const std::vector<uint8_t> brighter = run(40);
  EXPECT_EQ(again, first);
  EXPECT_NE(brighter, first);
  // Expected reads the record, which the last run left at brightness 40. Offset 6 is the grey
  // third pixel, so one channel is enough.
  EXPECT_EQ(brighter[6], Expected(128, 128, 128)[0]);
}

TEST_F(BcsTest, WithoutToneTablesNothingChanges) {
  Memory plain(kW, kH, false);
  // This record went through the standard allocation only, so its tone slots are null and the pass
  // has to leave the pixels alone.
  settings.filterMemory = &plain.record;
  std::vector<uint8_t> pixels(kW * kH * 3, 100);
  processor.bitsPerPixel = 24;
  ZPIMAGETILE tile = Tile(pixels.data(), kW, kH, 0, kColorSequenceInterleaved);
  processor.ProcessBCS(&settings, &record, &tile);
  for (uint8_t v : pixels) EXPECT_EQ(v, 100);
}

}  // namespace
