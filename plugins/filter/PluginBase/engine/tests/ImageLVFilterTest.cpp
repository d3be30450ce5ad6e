// The portrait tile filter: translation of the portrait values into the
// engine's record, the derived fields, the portrait size classes, preview
// scaling, the fixed profile and the output-transparency test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/Image.h"
#include "core/ImageTile.h"
#include "engine/ImageLVFilter.h"

TARVELLO_USING_NS

namespace {

// The portrait product's definitions (range, default, maximum real value).
class PortraitDefinitions : public CImageFilterValueProvider {
 public:
  // The arguments are key, lowest, highest, default and maximum real value. The tests expect value
  // * maximum / 100, so 'stvB' at its default stands for 20 * 500 / 100 = 100.
  PortraitDefinitions() {
    Define('stvN', -20, 20, 0, 100);
    Define('stvO', -20, 20, 0, 100);
    Define('stvP', -20, 20, 0, 100);
    Define('stvB', 0, 40, 20, 500);
    Define('lvPs', 0, 3, 0, 100);
    Define('lvMk', 0, 1, 1, 100);
    Define('lvSx', 0, 100, 0, 100);
    Define('lvSo', 0, 100, 100, 128);
    Define('lvHw', 0, 100, 100, 128);
    Define('lvSh', 0, 200, 100, 7680);
    Define('lvSs', 0, 100, 50, 57344);
    Define('lvSt', 0, 100, 70, 57344);
    Define('lvSr', 0, 100, 50, 57344);
    Define('lvSa', 0, 2, 0, 100);
    Define('lvEe', 0, 1, 1, 100);
    Define('lvEm', 0, 1, 1, 100);
    Define('stvM', 0, 40, 0, 50);
    Define('kxBl', 0, 40, 0, 100);
    Define('st4V', -20, 20, 0, 200);
    Define('lvHu', -20, 20, 0, 200);
    Define('st4X', -20, 20, 0, 400);
    Define('st4W', -20, 20, 0, 1200);
    Define('lvMt', 0, 1, 0, 100);
  }
  CValue GetFilterValueCopy(long key) override {
    auto it = m_defs.find(key);
    // A key that is not defined gets a plain 0..100 value with default 0.
    return it != m_defs.end() ? it->second : CValue(0, 100, 0, 1, 100);
  }
  std::vector<long> Keys() const {
    std::vector<long> keys;
    for (const auto& [key, v] : m_defs) keys.push_back(key);
    return keys;
  }

 private:
  void Define(long key, int lo, int hi, int def, int maxReal) {
    CValue v(lo, hi, def, 1, maxReal);
    v.SetValueKey(key);
    m_defs[key] = v;
  }
  std::map<long, CValue> m_defs;
};

// Every portrait value at its default, with some set otherwise.
CValueDataList Parameters(std::initializer_list<std::pair<long, int>> values = {}) {
  // Overrides are written into entries added from the definitions, so a key in values has to be
  // one of those defined above.
  PortraitDefinitions defs;
  CValueDataList list;
  for (long key : defs.Keys()) list.Add(CValueData(key, defs.GetFilterValueCopy(key).GetDefaultValue()));
  for (const auto& [key, v] : values) list.GetByKey(key)->SetInt(v);
  return list;
}

// The record of a portrait whose larger side is longSide pixels.
ZPNOISEFILTER Record(CValueDataList list, int longSide = 1000) {
  CImageLVFilter filter;
  PortraitDefinitions defs;
  filter.SetValueProvider(&defs);
  CImage image;
  image.SetSize(longSide, longSide / 2);
  CImageTile tile;
  tile.SetImage(&image);
  CImageZPBaseFilter::FilterRecords records;
  filter.CreateFilterParams(&tile, &records, &list);
  EXPECT_EQ(records.size(), 1u);
  // EXPECT lets the test run on after a wrong count, so the empty case returns a zeroed record
  // instead of reading records[0].
  return records.empty() ? ZPNOISEFILTER{} : records[0];
}

TEST(ImageLVFilter, TranslatesTheMaskValuesIntoTheirScales) {
  const ZPNOISEFILTER r = Record(Parameters({{'lvSx', 40}, {'lvSa', 0}}));
  // At its default of 100 the hue gives 100 * 7680 / 100 = 7680, and the shift by 4608 leaves
  // 3072, which needs no wrap.
  EXPECT_EQ(r.maskHue, 7680 - 4608);
  EXPECT_EQ(r.maskSaturation, 50 * 57344 / 100);
  EXPECT_EQ(r.maskLuminance, 70 * 57344 / 100);
  EXPECT_EQ(r.maskLatitude, 50 * 57344 / 100);
  EXPECT_EQ(r.maskOpacity, 128);
  EXPECT_EQ(r.maskFuzziness, 128);
  EXPECT_EQ(r.maskFeathering, 40);
  EXPECT_EQ(r.applyMask, 1);
  EXPECT_EQ(r.enhance, 1);
  EXPECT_EQ(r.enhanceOnMaskOnly, 1);
  EXPECT_EQ(r.lumLevel, 0);  // threshold 20 x 500 / 100, less 100
  EXPECT_EQ(r.colorLevel, 0);
  // Hue 0 wraps below red: 0 - 4608 + 65535.
  EXPECT_EQ(Record(Parameters({{'lvSh', 0}})).maskHue, 60927);
  EXPECT_EQ(Record(Parameters({{'lvSh', 200}})).maskHue, 10752);
}

TEST(ImageLVFilter, NeutralDetailSmoothingGivesTheBaseReductions) {
  // The size is set outright because a long side of 1000 would count as small under the automatic
  // setting and shift the levels.
  const ZPNOISEFILTER r = Record(Parameters({{'lvPs', 2}}));  // medium: levels 1..3 kept
  EXPECT_EQ(r.colorReduction, 64);
  EXPECT_EQ(r.freqReduction[1], 72);
  EXPECT_EQ(r.freqReduction[2], 88);
  EXPECT_EQ(r.freqReduction[3], 96);
  EXPECT_EQ(r.freqReduction[4], 96);
  EXPECT_EQ(r.freqReduction[5], 96);
  EXPECT_EQ(r.freqReduction[6], 48);
  EXPECT_EQ(r.freqReduction[7], 24);
  EXPECT_EQ(r.freqLevel[0], -16);
  EXPECT_EQ(r.freqLevel[1], 2);
  EXPECT_EQ(r.lumReduction, 128);
  EXPECT_EQ(r.toneReduction[0], 64);
  EXPECT_EQ(r.toneReduction[3], 128);
  EXPECT_EQ(r.hueReduction[8], 128);
  // The strongest smoothing keeps the colour reduction at 128.
  EXPECT_EQ(Record(Parameters({{'stvN', 20}, {'stvO', 20}, {'stvP', 20}})).colorReduction, 128);
}

TEST(ImageLVFilter, PortraitSizeClassesFollowTheLongerSide) {
  // Both limits belong to the larger class: 1500 is already medium and 4200 already large.
  EXPECT_EQ(CImageLVFilter::PortraitSizeClass(1499), CImageLVFilter::kPortraitSmall);
  EXPECT_EQ(CImageLVFilter::PortraitSizeClass(1500), CImageLVFilter::kPortraitMedium);
  EXPECT_EQ(CImageLVFilter::PortraitSizeClass(4199), CImageLVFilter::kPortraitMedium);
  EXPECT_EQ(CImageLVFilter::PortraitSizeClass(4200), CImageLVFilter::kPortraitLarge);
  // 72, 88, 96 before the size class.
  const struct {
    int size;
    int longSide;
    // The medium row is the base. Small moves its levels 1..4 down by one and halves both ends, so
    // 72, 88, 96, 96 becomes 36, 88, 96, 48. Large moves the row up by one and has 72 / 2 = 36 in
    // level 1.
    int expected[8];
  } cases[] = {
      {0, 1000, {36, 88, 96, 48, 0, 0, 0, 0}},    // automatic: small
      {0, 2000, {0, 72, 88, 96, 96, 96, 48, 24}},  // automatic: medium
      {0, 5000, {0, 36, 72, 88, 96, 96, 96, 48}},  // automatic: large
      {2, 5000, {0, 72, 88, 96, 96, 96, 48, 24}},  // medium whatever the size
  };
  for (const auto& c : cases) {
    const ZPNOISEFILTER r = Record(Parameters({{'lvPs', c.size}}), c.longSide);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.freqReduction[i], c.expected[i]) << c.size << " " << c.longSide << " " << i;
    // The record keeps the size as requested, so automatic stays 0 and is not replaced by the
    // class worked out from the image.
    EXPECT_EQ(r.portraitSize, c.size);
  }
}

TEST(ImageLVFilter, SharpnessEnhancementsAndColourCurves) {
  ZPNOISEFILTER r = Record(Parameters({{'stvM', 10}}));
  EXPECT_EQ(r.contrast, 1);
  EXPECT_EQ(r.sharpening, 3);
  // 'lvEe' at 0 turns off sharpening and softness even though both values are set, yet contrast
  // stays 1.
  r = Record(Parameters({{'stvM', 10}, {'kxBl', 12}, {'lvEe', 0}}));
  EXPECT_EQ(r.contrast, 1);
  EXPECT_EQ(r.sharpening, 0);
  EXPECT_EQ(r.softness, 0);
  EXPECT_EQ(Record(Parameters({{'kxBl', 12}})).softness, 12);
  r = Record(Parameters({{'st4V', 10}, {'lvHu', 10}, {'st4W', -10}}));
  const int warmth[5] = {42, 42, 64, 32, 32};
  const int tint[5] = {13, 20, 13, 10, 10};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.warmthCurve[i], warmth[i]) << i;
    EXPECT_EQ(r.tintCurve[i], tint[i]) << i;
  }
  EXPECT_EQ(r.toneContrast, -60);  // -120, halved when negative
}

TEST(ImageLVFilter, AMatteSkipsTheNoisePassAndKeepsOneRecord) {
  CValueDataList list = Parameters({{'lvSa', 1}});
  // The value carries a mapped 40 under key 7 besides its default of 100, and the record has to
  // use the mapped one: 40 * 7680 / 100 = 3072, less 4608 is -1536, and adding 65535 gives 63999.
  list.GetByKey('lvSh')->SetMapKey(7);
  list.GetByKey('lvSh')->SetMappedInt(7, 40);
  const ZPNOISEFILTER r = Record(list);
  EXPECT_TRUE(r.skipNoise);
  EXPECT_EQ(r.maskMatte, 1);
  EXPECT_EQ(r.maskHue, 40 * 7680 / 100 - 4608 + 65535);
  EXPECT_FALSE(Record(Parameters()).skipNoise);
}

TEST(ImageLVFilter, HalfSizePreviewsMoveTheLevelsDownByOne) {
  ZPNOISEFILTER r{};
  r.sharpening = 6;
  r.softness = 12;
  for (int i = 0; i < 8; ++i) {
    r.freqLevel[i] = i + 1;
    r.freqReduction[i] = 100 + i;
  }
  for (int i = 0; i < 4; ++i) r.maskRegion[i] = 100 + 10 * i;
  const ZPNOISEFILTER before = r;
  CImageLVFilter filter;
  filter.ScaleFilterParam(&r, 100.0f);
  // At full size the record has to come back byte for byte as it was, so the next call starts from
  // the values set above.
  EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);
  filter.ScaleFilterParam(&r, 50.0f);
  EXPECT_EQ(r.sharpening, 3);
  EXPECT_EQ(r.softness, 6);
  // Level 0 takes the reduction of level 1 and halves it, 101 / 2 = 50 in integers, while levels
  // 1..4 take their upper neighbour's unhalved, so level 1 becomes 102.
  EXPECT_EQ(r.freqReduction[0], 101 / 2);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.freqReduction[i], 100 + i + 1) << i;
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(r.freqLevel[i], i + 2) << i;
  // With the levels moved down, the top ones have nothing to take and are cleared.
  EXPECT_EQ(r.freqLevel[6], 0);
  EXPECT_EQ(r.freqReduction[7], 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.maskRegion[i], (100 + 10 * i) / 2) << i;
}

TEST(ImageLVFilter, TheFixedProfileAndItsPreviewCopies) {
  ZPNOISEPROFILE p{};
  CImageLVFilter filter;
  filter.SetProfile(&p);
  // SetProfile comes first because it names the profile that BuildProfile fills.
  filter.BuildProfile();
  // count is the highest level index here, not the number of entries: level[7] is filled as well.
  EXPECT_EQ(p.count, 7);
  const int y[11] = {128, 144, 160, 192, 192, 192, 192, 192, 192, 160, 144};
  for (int b = 0; b < 11; ++b) {
    EXPECT_EQ(p.level[0].threshold[b][0], y[b]);
    EXPECT_EQ(p.level[0].threshold[b][1], y[b] / 4);
    EXPECT_EQ(p.level[0].threshold[b][2], y[b] / 4);
    EXPECT_EQ(p.level[3].threshold[b][0], y[b] / 8);
  }
  EXPECT_EQ(p.level[7].bands, 11);
  EXPECT_EQ(p.level[7].index, 7);
  // 25 percent is two halvings, so count drops from 7 to 5 and level 0 takes level 2's values, 192
  // / 4 = 48 in band 4.
  filter.ScaleFilterProfile(&p, 25.0f);  // copied from two levels down, not averaged
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.level[0].threshold[4][0], 192 >> 2);
  // Band 10 would read 144 / 4 = 36 had it been copied along with the others.
  EXPECT_EQ(p.level[0].threshold[10][0], 144);  // the eleventh band keeps its value
}

TEST(ImageLVFilter, OutputTransparencyNeedsTheConversionAndTheMask) {
  CImageLVFilter filter;
  // Without a value list the answer is false; the tile is null in the other calls too, so there
  // the list alone decides.
  EXPECT_FALSE(filter.HasOutputTransparencyData(nullptr, nullptr));
  const struct {
    int toTransparency;
    int applyMask;
    bool expected;
  } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const auto& c : cases) {
    CValueDataList list = Parameters({{'lvMt', c.toTransparency}, {'lvMk', c.applyMask}});
    EXPECT_EQ(filter.HasOutputTransparencyData(nullptr, &list), c.expected) << c.toTransparency << c.applyMask;
  }
  // The mask is on but 'lvMt' is absent: a missing key counts as off.
  CValueDataList without;
  without.Add(CValueData('lvMk', 1));
  EXPECT_FALSE(filter.HasOutputTransparencyData(nullptr, &without));
}

}  // namespace
