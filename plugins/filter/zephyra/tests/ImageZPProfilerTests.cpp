// The noise profiler: the reduction of per-tile measurements to a profile
// (sums, gap filling, the luminance model, level limits, smoothing) and
// whole passes over images held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageZPProfiler.h"
#include "core/Image.h"
#include "core/tests/FakeImageProvider.h"
#include "engine/ColorTables.h"
#include "engine/tests/EngineTestSupport.h"

TARVELLO_USING_NS

namespace {

constexpr int kBands = kEngineBands;

int Noise(const ZPNOISEPROFILE& p, int level, int band, int channel) { return p.level[level].threshold[band][channel]; }
int Weight(const ZPNOISEPROFILE& p, int level, int band, int channel) {
  return p.level[level].threshold[kBands + band][channel];
}

// One tile's measurement of `value` (whole engine units) in a band and
// channel of a level, from `samples` blocks of weight 1.
void Measure(_SECTIONPROFILE& tile, int level, int band, int channel, int value, int samples) {
  _SECTIONFREQPROFILE& m = tile.level[level];
  m.medianSum[band][channel] += value * 16 * samples;
  m.weightSum[band][channel] += samples;
  m.blockCount[band][channel] += samples;
}

ZPNOISEPROFILE Filled(const std::vector<_SECTIONPROFILE>& tiles) {
  ZPNOISEPROFILE p{};
  CImageZPProfiler::FillProfile(&p, true, false, tiles.data(), static_cast<int>(tiles.size()));
  return p;
}

bool SameValues(const ZPNOISEPROFILE& a, const ZPNOISEPROFILE& b) {
  if (a.count != b.count || a.luminanceOnly != b.luminanceOnly) return false;
  for (int k = 0; k < kEngineLevels; ++k)
    if (std::memcmp(a.level[k].threshold, b.level[k].threshold, sizeof(a.level[k].threshold)) != 0) return false;
  return true;
}

void ExpectUntouchedUpperLevels(const ZPNOISEPROFILE& p) {
  EXPECT_EQ(p.count, 6);
  for (int k = 6; k < kEngineLevels; ++k) {
    EXPECT_EQ(p.level[k].bands, kBands);
    EXPECT_EQ(p.level[k].index, k);
    for (int j = 0; j < 2 * kBands; ++j)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p.level[k].threshold[j][c], 0) << k << " " << j << " " << c;
  }
}

TEST(NoiseProfileReduction, WithoutMeasurementsEveryValueAndWeightIsOne) {
  ZPNOISEPROFILE p{};
  CImageZPProfiler::FillProfile(&p, true, false, nullptr, 0);
  CImageZPProfiler::SmoothenProfile(&p, true);
  ExpectUntouchedUpperLevels(p);
  EXPECT_EQ(p.luminanceOnly, 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(p.level[k].bands, kBands);
    EXPECT_EQ(p.level[k].index, k);
    for (int j = 0; j < kBands; ++j)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Noise(p, k, j, c), 1);
        EXPECT_EQ(Weight(p, k, j, c), 1);
      }
  }
}

TEST(NoiseProfileReduction, GapsAreInterpolatedFromTheNearestMeasuredBands) {
  // Colour channel 1 of level 0 is measured in band 3 only (the luminance
  // model and the level limits leave colour on level 0 alone).
  std::vector<_SECTIONPROFILE> tiles(1);
  Measure(tiles[0], 0, 3, 1, 100, 2);
  const ZPNOISEPROFILE p = Filled(tiles);
  EXPECT_EQ(Noise(p, 0, 3, 1), 100);
  EXPECT_EQ(Weight(p, 0, 3, 1), 2);
  // Band 0: (S[d] + (S[d] / 2) x d) / (1 + d) with d = 3.
  EXPECT_EQ(Noise(p, 0, 0, 1), (100 + 50 * 3) / 4);
  // Below the measured band the missing side is next / (dPrev + 1).
  EXPECT_EQ(Noise(p, 0, 2, 1), (100 * 3 + 25 * 1) / 4);
  // Above it the missing side is prev / (dNext + 1): band 10, dNext 1.
  EXPECT_EQ(Noise(p, 0, 10, 1), (50 * 7 + 100 * 1) / 8);
  // Unmeasured bands get the minimum weight.
  EXPECT_EQ(Weight(p, 0, 0, 1), 1);
  // A channel without any measurement is 1 throughout.
  for (int j = 0; j < kBands; ++j) EXPECT_EQ(Noise(p, 0, j, 2), 1);
}

TEST(NoiseProfileReduction, TheProfileDoesNotDependOnTheNumberOfTiles) {
  // Tiles that all measure the same noise with the engine's largest sample
  // weights. Summed into 16 bits the weights would wrap after a few tiles
  // and halve or double the noise values; the profile must stay the same.
  auto tilesOf = [](int count) {
    std::vector<_SECTIONPROFILE> tiles(static_cast<size_t>(count));
    for (_SECTIONPROFILE& t : tiles)
      for (int k = 0; k < 6; ++k)
        for (int j = 0; j < kBands; ++j) {
          Measure(t, k, j, 0, 60 + 3 * j - 5 * k, 16383);
          Measure(t, k, j, 1, 30 - k, 32767);
          Measure(t, k, j, 2, 40 - k, 32767);
        }
    return tiles;
  };
  ZPNOISEPROFILE reference = Filled(tilesOf(1));
  CImageZPProfiler::SmoothenProfile(&reference, true);
  for (int count : {2, 3, 4, 5, 8, 40}) {
    ZPNOISEPROFILE p = Filled(tilesOf(count));
    CImageZPProfiler::SmoothenProfile(&p, true);
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < kBands; ++j)
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(Noise(p, k, j, c), Noise(reference, k, j, c)) << count << " tiles, " << k << " " << j << " " << c;
          EXPECT_GE(Weight(p, k, j, c), 1) << count << " tiles";
        }
  }
}

TEST(NoiseProfileReduction, CoarserLuminanceIsLimitedByTheFinerLevelAndItsColour) {
  std::vector<_SECTIONPROFILE> tiles(1);
  for (int j = 0; j < kBands; ++j) {
    // A flat finer level: the luminance model keeps it as measured.
    Measure(tiles[0], 0, j, 0, 100, 10);
    Measure(tiles[0], 0, j, 1, 100, 10);
    Measure(tiles[0], 0, j, 2, 100, 10);
    Measure(tiles[0], 1, j, 0, 200, 10);
    Measure(tiles[0], 1, j, 1, 40, 10);
    Measure(tiles[0], 1, j, 2, 60, 10);
  }
  const ZPNOISEPROFILE p = Filled(tiles);
  for (int j = 0; j < kBands; ++j) {
    EXPECT_EQ(Noise(p, 0, j, 0), 100);
    // Lowered to the larger of (40 + 100) / 2 and (60 + 100) / 2.
    EXPECT_EQ(Noise(p, 1, j, 0), 80);
    EXPECT_EQ(Noise(p, 1, j, 1), 40);
    EXPECT_EQ(Noise(p, 1, j, 2), 60);
    // Level 2 was not measured: its colour is limited by level 1's.
    EXPECT_LE(Noise(p, 2, j, 1), 40);
  }
}

TEST(NoiseProfileReduction, TheLuminanceModelStaysWithinTheMeasuredCurve) {
  // A jagged curve with the extremes of the 16-bit range, some bands
  // unmeasured: every modelled value is at least 1 and, where the band was
  // measured, never above the measured value.
  const int values[kBands] = {32000, 1, 32767, 5, 0, 20000, 3, 32767, 0, 1, 30000};
  std::vector<_SECTIONPROFILE> tiles(1);
  for (int j = 0; j < kBands; ++j)
    if (values[j] != 0) Measure(tiles[0], 0, j, 0, values[j], 1 + j * 300);
  const ZPNOISEPROFILE p = Filled(tiles);
  for (int j = 0; j < kBands; ++j) {
    EXPECT_GE(Noise(p, 0, j, 0), 1) << j;
    if (values[j] != 0) {
      EXPECT_LE(Noise(p, 0, j, 0), values[j]) << j;
    }
  }
}

TEST(NoiseProfileSmoothing, TwoPassesLimitValuesAndAverageTheEdgeBands) {
  ZPNOISEPROFILE start{};
  start.count = 6;
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < kBands; ++j)
      for (int c = 0; c < 3; ++c) start.level[k].threshold[j][c] = static_cast<int16_t>(j % 3 == 1 ? 32000 : 90 + j * k + c);
  ZPNOISEPROFILE once = start;
  CImageZPProfiler::SmoothenProfile(&once, false);
  ZPNOISEPROFILE twice = start;
  CImageZPProfiler::SmoothenProfile(&twice, true);
  for (int k = 0; k < 6; ++k)
    for (int c = 0; c < 3; ++c) {
      for (int j = 0; j < kBands; ++j) EXPECT_LE(Noise(twice, k, j, c), CImageZPProfiler::kMaxNoiseValue);
      EXPECT_EQ(Noise(twice, k, 0, c), (Noise(once, k, 0, c) + Noise(once, k, 1, c)) / 2);
      EXPECT_EQ(Noise(twice, k, kBands - 1, c), (Noise(once, k, kBands - 1, c) + Noise(once, k, kBands - 2, c)) / 2);
    }
  // A flat curve stays flat.
  ZPNOISEPROFILE flat{};
  flat.count = 6;
  for (int j = 0; j < kBands; ++j) flat.level[0].threshold[j][0] = 77;
  CImageZPProfiler::SmoothenProfile(&flat, true);
  for (int j = 0; j < kBands; ++j) EXPECT_EQ(Noise(flat, 0, j, 0), 77);
}

// ---------------------------------------------------------------- passes

struct TablesOnce {
  TablesOnce() { CreateLAB2YCrCbCTables(false); }
};

class NoiseProfilerPass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { static TablesOnce tables; }

  // Profiles an image of the given size whose samples come from `source`.
  static ZPNOISEPROFILE Profile(int width, int height, bool sixteenBit, FakeImageProvider::SourceFn source,
                                int tasks = 4, CImageZPProfiler* observed = nullptr) {
    FakeImageProvider provider(width, height, sixteenBit, std::move(source));
    ZPNOISEPROFILE profile{};
    CImageZPProfiler local;
    CImageZPProfiler& profiler = observed ? *observed : local;
    profiler.SetProfile(&profile);
    EXPECT_TRUE(profiler.ProfileImage(&provider, tasks));
    EXPECT_EQ(profiler.GetError(), 0);
    return profile;
  }

  // A grey level with Gaussian noise of sigma on every channel.
  static FakeImageProvider::SourceFn NoisyGrey(int grey, int sigma, int scale = 1) {
    return [=](int x, int y, int c) {
      enginetest::Lcg lcg(static_cast<uint32_t>((y * 7919 + x) * 3 + c + 1));
      lcg.Next();
      return std::clamp(grey + lcg.Gauss(sigma), 0, 255) * scale;
    };
  }
};

TEST_F(NoiseProfilerPass, WithoutAProfileNothingIsDone) {
  CImageZPProfiler profiler;
  CImage image;
  EXPECT_FALSE(profiler.BuildProfile(&image));
  FakeImageProvider provider(10, 10, false, [](int, int, int) { return 0; });
  EXPECT_FALSE(profiler.ProfileImage(&provider, 1));
  EXPECT_FALSE(profiler.IsProfiling());
  EXPECT_EQ(provider.loads, 0);
}

// A pass in which a tile could not be loaded has measured only part of the
// image: it reports failure, and the scheduler keeps the error.
TEST_F(NoiseProfilerPass, APassWithATileThatFailedToLoadFails) {
  for (int tasks : {1, 3}) {
    FakeImageProvider provider(1300, 1300, false, [](int, int, int) { return 128; });
    provider.failLoadAt.insert(2);
    ZPNOISEPROFILE profile{};
    CImageZPProfiler profiler;
    profiler.SetProfile(&profile);
    EXPECT_FALSE(profiler.ProfileImage(&provider, tasks)) << tasks;
    EXPECT_EQ(profiler.GetError(), -108) << tasks;
    EXPECT_EQ(profiler.GetPooledProfilerMemoryCount(), 0) << tasks;
  }
}

TEST_F(NoiseProfilerPass, AFlatGreyImageHasTheMinimumNoiseEverywhere) {
  for (bool sixteenBit : {false, true}) {
    const ZPNOISEPROFILE p = Profile(700, 500, sixteenBit, [=](int, int, int) { return sixteenBit ? 128 * 257 : 128; });
    ExpectUntouchedUpperLevels(p);
    int measuredBands = 0;
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < kBands; ++j)
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(Noise(p, k, j, c), 1) << sixteenBit << " " << k << " " << j << " " << c;
          EXPECT_GE(Weight(p, k, j, c), 1);
          if (k == 0 && c == 0 && Weight(p, k, j, c) > 1) ++measuredBands;
        }
    // Only the grey's own band was measured.
    EXPECT_EQ(measuredBands, 1) << sixteenBit;
  }
}

TEST_F(NoiseProfilerPass, MoreNoiseGivesHigherValuesInTheMeasuredBand) {
  int previous = 0;
  for (int sigma : {3, 8, 16}) {
    const ZPNOISEPROFILE p = Profile(600, 600, false, NoisyGrey(128, sigma));
    int peak = 0;
    for (int j = 0; j < kBands; ++j) peak = std::max(peak, Noise(p, 0, j, 0));
    EXPECT_GT(peak, previous) << "sigma " << sigma;
    previous = peak;
  }
}

TEST_F(NoiseProfilerPass, SixteenBitImagesAreMeasuredLikeTheirEightBitContent) {
  const ZPNOISEPROFILE eight = Profile(600, 400, false, NoisyGrey(100, 10));
  const ZPNOISEPROFILE sixteen = Profile(600, 400, true, NoisyGrey(100, 10, 257));
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < kBands; ++j)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(Noise(eight, k, j, c), Noise(sixteen, k, j, c)) << k << " " << j << " " << c;
}

TEST_F(NoiseProfilerPass, ALargeImageIsProfiledLikeASmallOneWithTheSameNoise) {
  // Fifteen tiles instead of one: the summed sample weights of a band pass
  // the 16-bit range, which must not change the profile's values much.
  const ZPNOISEPROFILE small = Profile(600, 600, false, NoisyGrey(128, 10));
  const ZPNOISEPROFILE large = Profile(3000, 1800, false, NoisyGrey(128, 10));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < kBands; ++j)
      for (int c = 0; c < 3; ++c) {
        const int a = Noise(small, k, j, c), b = Noise(large, k, j, c);
        EXPECT_NEAR(b, a, std::max(2, a / 8)) << k << " " << j << " " << c;
      }
}

TEST_F(NoiseProfilerPass, WorkRecordsArePooledAndFreedWhenThePassEnds) {
  for (int tasks : {1, 3}) {
    CImageZPProfiler profiler;
    const ZPNOISEPROFILE serial = Profile(1300, 700, false, NoisyGrey(90, 6), 1);
    const ZPNOISEPROFILE p = Profile(1300, 700, false, NoisyGrey(90, 6), tasks, &profiler);
    EXPECT_TRUE(profiler.IsProfiling());
    EXPECT_EQ(profiler.GetPooledProfilerMemoryCount(), 0);
    EXPECT_EQ(profiler.GetPooledMemoryCount(), 0);
    // The result does not depend on how many tasks measured the tiles.
    EXPECT_TRUE(SameValues(serial, p)) << tasks;
  }
}

}  // namespace
