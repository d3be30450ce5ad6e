// Pins the engine's output bit for bit on a set of synthetic tiles, so that
// work on the speed of the inner loops cannot change a single sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/EngineSimd.h"

using namespace enginetest;

namespace {

const TablesEnvironment kTables;

// Each byte is xored in before the multiply, so both its value and its position feed the result.
// The product wraps modulo 2^64, as unsigned arithmetic does. Every expected hash depends on both
// constants, so changing either means pinning all the cases again.
uint64_t Fnv(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// A scene with gradients, discs, lines, fine texture and noise.
int Scene(int x, int y, int c, int seed) {
  // The noise depends on position, channel and seed alone, with no generator state, so each run
  // builds the same tile.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(c * 7 + seed) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  int v = 40 + (x * 3 + y * (c + 1)) % 160;
  const int dx = x % 64 - 32;
  const int dy = y % 64 - 32;
  // The steps from here on apply in order: a disc of radius about 17 sits in the middle of each 64
  // x 64 cell at 30, 100 or 170 by channel, a line replaces gradient and disc alike, and the
  // texture adds 25 to whatever is there.
  if (dx * dx + dy * dy < 300) v = 30 + 70 * c;
  if (x % 37 == 0 || y % 41 == 0) v = 230;
  if (((x / 3) + (y / 3)) % 7 == 0) v += 25;
  // h % 21 - 10 lies in -10..10. The highest sum is 230 + 25 + 10 = 265, so the clamp is needed at
  // the top; the lowest is 30 - 10 = 20.
  return std::clamp(v + static_cast<int>(h % 21) - 10, 0, 255);
}

struct GoldenCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  int bitsPerPixel;
  int sequence;
  bool lab;
  bool mask;
  bool transparency;
  int profileY;
  int profileC;
  int count;
  int edgeSmoothing;  // -1: the record's own
  uint64_t expected;
};

class GoldenOutputTest : public ::testing::TestWithParam<GoldenCase> {};

// The hash of the filtered tile of one case.
uint64_t FilteredHash(const GoldenCase& c) {
  constexpr int kW = 173;
  constexpr int kH = 131;
  const int channels = (c.bitsPerPixel == 8 || c.bitsPerPixel == 16) ? 1 : 3;
  const bool sixteen = c.bitsPerPixel == 16 || c.bitsPerPixel == 48;
  const size_t n = static_cast<size_t>(kW) * kH;
  std::vector<uint8_t> px8(n * channels);
  std::vector<uint16_t> px16(n * channels);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      for (int ch = 0; ch < channels; ++ch) {
        // Planar for sequence 0, interleaved otherwise. For x = 5, y = 0, ch = 1 the index is
        // 22663 + 5 = 22668 planar and 5 * 3 + 1 = 16 interleaved.
        const size_t i = c.sequence == 0 ? ch * n + y * kW + x : (y * kW + x) * channels + ch;
        const int v = Scene(x, y, ch, c.bitsPerPixel);
        px8[i] = static_cast<uint8_t>(v);
        // 257 spreads 0..255 over 0..65535, and taking off up to 21 by column keeps the low byte
        // from merely repeating the high one in seven columns of eight. Scene gives at least 20,
        // so the result stays above zero.
        px16[i] = static_cast<uint16_t>(v * 257 - (x & 7) * 3);
      }
    }
  }
  std::vector<uint8_t> mask(n);
  std::vector<uint8_t> trans(n);
  for (size_t i = 0; i < n; ++i) {
    mask[i] = static_cast<uint8_t>((i * 13) % 256);
    trans[i] = static_cast<uint8_t>(i % 11 == 0 ? 0 : (i % 5 == 0 ? 128 : 255));
  }
  Memory mem(kW, kH, c.transparency);
  ZPIMAGETILE tile = Tile(sixteen ? static_cast<void*>(px16.data()) : px8.data(), kW, kH, 20, c.sequence);
  tile.labMode = c.lab;
  if (c.mask) tile.maskData = mask.data();
  if (c.transparency) tile.transData = trans.data();
  RunProcessor(tile, c.bitsPerPixel, FlatProfile(c.count, c.profileY, c.profileC),
               {DetailedRecord(c.edgeSmoothing)}, &mem.record);
  return sixteen ? Fnv(px16.data(), px16.size() * 2) : Fnv(px8.data(), px8.size());
}

// The vectorised steps run in the processor's widest copy and, pinned, in
// the x86-64 baseline copy: both give the pinned output.
TEST_P(GoldenOutputTest, OutputIsUnchanged) {
  const GoldenCase c = GetParam();
  for (const bool baseline : {false, true}) {
    EngineSimd::PinBaseline(baseline);
    // FilteredHash builds a new tile on each pass, so the second does not filter the first one's
    // output. The pin is lifted before the check so that it does not carry over into later tests.
    const uint64_t h = FilteredHash(c);
    EngineSimd::PinBaseline(false);
    EXPECT_EQ(h, c.expected) << c.name << (baseline ? " (baseline)" : "") << " got 0x" << std::hex << h;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, GoldenOutputTest,
    ::testing::Values(
        GoldenCase{"Rgb8", 24, 1, false, false, false, 90, 70, 6, 0, 0xac16fb5c9f26043cull},
        GoldenCase{"Rgb8Planar", 24, 0, false, false, false, 60, 40, 6, 0, 0xa2e16139bbfc0beaull},
        GoldenCase{"Rgb8HighEdges", 24, 2, false, false, false, 200, 120, 6, 1, 0xe13519e20a983a9full},
        GoldenCase{"Rgb8Normal", 24, 1, false, false, false, 90, 70, 6, 2, 0x61f8adac88139600ull},
        GoldenCase{"Rgb8Low", 24, 1, false, false, false, 90, 70, 7, 3, 0xb1c96571bf1258aull},
        GoldenCase{"Rgb8MaskTransparency", 24, 1, false, true, true, 90, 70, 6, 0, 0xe6665b0dc9a4f4d8ull},
        GoldenCase{"Lab8", 24, 0, true, true, false, 90, 70, 6, 0, 0x2c48d323212389a2ull},
        GoldenCase{"Grey8", 8, 1, false, false, false, 90, 70, 6, 0, 0x55308f25cbd149abull},
        GoldenCase{"Rgb16", 48, 1, false, false, false, 90, 70, 6, 0, 0x61fa255a49395b2ull},
        GoldenCase{"Rgb16MaskTransparency", 48, 0, false, true, true, 120, 60, 6, 1, 0x305380a55ba48680ull},
        GoldenCase{"Lab16", 48, 0, true, false, false, 90, 70, 6, 0, 0x2fd4a14236ae9f65ull},
        GoldenCase{"Grey16", 16, 1, false, false, false, 90, 70, 5, 0, 0x6913ea0e5ab2910cull}),
    [](const auto& info) { return info.param.name; });

}  // namespace
