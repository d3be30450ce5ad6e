#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ColorToneFilter.h"
#include "engine/FilterMemory.h"

TARVELLO_USING_NS

namespace {

// Work memory carrying the four tone tables the portrait product adds.
class ToneMemory {
 public:
  ToneMemory() {
    ZPInitFilterMemory(&m_memory);
    ZPFILTERLEVEL& l = m_memory.level[0];
    for (int32_t** slot : {&l.hueTable, &l.saturationTable, &l.lightnessTable, &l.luminanceTable}) {
      *slot = static_cast<int32_t*>(ZPAllocBuffer(65536, sizeof(int32_t)));
      std::fill(*slot, *slot + 65536, 12345);  // InitArrays must clear this
    }
  }
  ~ToneMemory() { ZPFreeFilterMemory(&m_memory); }
  ZPFILTERMEMORY* get() { return &m_memory; }

 private:
  ZPFILTERMEMORY m_memory{};
};

void Neutral(CColorToneFilter& f) {
  f.InitTone(0, 0, 0, 0, 0, 0, 0, 0, 0);
  f.InitColor(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

struct Pixel {
  int r, g, b;
};

Pixel Adjust(const CColorToneFilter& f, Pixel p, bool mono = false) {
  f.BrightnessContrastSaturationPixel(p.r, p.g, p.b, mono);
  return p;
}

// A tone filter on its work memory with every setting neutral.
class NeutralToneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.InitArrays(mem.get()));
    Neutral(f);
  }
  ToneMemory mem;
  CColorToneFilter f;
};

TEST_F(NeutralToneTest, NeutralSettingsLeaveTablesAtZeroAndGreysUnchanged) {
  for (int x = 0; x < 65536; ++x) {
    ASSERT_EQ(f.GetYContrast()[x], 0) << x;
    ASSERT_EQ(f.GetHTable()[x], 0) << x;
    ASSERT_EQ(f.GetSTable()[x], 0) << x;
  }
  for (int v : {0, 1, 1000, 32767, 32768, 65534, 65535}) {
    const Pixel out = Adjust(f, {v, v, v});
    EXPECT_EQ(out.r, v);
    EXPECT_EQ(out.g, v);
    EXPECT_EQ(out.b, v);
  }
  // The truncating HSL round trip lowers a saturated primary by one.
  const Pixel red = Adjust(f, {65535, 0, 0});
  EXPECT_EQ(red.r, 65534);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
}

TEST(ColorToneFilter, ToneCurveKeepsEveryLightnessInRange) {
  ToneMemory mem;
  CColorToneFilter f;
  ASSERT_TRUE(f.InitArrays(mem.get()));
  f.InitTone(0, 0, 0, 0, 30, 0, 0, 0, 0);
  const int32_t* t = f.GetYContrast();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[65535], 0);
  for (int x = 0; x < 65536; ++x) {
    ASSERT_LE(std::abs(t[x]), std::min(x, 65535 - x)) << x;
  }
  // Positive contrast pushes the dark knot down and the light knot up.
  EXPECT_LT(t[16384], 0);
  EXPECT_GT(t[49150], 0);
  // Odd entries are the mean of their even neighbours.
  EXPECT_EQ(t[1001], (t[1000] + t[1002]) >> 1);
  // Brightness lifts the midtones.
  f.InitTone(0, 0, 0, 0, 0, 0, 0, 20, 0);
  EXPECT_GT(t[32766], 0);
  for (int x = 0; x < 65536; ++x) ASSERT_LE(std::abs(t[x]), std::min(x, 65535 - x)) << x;
}

// Points at the ends of their ranges used to put two knots on one position
// (a division by zero in the spline); the knots now stay strictly ordered.
TEST(ColorToneFilter, DegenerateToneKnotsStayOrdered) {
  const struct {
    int light, grey, dark;
  } cases[] = {{256, 0, -256}, {-256, 0, 256}, {256, 256, 256}, {-256, -256, -256}, {0, 0, 0}};
  for (const auto& c : cases) {
    int dark;
    int grey;
    int light;
    CColorToneFilter::ToneKnots(c.light, c.grey, c.dark, dark, grey, light);
    EXPECT_LT(0, dark);
    EXPECT_LT(dark, grey);
    EXPECT_LT(grey, light);
    EXPECT_LT(light, 65535);
    ToneMemory mem;
    CColorToneFilter f;
    ASSERT_TRUE(f.InitArrays(mem.get()));
    f.InitTone(c.light, c.grey, c.dark, 10, 10, 10, 5, 5, 5);
    const int32_t* t = f.GetYContrast();
    for (int x = 0; x < 65536; ++x) ASSERT_LE(std::abs(t[x]), std::min(x, 65535 - x)) << x;
  }
  int dark;
  int grey;
  int light;
  CColorToneFilter::ToneKnots(0, 0, 0, dark, grey, light);
  EXPECT_EQ(dark, 16383);
  EXPECT_EQ(grey, 32767);
  EXPECT_EQ(light, 49151);
}

TEST_F(NeutralToneTest, HueOffsetsWrapByAFullTurnOf65535) {
  // (65535, 0, 7) has hue 65534 and (65535, 7, 0) hue 1 with neutral tables.
  const Pixel below = Adjust(f, {65535, 0, 7});
  const Pixel above = Adjust(f, {65535, 7, 0});
  std::vector<int32_t> hue(65536, 0);
  f.SetHTable(hue.data());
  hue[0] = -1;  // 0 - 1 = -1 -> 65534
  const Pixel wrappedDown = Adjust(f, {65535, 0, 0});
  hue[0] = 65536;  // -> 65536 - 65535 = 1
  const Pixel wrappedUp = Adjust(f, {65535, 0, 0});
  EXPECT_EQ(wrappedDown.r, below.r);
  EXPECT_EQ(wrappedDown.g, below.g);
  EXPECT_EQ(wrappedDown.b, below.b);
  EXPECT_EQ(wrappedUp.r, above.r);
  EXPECT_EQ(wrappedUp.g, above.g);
  EXPECT_EQ(wrappedUp.b, above.b);
}

TEST(ColorToneFilter, SaturationTableDoublesPositiveValues) {
  ToneMemory mem;
  CColorToneFilter f;
  ASSERT_TRUE(f.InitArrays(mem.get()));
  f.InitColor(0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 77);
  EXPECT_EQ(f.GetSTable()[0], 1024);  // 128 x 8
  EXPECT_EQ(f.GetSTable()[65535], 1024);
  EXPECT_EQ(f.GetHueShift(), 77);
  f.InitColor(-8, -8, -8, -8, -8, -8, -8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(f.GetHTable()[30000], -512);  // 64 x -8
}

TEST_F(NeutralToneTest, MonochromeGivesTheMeanOfTheConvertedChannels) {
  const Pixel colour = Adjust(f, {50000, 20000, 3000});
  const Pixel mono = Adjust(f, {50000, 20000, 3000}, true);
  EXPECT_EQ(mono.r, (colour.r + colour.g + colour.b) / 3);
  EXPECT_EQ(mono.g, mono.r);
  EXPECT_EQ(mono.b, mono.r);
}

TEST(ColorToneFilter, MemoryWithoutToneTablesIsRefused) {
  ZPFILTERMEMORY m{};
  ZPInitFilterMemory(&m);
  CColorToneFilter f;
  EXPECT_FALSE(f.InitArrays(&m));
  EXPECT_FALSE(f.InitArrays(nullptr));
  EXPECT_EQ(f.GetHTable(), nullptr);
}

}  // namespace
