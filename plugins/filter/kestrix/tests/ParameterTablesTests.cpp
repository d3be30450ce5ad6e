// Kestrix's declarations: the 81 filter parameters, the 32 preferences,
// their choice texts, the texts taken from the text table, and the tone,
// toner and lens-filter tables behind the named choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrainTables.h"
#include "KestrixTestSupport.h"
#include "core/Value.h"

namespace {

using namespace kxtest;

// Maps a null text to an empty one, so an expected L"" accepts either, and a missing text fails a
// comparison instead of crashing it.
std::wstring Text(const wchar_t* t) { return t != nullptr ? std::wstring(t) : std::wstring(); }

// One expected row, filled by position and compared field by field in
// RowsCarryTheirTextsRangesAndScales. A new field has to be added at the same place in every row
// of kParams.
struct ParamCase {
  long key;
  const wchar_t* name;
  const wchar_t* toolTip;
  const wchar_t* description;
  const wchar_t* scripting;
  // The seven numbers of a row in this order: for 'stvK', 0, 100, 0, 1, 128, 0, 2 means minimum 0,
  // maximum 100, default 0, step 1, largest real value 128, format 0 and level 2.
  int min, max, def, step, maxReal, format, level;
  // The parent is the key of another value, such as 'kxS1', or -1. 'kxDp' and 'kxLp' carry 0
  // instead of -1 in both fields, and the comparison keeps the two apart.
  long parent, grandParent;
};

// A row of every kind of the table, as the table lists it.
const ParamCase kParams[] = {
    {'stvS', L"Filter Settings", L"Filter Settings", L"Filter Settings", L"", 0, 40, 0, 1, 0, 0, 0, -1, -1},
    {'kxGs', L"Grain Style", L"Grain Style", L"Grain Style", L"GrainStyle", 0, 1, 0, 1, 100, 4, 2, 'kxS1', -1},
    {'stvK', L"Luminance:", L"Luminance", L"Luminance Grain", L"Luminance", 0, 100, 0, 1, 128, 0, 2, 'kxS1', -1},
    {'stvQ', L"Dark/Light:", L"Dark/Light", L"Dark/Light Grain Balance", L"DarkLight", -20, 20, 0, 1, 640, 0, 2,
     'kxS1', -1},
    {'kxRs', L"Resolution:", L"Resolution", L"Resolution", L"Resolution", 1800, 7200, 1800, 100, 100, 0, 2, 'kxS1',
     -1},
    {'kxAr', L"Auto Resolution and Image Blur", L"Auto Resolution and Image Blur", L"Auto Resolution and Image Blur",
     L"AutoResolution", 0, 1, 1, 1, 100, 0, 0, 'kxS1', -1},
    {'kxFf', L"Film Format:", L"Film Format", L"Film Format", L"FilmFormat", 0, 8, 0, 1, 100, 4, 0, 'kxS1', -1},
    {'stvM', L"Fine:", L"Fine", L"Fine Grain", L"Fine", -20, 20, 0, 1, 100, 2, 2, 'kxS1', -1},
    {'kxTc', L"Curve Type:", L"Curve Type", L"Curve Type", L"CurveType", 0, 7, 0, 1, 100, 4, 2, 'kxS2', -1},
    {'st4X', L"Brightness:", L"Brightness", L"Midtones Brightness", L"MidtonesBrightness", -100, 100, 0, 1, 256, 0, 2,
     'kxS2', -1},
    {'kxLt', L"Luma/Colors:", L"Luma/Colors", L"Luma Only/Colors Tone Adjustment Balance", L"LumaColorsToneBalance",
     -100, 100, 0, 1, 256, 0, 2, 'kxS2', -1},
    {'kxMh', L"Hue:", L"Hue", L"Master Hue", L"MasterHue", -180, 180, 0, 1, 569, 0, 2, 'kxS3', -1},
    {'kxHc', L"Cyans:", L"Cyans", L"Cyans Hue", L"CyanHue", -180, 180, 0, 1, 180, 0, 2, 'kxS3', -1},
    {'kxMy', L"Yellows:", L"Yellows", L"Yellows Saturation", L"YellowSaturation", -100, 100, 0, 1, 128, 0, 2, 'kxS3',
     -1},
    {'kxBm', L"Magentas:", L"Magentas", L"Magentas Brightness", L"MagentaBrightness", -100, 100, 0, 1, 256, 0, 2,
     'kxS3', -1},
    {'kxFs', L"Convert to Black And White", L"Convert to Black And White", L"Convert to Black And White", L"Output",
     0, 1, 0, 1, 100, 0, 2, 'kxS4', -1},
    {'kxFp', L"Filter: ", L"Filter", L"Filter", L"FilterColorPreset", 0, 10, 10, 1, 100, 4, 2, 'kxS4', -1},
    {'kxFt', L"Density:", L"Density", L"Filter Density", L"FilterDensity", 0, 100, 50, 1, 128, 1, 2, 'kxS4', -1},
    {'kxXg', L"Greens", L"Greens Balance", L"Greens Balance", L"GreenBalance", -100, 100, 0, 1, 128, 2, 2, 'kxS4', -1},
    {'kxRb', L"Blues", L"Blues Response", L"Blues Response", L"BlueResponse", -100, 100, 0, 1, 128, 2, 2, 'kxS4', -1},
    {'kxCz', L"Toner: ", L"Toner", L"Toner", L"ShadowsToner", 0, 20, 0, 1, 100, 4, 0, 'kxS5', -1},
    {'kxTi', L"Strength:", L"Strength", L"Shadows Toning Strength", L"ShadowsToningStrength", 0, 200, 100, 1, 512, 1,
     2, 'kxS5', -1},
    {'khTb', L"Blue/Yellow:", L"Blue/Yellow", L"Highlights Toning Blue/Yellow", L"HighlightsToningYellowBlue", -100,
     100, 0, 1, 128, 0, 2, 'kxS5', -1},
    {'kxSm', L"Mid/Point:", L"Mid/Point", L"Split-Toning Mid Point", L"SplitToneMidPoint", -100, 100, 0, 1, 128, 0,
     2, 'kxS5', -1},
    {'kxSt', L" Same Toner for Shadows and Highlights", L" Same Toner for Shadows and Highlights",
     L" Same Toner for Shadows and Highlights", L"SplitTone", 0, 1, 0, 1, 100, 0, 0, 'kxS5', -1},
    {'kxDp', L"dark Point", L"dark Point", L"dark Point", L"darkPoint", -100, 100, 0, 1, 128, 0, 0, 0, 0},
    {'kxLp', L"Light Point", L"Light Point", L"Light Point", L"LightPoint", -100, 100, 0, 1, 128, 0, 0, 0, 0},
    {'kxS4', L"Black&White", L"Black&White", L"Black&White", L"TabBW", 0, 1, 1, 1, 100, 2, 1, -1, -1},
};

// Pins the position of each key as well as the set of keys, so inserting, dropping or moving a
// value fails here. The test builds its own application, which is why the values can be expected
// to stand at their defaults.
TEST(ParameterTable, HoldsEightyOneValuesInTableOrder) {
  KestrixApp k;
  std::vector<CValue>& values = k.Current()->GetValues();
  // Stops the test on a wrong size, since front(), back() and the indexing of order below rely on
  // it.
  ASSERT_EQ(values.size(), 81u);
  EXPECT_EQ(values.front().GetValueKey(), static_cast<long>('stvS'));
  EXPECT_EQ(values.back().GetValueKey(), static_cast<long>('kxS5'));
  const long order[] = {'stvS', 'kxGs', 'stvK', 'stvL', 'kxGd', 'st4B', 'st4C', 'st4E', 'stvQ', 'st4L', 'st4F',
                        'kxRs', 'kxBl', 'kxAr', 'kxFf', 'stvM', 'stvN', 'stvO', 'kxTc', 'kxBs', 'kxCs', 'st4X',
                        'st4W', 'kxBh', 'kxCh', 'kxGp', 'kxLt', 'kxMs', 'kxMh', 'kxHr', 'kxHy', 'kxHg', 'kxHc',
                        'kxHb', 'kxHm', 'kxMr', 'kxMy', 'kxMg', 'kxMc', 'kxMb', 'kxMm', 'kxBr', 'kxBy', 'kxBg',
                        'kxBc', 'kxBb', 'kxBm', 'kxFs', 'kxFa', 'kxFp', 'kxFc', 'kxFt', 'kxXr', 'kxXy', 'kxXg',
                        'kxXc', 'kxXb', 'kxXm', 'kxRr', 'kxRy', 'kxRg', 'kxRc', 'kxRb', 'kxRm', 'kxCz', 'kxTb',
                        'kxTr', 'kxTi', 'khCz', 'khTb', 'khTr', 'khTi', 'kxSm', 'kxSt', 'kxDp', 'kxLp', 'kxS1',
                        'kxS2', 'kxS3', 'kxS4', 'kxS5'};
  // Together with the size check above, this keeps order[i] inside the array for every i of the
  // loop.
  static_assert(sizeof(order) / sizeof(order[0]) == 81);
  int levels[3] = {0, 0, 0};
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].GetValueKey(), order[i]) << i;
    // The level is used directly as an index, so it has to be 0, 1 or 2; a further level needs a
    // larger array.
    ++levels[values[i].GetValueLevel()];
    // Every value starts at its default, with no behaviour of its own.
    EXPECT_EQ(values[i].GetInt(), values[i].GetDefaultValue()) << order[i];
    EXPECT_EQ(values[i].GetValueBehaviour(), 0) << order[i];
  }
  // The three counts add up to the whole table: 8 + 5 + 68 = 81.
  EXPECT_EQ(levels[0], 8);
  EXPECT_EQ(levels[1], 5);
  EXPECT_EQ(levels[2], 68);
}

TEST(ParameterTable, RowsCarryTheirTextsRangesAndScales) {
  KestrixApp k;
  for (const ParamCase& c : kParams) {
    CValue* v = k.Value(c.key);
    // Ends the test at a key the table lacks, because the checks below dereference the pointer.
    ASSERT_NE(v, nullptr) << c.key;
    EXPECT_EQ(Text(v->GetValueName()), c.name) << c.key;
    EXPECT_EQ(Text(v->GetValueToolTip()), c.toolTip) << c.key;
    EXPECT_EQ(Text(v->GetValueDescription()), c.description) << c.key;
    EXPECT_EQ(Text(v->GetValueScriptingName()), c.scripting) << c.key;
    EXPECT_EQ(v->GetMinValue(), c.min) << c.key;
    EXPECT_EQ(v->GetMaxValue(), c.max) << c.key;
    EXPECT_EQ(v->GetDefaultValue(), c.def) << c.key;
    EXPECT_EQ(v->GetValueStep(), c.step) << c.key;
    EXPECT_EQ(v->GetMaxRealValue(), c.maxReal) << c.key;
    EXPECT_EQ(static_cast<int>(v->GetFormat()), c.format) << c.key;
    EXPECT_EQ(v->GetValueLevel(), c.level) << c.key;
    EXPECT_EQ(v->GetValueParentKey(), c.parent) << c.key;
    EXPECT_EQ(v->GetValueGrandParentKey(), c.grandParent) << c.key;
    EXPECT_FALSE(v->IsMapped()) << c.key;
  }
}

// Entries are compared by index, and an empty text takes up an index like any other: in 'kxTc' the
// empty text is entry 5 and Custom is entry 6. The number of texts is not tied to the range in one
// fixed way. 'kxGs' has two texts for 0 to 1, while 'kxFp' has ten texts, 0 to 9, and a maximum
// and default of 10, one past the last text.
TEST(ParameterTable, ChoiceValuesCarryTheirTexts) {
  KestrixApp k;
  struct Case {
    long key;
    std::vector<std::wstring> texts;
  };
  const Case cases[] = {
      {'kxGs', {L"Film Grain", L"Digital Noise"}},
      {'kxGd', {L"Low", L"Medium", L"High"}},
      {'kxFf', {L"35mm", L"6x4.5", L"6x6", L"6x7", L"6x8", L"6x9", L"6x12", L"6x17"}},
      {'kxTc', {L"Linear", L"Medium Contrast", L"Strong Contrast", L"Restore Shadows", L"Restore Hightlights", L"",
                L"Custom"}},
      {'kxFp', {L"Red", L"Orange", L"Yellow Orange", L"Yellow", L"Green", L"Cyan", L"Blue", L"Magenta", L"",
                L"Custom"}},
  };
  for (const Case& c : cases) {
    CValue* v = k.Value(c.key);
    // The count must match before the loop asks for entries by index.
    ASSERT_EQ(v->GetEnumEntriesCount(), static_cast<int>(c.texts.size())) << c.key;
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(Text(v->GetEnumEntry(static_cast<int>(i))), c.texts[i]);
  }
  // Both toner lists are checked at the same places. The empty entries 11 and 18 keep their
  // positions, so Yellow stays at 17 and Custom at 19.
  for (long toner : {'kxCz', 'khCz'}) {
    CValue* v = k.Value(toner);
    ASSERT_EQ(v->GetEnumEntriesCount(), 20);
    EXPECT_EQ(Text(v->GetEnumEntry(1)), L"Sepia");
    EXPECT_EQ(Text(v->GetEnumEntry(11)), L"");
    EXPECT_EQ(Text(v->GetEnumEntry(17)), L"Yellow");
    EXPECT_EQ(Text(v->GetEnumEntry(18)), L"");
    EXPECT_EQ(Text(v->GetEnumEntry(19)), L"Custom");
  }
  int withTexts = 0;
  // Each comparison adds 0 or 1. The five values in cases and the two toners make 7, so no other
  // parameter may carry texts.
  for (CValue& v : k.Current()->GetValues()) withTexts += v.GetEnumEntriesCount() > 0;
  EXPECT_EQ(withTexts, 7);
}

TEST(PreferenceTable, HoldsThirtyTwoPreferencesWithTheirDefaults) {
  KestrixApp k;
  std::vector<CValue>& prefs = k.app.GetPreferences()->GetValues();
  ASSERT_EQ(prefs.size(), 32u);
  EXPECT_EQ(prefs.front().GetValueKey(), static_cast<long>('prWw'));
  EXPECT_EQ(prefs.back().GetValueKey(), static_cast<long>('prLa'));
  // A key that is not in the table gives null, not a default entry.
  EXPECT_EQ(k.app.GetPreferences()->GetByKey('prLn'), nullptr);
  // The first pair spells out its type so that the element type of the list can be deduced; the
  // bare braces after it convert to that type.
  for (auto [key, def] : {std::pair<long, int>{'prBl', 80}, {'prTs', 480}, {'prTx', 40}, {'prTi', 5}, {'prBr', 3},
                          {'prBs', 2}, {'prU1', 1}, {'prBc', 1}, {'prPm', 0}, {'prMl', 40}, {'prPb', 50}})
    EXPECT_EQ(k.app.GetPreferences()->GetByKey(key)->GetDefaultValue(), def) << key;
  // Preferences form a flat list: level 0, no parent, and no scripting name.
  for (CValue& v : prefs) {
    EXPECT_EQ(v.GetValueLevel(), 0);
    EXPECT_EQ(v.GetValueParentKey(), -1);
    EXPECT_EQ(v.GetValueStep(), 1);
    EXPECT_EQ(v.GetMaxRealValue(), 100);
    EXPECT_EQ(Text(v.GetValueScriptingName()), L"");
  }
  // Names from the text table, in English.
  CValue* threads = k.app.GetPreferences()->GetByKey('prTc');
  EXPECT_EQ(Text(threads->GetValueName()), L"Thread Count");
  // Entry 0 is Auto, so the list has nine entries and the text of entry 8 is the number 8.
  ASSERT_EQ(threads->GetEnumEntriesCount(), 9);
  EXPECT_EQ(Text(threads->GetEnumEntry(0)), L"Auto");
  EXPECT_EQ(Text(threads->GetEnumEntry(8)), L"8");
  CValue* theme = k.app.GetPreferences()->GetByKey('prTm');
  EXPECT_EQ(Text(theme->GetEnumEntry(0)), L"Black");
  EXPECT_EQ(Text(theme->GetEnumEntry(1)), L"Silver");
  EXPECT_EQ(Text(k.app.GetPreferences()->GetByKey('prPb')->GetValueToolTip()), L"Main Preview Background Color");
  EXPECT_EQ(Text(k.app.GetPreferences()->GetByKey('prSe')->GetValueName()), L"Auto-switch to \"Expand Mask Color\"");
  EXPECT_EQ(k.app.GetPreferences()->GetByKey('prBp')->GetMaxValue(), -1);
  // The English texts expected above depend on this language index. It belongs to the translator
  // and not to the application object, so a test that changes it has to put it back.
  EXPECT_EQ(TRANSLATOR::m_CurrentLang, 0);
}

TEST(NamedChoiceTables, ToneTonerAndLensRows) {
  using namespace Grain;
  // Row 2 has 20 in column 2 and 40 in column 4, and index 4 is where kToneMatrixKeys holds
  // 'st4W'. The order of the keys and the order of the columns therefore have to change together.
  EXPECT_EQ(std::vector<int32_t>(gToneMatrix[2], gToneMatrix[2] + 9),
            (std::vector<int32_t>{0, 0, 20, 0, 40, 0, 0, 0, 0}));
  EXPECT_EQ(gToneMatrix[4][6], -20);
  EXPECT_EQ(kToneMatrixKeys[4], static_cast<long>('st4W'));
  struct TonerCase {
    int index;
    int row;
    int32_t greenRed;
    int32_t blueYellow;
  };
  // The empty toner entries 11 and 18 have no row of their own, so rows fall behind indices: 11
  // and 12 both give row 11, 17 and 18 both give row 16, and 19 gives row 17. Index 20, the top of
  // the toner's range, lies past the last text and gives -1.
  const TonerCase toners[] = {{0, 0, 0, 0},     {1, 1, 40, 40},    {10, 10, -10, -100}, {11, 11, 50, 0},
                              {12, 11, 50, 0},   {17, 16, 0, 50},   {18, 16, 0, 50},     {19, 17, 0, 0},
                              {20, -1, 0, 0}};
  for (const TonerCase& c : toners) {
    EXPECT_EQ(ToningMatrixRow(c.index), c.row) << c.index;
    // Starts from -1, which no case expects, so the zeros prove that the function writes both
    // outputs, even for index 20, which has no row.
    int32_t gr = -1, by = -1;
    ToningValuesOfToner(c.index, &gr, &by);
    EXPECT_EQ(gr, c.greenRed) << c.index;
    EXPECT_EQ(by, c.blueYellow) << c.index;
  }
  // The eight values line up with the first eight texts of 'kxFp': Red 0, Orange 30, Yellow Orange
  // 45, Yellow 60, Green 120, Cyan 180, Blue 240 and Magenta 300. The empty entry and Custom are
  // not covered by these eight.
  EXPECT_EQ(std::vector<int32_t>(gLensFilterMatrix, gLensFilterMatrix + 8),
            (std::vector<int32_t>{0, 30, 45, 60, 120, 180, 240, 300}));
  // Indexed like 'kxFf', whose range 0 to 8 needs nine entries although it has eight texts: 35mm
  // gives 36, 6x4.5 and 6x6 both give 56, 6x17 gives 168, and index 8, which has no text, gives
  // 224.
  EXPECT_EQ(std::vector<int>(kFilmLongSide, kFilmLongSide + 9),
            (std::vector<int>{36, 56, 56, 70, 77, 84, 118, 168, 224}));
}

}  // namespace
