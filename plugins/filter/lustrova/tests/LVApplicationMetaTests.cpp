// Lustrova's tables: the 38 filter parameters, the 32 preferences and the
// 8 built-in presets, each pinned with its values and texts, as the settings
// files, the host descriptor, the dialog and the automation console rely on
// them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LVApplication.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/ValueTableTestSupport.h"
#include "ui/Translator.h"

namespace {

using ExpectedValue = core_test::ExpectedDefinition;

// Builds a heading row: one text serves as name, description and tool tip, the range is -1 to 1
// with default 0, and the parent is -1. The keys given to headings, 2 to 5, are the parent numbers
// that the value rows refer to.
ExpectedValue Heading(long key, const wchar_t* name, const wchar_t* script, int behaviour = 0) {
  return {key, name, name, name, -1, 1, 0, 100, 0, 1, -1, script, behaviour, {}};
}
// Builds the row of an ordinary parameter, with the tip used as both description and tool tip. For
// example 'stvB' runs from 0 to 40, starts at 20, has 500 as its real maximum and belongs to
// heading 2. Behaviour and choice texts are left out by rows that have neither.
ExpectedValue Value(long key, const wchar_t* name, const wchar_t* tip, int minValue, int maxValue, int def,
                    int maxReal, int format, long parent, const wchar_t* script, int behaviour = 0,
                    std::vector<std::wstring> texts = {}) {
  return {key, name, tip, tip, minValue, maxValue, def, maxReal, format, 2, parent, script, behaviour, std::move(texts)};
}

// The rows stand in table order, because the test compares them by position: a parameter inserted
// in the middle needs its row at the same place here, and the count in the test raised. The list
// is built on the first call and kept, so the returned reference stays valid.
const std::vector<ExpectedValue>& ExpectedParameters() {
  // Rows with choice texts are the ones with format 4. The range need not match the number of
  // texts: 'lvTn' runs from 0 to 100 with four texts, which the test of choice texts makes use of.
  static const std::vector<ExpectedValue> rows = {
      {'stvS', L"Filter Settings", L"Filter Settings", L"Filter Settings", 0, 40, 0, 0, 0, 0, -1, L"", 0, {}},
      Heading(2, L"Detail Smoothing", L"DetailSmoothing"),
      Value('stvN', L"Fine", L"Fine Detail Smoothing", -20, 20, 0, 100, 2, 2, L"Fine"),
      Value('stvO', L"Medium", L"Medium Detail Smoothing", -20, 20, 0, 100, 2, 2, L"Medium"),
      Value('stvP', L"Large", L"Large Detail Smoothing", -20, 20, 0, 100, 2, 2, L"Large"),
      Value('stvB', L"Threshold", L"Threshold", 0, 40, 20, 500, 0, 2, L"Threshold"),
      Value('lvPs', L"Portrait Size", L"Portrait Size", 0, 3, 0, 100, 4, 2, L"Portrait Size", 0x800000,
            {L"Auto Detect", L"Small (4x6 - 8x10)", L"Medium (8x10 - 11x16)", L"Large (11x16 and larger)"}),
      Heading(3, L"Skin Tones Mask", L"SkinTonesMask"),
      Value('lvMs', L"Mask", L"Mask", 0, 10, 0, 100, 0, 3, L"SkinColorMask", 0x800000),
      Value('lvMk', L"Apply Skin Color Mask", L"Apply Skin Color Mask", 0, 1, 1, 100, 0, 3, L"", 0x800000),
      Value('lvMn', L"Auto Mask Status", L"Auto Mask Status", 0, 2, 1, 100, 4, 3, L"NewMask", 0x800000,
            {L"Last Used", L"Auto", L"Custom"}),
      Value('lvMr', L"Ignore Auto Mask Status", L"Ignore Auto Mask Status", 0, 1, 0, 100, 0, 3, L"IgnoreNewMask",
            0xFB0000),
      Value('lvSp', L"Mask Preset", L"Skin Color Mask Preset", 0, 100, 0, 100, 0, 3, L"", 0x800000),
      Value('lvSx', L"Feathering", L"Feathering", 0, 100, 0, 100, 0, 3, L"SkinColorFeathering"),
      Value('lvSo', L"Opacity", L"Skin Color Mask Opacity", 0, 100, 100, 128, 1, 3, L"SkinColorOpacity"),
      Value('lvHw', L"Fuzziness", L"Fuzziness", 0, 100, 100, 128, 1, 3, L"SkinColorHueFuzziness"),
      Value('lvSh', L"Hue", L"Skin Color Mask Hue", 0, 200, 100, 7680, 0, 3, L"SkinColorHue"),
      Value('lvSs', L"Saturation", L"Skin Color Mask Saturation", 0, 100, 50, 57344, 0, 3, L"SkinColorSaturation"),
      Value('lvSt', L"Luminance", L"Skin Color Mask Luminance", 0, 100, 70, 57344, 0, 3, L"SkinColorTone"),
      Value('lvSr', L"Latitude", L"Skin Color Mask Latitude", 0, 100, 50, 57344, 0, 3, L"SkinColorLatitude"),
      Value('lvSa', L"Skin Color Mask Matte", L"Skin Color Mask Matte", 0, 2, 0, 100, 4, 3, L"SkinColorMaskMatte",
            0xB90000, {L"None", L"White", L"Black"}),
      Value('lvTn', L"Skin Tonality", L"Skin Tonality", 0, 100, 0, 100, 4, 3, L"Skin Tonality", 0x800000,
            {L"All", L"Dark", L"Medium", L"Pale"}),
      Heading(4, L"Enhancements", L"Enhancements"),
      Value('lvEe', L"Enhancements", L"Enhancements", 0, 1, 1, 100, 0, 4, L"Enhancements", 0x800000),
      Value('lvEm', L"Enhancements On Mask Only", L"Enhancements On Mask Only", 0, 1, 1, 100, 0, 4,
            L"EnhancementsOnMaskOnly", 0x800000),
      Value('stvM', L"Sharpness", L"Sharpness", 0, 40, 0, 50, 0, 4, L"Sharpness"),
      Value('kxBl', L"Softness", L"Softness", 0, 40, 0, 100, 0, 4, L"Softness"),
      Value('st4V', L"Warmth", L"Skin Tone Warmth", -20, 20, 0, 200, 2, 4, L"SkinToneWarmth"),
      // The tint's description is fixed English, its tool tip from the table.
      {'lvHu', L"Tint", L"Skin Color Tint", L"Skin Color Tint", -20, 20, 0, 200, 2, 2, 4, L"", 0, {}},
      Value('st4X', L"Brightness", L"Brightness", -20, 20, 0, 400, 2, 4, L"Brightness"),
      Value('st4W', L"Contrast", L"Contrast", -20, 20, 0, 1200, 2, 4, L"Contrast"),
      Value('lvHe', L"Equalize", L"Equalize Skin Hue", 0, 100, 50, 128, 0, 4, L"", 0x800000),
      Heading(5, L"Output Options", L"", 0xD90000),
      Value('lvMt', L"Convert Skin Tones Mask To Transparency", L"Convert Skin Tones Mask To Transparency", 0, 1, 0,
            100, 0, 5, L"SkinTonesMaskToTransparency", 0x990000),
      Value('pdOu', L"Output On New Layer", L"Output On New Layer", 0, 2, 0, 100, 4, 5, L"", 0xD90000,
            {L"Current Layer", L"New Layer", L"New Document"}),
      Value('pdNo', L"Opacity", L"New Layer Opacity", 0, 100, 100, 100, 0, 5, L"", 0xD90000),
      Value('pdOt', L"Output Type", L"Output Type", 0, 1, 0, 100, 4, 5, L"", 0xD90000,
            {L"Current Preview", L"All Previews"}),
      {'cnRn', L"Run From Console", L"Run From Console", L"Run From Console", 0, 1, 0, 100, 0, 1, -1,
       L"RunFromConsole", 0xFF0000, {}},
  };
  return rows;
}

// Builds a preference row. Preferences have no parent, no script name and no behaviour word, and
// their real maximum is 100 throughout, so a row gives just the texts, the range, the default and,
// where it differs from 0, the format.
ExpectedValue Pref(long key, const wchar_t* name, const wchar_t* tip, int minValue, int maxValue, int def,
                   int format = 0, std::vector<std::wstring> texts = {}) {
  return {key, name, tip, tip, minValue, maxValue, def, 100, format, 0, -1, L"", 0, std::move(texts)};
}

const std::vector<ExpectedValue>& ExpectedPreferences() {
  // As with the parameters, position matters and format 4 goes with choice texts. The defaults
  // pinned here are what a user starts with, for example a latitude of 40 within 10 to 100 for
  // 'prMl'.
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
      Pref('prPm', L"Preview Mode", L"Preview Mode", 0, 1, 1),
      Pref('prPs', L"Preview Split View", L"Preview Split View", 0, 2, 0),
      Pref('prMe', L"Auto Expand Preview", L"Auto Expand Mask Preview", 0, 1, 1),
      Pref('prMl', L"Default Latitude", L"Default Latitude", 10, 100, 40),
      Pref('prSe', L"Auto-switch to \"Expand Mask Color\"", L"Auto-switch to \"Expand Mask Color\"", 0, 1, 1),
      Pref('prCw', L"Center-Weighted \"Auto Mask\"", L"Center-Weighted \"Auto Mask\"", 0, 1, 0),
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

// What a built-in preset must contain. The test compares the number of values as well, so a value
// that the preset holds beyond this list fails it too.
struct ExpectedPreset {
  long id;
  const wchar_t* name;
  const wchar_t* description;
  // Key and integer value, in the order in which the preset stores them; the comparison goes by
  // index.
  std::vector<std::pair<long, int>> values;
};

const std::vector<ExpectedPreset>& ExpectedPresets() {
  // The identifiers skip letters (A, B, C, E, G, H, J, L), so a preset's place cannot be worked
  // out from its letter. The smoothing presets hold four 'stv' values and no enhancement, while
  // the enhancement presets hold no smoothing value, so one of each can be chosen in turn without
  // undoing the other.
  static const std::vector<ExpectedPreset> rows = {
      {'setA', L"Default", L"Default settings applied to whole image with skintones selection set to Auto",
       {{'lvMk', 1}, {'lvMn', 1}, {'stvB', 20}, {'stvN', 0}, {'stvO', 0}, {'stvP', 0}, {'stvM', 0}, {'kxBl', 0},
        {'st4V', 0}, {'lvHu', 0}, {'st4X', 0}, {'st4W', 0}}},
      {'setB', L"Smoothing: Normal", L"Slightly more aggressive smoothing than default settings",
       {{'stvB', 20}, {'stvN', 2}, {'stvO', 6}, {'stvP', 10}}},
      {'setC', L"Smoothing: Medium", L"Slightly more aggressive than Normal",
       {{'stvB', 20}, {'stvN', 8}, {'stvO', 12}, {'stvP', 18}}},
      {'setE', L"Smoothing: High", L"Slightly more aggressive than Medium",
       {{'stvB', 28}, {'stvN', 10}, {'stvO', 16}, {'stvP', 20}}},
      {'setG', L"Enhance: Glamour", L"Glamour settings applied to whole image for a soft, contrasty look",
       {{'lvEe', 1}, {'lvEm', 0}, {'stvM', 32}, {'kxBl', 24}, {'lvHu', 0}, {'st4V', 0}, {'st4X', 2}, {'st4W', 10}}},
      {'setH', L"Enhance: Tones", L"Tonal enhancements applied to selected skintones only",
       {{'lvEe', 1}, {'lvEm', 1}, {'stvM', 8}, {'kxBl', 0}, {'lvHu', 0}, {'st4V', 4}, {'st4X', 4}, {'st4W', 10}}},
      {'setJ', L"Enhance: High Key", L"Enhancements to achieve a typical high key look",
       {{'lvEe', 1}, {'lvEm', 0}, {'stvM', 8}, {'kxBl', 8}, {'lvHu', 0}, {'st4V', -8}, {'st4X', 10}, {'st4W', 16}}},
      {'setL', L"Enhance: Low Key", L"Enhancements to achieve more of a typical low key look",
       {{'lvEe', 1}, {'lvEm', 0}, {'stvM', 8}, {'kxBl', 0}, {'lvHu', 0}, {'st4V', 4}, {'st4X', -6}, {'st4W', 10}}},
  };
  return rows;
}

using core_test::ExpectDefinition;
using core_test::KeyName;

// An application holding Lustrova's tables, as the host entry makes it.
class LustrovaTables : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from freshly filled tables and may change values
  // freely. The product is installed in the application before the tables are filled. Presets are
  // not loaded here; tests that need them call LoadPresets themselves.
  void SetUp() override {
    // Allocated without a matching delete because SetFunction hands it to the application;
    // deleting it in a test would free it twice.
    m_Product = new CLVApplicationMeta(&m_Application);
    m_Application.SetFunction(m_Product);
    m_Product->InitFilterParams();
    m_Product->InitPrefParams();
  }
  // Gives the live list by position, for the tests that check table order; Current looks a value
  // up by its key instead.
  std::vector<CValue>& Parameters() { return m_Application.GetSession()->GetCurrent()->GetValues(); }
  std::vector<CValue>& Preferences() { return m_Application.GetPreferences()->GetValues(); }
  CValue* Current(long key) { return m_Application.GetSession()->GetCurrent()->GetByKey(key); }

  FakeApplication m_Application;
  CLVApplicationMeta* m_Product = nullptr;  // owned by the application
};

TEST_F(LustrovaTables, The38ParametersInTableOrder) {
  const auto& expected = ExpectedParameters();
  // The fixed number guards the expected list itself: dropping a row both here and in the product
  // would otherwise go unnoticed.
  ASSERT_EQ(expected.size(), 38u);
  // This has to stop the test on a mismatch, since the loop below indexes the product's list with
  // the expected list's length.
  ASSERT_EQ(Parameters().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ExpectDefinition(Parameters()[i], expected[i]);
}

TEST_F(LustrovaTables, The32PreferencesInTableOrderWithoutTheLabPreference) {
  const auto& expected = ExpectedPreferences();
  ASSERT_EQ(expected.size(), 32u);
  // As for the parameters, the sizes must agree before the loop may index both lists.
  ASSERT_EQ(Preferences().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ExpectDefinition(Preferences()[i], expected[i]);
  // Looking the key up states the absence outright; from the count alone a failure would not say
  // which preference had come in.
  EXPECT_EQ(m_Application.GetPreferences()->GetByKey('prLb'), nullptr);
}

// The row tests compare with literal texts and would also pass for strings written straight into
// the tables. Here the same texts are compared with the translator's entries, which ties the two
// together.
TEST_F(LustrovaTables, TextsComeFromTheTextTable) {
  // Wrapping the entry in a wstring makes the comparison go by characters, not by pointer.
  EXPECT_EQ(Current('stvN')->GetValueToolTip(), std::wstring(TRANSLATOR::_FineDetailSmoothing));
  EXPECT_EQ(Current('lvHu')->GetValueToolTip(), std::wstring(TRANSLATOR::_SkinColorTint));
  // Entries count from 0, so 1 is the second text, "Auto", after "Last Used".
  EXPECT_EQ(Current('lvMn')->GetEnumEntry(1), std::wstring(TRANSLATOR::_Auto));
  EXPECT_EQ(m_Application.GetPreferences()->GetByKey('prMl')->GetValueName(), std::wstring(TRANSLATOR::_DefaultLatitude));
}

// A choice value shows its text; one above its texts shows the number.
TEST_F(LustrovaTables, ChoiceValuesShowTheirTexts) {
  // Installed before the ToString calls and taken out again at the end of the test, so that
  // nothing goes on referring to a list which goes away with this fixture.
  SetCurrentDefinitions(m_Application.GetSession()->GetCurrent());
  std::wstring medium;
  // The number to format is the argument, not the value's current setting. 2 picks the third text
  // of 'lvPs', and a text comes back in single quotes.
  Current('lvPs')->ToString(2, medium);
  EXPECT_EQ(medium, L"'Medium (8x10 - 11x16)'");
  std::wstring tonality;
  // 7 lies within the range of 'lvTn' but beyond its four texts, so the bare number comes back,
  // without quotes.
  Current('lvTn')->ToString(7, tonality);
  EXPECT_EQ(tonality, L"7");
  SetCurrentDefinitions(nullptr);
}

// Pins what the behaviour words mean in use. A word of 0, as 'stvN' has, answers yes to the first
// five questions and no to the reset. 'lvMk' differs from it in bracketing alone, and the matte
// differs from the two output values in being reset before the final apply.
TEST_F(LustrovaTables, BehaviourWordsOfTheMatteTheOutputValuesAndTheConsoleFlag) {
  const struct {
    long key;
    // The columns follow the order of the six checks in the loop, and each case fills them by
    // position, so a new column belongs at the same place in every row.
    bool preset, lastUsed, descriptor, history, bracketing, resetBeforeApply;
  } cases[] = {
      // The matte is a preview aid: the final apply filters without it.
      {'lvSa', false, true, true, false, false, true},
      {'lvMt', false, true, true, false, false, false},
      {'pdOu', false, true, true, false, false, false},
      {'lvMr', false, false, true, false, false, true},
      {'cnRn', false, false, false, false, false, true},
      {'lvMk', true, true, true, true, false, false},
      {'stvN', true, true, true, true, true, false},
  };
  for (const auto& c : cases) {
    CValue* v = Current(c.key);
    // Stops the test on a missing key, because the checks below go through the pointer.
    ASSERT_NE(v, nullptr);
    // The same six lines run for every case; the trace adds the key to a failure, which the line
    // number alone would not tell.
    SCOPED_TRACE(KeyName(c.key));
    EXPECT_EQ(v->CheckValueBehaviour(VB_PresetDocument), c.preset);
    EXPECT_EQ(v->CheckValueBehaviour(VB_LastUsedDocument), c.lastUsed);
    EXPECT_EQ(v->CheckValueBehaviour(VB_DescriptorSettings), c.descriptor);
    EXPECT_EQ(v->CheckValueBehaviour(VB_History), c.history);
    EXPECT_EQ(v->CheckValueBehaviour(VB_Bracketing), c.bracketing);
    EXPECT_EQ(v->CheckValueBehaviour(VB_DefaultOnFinalApply), c.resetBeforeApply);
  }
}

// Compares the built-in presets by position with the expected list: identity and texts first, then
// each value's key and number.
TEST_F(LustrovaTables, TheEightBuiltInPresetsHoldOnlyTheirValues) {
  m_Application.LoadPresets(true);
  std::vector<CPreset>& presets = *m_Application.GetPresets();
  const auto& expected = ExpectedPresets();
  // The application may hold further presets after these, so more are accepted. The built-in ones
  // must come first, in this order, as the loop reads from index 0.
  ASSERT_GE(presets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    CPreset& p = presets[i];
    const ExpectedPreset& e = expected[i];
    SCOPED_TRACE(KeyName(e.id));
    EXPECT_EQ(p.GetId(), e.id);
    EXPECT_STREQ(p.GetName(), e.name);
    EXPECT_STREQ(p.GetDescription(), e.description);
    EXPECT_STREQ(p.GetGroupName(), L"Generic Presets");
    EXPECT_TRUE(p.IsPredefined());
    EXPECT_STREQ(p.GetFileName(), L"");
    // Guards the indexing below and also catches extra values, which would change settings that
    // the preset is meant to leave alone.
    ASSERT_EQ(p.GetValues().size(), e.values.size());
    for (size_t j = 0; j < e.values.size(); ++j) {
      EXPECT_EQ(p.GetValues()[j].GetValueKey(), e.values[j].first) << j;
      // The key is printed by name here, since the two integers alone would not say which setting
      // is wrong.
      EXPECT_EQ(p.GetValues()[j].GetInt(), e.values[j].second) << KeyName(e.values[j].first);
      EXPECT_EQ(p.GetValues()[j].GetMapKey(), -1);
    }
  }
  // "Default" holds no mask and no output value; "Glamour" enhances the
  // whole image.
  CPreset* def = m_Application.FindPreset('setA');
  ASSERT_NE(def, nullptr);
  // These keys must be absent, not merely at their defaults: a value that is present would be
  // applied on choosing "Default" and overwrite the user's mask colour or output choice.
  for (long key : {'lvSh', 'lvSs', 'lvSt', 'lvSr', 'lvHw', 'pdOu', 'pdNo', 'lvMt'}) EXPECT_EQ(def->GetByKey(key), nullptr);
  EXPECT_EQ(m_Application.FindPreset('setG')->GetByKey('lvEm')->GetInt(), 0);
}

// Shows that choosing a preset merges its values into the current ones and does not reset the
// rest.
TEST_F(LustrovaTables, ChoosingABuiltInPresetChangesOnlyItsValues) {
  m_Application.LoadPresets(true);
  // The starting numbers differ from the defaults on purpose. 'lvSh' defaults to 100 and 'kxBl' to
  // 0, so finding 150 and 12 afterwards rules out a silent reset. 'stvN' starts at -5, away from
  // both its default 0 and the preset's 8.
  Current('lvSh')->SetInt(150);
  Current('stvN')->SetInt(-5);
  Current('kxBl')->SetInt(12);
  // If the preset could not be selected, the comparisons below would say nothing about merging, so
  // the test stops here.
  ASSERT_TRUE(m_Application.GetSession()->SelectPreset('setC'));
  EXPECT_EQ(Current('stvN')->GetInt(), 8);
  // 'stvP' was not touched above, so it goes from its default 0 to the preset's 18.
  EXPECT_EQ(Current('stvP')->GetInt(), 18);
  EXPECT_EQ(Current('lvSh')->GetInt(), 150);
  EXPECT_EQ(Current('kxBl')->GetInt(), 12);
}

}  // namespace
