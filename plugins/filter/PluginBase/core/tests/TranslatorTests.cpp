/*
 * Checks the static text table of TRANSLATOR against its source rows and against literals. The
 * first test expands the row file with a macro of its own, so it follows that file automatically,
 * while the second pins chosen texts independently of it. The last one covers the language index
 * and the switch to English.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/Translator.h"

TARVELLO_USING_NS

namespace {

TEST(TranslatorTest, NoiseBuildHoldsEveryRowOnce) {
  std::set<std::string> members;
  int rows = 0;
// The included file is a list of TARVELLO_TEXT rows, so this definition turns each row into a
// count, a name for the set and two checks. It has to be defined before the include.
#define TARVELLO_TEXT(member, text)                      \
  ++rows;                                                \
  members.insert(#member);                               \
  EXPECT_NE(TRANSLATOR::member, nullptr) << #member;     \
  EXPECT_STREQ(TRANSLATOR::member, text) << #member;
#include "ui/TranslatorTexts.inc"
#undef TARVELLO_TEXT
  EXPECT_EQ(rows, 223 + 94);  // every filter's rows and the noise product's
  // The set drops repeated names, so a member listed twice would make it smaller than the row
  // count.
  EXPECT_EQ(members.size(), static_cast<size_t>(rows));
}

TEST(TranslatorTest, TextsAreExact) {
  struct Row {
    const wchar_t* member;
    const wchar_t* text;
  } rows[] = {
      {TRANSLATOR::_OK, L"OK"},
      {TRANSLATOR::_Cancel, L"Cancel"},
      {TRANSLATOR::_On, L"'On'"},
      {TRANSLATOR::_Off, L"'Off'"},
      {TRANSLATOR::_About, L"About"},
      {TRANSLATOR::_LicenseAgreement, L"License Agreement"},
      {TRANSLATOR::_GenericPresets, L"Generic Presets"},
      {TRANSLATOR::_Processing, L"Processing..."},
      {TRANSLATOR::_CenterWeighted, L"Center-Weighted \"Auto Mask\""},
      {TRANSLATOR::_Auto_switch_to, L"Auto-switch to \"Expand Mask Color\""},
      {TRANSLATOR::_Preview, L"Preview"},
      {TRANSLATOR::_Preview_, L"Preview "},
      {TRANSLATOR::_Increase_by10, L"Increase by 10 (+10%)"},
      {TRANSLATOR::_Increase_by_10, L"Increase by 10 (+10)"},
      {TRANSLATOR::_LanguageRussian, L"\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
      {TRANSLATOR::_LanguageDeutsch, L"Deutsche"},
      {TRANSLATOR::_An_error_occured_while_trying_to_connect_to_the_server,
       L"An error occured while trying to connect to the server!"},
      {TRANSLATOR::_Slightly_agressive_settings, L"Slightly agressive settings"},
      {TRANSLATOR::_For_lanscapes_and_nature_photography, L"For lanscapes and nature photography"},
      {TRANSLATOR::_EdgeSmoothening, L"Edge Smoothening "},
      {TRANSLATOR::_Tonal_Color_Range, L"Tonal & Color Range"},
  };
  // The comparison is by content, so a trailing space matters: it is all that separates _Preview_
  // from _Preview.
  for (const Row& row : rows) EXPECT_STREQ(row.member, row.text);
  EXPECT_EQ(std::wstring(TRANSLATOR::_Update_is_available_for) + L"Zephyra", L"Update is available for Zephyra");
  // The two fragments carry the quotation marks around the inserted name, so callers must not add
  // their own.
  EXPECT_EQ(std::wstring(TRANSLATOR::_checkedpreset) + L"X" + TRANSLATOR::_andallitscontents,
            L"checked preset 'X' and all its contents");
}

TEST(TranslatorTest, LanguageIndexStartsAtEnglishAndSwitchingKeepsTheTexts) {
  EXPECT_EQ(TRANSLATOR::m_CurrentLang, 0);
  const wchar_t* before = TRANSLATOR::_Help;
  TRANSLATOR::SwitchEng();
  // This compares addresses, not characters: a pointer taken before the switch must still be the
  // current one.
  EXPECT_EQ(TRANSLATOR::_Help, before);
  EXPECT_STREQ(TRANSLATOR::_Help, L"Help");
}

}  // namespace
