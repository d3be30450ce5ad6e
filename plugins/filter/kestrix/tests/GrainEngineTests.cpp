// The grain engine on single tiles: what neutral settings leave, how the
// grain's strength follows the amounts and the tonal response, and what
// the selection, the transparency and the channel count keep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "KestrixTestSupport.h"

namespace {

using namespace kxtest;
using Grain::ZPNOISEFILTER;

constexpr int kSide = 192;

// The engine of a tile for the application's current values.
template <typename Sample>
struct GrainRun {
  KestrixApp& k;
  Grain::CGrainTexture texture;
  explicit GrainRun(KestrixApp& app) : k(app) {}
  void Run(PlanarTile<Sample>& tile, int bits) {
    ZPNOISEFILTER record = RecordOf(k, k.Values(), tile.w, tile.h);
    Grain::FILTERSETTINGS settings = SettingsOf(&record, bits);
    Grain::PrepareGrain(texture, &settings, true, Grain::GrainPreview{});
    GrainMemory memory(tile.w, tile.h, tile.record.transData != nullptr);
    RunGrainProcessor(tile.record, bits, record, &texture, &memory.record);
  }
};

// The grain's strength on a flat tile.
template <typename Sample>
double HighPass(PlanarTile<Sample>& t, int plane) {
  return HighPassEnergy(t.w, t.h, [&](int x, int y) { return static_cast<double>(t.at(plane, x, y)); });
}

template <typename Sample>
double Mean(PlanarTile<Sample>& t, int plane) {
  double sum = 0;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) sum += t.at(plane, x, y);
  return sum / (t.w * t.h);
}

TEST(GrainEngine, NeutralSettingsLeaveAFlatTileAlone) {
  KestrixApp k;
  for (int grey : {10, 128, 250}) {
    PlanarTile<uint8_t> tile(64, 48, 8);
    tile.Fill(grey, grey, grey);
    GrainRun<uint8_t> run(k);
    run.Run(tile, 24);
    for (uint8_t v : tile.px) ASSERT_NEAR(v, grey, 1) << grey;
  }
  // 16 bits, host range: neutral settings keep the samples within a few
  // units, and nothing is written above the host's 32768.
  for (int grey : {0, 16384, 32768}) {
    PlanarTile<uint16_t> tile(64, 48, 8);
    tile.Fill(grey, grey, grey);
    GrainRun<uint16_t> run(k);
    run.Run(tile, 48);
    for (uint16_t v : tile.px) {
      ASSERT_NEAR(v, grey, 40) << grey;
      ASSERT_LE(v, 32768) << grey;
    }
  }
}

TEST(GrainEngine, GrainStrengthFollowsTheLuminanceAmount) {
  KestrixApp k;
  // Stronger with every step of the amount (the texture is smoothed more
  // the stronger it is, so the growth slows toward the top).
  double previous = 0;
  std::vector<double> energies;
  for (int amount : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}) {
    k.Set('stvK', amount);
    PlanarTile<uint8_t> tile(kSide, kSide);
    tile.Fill(128, 128, 128);
    GrainRun<uint8_t> run(k);
    run.Run(tile, 24);
    const double energy = HighPass(tile, 1);
    EXPECT_GT(energy, previous) << amount;
    previous = energy;
    energies.push_back(energy);
    // Without colour grain the tile stays grey.
    for (int y = 0; y < tile.h; ++y)
      for (int x = 0; x < tile.w; ++x) {
        ASSERT_LE(std::abs(tile.at(0, x, y) - tile.at(1, x, y)), 1);
        ASSERT_LE(std::abs(tile.at(2, x, y) - tile.at(1, x, y)), 1);
      }
    // The grain leaves the mean where it was.
    EXPECT_NEAR(Mean(tile, 1), 128.0, 2.0) << amount;
  }
  EXPECT_GT(energies[4], 3.0 * energies[0]);
  EXPECT_GT(previous, 4.0);
  // Colour grain makes the channels differ.
  k.Set('stvL', 80);
  PlanarTile<uint8_t> tile(kSide, kSide);
  tile.Fill(128, 128, 128);
  GrainRun<uint8_t> run(k);
  run.Run(tile, 24);
  int differing = 0;
  for (int y = 0; y < tile.h; ++y)
    for (int x = 0; x < tile.w; ++x) differing += std::abs(tile.at(0, x, y) - tile.at(2, x, y)) > 2;
  EXPECT_GT(differing, kSide * kSide / 4);
}

// The shadows, midtones and highlights amounts shape the grain by the
// luminance under it; the dark/light balance moves the mean.
TEST(GrainEngine, TonalAmountsAndBalanceShapeTheGrain) {
  KestrixApp k;
  k.Set('stvK', 80);
  k.Set('st4B', 20);
  k.Set('st4C', 0);
  k.Set('st4E', -20);
  auto energyAt = [&](int grey) {
    PlanarTile<uint8_t> tile(kSide, kSide);
    tile.Fill(grey, grey, grey);
    GrainRun<uint8_t> run(k);
    run.Run(tile, 24);
    return HighPass(tile, 1);
  };
  const double dark = energyAt(40), mid = energyAt(128), light = energyAt(235);
  EXPECT_GT(dark, mid * 1.3);
  EXPECT_GT(mid, light * 2.0);
  EXPECT_LT(light, 1.0);

  k.Set('st4B', 0);
  k.Set('st4E', 0);
  auto meanWith = [&](int balance) {
    k.Set('stvQ', balance);
    PlanarTile<uint8_t> tile(kSide, kSide);
    tile.Fill(128, 128, 128);
    GrainRun<uint8_t> run(k);
    run.Run(tile, 24);
    return Mean(tile, 1);
  };
  EXPECT_LT(meanWith(-20), meanWith(0) - 1.0);
  EXPECT_GT(meanWith(20), meanWith(0) + 1.0);
}

TEST(GrainEngine, TheSelectionAndTheTransparencyKeepWhatTheyLeaveOut) {
  KestrixApp k;
  auto photo = [](PlanarTile<uint8_t>& tile) {
    for (int y = 0; y < tile.h; ++y)
      for (int x = 0; x < tile.w; ++x) {
        tile.at(0, x, y) = static_cast<uint8_t>(x);
        tile.at(1, x, y) = static_cast<uint8_t>(200 - y);
        tile.at(2, x, y) = static_cast<uint8_t>((x * y) & 255);
      }
  };
  // Pixels the selection leaves out keep their samples exactly, also
  // through a black-and-white conversion with grain.
  k.Select('seKN');
  PlanarTile<uint8_t> tile(kSide, kSide / 2);
  photo(tile);
  const std::vector<uint8_t> before = tile.px;
  std::vector<uint8_t> mask(static_cast<size_t>(tile.w) * tile.h, 255);
  for (int y = 0; y < tile.h; ++y)
    for (int x = 0; x < 40; ++x) mask[static_cast<size_t>(y) * tile.w + x] = 0;
  tile.SetMask(mask);
  GrainRun<uint8_t> run(k);
  run.Run(tile, 24);
  int changed = 0;
  for (int y = 0; y < tile.h; ++y)
    for (int x = 0; x < tile.w; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint8_t was = before[static_cast<size_t>(c) * tile.w * tile.h + y * tile.w + x];
        if (x < 40) {
          ASSERT_EQ(tile.at(c, x, y), was) << x << "," << y;
        } else {
          changed += tile.at(c, x, y) != was;
        }
      }
  EXPECT_GT(changed, (tile.w - 40) * tile.h);

  // Transparent pixels get no grain: with and without grain they come out
  // the same, where opaque ones differ.
  auto transparent = [&](int luma) {
    k.Select('setA');
    k.Set('stvK', luma);
    PlanarTile<uint8_t> t(kSide, kSide / 2);
    photo(t);
    t.alpha.assign(static_cast<size_t>(t.w) * t.h, 255);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < t.w; ++x) t.alpha[static_cast<size_t>(y) * t.w + x] = 0;
    t.record.transData = t.alpha.data();
    GrainRun<uint8_t> r(k);
    r.Run(t, 24);
    return t.px;
  };
  const std::vector<uint8_t> grain = transparent(70), none = transparent(0);
  int opaqueChanged = 0;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < kSide / 2; ++y)
      for (int x = 0; x < kSide; ++x) {
        const size_t i = static_cast<size_t>(c) * kSide * (kSide / 2) + y * kSide + x;
        if (y < 20) {
          ASSERT_EQ(grain[i], none[i]) << x << "," << y;
        } else {
          opaqueChanged += grain[i] != none[i];
        }
      }
  EXPECT_GT(opaqueChanged, kSide * (kSide / 2 - 20));
}

// A one-channel tile gets luminance grain in its one plane.
TEST(GrainEngine, AGreyTileGetsLuminanceGrainInItsOnePlane) {
  KestrixApp k;
  k.Set('stvK', 60);
  k.Set('stvL', 100);
  PlanarTile<uint8_t> tile(kSide, kSide);
  tile.Fill(128, 7, 9);  // planes 1 and 2 are not the tile's
  GrainRun<uint8_t> run(k);
  run.Run(tile, 8);
  EXPECT_GT(HighPass(tile, 0), 3.0);
  for (int y = 0; y < tile.h; ++y)
    for (int x = 0; x < tile.w; ++x) {
      ASSERT_EQ(tile.at(1, x, y), 7);
      ASSERT_EQ(tile.at(2, x, y), 9);
    }
}

// The image blur of the Film Grain style softens an edge; the Digital Noise
// style never blurs.
TEST(GrainEngine, ImageBlurSoftensFilmGrainOnly) {
  KestrixApp k;
  k.Set('kxAr', 0);
  k.Set('kxBl', 200);
  auto edgeWidth = [&](int style) {
    k.Set('kxGs', style);
    PlanarTile<uint8_t> tile(64, 32);
    for (int y = 0; y < tile.h; ++y)
      for (int x = 0; x < tile.w; ++x)
        for (int c = 0; c < 3; ++c) tile.at(c, x, y) = x < 32 ? 30 : 220;
    GrainRun<uint8_t> run(k);
    run.Run(tile, 24);
    int soft = 0;
    for (int x = 0; x < tile.w; ++x) soft += tile.at(1, x, 16) > 40 && tile.at(1, x, 16) < 210;
    return soft;
  };
  EXPECT_GE(edgeWidth(0), 6);
  EXPECT_LE(edgeWidth(1), 1);
}

}  // namespace
