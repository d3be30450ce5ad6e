// The luminance histogram of the tone-curve box, on the fake host: Lab
// images count their lightness plane, others have each of their colours
// converted by the host once, in batches, 16-bit images are read at 8 bits,
// the counts are built once per run, and counting in slices counts the
// same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>

#include "LuminanceHistogram.h"
#include "core/ImagePSDataProvider.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"

namespace {

using Grain::CLuminanceHistogram;

FakeFilterHost::Document Doc(int w, int h, int depth, int16_t mode) {
  FakeFilterHost::Document d;
  d.width = w;
  d.height = h;
  d.depth = depth;
  d.imageMode = mode;
  return d;
}

int64_t Total(const CLuminanceHistogram& h) {
  return std::accumulate(h.GetCounts(), h.GetCounts() + CLuminanceHistogram::kBins, int64_t{0});
}

TEST(LuminanceHistogram, LabImagesCountTheirLightnessPlane) {
  FakeFilterHost host(Doc(700, 300, 8, kHostModeLab));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 700; ++x) {
      host.Sample(0, x, y) = static_cast<uint16_t>(x % 200);
      host.Sample(1, x, y) = 40;
      host.Sample(2, x, y) = 200;
    }
  FakeHostCall call(host);
  CImagePSDataProvider provider(nullptr);
  CLuminanceHistogram histogram;
  ASSERT_TRUE(histogram.Build(&provider));
  EXPECT_EQ(host.colourBatches, 0);
  EXPECT_EQ(Total(histogram), 700 * 300);
  EXPECT_EQ(histogram.GetCount(0), 4 * 300);
  EXPECT_EQ(histogram.GetCount(199), 3 * 300);
  EXPECT_EQ(histogram.GetCount(200), 0);
}

// Every colour of the image goes to the host once, in batches of at most
// 10000 colours, and every pixel is counted at the lightness the host gives
// its colour: 25000 colours in three batches (10000, 10000 and 5000), the
// 100 colours of 25000 pixels in one.
TEST(LuminanceHistogram, EachColourGoesThroughTheHostsConversionOnce) {
  struct Case {
    const char* name;
    int (*green)(int x, int y);
    int batches, colours;
  };
  const Case cases[] = {{"every pixel its own colour", [](int x, int) { return x; }, 3, 25000},
                        {"one colour per row", [](int, int) { return 0; }, 1, 100}};
  for (const Case& c : cases) {
    FakeFilterHost host(Doc(250, 100, 8, kHostModeRGB));
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 250; ++x) {
        host.Sample(0, x, y) = static_cast<uint16_t>(y);
        host.Sample(1, x, y) = static_cast<uint16_t>(c.green(x, y));
      }
    FakeHostCall call(host);
    CImagePSDataProvider provider(nullptr);
    CLuminanceHistogram histogram;
    ASSERT_TRUE(histogram.Build(&provider)) << c.name;
    EXPECT_EQ(host.colourBatches, c.batches) << c.name;
    EXPECT_EQ(host.convertedColours, c.colours) << c.name;
    EXPECT_EQ(Total(histogram), 25000) << c.name;
    // The fake host's conversion gives 255 - R as lightness.
    EXPECT_EQ(histogram.GetCount(255), 250) << c.name;
    EXPECT_EQ(histogram.GetCount(156), 250) << c.name;
    EXPECT_EQ(histogram.GetCount(155), 0) << c.name;
    // Built once per run: asking again converts nothing more.
    ASSERT_TRUE(histogram.Build(&provider));
    EXPECT_EQ(host.colourBatches, c.batches) << c.name;
    histogram.Reset();
    ASSERT_TRUE(histogram.Build(&provider));
    EXPECT_EQ(host.colourBatches, 2 * c.batches) << c.name;
    EXPECT_EQ(Total(histogram), 25000) << c.name;
  }
}

// Counted in slices, the histogram is the one counted at once; a slice
// reads at least one tile, so a run of slices that end at once gets there.
// The host is not asked for the pixels again.
TEST(LuminanceHistogram, CountingInSlicesGivesTheSameCounts) {
  FakeFilterHost host(Doc(1100, 600, 8, kHostModeRGB));
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1100; ++x)
      for (int c = 0; c < 3; ++c) host.Sample(c, x, y) = static_cast<uint16_t>((x * (c + 1) + y * 7) % 256);
  FakeHostCall call(host);
  CImagePSDataProvider provider(nullptr);
  CLuminanceHistogram whole;
  ASSERT_TRUE(whole.Build(&provider));
  // The tiles come from the provider's 8-bit copy (read from the host when
  // it is first asked for), not from the host again.
  const int hostReads = host.advanceCalls;
  CLuminanceHistogram sliced;
  int slices = 0;
  auto progress = sliced.Begin(&provider);
  EXPECT_TRUE(sliced.IsCounting());
  while (progress == CLuminanceHistogram::Progress::Counting) {
    progress = sliced.Continue(std::chrono::steady_clock::now());
    ++slices;
  }
  ASSERT_EQ(progress, CLuminanceHistogram::Progress::Done);
  EXPECT_EQ(host.advanceCalls, hostReads);
  EXPECT_FALSE(sliced.IsCounting());
  EXPECT_TRUE(sliced.IsBuilt());
  // Two tiles, then the colours.
  EXPECT_GT(slices, 2);
  EXPECT_TRUE(std::equal(whole.GetCounts(), whole.GetCounts() + CLuminanceHistogram::kBins, sliced.GetCounts()));
  EXPECT_EQ(Total(sliced), 1100 * 600);
}

// A 16-bit image is read at 8 bits: its samples, not the bytes of its
// samples, are counted; a large image is read tile by tile.
TEST(LuminanceHistogram, SixteenBitImagesAreCountedAtEightBits) {
  FakeFilterHost host(Doc(1100, 600, 16, kHostModeLab16));
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1100; ++x) host.Sample(0, x, y) = x < 550 ? 32768 : 16384;
  FakeHostCall call(host);
  CImagePSDataProvider provider(nullptr);
  CLuminanceHistogram histogram;
  ASSERT_TRUE(histogram.Build(&provider));
  EXPECT_EQ(histogram.GetCount(255), 550 * 600);
  EXPECT_EQ(histogram.GetCount(128), 550 * 600);
  EXPECT_EQ(Total(histogram), 1100 * 600);
}

TEST(LuminanceHistogram, BarHeightsOfHugeCountsAndOfNothing) {
  // A flat 24-megapixel image puts every count into one bar.
  EXPECT_EQ(CLuminanceHistogram::BarHeight(24000000, 24000000, 127), 127);
  EXPECT_EQ(CLuminanceHistogram::BarHeight(12000000, 24000000, 127), 63);
  EXPECT_EQ(CLuminanceHistogram::BarHeight(3'000'000'000LL, 3'000'000'000LL, 127), 127);
  EXPECT_EQ(CLuminanceHistogram::BarHeight(5, 0, 127), 0);
  EXPECT_EQ(CLuminanceHistogram::BarHeight(0, 10, 127), 0);
  CLuminanceHistogram empty;
  EXPECT_EQ(empty.GetMaxCount(), 0);
  EXPECT_FALSE(empty.Build(nullptr));
}

}  // namespace
