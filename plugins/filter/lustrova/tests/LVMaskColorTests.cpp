// The colour work of the portrait dialog's pickers, without a window: the
// skin test, the read-out of a sampled colour and the pick and expand edits
// of the current mask colour, on Lustrova's own value table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LVApplicationMeta.h"
#include "LVMaskColor.h"
#include "core/tests/FakeApplication.h"

namespace {

constexpr long kHue = 'lvSh', kSat = 'lvSs', kLum = 'lvSt', kLat = 'lvSr';

class MaskColor : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Meta = new CLVApplicationMeta(&m_Application);
    m_Application.SetFunction(m_Meta);
    m_Meta->InitFilterParams();
  }
  CValueList* Current() { return m_Application.GetSession()->GetCurrent(); }
  void SetMask(int h, int s, int l, int r) {
    Current()->GetByKey(kHue)->SetInt(h);
    Current()->GetByKey(kSat)->SetInt(s);
    Current()->GetByKey(kLum)->SetInt(l);
    Current()->GetByKey(kLat)->SetInt(r);
  }
  std::vector<int> Mask() {
    return {Current()->GetByKey(kHue)->GetInt(), Current()->GetByKey(kSat)->GetInt(),
            Current()->GetByKey(kLum)->GetInt(), Current()->GetByKey(kLat)->GetInt()};
  }

  FakeApplication m_Application;
  CLVApplicationMeta* m_Meta = nullptr;  // owned by the application
};

TEST(SkinTest, HuesOfTheSkinRangeAndGreyAreSkin) {
  // The components of a few colours: hue, saturation, the three bytes.
  struct Case {
    CDColor color;
    int hue, saturation, hueByte, saturationByte, luminanceByte;
    bool skin;
  } cases[] = {
      {MakeCDColor(255, 0, 0), 0, 65536, 0, 255, 127, true},
      {MakeCDColor(128, 128, 128), 0, 0, 0, 0, 128, true},
      {MakeCDColor(0, 0, 0), 0, 0, 0, 0, 0, true},
      {MakeCDColor(230, 180, 150), 4095, 39721, 15, 155, 190, true},
      // Red and green tie: the red formula.
      {MakeCDColor(200, 200, 0), 10922, 65536, 42, 255, 100, true},
      // Green and blue tie: the green formula.
      {MakeCDColor(0, 200, 200), 32767, 65536, 127, 255, 100, false},
      {MakeCDColor(0, 0, 255), 43690, 65536, 170, 255, 127, false},
      {MakeCDColor(255, 0, 128), 60053, 65536, 234, 255, 127, true},
  };
  for (const Case& c : cases) {
    const LVColorComponents k = CLVMaskColor::Components(c.color);
    EXPECT_EQ(k.hue, c.hue) << std::hex << c.color;
    EXPECT_EQ(k.saturation, c.saturation) << std::hex << c.color;
    EXPECT_EQ(k.hueByte, c.hueByte) << std::hex << c.color;
    EXPECT_EQ(k.saturationByte, c.saturationByte) << std::hex << c.color;
    EXPECT_EQ(k.luminanceByte, c.luminanceByte) << std::hex << c.color;
    EXPECT_EQ(CLVMaskColor::IsSkinColor(c.color), c.skin) << std::hex << c.color;
  }
}

TEST(SkinTest, TheNotSkinHuesAreExactly11008To54527) {
  // Colours whose hues lie on both sides of both limits.
  struct Case {
    CDColor color;
    int hue;
    bool skin;
  } cases[] = {
      {MakeCDColor(130, 131, 0), 11007, true},
      {MakeCDColor(128, 129, 0), 11008, false},
      {MakeCDColor(128, 0, 129), 54527, false},
      {MakeCDColor(130, 0, 131), 54528, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CLVMaskColor::Components(c.color).hue, c.hue);
    EXPECT_EQ(CLVMaskColor::IsSkinColor(c.color), c.skin) << c.hue;
  }
}

TEST_F(MaskColor, TheReadOutShowsTheColourOnTheMaskScales) {
  struct Case {
    CDColor color;
    const wchar_t *hue, *saturation, *luminance, *red, *green, *blue;
  } cases[] = {
      {MakeCDColor(255, 0, 0), L" 60 (0.0)", L"100", L" 56", L"255", L"  0", L"  0"},
      {MakeCDColor(128, 128, 128), L" 60 (0.0)", L"  0", L" 57", L"128", L"128", L"128"},
      {MakeCDColor(230, 180, 150), L"110 (21.2)", L" 69", L" 84", L"230", L"180", L"150"},
      {MakeCDColor(255, 0, 128), L"  0 (330.4)", L"100", L" 56", L"255", L"  0", L"128"},
      // Not skin: only the channels.
      {MakeCDColor(0, 0, 255), L"Not a skin color", L"", L"", L"  0", L"  0", L"255"},
  };
  for (const Case& c : cases) {
    const LVColorReadOut r = CLVMaskColor::ReadOut(c.color, Current(), L"Not a skin color");
    EXPECT_EQ(r.hueText, c.hue);
    EXPECT_EQ(r.saturationText, c.saturation);
    EXPECT_EQ(r.luminanceText, c.luminance);
    EXPECT_EQ(r.redText, c.red);
    EXPECT_EQ(r.greenText, c.green);
    EXPECT_EQ(r.blueText, c.blue);
  }
  const LVColorReadOut blue = CLVMaskColor::ReadOut(MakeCDColor(0, 0, 255), Current(), L"x");
  EXPECT_FALSE(blue.skin);
  EXPECT_EQ(blue.hueByte, 170);
}

TEST_F(MaskColor, APickSetsTheMaskColourToTheSampleWithTheDefaultLatitude) {
  struct Case {
    CDColor color;
    int hue, saturation, luminance;
  } cases[] = {
      {MakeCDColor(200, 150, 120), 110, 47, 71},
      // Grey: the rotated hue 4608.
      {MakeCDColor(128, 128, 128), 60, 0, 57},
      {MakeCDColor(255, 0, 128), 0, 100, 56},
      // Hue byte 245: past the end of the circle, wrapped.
      {MakeCDColor(255, 0, 60), 23, 100, 56},
  };
  for (const Case& c : cases) {
    SetMask(100, 50, 70, 90);
    EXPECT_TRUE(CLVMaskColor::AddColorToMask(c.color, CLVMaskColor::kPick, nullptr, Current(), 40));
    EXPECT_EQ(Mask(), (std::vector<int>{c.hue, c.saturation, c.luminance, 40})) << std::hex << c.color;
  }
}

TEST_F(MaskColor, AColourThatIsNotSkinChangesNothing) {
  SetMask(100, 50, 70, 90);
  for (int mode : {CLVMaskColor::kPick, CLVMaskColor::kExpand}) {
    EXPECT_FALSE(CLVMaskColor::AddColorToMask(MakeCDColor(0, 0, 255), mode, nullptr, Current(), 40));
    EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 70, 90}));
  }
}

TEST_F(MaskColor, AnExpandMovesHalfwayAndNeverNarrowsTheLatitude) {
  // Expanding a colour onto itself: no spread, so the latitude amount is
  // only the old latitude's share; the floor keeps the old latitude.
  CLVMaskColor::AddColorToMask(MakeCDColor(200, 150, 120), CLVMaskColor::kPick, nullptr, Current(), 40);
  ASSERT_EQ(Mask(), (std::vector<int>{110, 47, 71, 40}));
  CLVMaskColor::AddColorToMask(MakeCDColor(200, 150, 120), CLVMaskColor::kExpand, nullptr, Current(), 40);
  // The byte and value scales round down: a step lower, then stable.
  EXPECT_EQ(Mask(), (std::vector<int>{110, 46, 70, 40}));
  CLVMaskColor::AddColorToMask(MakeCDColor(200, 150, 120), CLVMaskColor::kExpand, nullptr, Current(), 40);
  EXPECT_EQ(Mask(), (std::vector<int>{110, 46, 70, 40}));

  // A lighter sample (more saturated on the HSL scale): halfway in hue (the hue bytes 33 and
  // 35 meet at 34), saturation and luminance, a wider latitude.
  SetMask(110, 47, 71, 40);
  CLVMaskColor::AddColorToMask(MakeCDColor(240, 210, 190), CLVMaskColor::kExpand, nullptr, Current(), 40);
  const std::vector<int> m = Mask();
  EXPECT_EQ(m[0], 113);
  EXPECT_GT(m[1], 47);
  EXPECT_GT(m[2], 71);
  EXPECT_GT(m[3], 40);
  // The latitude never falls below the old one, whatever the sample.
  for (CDColor sample : {MakeCDColor(250, 200, 190), MakeCDColor(120, 80, 60), MakeCDColor(200, 150, 120)}) {
    SetMask(110, 47, 71, 95);
    CLVMaskColor::AddColorToMask(sample, CLVMaskColor::kExpand, nullptr, Current(), 40);
    EXPECT_GE(Mask()[3], 95);
  }
}

TEST_F(MaskColor, AnExpandWithAListWritesTheListAndReadsTheCurrentColour) {
  SetMask(110, 47, 71, 40);
  CValueDataList list;
  for (long key : {kHue, kSat, kLum, kLat}) list.GetValues().push_back(CValueData(key, 0));
  list.GetByKey(kLat)->SetInt(60);
  CLVMaskColor::AddColorToMask(MakeCDColor(200, 150, 120), CLVMaskColor::kExpand, &list, Current(), 40);
  // The current values are untouched; the list's latitude is the floor.
  EXPECT_EQ(Mask(), (std::vector<int>{110, 47, 71, 40}));
  EXPECT_EQ(list.GetByKey(kHue)->GetInt(), 110);
  EXPECT_EQ(list.GetByKey(kSat)->GetInt(), 46);
  EXPECT_EQ(list.GetByKey(kLum)->GetInt(), 70);
  EXPECT_EQ(list.GetByKey(kLat)->GetInt(), 60);
}

}  // namespace
