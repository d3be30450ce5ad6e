// The luminance histogram of the tone-curve box, on the fake host: Lab
// images count their lightness plane, others go through the host's colour
// conversion in batches, 16-bit images are read at 8 bits, and the counts
// are built once per run.
#include <gtest/gtest.h>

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

// 25000 colours go to the host in batches of 10000, 10000 and 5000; every
// pixel is counted at the lightness the host gives it.
TEST(LuminanceHistogram, OtherImagesGoThroughTheHostsConversionInBatches) {
  FakeFilterHost host(Doc(250, 100, 8, kHostModeRGB));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 250; ++x) host.Sample(0, x, y) = static_cast<uint16_t>(y);
  FakeHostCall call(host);
  CImagePSDataProvider provider(nullptr);
  CLuminanceHistogram histogram;
  ASSERT_TRUE(histogram.Build(&provider));
  EXPECT_EQ(host.colourBatches, 3);
  EXPECT_EQ(Total(histogram), 25000);
  // The fake host's conversion gives 255 - R as lightness.
  EXPECT_EQ(histogram.GetCount(255), 250);
  EXPECT_EQ(histogram.GetCount(156), 250);
  EXPECT_EQ(histogram.GetCount(155), 0);
  // Built once per run: asking again converts nothing more.
  ASSERT_TRUE(histogram.Build(&provider));
  EXPECT_EQ(host.colourBatches, 3);
  histogram.Reset();
  ASSERT_TRUE(histogram.Build(&provider));
  EXPECT_EQ(host.colourBatches, 6);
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
