/*
 * Runs the noise filter on small synthetic images and checks the pixels, maps and sums it leaves
 * behind. The whole-tile tests wrap a pixel buffer in a tile, lend the processor a memory record
 * and compare the buffer before and after, since results are written in place. The single-step
 * tests build a Level0, fill its planes or maps by hand and call one or two filter methods on
 * them. Where a method has two paths, both get the same input and must give identical results.
 * Fixed seeds make the random input repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/EngineSimd.h"
#include "engine/FreqFilter.h"

using namespace enginetest;

namespace {

// The object sits at namespace scope, so its constructor has run before the first test body
// starts.
const TablesEnvironment kTables;

constexpr int kW = 96;
constexpr int kH = 80;
// The noise test measures only inside this margin, which leaves 72 x 56 of the 96 x 80 pixels, so
// border effects stay out of its figures.
constexpr int kPad = 12;

// Runs the default test record over an interleaved RGB image in one tile.
void Filter(Rgb8& img, ZPNOISEPROFILE profile, ZPNOISEFILTER record = FullReduction()) {
  // The processor gets only a pointer to the record, so mem has to outlive the RunProcessor call.
  // The last argument is true just in the tests that also set transData.
  Memory mem(img.w, img.h, false);
  ZPIMAGETILE tile = Tile(img.px.data(), img.w, img.h, kPad, kColorSequenceInterleaved);
  // The second argument is the bits per pixel: 24 for 8-bit RGB, 48 for 16-bit RGB and 8 for a
  // single grey channel. It has to agree with the buffer behind the tile.
  RunProcessor(tile, 24, profile, {record}, &mem.record);
}

// Mean of the squares minus the square of the mean, over x0 <= x < x1 and y0 <= y < y1. The values
// 126 and 130 give 16388 - 16384 = 4. The rectangle must not be empty, because the sums are
// divided by the sample count.
double Variance(Rgb8& img, int channel, int x0, int y0, int x1, int y1) {
  double s = 0;
  double s2 = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double v = img.at(x, y)[channel];
      s += v;
      s2 += v * v;
      ++n;
    }
  }
  const double m = s / n;
  return s2 / n - m * m;
}

struct FlatCase {
  uint8_t r, g, b;
};

class FlatTileTest : public ::testing::TestWithParam<FlatCase> {};

// The comparison is exact and covers the whole buffer, so the colour conversion there and back
// must lose nothing at 8 bits, even for black, white and strongly saturated colours.
TEST_P(FlatTileTest, ComesBackUnchanged) {
  const FlatCase c = GetParam();
  Rgb8 img(kW, kH);
  img.Fill(c.r, c.g, c.b);
  const std::vector<uint8_t> before = img.px;
  Filter(img, FlatProfile(6, 120, 100));
  EXPECT_EQ(img.px, before);
}

INSTANTIATE_TEST_SUITE_P(Colours, FlatTileTest,
                         ::testing::Values(FlatCase{128, 128, 128}, FlatCase{0, 0, 0},
                                           FlatCase{255, 255, 255}, FlatCase{200, 30, 60},
                                           FlatCase{0, 255, 255}, FlatCase{12, 240, 7}));

TEST(FreqFilter, StepEdgeKeepsItsPlaceAndContrast) {
  // A vertical step from 60 to 180 in the middle of a 160 x 160 tile.
  constexpr int kSide = 160;
  // First bright column, 80. Column 79 is the last dark one.
  constexpr int kEdge = kSide / 2;
  Rgb8 img(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = p[1] = p[2] = x < kEdge ? 60 : 180;
    }
  }
  Filter(img, FlatProfile(6, 120, 100));
  // Rows within 24 of the top and bottom are left out, where the tile's border could influence the
  // result.
  constexpr int kInner0 = 24;
  constexpr int kInner1 = kSide - 24;
  double left = 0;
  double right = 0;
  int n = 0;
  for (int y = kInner0; y < kInner1; ++y) {
    // The edge stays between the same two columns.
    EXPECT_LT(img.at(kEdge - 1, y)[1], 120) << y;
    // 120 is halfway between 60 and 180, so a step that moved by even one column would put one of
    // these two samples on the wrong side.
    EXPECT_GT(img.at(kEdge, y)[1], 120) << y;
    // Starting at 6 skips the columns next to the step, which may be slightly rounded. The
    // averages use columns 40 to 73 on the left and 86 to 119 on the right.
    for (int d = 6; d < 40; ++d) {
      left += img.at(kEdge - 1 - d, y)[1];
      right += img.at(kEdge + d, y)[1];
      ++n;
    }
  }
  EXPECT_NEAR(left / n, 60.0, 3.0);
  EXPECT_NEAR(right / n, 180.0, 3.0);
  // Implied by the two checks above, as 3 + 3 = 6, but a failure here shows the lost contrast
  // directly.
  EXPECT_NEAR((right - left) / n, 120.0, 6.0);
}

TEST(FreqFilter, NoisePowerDrops) {
  Rgb8 img(kW, kH);
  Lcg rng(7);
  for (uint8_t& v : img.px) v = static_cast<uint8_t>(std::clamp(128 + rng.Gauss(6), 0, 255));
  const double before = Variance(img, 1, kPad, kPad, kW - kPad, kH - kPad);
  Filter(img, FlatProfile(6, 120, 100));
  const double after = Variance(img, 1, kPad, kPad, kW - kPad, kH - kPad);
  // A quarter of the variance is half the standard deviation: noise with a variance of 36 has to
  // come out below 9.
  EXPECT_LT(after, before / 4) << before << " -> " << after;
}

}  // namespace

namespace {

// A noisy image with a few shapes: something to filter that has edges.
Rgb8 NoisyScene(int w, int h, uint32_t seed, int sigma) {
  Rgb8 img(w, h);
  // Three numbers are drawn per pixel in row order, so equal arguments give the same image each
  // time.
  Lcg rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red rises from left to right and blue falls from top to bottom. At 96 x 80 red runs from
      // 40 to 188 and blue from 200 to 82 before noise, so flat-looking areas still have a slope.
      int r = 40 + (x * 150) / w;
      int g = 90;
      int b = 200 - (y * 120) / h;
      // A disc of radius h / 4 centred at (w / 3, h / 2): radius 20 around (32, 40) in a 96 x 80
      // image.
      if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 4) * (h / 4)) {
        r = 230;
        g = 210;
        b = 30;
      }
      // A bar in the right third that differs from its surroundings in green alone.
      if (x > (2 * w) / 3 && y > h / 4 && y < (3 * h) / 4) g = 20;
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(std::clamp(r + rng.Gauss(sigma), 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g + rng.Gauss(sigma), 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b + rng.Gauss(sigma), 0, 255));
    }
  }
  return img;
}

TEST(FreqFilter, UnknownSampleLayoutIsLeftUntouched) {
  Rgb8 img = NoisyScene(kW, kH, 1, 8);
  const std::vector<uint8_t> before = img.px;
  std::vector<uint8_t> colorMask(kW * kH, 128);
  Memory mem(kW, kH, false);
  // 3 stands where the other tests pass kColorSequenceInterleaved. The image is noisy, so any
  // filtering would show up in the comparison.
  ZPIMAGETILE tile = Tile(img.px.data(), kW, kH, kPad, 3);
  tile.colorMaskData = colorMask.data();
  ZPNOISEFILTER f = FullReduction();
  f.applyMask = 1;  // keeps the colour mask bound, as a product's mask would
  RunProcessor(tile, 24, FlatProfile(6, 120, 100), {f}, &mem.record);
  EXPECT_EQ(img.px, before);
}

TEST(FreqFilter, ZeroReductionWritesTheSourceBack) {
  Rgb8 img = NoisyScene(kW, kH, 2, 8);
  const std::vector<uint8_t> before = img.px;
  ZPNOISEFILTER f = FullReduction();
  // With every tone's reduction at 0 none of the filtered result may be mixed in, and the noisy
  // image would reveal even a small share of it.
  for (int& r : f.toneReduction) r = 0;
  Filter(img, FlatProfile(6, 120, 100), f);
  EXPECT_EQ(img.px, before);
}

TEST(FreqFilter, SelectionMaskScalesTheChange) {
  const Rgb8 source = NoisyScene(kW, kH, 3, 8);
  // Reference result without a mask. The expected masked values are worked out from it sample by
  // sample.
  Rgb8 full = source;
  Filter(full, FlatProfile(6, 120, 100));
  Rgb8 half = source;
  // Half selection everywhere except row 20, which is not selected at all.
  std::vector<uint8_t> mask(kW * kH, 128);
  for (int x = 0; x < kW; ++x) mask[20 * kW + x] = 0;
  Memory mem(kW, kH, false);
  ZPIMAGETILE tile = Tile(half.px.data(), kW, kH, kPad, kColorSequenceInterleaved);
  tile.maskData = mask.data();
  RunProcessor(tile, 24, FlatProfile(6, 120, 100), {FullReduction()}, &mem.record);
  int changed = 0;
  for (int i = 0; i < kW * kH * 3; ++i) {
    const int s = source.px[i];
    const int f = full.px[i];
    // The mask has one byte per pixel and the image three samples, hence i / 3.
    if (mask[i / 3] == 0) {
      EXPECT_EQ(half.px[i], s) << i;
    } else if (f > 0 && f < 255) {
      // Mask 128 passes on 128 / 256 of the change, and the shift rounds downwards: a change of +3
      // becomes +1, one of -3 becomes -2. Samples whose full result is 0 or 255 are skipped, since
      // clamping may hide how far the filter really went.
      EXPECT_EQ(half.px[i], s + ((128 * (f - s)) >> 8)) << i;
    }
    changed += f != s;
  }
  // Without this an idle filter would pass, because source, full and half would all be equal. At
  // least a third of the 23040 samples must differ.
  EXPECT_GT(changed, kW * kH);
}

TEST(FreqFilter, TransparentPixelsKeepTheirSamples) {
  Rgb8 img = NoisyScene(kW, kH, 4, 8);
  const std::vector<uint8_t> before = img.px;
  std::vector<uint8_t> opacity(kW * kH, 255);
  for (int y = 30; y < 50; ++y) {
    // Diagonal stripes put transparent pixels directly beside opaque ones: 10 of the 30 pixels in
    // each of the 20 rows, 200 in all. The neighbours must be filtered while these keep their
    // bytes.
    for (int x = 30; x < 60; ++x) opacity[y * kW + x] = (x + y) % 3 == 0 ? 0 : 200;
  }
  Memory mem(kW, kH, true);
  ZPIMAGETILE tile = Tile(img.px.data(), kW, kH, kPad, kColorSequenceInterleaved);
  tile.transData = opacity.data();
  RunProcessor(tile, 24, FlatProfile(6, 120, 100), {DetailedRecord(0)}, &mem.record);
  int changed = 0;
  for (int i = 0; i < kW * kH; ++i) {
    if (opacity[i] == 0) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(img.px[3 * i + c], before[3 * i + c]) << i;
    } else {
      // Only green is counted, so each pixel adds at most one and the limit below is half of the
      // pixels.
      changed += img.px[3 * i + 1] != before[3 * i + 1];
    }
  }
  EXPECT_GT(changed, kW * kH / 2);
}

TEST(FreqFilter, GreyTileNeverClassifiesChroma) {
  std::vector<uint8_t> grey(kW * kH);
  Lcg rng(5);
  // A step of 60 grey levels after column 48 gives the edge search something to find in luma.
  for (int i = 0; i < kW * kH; ++i) grey[i] = static_cast<uint8_t>(std::clamp(100 + (i % kW > 48 ? 60 : 0) + rng.Gauss(6), 0, 255));
  const std::vector<uint8_t> before = grey;
  Memory mem(kW, kH, false);
  ZPIMAGETILE tile = Tile(grey.data(), kW, kH, kPad, kColorSequenceInterleaved);
  RunProcessor(tile, 8, FlatProfile(6, 120, 100), {DetailedRecord(0)}, &mem.record);
  // Shows that the filter did run, so the empty chroma maps below are a real result.
  EXPECT_NE(grey, before);
  int w = kW;
  int h = kH;
  // Each level halves the one before and rounds up: 96 x 80, 48 x 40, 24 x 20, 12 x 10, 6 x 5, 3 x
  // 3. Only the first w * h bytes of a map belong to its level.
  for (int l = 0; l < 6; ++l, w = (w + 1) / 2, h = (h + 1) / 2) {
    const ZPFILTERLEVEL& lv = mem.record.level[l];
    const int n = w * h;
    EXPECT_TRUE(std::all_of(lv.edgeCr, lv.edgeCr + n, [](uint8_t v) { return v == 0; })) << l;
    EXPECT_TRUE(std::all_of(lv.edgeCb, lv.edgeCb + n, [](uint8_t v) { return v == 0; })) << l;
  }
}

// Results depend only on the tile: the same tiles filtered in one reused
// record or in parallel, each in its own record, come out identical.
TEST(FreqFilter, ResultsDoNotDependOnTheTaskCount) {
  constexpr int kImageW = 300;
  constexpr int kImageH = 200;
  constexpr int kInner = 100;
  constexpr int kTilePad = 24;
  const Rgb8 source = NoisyScene(kImageW, kImageH, 9, 10);
  struct TileRect {
    int x0, y0, x1, y1;  // outer rectangle in the image
    int ix0, iy0;        // inner origin
  };
  std::vector<TileRect> rects;
  for (int ty = 0; ty < kImageH; ty += kInner) {
    for (int tx = 0; tx < kImageW; tx += kInner) {
      // The outer rectangle adds 24 pixels of context and is cut off at the image border. The
      // second tile covers x 76 to 224 and y 0 to 124 around its inner origin (100, 0).
      rects.push_back({std::max(tx - kTilePad, 0), std::max(ty - kTilePad, 0),
                       std::min(tx + kInner + kTilePad, kImageW),
                       std::min(ty + kInner + kTilePad, kImageH), tx, ty});
    }
  }
  // Filters a private copy of one tile and copies only its inner square into out. The source is
  // only read and the inner squares don't overlap, so several threads can write to the same image
  // without a lock.
  auto filterTile = [&](const TileRect& r, ZPFILTERMEMORY* memory, Rgb8& out) {
    const int w = r.x1 - r.x0;
    const int h = r.y1 - r.y0;
    std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      std::memcpy(&buf[static_cast<size_t>(y) * w * 3],
                  &source.px[(static_cast<size_t>(r.y0 + y) * kImageW + r.x0) * 3], w * 3);
    }
    ZPIMAGETILE tile = Tile(buf.data(), w, h, 0, kColorSequenceInterleaved);
    // The inner square in the tile's own coordinates. For the second tile this is x 24 to 124 and
    // y 0 to 100, as there is no context above it.
    tile.innerRect = _RECT{r.ix0 - r.x0, r.iy0 - r.y0, r.ix0 - r.x0 + kInner, r.iy0 - r.y0 + kInner};
    RunProcessor(tile, 24, FlatProfile(6, 120, 100), {DetailedRecord(0)}, memory);
    for (int y = tile.innerRect.top; y < tile.innerRect.bottom; ++y) {
      std::memcpy(&out.px[(static_cast<size_t>(r.y0 + y) * kImageW + r.x0 + tile.innerRect.left) * 3],
                  &buf[(static_cast<size_t>(y) * w + tile.innerRect.left) * 3], kInner * 3);
    }
  };
  // 148, the largest side a tile can have, so one record fits the smaller tiles at the borders
  // too.
  const int maxSide = kInner + 2 * kTilePad;
  Rgb8 sequential(kImageW, kImageH);
  {
    // One record serves all six tiles in turn. Anything left over from one tile that influenced
    // the next would show up as a difference from the parallel run.
    Memory shared(maxSide, maxSide, false);
    for (const TileRect& r : rects) filterTile(r, &shared.record, sequential);
  }
  Rgb8 parallel(kImageW, kImageH);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop goes on changing it while the thread starts. The
      // other captures are references and stay valid until the joins.
      threads.emplace_back([&, t] {
        Memory own(maxSide, maxSide, false);
        // Each thread takes every fourth tile: thread 0 filters tiles 0 and 4, thread 1 tiles 1
        // and 5, threads 2 and 3 one each.
        for (size_t i = t; i < rects.size(); i += 4) filterTile(rects[i], &own.record, parallel);
      });
    }
    // All threads must have finished before the image is read and before the objects they refer to
    // go away.
    for (std::thread& th : threads) th.join();
  }
  EXPECT_EQ(sequential.px, parallel.px);
  EXPECT_NE(sequential.px, source.px);
}

// --- Single steps ----------------------------------------------------------

// Luma and chroma smoothing in lanes of eight in the processor's widest
// copy gives what the sample-by-sample baseline gives: on level 0 and
// above (where chroma follows the luma edges' voted directions), in both
// passes, for mixed and shared directions, strong and weak marks, samples
// without a voted direction among them, the deepest level's strengths, and
// source values beyond the scale, where the luma lanes hand the row back;
// the directions estimated ahead by rows are those of the sample scan.
TEST(FreqFilterSteps, SmoothingInLanesMatchesTheBaseline) {
  struct Case {
    const char* name;
    int low, high;     // luma source values low .. high
    int chromaSpan;    // chroma source values -span/2 .. span/2
    bool mixed;        // directions change from sample to sample
    bool deepest;
    int level;
    bool second;
  };
  // The spans set how far neighbours differ: about 22000 makes strong steps, 1500 gentle ones.
  const Case cases[] = {{"mixed", 0, 21906, 22000, true, false, 0, true},
                        {"mixed level 1", 0, 21906, 22000, true, false, 1, true},
                        {"shared level 1", 0, 21906, 22000, false, false, 1, true},
                        {"smooth level 1", 10000, 11500, 1500, true, false, 1, true},
                        {"smooth first pass", 10000, 11500, 1500, true, true, 2, false},
                        {"deepest", 42000, 43982, 3000, true, true, 1, true},
                        {"beyond the scale", 59000, 60000, 3000, true, false, 0, true}};
  // 67 is eight lanes of eight and three samples more, so each row also has an incomplete group at
  // its end.
  constexpr int w = 67;
  constexpr int h = 29;
  constexpr int n = w * h;
  for (const Case& c : cases) {
    std::vector<int32_t> results[2];
    std::vector<int32_t> start;
    // Each run builds a new Level0 and restarts the generator from the same seed, so both get
    // identical tables and planes. The flag also serves as the index into results.
    for (const bool baseline : {false, true}) {
      std::vector<uint8_t> px(n * 3, 0);
      Level0<CFreqFilter> l0(px.data(), w, h, 24, kColorSequenceInterleaved);
      ZPFILTERLEVEL& planes = l0.planes();
      Lcg rng(77);
      for (int b = 0; b < kEngineBands; ++b) {
        // 30000 to 65535, just up to the top of 16 bits.
        l0.table.thresholdY[c.level][b] = static_cast<uint16_t>(30000 + rng.Next() % 35536);
        // Chroma thresholds about the size of the steps' differences / 64.
        l0.table.thresholdCr[c.level][b] = static_cast<uint16_t>(rng.Next() % (c.chromaSpan / 48 + 2));
        // A span of 22000 gives thresholds from 0 to 459, one of 1500 gives 0 to 32. The + 2 keeps
        // more than one value possible even for a very small span.
        l0.table.thresholdCb[c.level][b] = static_cast<uint16_t>(rng.Next() % (c.chromaSpan / 48 + 2));
        l0.table.strengthY[c.level][b] = static_cast<uint8_t>(rng.Next() % 129);
        l0.table.strengthCr[c.level][b] = static_cast<uint8_t>(rng.Next() % 129);
        l0.table.strengthCb[c.level][b] = static_cast<uint8_t>(rng.Next() % 129);
      }
      auto mark = [&rng] {
        // Marks 0 to 4, where a drawn 5 counts as another 3, so 3 turns up twice as often as the
        // others.
        const uint32_t m = rng.Next() % 6;
        return static_cast<uint8_t>(m <= 4 ? m : 3);
      };
      for (int i = 0; i < n; ++i) {
        planes.srcY[i] = planes.workY[i] = c.low + static_cast<int32_t>(rng.Next() % (c.high - c.low + 1));
        // Centred on zero: a span of 22000 gives values from -11000 to 11000. Source and working
        // planes start out equal.
        planes.srcCr[i] = planes.workCr[i] = static_cast<int32_t>(rng.Next() % (c.chromaSpan + 1)) - c.chromaSpan / 2;
        planes.srcCb[i] = planes.workCb[i] = static_cast<int32_t>(rng.Next() % (c.chromaSpan + 1)) - c.chromaSpan / 2;
        planes.edgeY[i] = mark();
        planes.edgeCr[i] = mark();
        planes.edgeCb[i] = mark();
        // In the shared case the direction depends on the row alone, so the samples of a lane
        // group lie on one direction.
        const int d = c.mixed ? static_cast<int>(rng.Next() % 8) : (i / w) % 8;
        // A quarter of the samples without a direction: the pass estimates
        // theirs.
        planes.direction[i] = static_cast<uint8_t>(rng.Next() % 4 == 0 ? 0 : d + 1);
        // Now and then no voted direction (0 or past 8): the four main ones.
        const uint32_t odd = rng.Next() % 16;
        planes.votedDirection[i] = static_cast<uint8_t>(odd == 0 ? 0 : (odd == 1 ? 9 + d : d + 1));
      }
      l0.filter.level = c.level;
      l0.filter.isDeepest = c.deepest;
      // Snapshot in the order Y, Cr, Cb, the same as in results, so plane * n finds a plane in all
      // three vectors.
      start.assign(planes.workY, planes.workY + n);
      start.insert(start.end(), planes.workCr, planes.workCr + n);
      start.insert(start.end(), planes.workCb, planes.workCb + n);
      EngineSimd::PinBaseline(baseline);
      l0.filter.smoothen(c.second);
      l0.filter.smoothenColor(c.second);
      // The pin is taken off at once, so that the code after this pair of calls does not go on
      // running on the baseline.
      EngineSimd::PinBaseline(false);
      results[baseline].assign(planes.workY, planes.workY + n);
      results[baseline].insert(results[baseline].end(), planes.workCr, planes.workCr + n);
      results[baseline].insert(results[baseline].end(), planes.workCb, planes.workCb + n);
    }
    for (int plane = 0; plane < 3; ++plane) {
      const auto first = results[0].begin() + plane * n;
      EXPECT_TRUE(std::equal(first, first + n, results[1].begin() + plane * n)) << c.name << " plane " << plane;
      // Two paths that both did nothing would agree as well, so every plane must also differ from
      // its starting values.
      EXPECT_FALSE(std::equal(first, first + n, start.begin() + plane * n)) << c.name << " plane " << plane << " unchanged";
    }
  }
}

TEST(FreqFilterSteps, LoneChromaClusterIsErasedAndALineStays) {
  std::vector<uint8_t> px(32 * 32 * 3, 0);
  Level0<CFreqFilter> level(px.data(), 32, 32, 24, kColorSequenceInterleaved);
  uint8_t* map = level.planes().edgeCr;
  std::memset(map, 0, 32 * 32);
  // A 3 x 3 block of marks with nothing else near it. The line in row 25 is 13 rows below the
  // block's last row, further than the 8 passed to removeClusters.
  for (int y = 10; y < 13; ++y) {
    for (int x = 10; x < 13; ++x) map[y * 32 + x] = 1;
  }
  for (int x = 0; x < 32; ++x) map[25 * 32 + x] = 2;
  level.filter.removeClusters(map, 8);
  for (int y = 10; y < 13; ++y) {
    for (int x = 10; x < 13; ++x) EXPECT_EQ(map[y * 32 + x], 0);
  }
  // The line must keep its mark value of 2, not merely stay non-zero.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(map[25 * 32 + x], 2) << x;
}

// The row-at-a-time removal on bit rows clears exactly what testing every
// marked sample in scan order clears (the work memory without bit rows),
// for sparse and dense maps, every ring count and sizes around a word.
TEST(FreqFilterSteps, ClusterRemovalOnBitRowsMatchesTheSampleScan) {
  // Widths below one 64-bit word, exactly one, a little over one, and one sample over two.
  for (const auto& [w, h] : {std::pair{70, 50}, {64, 9}, {129, 33}, {5, 40}}) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 0);
    Level0<CFreqFilter> l0(px.data(), w, h, 24, kColorSequenceInterleaved);
    uint8_t* map = l0.planes().edgeCr;
    Lcg rng(static_cast<uint32_t>(w * h));
    for (const int density : {3, 12, 40, 75}) {
      for (int R = 3; R <= 8; ++R) {
        std::vector<uint8_t> start(static_cast<size_t>(w) * h);
        // Density is a percentage: at 12 about one sample in eight gets a mark from 1 to 4.
        for (uint8_t& v : start) v = (rng.Next() % 100) < static_cast<uint32_t>(density) ? 1 + rng.Next() % 4 : 0;
        std::memcpy(map, start.data(), start.size());
        l0.filter.removeClusters(map, R);
        // Copied out before the map is reset for the second run.
        const std::vector<uint8_t> byRows(map, map + start.size());
        std::memcpy(map, start.data(), start.size());
        uint64_t* bits = l0.memory.record.mapBits;
        l0.memory.record.mapBits = nullptr;
        l0.filter.removeClusters(map, R);
        // The pointer has to go back, or the later rounds would run the sample scan twice and
        // compare it with itself.
        l0.memory.record.mapBits = bits;
        EXPECT_EQ(byRows, std::vector<uint8_t>(map, map + start.size()))
            << w << "x" << h << " density " << density << " R " << R;
      }
    }
  }
}

// Rings grown sixteen samples at a time are those of the scan that tests
// every sample (the work memory without row buffers).
TEST(FreqFilterSteps, RingsGrownByRowsMatchTheSampleScan) {
  // Around groups of sixteen: 16 is exactly one, 33 is two and one sample, 47 is two and fifteen,
  // and 3 never fills one.
  for (const auto& [w, h] : {std::pair{70, 50}, {16, 9}, {33, 3}, {3, 17}, {47, 31}}) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 0);
    Level0<CFreqFilter> l0(px.data(), w, h, 24, kColorSequenceInterleaved);
    uint8_t* map = l0.planes().edgeY;
    Lcg rng(static_cast<uint32_t>(w + 7 * h));
    for (const int density : {2, 10, 30, 60}) {
      std::vector<uint8_t> start(static_cast<size_t>(w) * h);
      // Marks 2 and 3 are present from the start, so growth also meets samples that already belong
      // to a ring.
      for (uint8_t& v : start) v = (rng.Next() % 100) < static_cast<uint32_t>(density) ? 1 + rng.Next() % 3 : 0;
      std::memcpy(map, start.data(), start.size());
      l0.filter.growRing(map, 1, 2);
      // Has to follow the first call, since it grows around the 2s which that call has just added.
      l0.filter.growRing(map, 2, 3);
      const std::vector<uint8_t> byRows(map, map + start.size());
      std::memcpy(map, start.data(), start.size());
      int32_t* rows = l0.memory.record.rowScratch;
      l0.memory.record.rowScratch = nullptr;
      l0.filter.growRing(map, 1, 2);
      l0.filter.growRing(map, 2, 3);
      // Put back for the same reason as the bit rows above: without it the next density would test
      // only the sample scan.
      l0.memory.record.rowScratch = rows;
      EXPECT_EQ(byRows, std::vector<uint8_t>(map, map + start.size())) << w << "x" << h << " density " << density;
    }
  }
}

TEST(FreqFilterSteps, ReducedEdgeModeOnLevelZeroGrowsOnlyTheFirstRing) {
  std::vector<uint8_t> px(16 * 16 * 3, 0);
  // Level, edge mode and the expected number of rings. Only level 0 together with mode 2 stops
  // after the first; changing either one brings back all three.
  for (const auto& [level, mode, rings] : {std::tuple{0, 2, 1}, {0, 0, 3}, {1, 2, 3}}) {
    Level0<CFreqFilter> l0(px.data(), 16, 16, 24, kColorSequenceInterleaved);
    l0.filter.level = level;
    l0.filter.edgeMode = mode;
    for (uint8_t* map : {l0.planes().edgeY, l0.planes().edgeCr, l0.planes().edgeCb}) {
      std::memset(map, 0, 256);
      // One mark at row 8, column 8. The rings should show to its right as 2, 3 and 4 at distances
      // 1, 2 and 3.
      map[8 * 16 + 8] = 1;
    }
    l0.filter.growRings();
    const uint8_t* map = l0.planes().edgeY;
    EXPECT_EQ(map[8 * 16 + 9], 2);
    EXPECT_EQ(map[8 * 16 + 10], rings >= 2 ? 3 : 0) << level << " " << mode;
    EXPECT_EQ(map[8 * 16 + 11], rings >= 3 ? 4 : 0) << level << " " << mode;
  }
}

TEST(FreqFilterSteps, SharpeningAmounts) {
  std::vector<uint8_t> px(16 * 16 * 3, 0);
  for (const int amount : {0, 20, 70}) {
    Level0<CFreqFilter> l0(px.data(), 16, 16, 24, kColorSequenceInterleaved);
    ZPFILTERLEVEL& p = l0.planes();
    for (int i = 0; i < 256; ++i) {
      // The width is even, so odd and even samples form vertical stripes one column wide, the
      // strongest contrast between neighbours.
      p.workY[i] = (i % 2) ? 12000 : 8000;
      p.edgeY[i] = 1;
    }
    const std::vector<int32_t> before(p.workY, p.workY + 256);
    l0.filter.sharpening = amount;
    l0.filter.unsharpMask();
    const std::vector<int32_t> after(p.workY, p.workY + 256);
    if (amount == 0) {
      // Amount 0 must leave the plane exactly as it was, without even a rounding difference.
      EXPECT_EQ(after, before);
      continue;
    }
    const int centre = 8 * 16 + 9;  // a 12000 sample between 8000s
    EXPECT_GT(after[centre], before[centre]);
    for (int32_t v : after) {
      EXPECT_GE(v, 0);
      // 21906 is the value for white on this scale, so sharpening must not push samples beyond it.
      EXPECT_LE(v, 21906);
    }
    // Amount 70 makes the divisor 1: the result saturates.
    if (amount == 70) {
      EXPECT_EQ(after[centre], 21906);
    }
  }
}

// A band computed from merged values can pass 10 (values above the nominal
// scale); it is kept at 10 instead of reading the next table's entries.
TEST(FreqFilterFaults, MergedLuminanceAboveTheScaleUsesTheLastBand) {
  std::vector<uint8_t> px(4 * 4 * 3, 100);
  Level0<CFreqFilter> l0(px.data(), 4, 4, 24, kColorSequenceInterleaved);
  ZPFILTERLEVEL& p = l0.planes();
  for (int i = 0; i < 16; ++i) p.workY[i] = 21906;  // filtered to white
  // The child is half as wide and high as the 4 x 4 level. Its 23000 lies above white: in bands of
  // 2048 it falls into number 11, one past the last, while 21906 is still in band 10.
  std::vector<int32_t> childY(4, 23000), childC(4, 0);
  CFreqFilter child;
  child.width = 2;
  child.height = 2;
  // The child only borrows these buffers, so the vectors must live until updateMaster has
  // returned.
  child.workY = childY.data();
  child.workCr = childC.data();
  child.workCb = childC.data();
  l0.filter.child = &child;
  l0.table.reductionY[10] = 128;  // full filtering in the brightest band
  l0.table.reductionCr[0] = 0;    // the byte just past reductionY
  l0.filter.updateMaster(0, 1, 2, 3);
  // The pixels start at 100. Full filtering takes them to white, while a reduction of 0 read from
  // the neighbouring table would leave them near 100.
  EXPECT_GT(px[0], 200);
}

// The smoothing sums of the deepest level exceed 32 bits once thresholds
// are near their top: a flat white tile must still come back white.
TEST(FreqFilterFaults, LargeThresholdsDoNotOverflowTheSmoothingSums) {
  Rgb8 img(40, 40);
  img.Fill(255, 255, 255);
  Memory mem(40, 40, false);
  ZPIMAGETILE tile = Tile(img.px.data(), 40, 40, 4, kColorSequenceInterleaved);
  RunProcessor(tile, 24, FlatProfile(1, 1023, 1023), {FullReduction()}, &mem.record);
  // ASSERT stops at the first wrong sample instead of reporting up to 4800 of them.
  for (uint8_t v : img.px) ASSERT_EQ(v, 255);
}

// A pyramid level one sample wide (deep levels of narrow tiles) has no
// interior column for the edge rings; growing them used to search on past
// the level's rows and write rings around bytes of other memory.
TEST(FreqFilterFaults, RingsOfALevelOneSampleWideStayInsideIt) {
  std::vector<uint8_t> px(1 * 8 * 3, 0);
  Level0<CFreqFilter> l0(px.data(), 1, 8, 24, kColorSequenceInterleaved);
  uint8_t* map = l0.planes().edgeY;
  std::memset(map, 1, 8);  // a column of confirmed edges
  // A lone mark between two zeros: a search running on past row 7 would find the 1 and turn its
  // neighbours into 2s.
  const uint8_t past[3] = {0, 1, 0};
  std::memcpy(map + 8, past, sizeof(past));  // bytes after the level
  l0.filter.growRing(map, 1, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(map[i], 1) << i;
  EXPECT_EQ(std::memcmp(map + 8, past, sizeof(past)), 0);
}

// Narrow tiles (images only a few pixels wide or high) run through every
// level; a flat one comes back unchanged, 8 and 16 bits.
TEST(FreqFilterFaults, NarrowTilesAreFilteredInPlace) {
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 4}, {1, 70}, {2, 70}, {13, 77}, {15, 69}, {70, 1}, {70, 2}}) {
    for (const int bits : {24, 48}) {
      const size_t n = static_cast<size_t>(w) * h * 3;
      std::vector<uint8_t> px8(n, 120);
      // Multiplying by 257 maps 0 to 255 onto 0 to 65535, so this is the same grey, 30840. The
      // tolerance of 64 used below is about a quarter of one 8-bit step.
      std::vector<uint16_t> px16(n, 120 * 257);
      Memory mem(w, h, false);
      void* data = bits == 24 ? static_cast<void*>(px8.data()) : static_cast<void*>(px16.data());
      ZPIMAGETILE tile = Tile(data, w, h, 0, kColorSequenceInterleaved);
      RunProcessor(tile, bits, FlatProfile(6, 120, 100), {FullReduction()}, &mem.record);
      if (bits == 24) {
        EXPECT_EQ(px8, std::vector<uint8_t>(n, 120)) << w << "x" << h;
      } else {
        // Grey comes back within the 16-bit conversion's error.
        for (uint16_t v : px16) ASSERT_NEAR(v, 120 * 257, 64) << w << "x" << h;
      }
    }
  }
}

// Filtered chroma beyond the forward tables' range used to index before the
// Lab tables.
TEST(FreqFilterFaults, LabWriteBackClampsChromaIntoTheTables) {
  std::vector<uint8_t> px = {128, 128, 128, 128, 128, 128};
  Level0<CFreqFilter> l0(px.data(), 2, 1, 24, kColorSequenceInterleaved, true);
  // Full reduction in all eleven bands, so the result shows the filtered planes and not a mixture
  // with the original.
  for (int b = 0; b < 11; ++b) l0.settings.bandReduction[0][0][b] = 128;
  ZPFILTERLEVEL& p = l0.planes();
  // Both chroma planes get the same extreme value, far negative for the first pixel and far
  // positive for the second.
  p.workCr[0] = -11300;
  p.workCb[0] = -11300;
  p.workCr[1] = 40000;
  p.workCb[1] = 40000;
  l0.filter.updateLABMaster(0, 1, 2, 3);
  EXPECT_EQ(px[0], 128);
  // The two channels run in opposite directions: the negative value ends as 0 in channel 1 and as
  // 255 in channel 2, the positive one the other way round. Lightness stays at 128.
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[4], 255);
  EXPECT_EQ(px[5], 0);
}

// The 16-bit conversion is not lossless: pixels outside the selection or
// fully transparent must keep their original samples instead of being
// rewritten through it.
TEST(FreqFilter16, UnselectedAndTransparentPixelsKeepTheirSamples) {
  constexpr int kSide = 64;
  std::vector<uint16_t> px(kSide * kSide * 3);
  Lcg rng(11);
  for (size_t i = 0; i < px.size(); i += 3) {
    // A strongly saturated colour with slight noise in green, 194 to 320, and in blue, 65226 to
    // 65352. All samples are even.
    px[i] = 0;
    px[i + 1] = static_cast<uint16_t>(194 + 2 * (rng.Next() % 64));
    px[i + 2] = static_cast<uint16_t>(65352 - 2 * (rng.Next() % 64));
  }
  const std::vector<uint16_t> before = px;
  std::vector<uint8_t> mask(kSide * kSide, 255);
  std::vector<uint8_t> opacity(kSide * kSide, 255);
  for (int i = 0; i < kSide * kSide; ++i) {
    // 5 and 7 share no factor, so there are pixels that are only unselected, only transparent,
    // both (every 35th) and neither.
    if (i % 5 == 0) mask[i] = 0;
    if (i % 7 == 0) opacity[i] = 0;
  }
  Memory mem(kSide, kSide, true);
  ZPIMAGETILE tile = Tile(px.data(), kSide, kSide, 8, kColorSequenceInterleaved);
  tile.maskData = mask.data();
  tile.transData = opacity.data();
  RunProcessor(tile, 48, FlatProfile(6, 120, 100), {FullReduction()}, &mem.record);
  int changed = 0;
  for (int i = 0; i < kSide * kSide; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int v = px[3 * i + c];
      if (mask[i] == 0 || opacity[i] == 0) {
        ASSERT_EQ(v, before[3 * i + c]) << i;
      } else {
        // Rewritten samples come out even, just as the input is.
        EXPECT_EQ(v % 2, 0);
        changed += v != before[3 * i + c];
      }
    }
  }
  // Ensures that the selected pixels were really filtered, since untouched ones would pass the
  // checks above too.
  EXPECT_GT(changed, 0);
}

TEST(FreqFilter16, FlatTileStaysWithinTheConversionErrorAndNoiseDrops) {
  constexpr int kSide = 96;
  std::vector<uint16_t> flat(kSide * kSide * 3);
  for (size_t i = 0; i < flat.size(); i += 3) {
    flat[i] = 0;
    flat[i + 1] = 194;
    flat[i + 2] = 65352;
  }
  std::vector<uint16_t> noisy(flat.size());
  Lcg rng(12);
  for (size_t i = 0; i < noisy.size(); ++i) {
    // Clearing the lowest bit gives even samples like those of the flat image, and 65534 is the
    // largest even 16-bit value.
    noisy[i] = static_cast<uint16_t>(std::clamp(30000 + rng.Gauss(1500), 0, 65534) & ~1);
  }
  const std::vector<uint16_t> flatBefore = flat;
  const std::vector<uint16_t> noisyBefore = noisy;
  for (std::vector<uint16_t>* px : {&flat, &noisy}) {
    Memory mem(kSide, kSide, false);
    ZPIMAGETILE tile = Tile(px->data(), kSide, kSide, 12, kColorSequenceInterleaved);
    RunProcessor(tile, 48, FlatProfile(6, 120, 100), {FullReduction()}, &mem.record);
  }
  // Not exact as at 8 bits: the conversion may shift a sample by up to 80 of 65535, about a third
  // of an 8-bit step.
  for (size_t i = 0; i < flat.size(); ++i) EXPECT_NEAR(flat[i], flatBefore[i], 80) << i;
  // Variance of green over the inner 72 x 72 pixels, as Variance computes it for 8-bit images.
  auto variance = [&](const std::vector<uint16_t>& v) {
    double s = 0;
    double s2 = 0;
    int n = 0;
    for (int y = 12; y < kSide - 12; ++y) {
      for (int x = 12; x < kSide - 12; ++x) {
        const double g = v[(y * kSide + x) * 3 + 1];
        s += g;
        s2 += g * g;
        ++n;
      }
    }
    return s2 / n - (s / n) * (s / n);
  };
  EXPECT_LT(variance(noisy), variance(noisyBefore) / 4);
}

TEST(FreqFilterProfiling, MeasuresNoiseWithoutTouchingPixels) {
  constexpr int kSide = 80;
  Rgb8 img(kSide, kSide);
  Lcg rng(13);
  for (uint8_t& v : img.px) v = static_cast<uint8_t>(std::clamp(128 + rng.Gauss(4), 0, 255));
  const std::vector<uint8_t> before = img.px;
  // The second round treats the start of the same buffer as a 7 x 7 tile.
  for (const int side : {kSide, 7}) {
    Memory mem(side, side, false);
    ZPPROFILERMEMORY pm{};
    // The profiler memory is initialised, then allocated for this size, and freed only after
    // Process has used it.
    ZPInitProfilerMemory(&pm);
    ZPAllocateProfilerMemory(&pm, 1, side, side);
    _SECTIONPROFILE sections{};
    ZPNOISEPROFILE profile = FlatProfile(6, 0, 0);
    ZPIMAGETILE tile = Tile(img.px.data(), side, side, 0, kColorSequenceInterleaved);
    // Set up by hand to switch profiling on. The processor holds plain pointers, so everything it
    // refers to must exist until Process returns.
    CGenericFilterProcessor p;
    p.tiles.tile = &tile;
    p.filterMemory = &mem.record;
    p.profilerMemory = &pm;
    p.sectionProfile = &sections;
    p.profile = &profile;
    p.profiling = true;
    p.Process(side, side);
    ZPFreeProfilerMemory(&pm);
    const _SECTIONFREQPROFILE& l0 = sections.level[0];
    // The band of mid grey: 5498 * 128 >> 6 is 10996, and shifting by 11 divides by 2048, which
    // gives band 5. It lies well inside 10240 to 12287, so slight noise does not reach a
    // neighbouring band.
    const int band = (((5498 * 128) >> 6)) >> 11;
    if (side == 7) {
      // Too small for one 8 x 8 block: nothing is measured.
      for (int b = 0; b < 11; ++b) EXPECT_EQ(l0.weightSum[b][0], 0);
      continue;
    }
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_GT(l0.weightSum[band][ch], 0) << ch;
      EXPECT_GT(l0.blockCount[band][ch], 0) << ch;
      EXPECT_GT(l0.medianSum[band][ch], 0) << ch;
    }
    for (int b = 0; b < 11; ++b) {
      // All blocks have about the same brightness, so no other band may have collected any weight.
      if (b != band) {
        EXPECT_EQ(l0.weightSum[b][0], 0) << b;
      }
    }
  }
  EXPECT_EQ(img.px, before);
}

// Each band's weighted median block value, found band by band, is the one
// of the walk of all blocks by falling value (ties in any order): many
// equal values, weights of 0, blocks of no band.
TEST(FreqFilterProfiling, BandMediansAreThoseOfTheWalkOfAllBlocksByFallingValue) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    Lcg rng(seed);
    const int count = 50 + static_cast<int>(rng.Next() % 400);
    std::vector<int32_t> values(count), weights(count), bands(count);
    int totals[kEngineBands] = {};
    for (int i = 0; i < count; ++i) {
      // Few distinct values make many ties: seed 1 gives only 0 to 2, while seed 4 gives -5 to 6
      // and so covers negative values.
      values[i] = static_cast<int32_t>(rng.Next() % (seed * 3)) - (seed == 4 ? 5 : 0);
      weights[i] = static_cast<int32_t>(rng.Next() % 5 == 0 ? 0 : rng.Next() % 40);
      bands[i] = static_cast<int32_t>(rng.Next() % 13) - 1;  // -1: a block of no band
      // Numbers past the last band also become blocks of no band, and their weights are left out
      // of totals.
      if (bands[i] >= kEngineBands) bands[i] = -1;
      if (bands[i] >= 0) totals[bands[i]] += weights[i];
    }
    _SECTIONFREQPROFILE found{};
    std::vector<uint64_t> keys(count);
    // The 1 selects the channel, which is why the results are read at index 1 below. keys is
    // working space with one entry per block.
    CFreqFilter::accumulate(&found, 1, values.data(), weights.data(), bands.data(), count, totals, 32767,
                            keys.data());
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    // std::sort may order equal values either way. That does no harm, as only the value at the
    // halfway point is used and not the block it came from.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
    for (int b = 0; b < kEngineBands; ++b) {
      if (totals[b] <= 0) {
        // A band without weight must be skipped, leaving its sums at zero.
        EXPECT_EQ(found.weightSum[b][1], 0);
        continue;
      }
      int64_t half = 0;
      for (int i = 0; i < count; ++i) half += bands[i] == b ? weights[i] : 0;
      // Rounded down: weights 3, 4 and 2 add up to 9, so half is 4 and the walk stops at the
      // second block, where the running sum is 7. A total of 1 gives half 0, and the band's first
      // block wins even with weight 0.
      half >>= 1;
      int median = values[order.back()];
      int64_t running = 0;
      for (const int i : order) {
        if (bands[i] != b) continue;
        running += weights[i];
        if (running >= half) {
          median = values[i];
          break;
        }
      }
      // The band's weight scaled down by 256 but never below 1: a total of 700 counts as 2, one of
      // 200 as 1. The median is multiplied by it, so medianSum / weightSum gives the median back.
      const int m = std::max(totals[b] >> 8, 1);
      EXPECT_EQ(found.medianSum[b][1], median * m) << "seed " << seed << " band " << b;
      EXPECT_EQ(found.weightSum[b][1], m);
      EXPECT_EQ(found.blockCount[b][1], m);
    }
  }
}

}  // namespace
