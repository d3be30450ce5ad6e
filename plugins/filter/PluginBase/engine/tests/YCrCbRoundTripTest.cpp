// The 8-bit conversion into the engine's YCrCb scale and back is lossless:
// every one of the 16,777,216 RGB colours comes back unchanged when nothing
// is filtered.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/FreqFilter.h"

using namespace enginetest;

namespace {

TEST(YCrCbRoundTrip, EveryEightBitColourComesBackUnchanged) {
  constexpr int kSide = 1024;  // one tile holds 2^20 colours
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3);
  int minY = INT_MAX, maxY = INT_MIN, minC = INT_MAX, maxC = INT_MIN;
  size_t mismatches = 0;
  for (int t = 0; t < 16; ++t) {
    for (int i = 0; i < kSide * kSide; ++i) {
      const int c = (t << 20) | i;
      pixels[3 * i] = static_cast<uint8_t>(c >> 16);
      pixels[3 * i + 1] = static_cast<uint8_t>(c >> 8);
      pixels[3 * i + 2] = static_cast<uint8_t>(c);
    }
    Level0<CFreqFilter> level(pixels.data(), kSide, kSide, 24, kColorSequenceInterleaved);
    const ZPFILTERLEVEL& p = level.planes();
    for (int i = 0; i < kSide * kSide; ++i) {
      minY = std::min(minY, p.srcY[i]);
      maxY = std::max(maxY, p.srcY[i]);
      minC = std::min({minC, p.srcCr[i], p.srcCb[i]});
      maxC = std::max({maxC, p.srcCr[i], p.srcCb[i]});
    }
    // A reduction of 0 writes the source values back.
    level.filter.updateMaster(0, 1, 2, 3);
    for (int i = 0; i < kSide * kSide; ++i) {
      const int c = (t << 20) | i;
      mismatches += pixels[3 * i] != static_cast<uint8_t>(c >> 16) ||
                    pixels[3 * i + 1] != static_cast<uint8_t>(c >> 8) ||
                    pixels[3 * i + 2] != static_cast<uint8_t>(c);
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The engine's 8-bit scale: (0, 255, 255) reaches -11193, one below the
  // nominal -11192.
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 21906);
  EXPECT_EQ(minC, -11193);
  EXPECT_EQ(maxC, 11196);
}

TEST(YCrCbRoundTrip, EveryEightBitGreyComesBackUnchanged) {
  std::vector<uint8_t> grey(256);
  for (int v = 0; v < 256; ++v) grey[v] = static_cast<uint8_t>(v);
  Level0<CFreqFilter> level(grey.data(), 16, 16, 8, kColorSequenceInterleaved);
  level.filter.updateMaster(0, 1, 2, 3);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(grey[v], v);
}

TEST(YCrCbRoundTrip, SixteenBitRangesAndWriteBackScale) {
  std::vector<uint16_t> px = {0, 0, 0, 65535, 65535, 65535, 0, 65535, 65535, 65535, 0, 0};
  Level0<CFreqFilter16> level(px.data(), 4, 1, 48, kColorSequenceInterleaved);
  const ZPFILTERLEVEL& p = level.planes();
  EXPECT_EQ(p.srcY[1], 43982);
  EXPECT_EQ(p.srcCr[1], 7);
  EXPECT_GE(p.srcCr[2], -22479);
  EXPECT_LE(p.srcCr[3], 22479);
  level.table.reductionY[0] = 0;
  level.filter.updateMaster(0, 1, 2, 3);
  // Written samples are doubled 15-bit values: even, 65534 at most.
  for (uint16_t v : px) {
    EXPECT_EQ(v % 2, 0);
    EXPECT_LE(v, 65534);
  }
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[3], 65534);
}

}  // namespace
