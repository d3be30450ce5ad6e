/*
 * Checks the engine's color tables, tone curves and grain resampler against fixed numbers or a
 * step-by-step reference. The tables are global and exist only between the create and delete
 * calls, so the fixture builds them once before its tests, and the test that deletes them rebuilds
 * them at its end. The curve and grain tests work on buffers of their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ColorTables.h"
#include "engine/GenericSpline.h"

TARVELLO_USING_NS

namespace {

class ColorTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateLAB2YCrCbCTables(false); }
};

TEST_F(ColorTablesTest, ForwardTablesHitTheEngineScales) {
  // The b scale runs opposite to a: b8[0] is +11192 where a8[0] is -11192. Entries follow the span
  // in rounded steps, so 128 on L8 is 21906 * 128 / 255 = 10996.
  const struct {
    const char* name;
    int actual;
    int expected;
  } cases[] = {
      {"L8[0]", LAB2YCrCb8_L[0], 0},         {"L8[128]", LAB2YCrCb8_L[128], 10996},
      {"L8[255]", LAB2YCrCb8_L[255], 21906}, {"a8[0]", LAB2YCrCb8_a[0], -11192},
      {"a8[128]", LAB2YCrCb8_a[128], 46},    {"a8[255]", LAB2YCrCb8_a[255], 11196},
      {"b8[0]", LAB2YCrCb8_b[0], 11192},     {"b8[255]", LAB2YCrCb8_b[255], -11196},
      {"L16[1]", LAB2YCrCb16_L[1], 1},       {"L16[32767]", LAB2YCrCb16_L[32767], 43981},
      {"L16[32768]", LAB2YCrCb16_L[32768], 43982},
      {"a16[32768]", LAB2YCrCb16_a[32768], 22479},
      {"b16[32768]", LAB2YCrCb16_b[32768], -22479},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST_F(ColorTablesTest, InverseTablesAndTheirNegativeHeadroom) {
  // The forward b tables reach a little below the offset: LAB2YCrCb8_b[255] is -11196, and adding
  // 11192 gives index -4. The inverse b tables therefore have to be readable at small negative
  // indices.
  const struct {
    const char* name;
    int actual;
    int expected;
  } cases[] = {
      {"LAB8_L[21906]", YCrCb2LAB8_L[21906], 255},
      {"LAB8_b[-4]", YCrCb2LAB8_b[-4], 255},
      {"LAB16_L[43982]", YCrCb2LAB16_L[43982], 32768},
      {"LAB16_b[0]", YCrCb2LAB16_b[0], 32762},
      {"LAB16_b[-7]", YCrCb2LAB16_b[-7], 32767},
      {"LAB16_b[44942]", YCrCb2LAB16_b[44942], 0},
      {"LAB16_b[65535]", YCrCb2LAB16_b[65535], 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST_F(ColorTablesTest, EveryLabValueGoesThereAndBack) {
  // The a and b entries are signed, so the offset 11192 (22471 in 16 bit) turns them into table
  // indices; L needs none.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(YCrCb2LAB8_L[LAB2YCrCb8_L[v]], v);
    EXPECT_EQ(YCrCb2LAB8_a[LAB2YCrCb8_a[v] + 11192], v);
    EXPECT_EQ(YCrCb2LAB8_b[LAB2YCrCb8_b[v] + 11192], v);
  }
  for (int v = 0; v <= 32768; ++v) {
    ASSERT_EQ(YCrCb2LAB16_L[LAB2YCrCb16_L[v]], v);
    ASSERT_EQ(YCrCb2LAB16_a[LAB2YCrCb16_a[v] + 22471], v);
    ASSERT_EQ(YCrCb2LAB16_b[LAB2YCrCb16_b[v] + 22471], v);
  }
}

TEST_F(ColorTablesTest, InverseIndicesAreKeptInsideTheTables) {
  EXPECT_EQ(InverseLIndex(-5), 0);
  EXPECT_EQ(InverseLIndex(70000), 65535);
  // The offset is added before limiting: -11300 + 11192 = -108 becomes 0 for a, but for b it stops
  // at the headroom, -4. In 16 bit -22480 + 22471 = -9 stops at -8.
  EXPECT_EQ(InverseAIndex(-11300, 11192), 0);
  EXPECT_EQ(InverseAIndex(60000, 11192), 65535);
  EXPECT_EQ(InverseBIndex(-11300, 11192, 4), -4);
  EXPECT_EQ(InverseBIndex(-22480, 22471, 8), -8);
}

TEST(ColorTables, DeleteIsHarmlessTwiceAndCreateRebuilds) {
  CreateLAB2YCrCbCTables(true);
  EXPECT_NE(gColor8Buffer, nullptr);
  DeleteLAB2YCrCbCTables();
  DeleteLAB2YCrCbCTables();
  EXPECT_EQ(LAB2YCrCb8_L, nullptr);
  EXPECT_EQ(YCrCb2LAB16_b, nullptr);
  EXPECT_EQ(gColor16Buffer3, nullptr);
  CreateLAB2YCrCbCTables(false);
  EXPECT_EQ(gColor8Buffer, nullptr);
  EXPECT_EQ(LAB2YCrCb8_L[255], 21906);
}

TEST(ToneCurves, NeutralValuesGiveZero) {
  double buffer[CGenericSpline::kMaxKnots];
  for (int x = 0; x < 65536; x += 4096) {
    EXPECT_EQ(CalcHSLValues(buffer, x == 0, 65536, x, 0, 0, 0, 0, 0, 0, 0, true), 0);
    EXPECT_EQ(CalcBrightnessContrast(buffer, x == 0, x, 16383, 49151, 32767, 65535, 0, 0, 0,
                                     0, 0),
              0);
  }
}

TEST(ToneCurves, HueValuesAreFlatAroundTheAnchors) {
  double buffer[CGenericSpline::kMaxKnots];
  // Red held at 10 around 20 degrees, doubled when positive.
  const int x20 = static_cast<int>(20 * 65536 / 360.0);
  // The anchor is 20 / 360 of 65536, cut to 3640. A value of 10 yields 640, 64 per unit; the last
  // argument doubles that to 1280 but leaves the negative result at -640.
  EXPECT_EQ(CalcHSLValues(buffer, true, 65536, x20, 10, 0, 0, 0, 0, 0, 0, false), 640);
  EXPECT_EQ(CalcHSLValues(buffer, true, 65536, x20, 10, 0, 0, 0, 0, 0, 0, true), 1280);
  EXPECT_EQ(CalcHSLValues(buffer, true, 65536, x20, -10, 0, 0, 0, 0, 0, 0, true), -640);
}

struct GrainPlanes {
  int n;
  std::vector<int> y, cr, cb;
  // The values depend only on index and seed, so a plane can be rebuilt for comparison. For the
  // seeds used here y stays in 0..999, while cr and cb take both signs.
  explicit GrainPlanes(int size, int seed) : n(size), y(size * size), cr(size * size), cb(size * size) {
    for (int i = 0; i < n * n; ++i) {
      y[i] = (i * 37 + seed) % 1000;
      cr[i] = (i * 11 + seed) % 500 - 250;
      cb[i] = (i * 13 + seed) % 700 - 350;
    }
  }
};

TEST(ScaleGrain, EqualRatioCopiesEveryPlane) {
  GrainPlanes src(16, 3);
  GrainPlanes dst(16, 99);
  FILTERSETTINGS s{};
  ScaleGrain(16, &s, 5, 5, src.y.data(), src.cr.data(), src.cb.data(), dst.y.data(),
             dst.cr.data(), dst.cb.data());
  EXPECT_EQ(dst.y, src.y);
  EXPECT_EQ(dst.cr, src.cr);
  EXPECT_EQ(dst.cb, src.cb);
}

TEST(ScaleGrain, HalfRatioWrapsTheLastRowAndColumn) {
  const int n = 1024;
  GrainPlanes src(n, 1);
  GrainPlanes dst(n, 2);
  FILTERSETTINGS s{};
  ScaleGrain(n, &s, 1, 2, src.y.data(), src.cr.data(), src.cb.data(), dst.y.data(),
             dst.cr.data(), dst.cb.data());
  // Column 1023 of row 0: p = 511, rx = 1, second column wraps to 0.
  EXPECT_EQ(dst.y[1023], (src.y[511] * 1 + src.y[0] * 1) / 2);
  // Row 1023 of column 0: q = 511, ry = 1, second row wraps to 0.
  EXPECT_EQ(dst.y[1023 * n], (src.y[511 * n] + src.y[0]) / 2);
}

// The resampler against the formulas step by step, for the ratios the
// grain synthesis uses, on signed planes with large values.
TEST(ScaleGrain, EveryValueIsTheTruncatedBilinearMean) {
  const int n = 64;
  std::vector<int> src(n * n);
  uint32_t state = 12345;
  for (int& v : src) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<int>(state >> 8) % 200001 - 100000;
  }
  auto reference = [&](int a, int b, int i, int j) {
    // The two weights of a pair add up to b: for a = 3, b = 7, i = 5 the row e is 2, dr is 1 and
    // mr is 6. The last row and column take index 0 as neighbour.
    const int e = a * i / b, en = i == n - 1 ? 0 : e + 1, dr = a * i - b * e, mr = b * (e + 1) - a * i;
    const int v = a * j / b, vn = j == n - 1 ? 0 : v + 1, w = a * j - b * v, d = b * (v + 1) - a * j;
    // Each blend is divided on its own and cut toward zero, so a single division by b * b at the
    // end could give other values.
    const int top = (src[e * n + v] * d + src[e * n + vn] * w) / b;
    const int bottom = (src[en * n + v] * d + src[en * n + vn] * w) / b;
    return (top * mr + bottom * dr) / b;
  };
  FILTERSETTINGS s{};
  s.singleChannel = true;
  for (auto [a, b] : {std::pair{1, 1}, {1, 2}, {1200, 1800}, {1200, 4200}, {1200, 7200}, {3, 7}}) {
    std::vector<int> dst(n * n, 0);
    ScaleGrain(n, &s, a, b, src.data(), nullptr, nullptr, dst.data(), nullptr, nullptr);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) ASSERT_EQ(dst[i * n + j], reference(a, b, i, j)) << a << "/" << b << " at " << i << ", " << j;
  }
}

TEST(ScaleGrain, SingleChannelLeavesTheChromaPlanes) {
  GrainPlanes src(8, 1);
  GrainPlanes dst(8, 2);
  const std::vector<int> cr = dst.cr;
  const std::vector<int> cb = dst.cb;
  FILTERSETTINGS s{};
  s.singleChannel = true;
  ScaleGrain(8, &s, 1, 2, src.y.data(), src.cr.data(), src.cb.data(), dst.y.data(),
             dst.cr.data(), dst.cb.data());
  EXPECT_EQ(dst.cr, cr);
  EXPECT_EQ(dst.cb, cb);
  // A fresh plane with the same seed equals the target before the call, which shows that y was
  // still resampled.
  EXPECT_NE(dst.y, GrainPlanes(8, 2).y);
}

}  // namespace
