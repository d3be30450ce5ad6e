// Zephyra's tables: the 47 filter parameters, the 33 preferences and the
// 14 built-in presets, each pinned with its values and texts, as the
// settings files, the host descriptor and the dialog rely on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZPApplication.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/ValueTableTestSupport.h"
#include "ui/Translator.h"

namespace {

// One expected row, holding what a CValue must report. The two row lists below are written out by
// hand, and ExpectValue compares a row with the CValue at the same position, so a change to a
// table entry has to be made here as well. Rows are built by aggregate initialisation, so the
// order of the members is part of their meaning.
struct ExpectedValue {
  long key;
  const wchar_t* name;
  const wchar_t* toolTip;
  // The ranges and the default are in the units of CValue's plain integer. The level sorts the
  // rows: 1 for headings, 2 for the parameters under them, 0 for 'stvS' and the preferences. The
  // preset tests pick out their parameters by level 2. Two swapped numbers in a row would still
  // compile, so mind the order when adding one.
  int minValue, maxValue, defaultValue, maxRealValue, format, level;
  // The key of the heading a parameter stands under, or -1. Headings have small numbers as keys,
  // so 'stvB' with parent 2 belongs to the Noise Level heading.
  long parent;
  const wchar_t* script;
  // Zero except on the Output Options heading and its three parameters. They share one value,
  // whose flags are asked for by name in the output values test.
  int behaviour;
  // The texts of an enumerated value, the first one for entry 0; empty for a row without texts.
  std::vector<std::wstring> texts;
};

// Headings: range -1..1, max real 100, plain, level 1, no parent.
ExpectedValue Heading(long key, const wchar_t* name, const wchar_t* script, int behaviour = 0) {
  // The name doubles as the tool tip. The script name is separate because it can differ from the
  // name shown: heading 4 is "Detail" on screen but "DetailProtection" in scripts.
  return {key, name, name, -1, 1, 0, 100, 0, 1, -1, script, behaviour, {}};
}
// A noise level runs both ways around 0, so its default of 0 lies mid-range. The largest real
// value differs by group, 500 for the overall and frequency levels and 200 for the tonal and
// colour ranges, and is therefore an argument.
ExpectedValue Level(long key, const wchar_t* name, const wchar_t* tip, int maxReal, int format, long parent,
                    const wchar_t* script) {
  return {key, name, tip, -20, 20, 0, maxReal, format, 2, parent, script, 0, {}};
}
// Reductions default to the top of their range, 100. A preset that lists no reduction therefore
// gets all of them at 100, which is how 'setJ' comes to full noise reduction with only four listed
// values.
ExpectedValue Reduction(long key, const wchar_t* name, const wchar_t* tip, long parent, const wchar_t* script) {
  return {key, name, tip, 0, 100, 100, 128, 1, 2, parent, script, 0, {}};
}
// The parent is fixed at 4, so this fits only rows under the Detail heading. 'stvA' stands under
// the same heading but is written out in full, because it has its own range and a list of texts.
ExpectedValue Detail(long key, const wchar_t* name, const wchar_t* tip, const wchar_t* script) {
  return {key, name, tip, 0, 20, 0, 100, 0, 2, 4, script, 0, {}};
}

// The rows are a function-local static, built on the first call and then shared, so callers may
// keep the reference. Their order is checked too: a parameter moved in the product's table must
// move here. It also decides the order in which the preset test expects the values a preset does
// not list.
const std::vector<ExpectedValue>& ExpectedParameters() {
  static const std::vector<ExpectedValue> rows = {
      {'stvS', L"Filter Settings", L"Filter Settings", 0, 40, 0, 0, 0, 0, -1, L"", 0, {}},
      Heading(2, L"Noise Level", L"NoiseLevel"),
      Level('stvB', L"Luminance", L"Luminance Noise Level", 500, 0, 2, L"LuminanceAdjustment"),
      Level('stvC', L"Color", L"Color Noise Level", 500, 0, 2, L"ColorAdjustment"),
      Heading(3, L"Noise Reduction", L"NoiseReduction"),
      Reduction('stvK', L"Luminance", L"Luminance Noise Reduction", 3, L"LuminanceReduction"),
      Reduction('stvL', L"Color", L"Color Noise Reduction", 3, L"ColorReduction"),
      Heading(4, L"Detail", L"DetailProtection"),
      Detail('st4S', L"Luminance", L"Luminance Detail Protection", L"LuminanceDetailProtection"),
      Detail('st4T', L"Color", L"Color Detail Protection", L"ColorDetailProtection"),
      Detail('stvH', L"Sharpening", L"Sharpening", L"Sharpening"),
      Detail('stvU', L"Contrast", L"Contrast", L"Contrast"),
      {'stvA', L"Edge Smoothening ", L"Edge Smoothening ", 0, 4, 0, 100, 4, 2, 4, L"EdgeSmoothening", 0,
       {L"Auto", L"High", L"Normal", L"Low"}},
      Heading(5, L"Frequency", L"FrequencyAdjustment"),
      Level('stvD', L"High Freq", L"High Frequency Noise Level", 500, 2, 5, L"HighFreqAdjustment"),
      Level('stvE', L"Mid Freq", L"Mid Frequency Noise Level", 500, 2, 5, L"MidFreqAdjustment"),
      Level('stvF', L"Low Freq", L"Low Frequency Noise Level", 500, 2, 5, L"LowFreqAdjustment"),
      Level('stvG', L"Very Low", L"Very Low Frequency Noise Level", 500, 2, 5, L"VeryLowFreqAdjustment"),
      Reduction('stvM', L"High Freq", L"High Frequency Noise Reduction", 5, L"HighFreqReduction"),
      Reduction('stvN', L"Mid Freq", L"Mid Frequency Noise Reduction", 5, L"MidFreqReduction"),
      Reduction('stvO', L"Low Freq", L"Low Frequency Noise Reduction", 5, L"LowFreqReduction"),
      Reduction('stvP', L"Very Low", L"Very Low Frequency Noise Reduction", 5, L"VeryLowFreqReduction"),
      Heading(6, L"Tonal And Color Range", L"TonalAdjustment"),
      Level('stvQ', L"Shadows", L"Shadows Noise Level", 200, 2, 6, L"ShadowsAdjustment"),
      Level('stvR', L"Midtones", L"Midtones Noise Level", 200, 2, 6, L"DarkMidtonesAdjustment"),
      Level('stvT', L"Highlights", L"Highlights Noise Level", 200, 2, 6, L"HighlightsAdjustment"),
      Reduction('st4B', L"Shadows", L"Shadows Noise Reduction", 6, L"ShadowsReduction"),
      Reduction('st4C', L"Midtones", L"Midtones Noise Reduction", 6, L"DarkMidtonesReduction"),
      Reduction('st4E', L"Highlights", L"Highlights Noise Reduction", 6, L"HighlightsReduction"),
      Level('st4F', L"Reds", L"Reds Noise Level", 200, 2, 6, L"RedsAdjustment"),
      Level('st4H', L"Yellows", L"Yellows Noise Level", 200, 2, 6, L"YellowsAdjustment"),
      Level('st4J', L"Greens", L"Greens Noise Level", 200, 2, 6, L"GreensAdjustment"),
      Level('st4K', L"Cyans", L"Cyans Noise Level", 200, 2, 6, L"CyansAdjustment"),
      Level('st4L', L"Blues", L"Blues Noise Level", 200, 2, 6, L"BluesAdjustment"),
      Level('st4M', L"Magentas", L"Magentas Noise Level", 200, 2, 6, L"MagentasAdjustment"),
      Level('st4N', L"Neutrals", L"Neutrals Noise Level", 200, 2, 6, L"NeutralsAdjustment"),
      Reduction('st41', L"Reds", L"Reds Noise Reduction", 6, L"RedsReduction"),
      Reduction('st43', L"Yellows", L"Yellows Noise Reduction", 6, L"YellowsReduction"),
      Reduction('st45', L"Greens", L"Greens Noise Reduction", 6, L"GreensReduction"),
      Reduction('st46', L"Cyans", L"Cyans Noise Reduction", 6, L"CyansReduction"),
      Reduction('st47', L"Blues", L"Blues Noise Reduction", 6, L"BluesReduction"),
      Reduction('st48', L"Magentas", L"Magentas Noise Reduction", 6, L"MagentasReduction"),
      Reduction('st49', L"Neutrals", L"Neutrals Noise Reduction", 6, L"NeutralsReduction"),
      Heading(7, L"Output Options", L"", 0xDB0000),
      {'pdOu', L"Output On New Layer", L"Output On New Layer", 0, 2, 0, 100, 4, 2, 7, L"", 0xDB0000,
       {L"Current Layer", L"New Layer", L"New Document"}},
      {'pdNo', L"Opacity", L"New Layer Opacity", 0, 100, 100, 100, 0, 2, 7, L"", 0xDB0000, {}},
      {'pdOt', L"Output Type", L"Output Type", 0, 1, 0, 100, 4, 2, 7, L"", 0xDB0000,
       {L"Current Preview", L"All Previews"}},
  };
  return rows;
}

// Preferences share their largest real value of 100, level 0, no parent, no script name and
// behaviour 0. These fixed fields are compared as well, so a preference that gets a script name or
// a behaviour flag in the product fails until this helper can express it.
ExpectedValue Pref(long key, const wchar_t* name, const wchar_t* tip, int minValue, int maxValue, int defaultValue,
                   int format = 0, std::vector<std::wstring> texts = {}) {
  return {key, name, tip, minValue, maxValue, defaultValue, 100, format, 0, -1, L"", 0, std::move(texts)};
}

// Shared and ordered like the parameter rows. The Language row holds Cyrillic text in a wide
// literal, so the file must be saved in an encoding the compiler reads correctly, or that
// comparison fails.
const std::vector<ExpectedValue>& ExpectedPreferences() {
  static const std::vector<ExpectedValue> rows = {
      Pref('prWw', L"Window Width", L"Window Width", 1050, 3000, 1050),
      Pref('prWh', L"Window Height", L"Window Height", 752, 3000, 752),
      Pref('prWz', L"Window Maximized", L"Window Maximized", 0, 1, 0),
      Pref('prCg', L"Collapsed Groups", L"Collapsed Groups", 0, 2147483647, 0),
      Pref('prTm', L"Color Theme", L"Color Theme", 0, 1, 0, 4, {L"Black", L"Silver"}),
      Pref('prBl', L"Brightness", L"Brightness", 0, 100, 80),
      Pref('prPb', L"Main Preview", L"Main Preview Background Color", 0, 100, 50, 1),
      Pref('prTb', L"Thumbnail", L"Thumbnail Background Color", 0, 100, 20, 1),
      Pref('prMm', L"Match Background with Mask Color", L"Match Background with Mask Color", 0, 1, 1),
      Pref('prTc', L"Thread Count", L"Thread Count", 0, 8, 0, 4,
           {L"Auto", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}),
      Pref('prPm', L"Preview Mode", L"Preview Mode", 0, 1, 0),
      Pref('prPs', L"Preview Split View", L"Preview Split View", 0, 2, 0),
      Pref('prMe', L"Auto Expand Preview", L"Auto Expand Mask Preview", 0, 1, 1),
      Pref('prMl', L"Default Latitude", L"Default Latitude", 10, 100, 40),
      Pref('prSe', L"Auto-switch to \"Expand Mask Color\"", L"Auto-switch to \"Expand Mask Color\"", 0, 1, 1),
      Pref('prCw', L"Center-Weighted \"Auto Mask\"", L"Center-Weighted \"Auto Mask\"", 0, 1, 0),
      Pref('prLb', L"Image Mode", L"Image Mode", 0, 0, 0, 4),
      Pref('prBp', L"Bracketing Parameter", L"Bracketing Parameter", 0, -1, 0),
      Pref('prBr', L"Bracketing Previews", L"Bracketing Previews", 3, 7, 3),
      Pref('prBs', L"Bracketing Step", L"Bracketing Step", 2, 30, 2),
      Pref('prBc', L"Bracketing Replace Previews", L"Bracketing Replace Previews", 0, 1, 1),
      Pref('prIm', L"Presets Imported", L"Presets Imported", 0, 1, 0),
      Pref('prU1', L"Check for Updates", L"Check for Updates", 0, 1, 1),
      Pref('prU2', L"Update Schedule", L"Update Schedule", 0, 2, 0),
      Pref('prU3', L"Last Time Updated", L"Last Time Updated", 0, 2147483647, 0),
      Pref('prTx', L"Maximum Cached", L"Maximum Cached", 0, 100, 40),
      Pref('prTi', L"Cache", L"Thumbnail Cache Size", 1, 40, 5),
      Pref('prTs', L"Maximum Size", L"Maximum Thumbnail Size", 200, 700, 480),
      Pref('prBo', L"Use Last Params", L"Use Parameters From Last Session As Default", 0, 1, 0),
      Pref('prBf', L"Show File Names", L"Show File Names", 0, 1, 0),
      Pref('prBb', L"Prepare On Startup", L"Prepare Editable Versions At The Beginning", 0, 1, 0),
      Pref('prLa', L"License Accepted", L"License Accepted", 0, 1, 0),
      Pref('prLn', L"Language", L"Language", 0, 3, 0, 4, {L"English", L"Русский", L"Deutsche"}),
  };
  return rows;
}

// Only the values a preset sets on purpose are written down. The preset test adds the remaining
// parameters at their defaults, so a new level-2 parameter needs no change in these rows.
struct ExpectedPreset {
  long id;
  const wchar_t* name;
  const wchar_t* description;
  // The position counts as well as the value, and it need not follow the parameter list: 'setD'
  // has 'stvE' before 'stvC'.
  std::vector<std::pair<long, int>> values;  // the listed values, in table order
};

// A listed value that equals the parameter's default is not redundant. 'setC' lists 'stvA' as 0,
// which is its default; without the entry the value would still be 0, but it would be expected
// after the listed ones instead of among them, and the key comparison would fail. Names and
// descriptions are compared whole, so a reworded text has to be changed here too.
const std::vector<ExpectedPreset>& ExpectedPresets() {
  static const std::vector<ExpectedPreset> rows = {
      {'setA', L"Default", L"Default settings", {{'stvK', 70}, {'stvL', 80}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setB', L"Landscape", L"For lanscapes and nature photography",
       {{'stvK', 80}, {'stvL', 90}, {'stvM', 80}, {'stvN', 80}, {'stvO', 100}, {'stvP', 100}, {'stvA', 3},
        {'st4J', -10}, {'st4K', 10}, {'st4L', 20}, {'st41', 80}, {'st43', 80}, {'st45', 70}, {'st48', 80},
        {'st49', 80}, {'st4S', 5}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setC', L"Night Scene", L"Optimized for night shots",
       {{'stvE', 2}, {'stvF', 2}, {'stvG', 4}, {'stvK', 80}, {'stvL', 90}, {'stvM', 40}, {'stvN', 80},
        {'stvO', 80}, {'stvP', 80}, {'stvA', 0}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setD', L"Portrait", L"Optimized for people photographs",
       {{'stvE', -2}, {'stvF', -4}, {'stvG', -10}, {'stvC', 6}, {'stvK', 90}, {'stvL', 90}, {'stvM', 50},
        {'stvN', 80}, {'stvO', 100}, {'stvP', 100}, {'stvA', 1}, {'stvH', 1}, {'st4T', 5}, {'stvU', 5}}},
      {'setE', L"Film Grain Effect", L"Simulates film grain",
       {{'stvK', 90}, {'stvM', 40}, {'stvN', 80}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setF', L"Stronger noise", L"Slightly agressive settings",
       {{'stvK', 70}, {'stvL', 80}, {'stvB', 4}, {'stvC', 4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setG', L"Stronger luma noise", L"Slightly agressive luma noise settings",
       {{'stvK', 70}, {'stvL', 80}, {'stvB', 8}, {'stvC', 2}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setH', L"Stronger color noise", L"Slightly agressive color noise settings",
       {{'stvK', 70}, {'stvL', 80}, {'stvB', 2}, {'stvC', 8}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setI', L"Weaker noise", L"For less noisy images",
       {{'stvK', 70}, {'stvL', 80}, {'stvB', -4}, {'stvC', -4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setJ', L"Full noise reduction", L"Full noise removal resulting in smoother surfaces",
       {{'stvA', 1}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setK', L"Full (stronger noise)", L"Full noise removal with slightly agressive settings",
       {{'stvA', 1}, {'stvB', 4}, {'stvC', 4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setL', L"Full (stronger luma noise)", L"Full noise removal with slightly agressive luma noise settings",
       {{'stvA', 1}, {'stvB', 8}, {'stvC', 2}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setM', L"Full (stronger color noise)", L"Full noise removal with slightly agressive luma color settings",
       {{'stvA', 1}, {'stvB', 2}, {'stvC', 8}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
      {'setN', L"Full (weaker noise)", L"Full noise removal for less noisy images",
       {{'stvA', 1}, {'stvB', -4}, {'stvC', -4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}}},
  };
  return rows;
}

using core_test::KeyName;

void ExpectValue(CValue& v, const ExpectedValue& e) {
  // The tool tip goes in twice because the definition has two text fields after the name, and in
  // Zephyra's tables both hold the same text.
  core_test::ExpectDefinition(v, {e.key, e.name, e.toolTip, e.toolTip, e.minValue, e.maxValue, e.defaultValue,
                                  e.maxRealValue, e.format, e.level, e.parent, e.script, e.behaviour, e.texts});
}

// An application holding Zephyra's tables, as the host entry makes it.
class ZephyraTables : public ::testing::Test {
 protected:
  // Runs before each test, so a test may change current values without affecting the next one. The
  // product is handed to the application before it fills the tables. Presets are not loaded here;
  // a test that needs them calls LoadPresets first.
  void SetUp() override {
    m_Product = new CZPApplication(&m_Application);
    m_Application.SetFunction(m_Product);
    m_Product->InitFilterParams();
    m_Product->InitPrefParams();
  }
  // The session's live values, not a copy: after a preset is chosen, these hold that preset's
  // values. The definitions, such as key, level and default, are what the tests read here.
  std::vector<CValue>& Parameters() { return m_Application.GetSession()->GetCurrent()->GetValues(); }
  std::vector<CValue>& Preferences() { return m_Application.GetPreferences()->GetValues(); }

  FakeApplication m_Application;
  CZPApplication* m_Product = nullptr;  // owned by the application
};

TEST_F(ZephyraTables, The47ParametersInTableOrder) {
  const auto& expected = ExpectedParameters();
  // Must be an ASSERT: the loop indexes both lists by the expected count, and a shorter table
  // would be read past its end.
  ASSERT_EQ(Parameters().size(), expected.size());
  // Pins the number itself. If a row vanished from the product's table and from the expected list
  // alike, the comparison of sizes would still pass and only this line would fail.
  ASSERT_EQ(expected.size(), 47u);
  for (size_t i = 0; i < expected.size(); ++i) ExpectValue(Parameters()[i], expected[i]);
}

// Same scheme as for the parameters, with the sizes settled before the loop indexes the table.
TEST_F(ZephyraTables, The33PreferencesInTableOrder) {
  const auto& expected = ExpectedPreferences();
  ASSERT_EQ(Preferences().size(), expected.size());
  ASSERT_EQ(expected.size(), 33u);
  for (size_t i = 0; i < expected.size(); ++i) ExpectValue(Preferences()[i], expected[i]);
}

TEST_F(ZephyraTables, TextsComeFromTheTextTable) {
  CValueList* current = m_Application.GetSession()->GetCurrent();
  // Wrapping the translator's text in a std::wstring makes this a comparison of characters, not of
  // pointers. The row tests compare the same names with literals, so together they tie the table,
  // the text table and the expected English wording to each other.
  EXPECT_EQ(current->GetByKey('stvB')->GetValueName(), std::wstring(TRANSLATOR::_Luminance));
  EXPECT_EQ(current->GetByKey('stvA')->GetEnumEntry(0), std::wstring(TRANSLATOR::_Auto));
  EXPECT_EQ(m_Application.GetPreferences()->GetByKey('prLa')->GetValueName(), std::wstring(TRANSLATOR::_LicenseAccepted));
}

// The dialog shows no output control: the output values belong to the run
// whose descriptor names them, never to the last-used document.
TEST_F(ZephyraTables, OutputValuesStayOutOfPresetFilesHistoryAndLastUsedButNotOutOfTheDescriptor) {
  // The casts are needed because a braced list in a range-for must have a single type: 7L is a
  // long, while a multi-character literal is an int. Key 7 is the heading the three output values
  // stand under.
  for (long key : {7L, static_cast<long>('pdOu'), static_cast<long>('pdNo'), static_cast<long>('pdOt')}) {
    CValue* v = m_Application.GetSession()->GetCurrent()->GetByKey(key);
    // Stops here if the key is missing, since the pointer is used right below.
    ASSERT_NE(v, nullptr);
    SCOPED_TRACE(KeyName(key));
    // The rows pin the behaviour as one number; asking flag by flag shows which use of the value
    // has changed when this fails.
    EXPECT_FALSE(v->CheckValueBehaviour(VB_PresetDocument));
    EXPECT_FALSE(v->CheckValueBehaviour(VB_History));
    EXPECT_FALSE(v->CheckValueBehaviour(VB_PreviewChangeCheck));
    EXPECT_FALSE(v->CheckValueBehaviour(VB_Bracketing));
    EXPECT_FALSE(v->CheckValueBehaviour(VB_LastUsedDocument));
    EXPECT_TRUE(v->CheckValueBehaviour(VB_DescriptorSettings));
    EXPECT_TRUE(v->CheckValueBehaviour(VB_CopyToAllPreviews));
    EXPECT_TRUE(v->CheckValueBehaviour(VB_ApplyToAllHistory));
  }
}

TEST_F(ZephyraTables, The14BuiltInPresets) {
  m_Application.LoadPresets(true);
  std::vector<CPreset>& presets = *m_Application.GetPresets();
  const auto& expected = ExpectedPresets();
  // At least, not exactly: the list may hold further presets, but the built-in ones must come
  // first and in this order, because they are found by position.
  ASSERT_GE(presets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    CPreset& p = presets[i];
    const ExpectedPreset& e = expected[i];
    // Puts the preset's identifier into every failure message of this round, as the checks below
    // do not name it themselves.
    SCOPED_TRACE(KeyName(e.id));
    EXPECT_EQ(p.GetId(), e.id);
    EXPECT_STREQ(p.GetName(), e.name);
    EXPECT_STREQ(p.GetDescription(), e.description);
    EXPECT_STREQ(p.GetGroupName(), L"Generic Presets");
    EXPECT_TRUE(p.IsPredefined());
    EXPECT_STREQ(p.GetFileName(), L"");
    // The listed values first, in their order, then every other level-2
    // parameter at its default in the order of the current values; never
    // the preset identifier.
    std::vector<std::pair<long, int>> want = e.values;
    // Builds the full expected content. For 'setA' that is its 5 listed values followed by the 35
    // other level-2 parameters, 40 in all: the 47 rows less six headings and 'stvS'.
    for (CValue& v : Parameters()) {
      if (v.GetValueLevel() != 2) continue;
      bool listed = false;
      // A listed key is skipped below, so the preset's own value stands and the key is not
      // expected twice.
      for (const auto& [key, value] : e.values) listed = listed || key == v.GetValueKey();
      if (!listed) want.emplace_back(v.GetValueKey(), v.GetDefaultValue());
    }
    // An ASSERT again, as the loop indexes the preset's values by the expected count.
    ASSERT_EQ(p.GetValues().size(), want.size());
    for (size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(p.GetValues()[j].GetValueKey(), want[j].first) << j;
      EXPECT_EQ(p.GetValues()[j].GetInt(), want[j].second) << KeyName(want[j].first);
      EXPECT_EQ(p.GetValues()[j].GetMapKey(), -1);
    }
    // Follows from the level filter too, since 'stvS' has level 0, but is stated directly: a
    // preset must not carry the value that names the chosen preset.
    EXPECT_EQ(p.GetByKey('stvS'), nullptr);
    // The output values are ordinary level-2 parameters here, so a built-in preset holds them at
    // their defaults in memory, even though their behaviour lacks the preset document flag.
    EXPECT_EQ(p.GetByKey('pdOu')->GetInt(), 0);
    EXPECT_EQ(p.GetByKey('pdNo')->GetInt(), 100);
    EXPECT_EQ(p.GetByKey('pdOt')->GetInt(), 0);
  }
}

// Sets two presets against the parameter defaults. 'setA' lowers both overall reductions from 100
// to 70 and 80, while 'setJ' leaves every reduction at its default and differs in four detail
// parameters only.
TEST_F(ZephyraTables, DefaultIsNotTheParameterDefaultsButFullNoiseReductionNearlyIs) {
  m_Application.LoadPresets(true);
  CPreset* def = m_Application.FindPreset('setA');
  CPreset* full = m_Application.FindPreset('setJ');
  ASSERT_NE(def, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(def->GetByKey('stvK')->GetInt(), 70);
  EXPECT_EQ(def->GetByKey('stvL')->GetInt(), 80);
  for (CValue& v : Parameters()) {
    if (v.GetValueLevel() != 2) continue;
    const long key = v.GetValueKey();
    // The exceptions are the four values 'setJ' lists: 'stvA' is 1 and three others are 5.
    // Anything else falls through to the default, so 'stvK' is expected at 100 and 'st4S' at 0.
    const int expected = key == 'stvA' ? 1 : (key == 'st4T' || key == 'stvH' || key == 'stvU') ? 5 : v.GetDefaultValue();
    // The lookup is used unchecked, which relies on a built-in preset holding all level-2
    // parameters, as the test of the 14 presets establishes.
    EXPECT_EQ(full->GetByKey(key)->GetInt(), expected) << KeyName(key);
  }
}

TEST_F(ZephyraTables, ChoosingABuiltInPresetSetsEveryParameterItHolds) {
  m_Application.LoadPresets(true);
  CValueList* current = m_Application.GetSession()->GetCurrent();
  // Both values are moved off their defaults first, so that a preset that left them alone would be
  // noticed. 'setB' lists 'st4J' but not 'stvB', which covers both kinds of value.
  current->GetByKey('stvB')->SetInt(17);
  current->GetByKey('st4J')->SetInt(3);
  // If the choice fails there is nothing worth reading afterwards. The list pointer was fetched
  // before this call, so the checks below also need the preset to be written into that same list.
  ASSERT_TRUE(m_Application.GetSession()->SelectPreset('setB'));
  EXPECT_EQ(current->GetByKey('st4J')->GetInt(), -10);
  // Back from 17 to 0 although 'setB' does not list it: the default filled into the preset
  // overwrites the user's value, so nothing of the earlier settings is left in the parameters it
  // holds.
  EXPECT_EQ(current->GetByKey('stvB')->GetInt(), 0);
  EXPECT_EQ(current->GetByKey('stvA')->GetInt(), 3);
}

}  // namespace
