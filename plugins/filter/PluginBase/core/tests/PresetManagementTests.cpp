#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SettingsTestSupport.h"
#include "core/PresetFile.h"

using namespace core_test;

namespace {

class PresetManagementTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    m_App.AddParam('stvS', 0, 0, 0, 100000);
    m_App.AddParam('str1', 2, 0);
    m_App.AddPref('prIm', 0, 0, 1);
    m_App.LoadPreferences();
  }
  CValueDataList Values(int strength) {
    CValueDataList values;
    values.Add(CValueData('str1', strength));
    return values;
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (CPreset& preset : *m_App.GetPresets()) names.push_back(preset.GetName());
    return names;
  }
  TestApplication m_App;
};

TEST_F(PresetManagementTest, LoadPresetsPutsBuiltInsFirstAndIsRepeatable) {
  CValueDataList v = Values(7);
  ASSERT_NE(m_App.AddPreset(L"beta", L"Custom", L"", &v), nullptr);
  ASSERT_NE(m_App.AddPreset(L"Alpha", L"Custom", L"", &v), nullptr);
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/broken.xml", "not a preset"));
  m_App.LoadPresets(true);
  const std::vector<std::wstring> first = Names();
  EXPECT_EQ(first, (std::vector<std::wstring>{L"Built-in 1", L"Built-in 2", L"Alpha", L"beta"}));
  EXPECT_STREQ((*m_App.GetPresets())[0].GetGroupName(), L"Generic Presets");
  EXPECT_TRUE((*m_App.GetPresets())[0].IsPredefined());
  m_App.LoadPresets(true);
  EXPECT_EQ(Names(), first);
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Alpha", L"beta"}));
  EXPECT_EQ((*m_App.GetPresets())[0].GetValues()[0].GetInt(), 7);
}

TEST_F(PresetManagementTest, AddPresetReplacesASameNamedUserPresetOfAnyGroup) {
  m_App.LoadPresets(true);
  CValueDataList v1 = Values(1), v2 = Values(2);
  CPreset* first = m_App.AddPreset(L"Night", L"Old", L"d1", &v1);
  ASSERT_NE(first, nullptr);
  const long firstId = first->GetId();
  CPreset* second = m_App.AddPreset(L"NIGHT", L"New", L"d2", &v2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m_App.GetPresets()->size(), 3u);
  EXPECT_STREQ(second->GetName(), L"NIGHT");
  EXPECT_STREQ(second->GetGroupName(), L"New");
  EXPECT_NE(second->GetId(), firstId);
  EXPECT_TRUE(PathExists(SettingsFolder() + "/New_NIGHT.xml"));
  EXPECT_TRUE(PathExists(SettingsFolder() + "/Old_Night.xml"));  // the old group's file stays

  // A built-in preset of the same name is never replaced.
  CPreset* user = m_App.AddPreset(L"built-in 1", L"Custom", L"", &v1);
  ASSERT_NE(user, nullptr);
  EXPECT_FALSE(user->IsPredefined());
  EXPECT_EQ(m_App.GetPresets()->size(), 4u);
  EXPECT_TRUE((*m_App.GetPresets())[0].IsPredefined());
}

TEST_F(PresetManagementTest, CaseFoldingTouchesOnlyAsciiLetters) {
  CValueDataList v = Values(1);
  ASSERT_NE(m_App.AddPreset(L"\u00c4rger", L"G", L"", &v), nullptr);
  ASSERT_NE(m_App.AddPreset(L"\u00e4rger", L"G", L"", &v), nullptr);  // not folded by the C locale either
  // Characters outside the C library's table (negative ones come from the
  // descriptor's one-byte text) are compared as they stand.
  std::wstring odd(L"x");
  odd += static_cast<wchar_t>(-100000);
  odd += static_cast<wchar_t>(0x10000);
  ASSERT_NE(m_App.AddPreset(odd.c_str(), L"G", L"", &v), nullptr);
  ASSERT_NE(m_App.AddPreset(L"X", L"G", L"", &v), nullptr);
  EXPECT_EQ(m_App.GetPresets()->size(), 4u);
  std::wstring oddUpper(odd);
  oddUpper[0] = L'X';
  ASSERT_NE(m_App.AddPreset(oddUpper.c_str(), L"G", L"", &v), nullptr);
  EXPECT_EQ(m_App.GetPresets()->size(), 4u);  // replaced the odd one
}

TEST_F(PresetManagementTest, AddPresetReportsAWriteThatFailed) {
  CValueDataList v1 = Values(1), v2 = Values(2);
  CPreset* stored = m_App.AddPreset(L"Night", L"Custom", L"", &v1);
  ASSERT_NE(stored, nullptr);
  const long id = stored->GetId();
  m_App.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch("gone")));
  EXPECT_EQ(m_App.AddPreset(L"Day", L"Custom", L"", &v1), nullptr);
  EXPECT_EQ(m_App.GetPresets()->size(), 1u);
  EXPECT_EQ(m_App.AddPreset(L"night", L"Other", L"", &v2), nullptr);
  ASSERT_EQ(m_App.GetPresets()->size(), 1u);
  CPreset& kept = m_App.GetPresets()->front();
  EXPECT_STREQ(kept.GetName(), L"Night");
  EXPECT_EQ(kept.GetId(), id);
  EXPECT_EQ(kept.GetValues()[0].GetInt(), 1);
}

TEST_F(PresetManagementTest, DeletingPresetsRemovesTheirFilesWhateverTheirNames) {
  CValueDataList v = Values(1);
  for (const wchar_t* name : {L"\u00dcbersicht", L"Nacht \u65e5\u672c", L"Three"})
    ASSERT_NE(m_App.AddPreset(name, L"Gr\u00fcn", L"", &v), nullptr);
  ASSERT_NE(m_App.AddPreset(L"Other", L"Custom", L"", &v), nullptr);
  const long firstId = m_App.GetPresets()->front().GetId();
  EXPECT_TRUE(m_App.DeletePreset(firstId));
  EXPECT_FALSE(PathExists(SettingsFolder() + "/Gr\xC3\xBCn_\xC3\x9C" "bersicht.xml"));
  EXPECT_EQ(m_App.FindPreset(firstId), nullptr);
  EXPECT_FALSE(m_App.DeletePreset(firstId));

  EXPECT_TRUE(m_App.DeletePresets(L"Gr\u00fcn"));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Other"}));
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Other"}));  // none reappears
  EXPECT_FALSE(m_App.DeletePresets(L"Gr\u00fcn"));
  EXPECT_FALSE(m_App.DeletePresets(L"custom"));  // the group must match exactly
}

TEST_F(PresetManagementTest, ImportRunsOnceAndNeverOverwrites) {
  // The previous version's presets, and one of the same name already here.
  CPresetFile previousFolder;
  ASSERT_TRUE(previousFolder.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"Zephyra", L"4.0"));
  TestApplication old;
  old.AddParam('str1', 2, 0);
  old.GetPreferences()->SetPresetsLocation(previousFolder.GetPath());
  CValueDataList v4 = Values(4), v5 = Values(5);
  ASSERT_NE(old.AddPreset(L"Old One", L"Custom", L"", &v4), nullptr);
  ASSERT_NE(old.AddPreset(L"Mine", L"Custom", L"", &v4), nullptr);
  ASSERT_NE(m_App.AddPreset(L"Mine", L"Custom", L"", &v5), nullptr);

  m_App.ImportPresets();
  EXPECT_TRUE(m_App.GetPresets()->empty());
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 1);
  EXPECT_EQ(std::wstring(m_App.GetPreferences()->GetPresetsLocation()), SettingsFolderW());
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Mine", L"Old One"}));
  EXPECT_EQ(m_App.FindPreset(m_App.GetPresets()->front().GetId())->GetValues()[0].GetInt(), 5);

  TestApplication reloaded;
  reloaded.AddPref('prIm', 0, 0, 1);
  ASSERT_TRUE(reloaded.LoadPreferences());
  EXPECT_EQ(reloaded.GetPreferences()->GetPresetsImported(), 1);

  // Once imported, nothing is copied again.
  ASSERT_TRUE(m_App.DeletePresets(L"Custom"));
  m_App.ImportPresets();
  m_App.LoadPresets(false);
  EXPECT_TRUE(m_App.GetPresets()->empty());
}

// A preset of the previous version that cannot be stored here keeps the
// import open: the next start tries again, and only an import in which every
// preset was stored or was already here is marked done.
TEST_F(PresetManagementTest, ImportIsMarkedDoneOnlyWhenEveryPresetWasStored) {
  CPresetFile previousFolder;
  ASSERT_TRUE(previousFolder.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"Zephyra", L"4.0"));
  TestApplication old;
  old.AddParam('str1', 2, 0);
  old.GetPreferences()->SetPresetsLocation(previousFolder.GetPath());
  CValueDataList v4 = Values(4);
  ASSERT_NE(old.AddPreset(L"Old One", L"Custom", L"", &v4), nullptr);
  // A name too long for a file name here (its old file had a short one).
  CPreset tooLong(&old, std::wstring(300, L'n').c_str(), L"Custom", L"", &v4);
  std::wstring document;
  tooLong.ToXML(document, old.GetSession()->GetCurrent(), 1);
  const std::wstring tooLongFile = std::wstring(previousFolder.GetPath()) + L"/long.xml";
  ASSERT_TRUE(WriteToFile(tooLongFile, document));

  m_App.ImportPresets();
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 0);
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Old One"}));
  {
    TestApplication reloaded;
    reloaded.AddPref('prIm', 0, 0, 1);
    reloaded.LoadPreferences();
    EXPECT_EQ(reloaded.GetPreferences()->GetPresetsImported(), 0);
  }

  m_App.ImportPresets();  // the next start
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 0);
  ASSERT_TRUE(DeleteFile(tooLongFile));
  m_App.ImportPresets();  // "Old One" is already here: skipped, and the import is done
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 1);
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Old One"}));
  TestApplication reloaded;
  reloaded.AddPref('prIm', 0, 0, 1);
  ASSERT_TRUE(reloaded.LoadPreferences());
  EXPECT_EQ(reloaded.GetPreferences()->GetPresetsImported(), 1);
}

TEST_F(PresetManagementTest, LegacyPresetFilesAreLoadedToo) {
  // An older preset file: ".zps", no identifier, values in the per-value form.
  const std::string legacy =
      "<rdf:RDF><rdf:Document><zps:Name><![CDATA[Old Night]]></zps:Name><zps:Group><![CDATA[Custom]]></zps:Group>"
      "<zps:V_1937011249>250</zps:V_1937011249></rdf:Document></rdf:RDF>";
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Custom_Old Night42.zps", legacy));
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Last Used.zps", legacy));
  m_App.LoadPresets(false);
  ASSERT_EQ(Names(), (std::vector<std::wstring>{L"Old Night"}));
  CPreset& preset = m_App.GetPresets()->front();
  EXPECT_EQ(preset.GetId(), 42);
  EXPECT_EQ(preset.GetValues()[0].GetInt(), 100);  // clamped into 0..100
}

TEST_F(PresetManagementTest, PreferencesPathIsTheSettingsFolder) {
  std::wstring path;
  m_App.GetPreferencesPath(path);
  EXPECT_EQ(path, SettingsFolderW());
  EXPECT_EQ(m_App.FindPreset(424242), nullptr);
}

}  // namespace
