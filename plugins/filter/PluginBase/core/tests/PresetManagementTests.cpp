#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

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
  // The stored file of the preset with that identifier ("" when none).
  std::string FileOf(long id) {
    CPreset* preset = m_App.FindPreset(id);
    return preset ? WideToUtf8(preset->GetFileName()) : std::string();
  }
  std::string InSettings(const std::string& file) { return SettingsFolder() + "/" + file; }
  // The group, name and strength of every preset in the list, in order.
  std::vector<std::wstring> Contents() {
    std::vector<std::wstring> contents;
    for (CPreset& preset : *m_App.GetPresets())
      contents.push_back(std::wstring(preset.GetGroupName()) + L"|" + preset.GetName() + L"|" +
                         std::to_wstring(preset.GetValues()[0].GetInt()));
    return contents;
  }
  // An application of the previous product version whose presets go to its
  // own settings folder; folder receives that folder.
  static void PreparePreviousVersion(TestApplication& old, CPresetFile& folder) {
    ASSERT_TRUE(folder.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"Zephyra", L"4.0"));
    old.AddParam('str1', 2, 0);
    old.GetPreferences()->SetPresetsLocation(folder.GetPath());
  }
  // The import mark as a fresh start reads it from the stored preferences;
  // -1 when they cannot be read.
  static int StoredImportMark() {
    TestApplication reloaded;
    reloaded.AddPref('prIm', 0, 0, 1);
    return reloaded.LoadPreferences() ? reloaded.GetPreferences()->GetPresetsImported() : -1;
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

// Different presets whose group and name give the same file name ("/" and
// ":" become "_", and "_" also joins group and name) each keep a file of
// their own: the first the usual name, a later one the first free name with
// a number before the extension. Rewrites and deletes go to a preset's own
// file only.
TEST_F(PresetManagementTest, PresetsWhoseFileNamesCollideKeepFilesOfTheirOwn) {
  struct Case {
    const wchar_t *group1, *name1, *group2, *name2;
    const char* title;  // the file name both would get
  };
  const Case cases[] = {
      {L"G", L"a/b", L"G", L"a_b", "G_a_b"},
      {L"G", L"a_b", L"G", L"a:b", "G_a_b"},
      {L"x_y", L"z", L"x", L"y_z", "x_y_z"},
      {L"a/b", L"c:", L"a_b", L"c/", "a_b_c_"},
  };
  for (const Case& c : cases) {
    const std::string plain = InSettings(std::string(c.title) + ".xml");
    const std::string second = InSettings(std::string(c.title) + "_2.xml");
    const std::wstring one = std::wstring(c.group1) + L"|" + c.name1, two = std::wstring(c.group2) + L"|" + c.name2;
    CValueDataList v1 = Values(1), v2 = Values(2), v3 = Values(3);
    CPreset* added = m_App.AddPreset(c.name1, c.group1, L"", &v1);
    ASSERT_NE(added, nullptr) << c.title;
    const long firstId = added->GetId();
    added = m_App.AddPreset(c.name2, c.group2, L"", &v2);
    ASSERT_NE(added, nullptr) << c.title;
    long secondId = added->GetId();
    EXPECT_EQ(FileOf(firstId), plain);
    EXPECT_EQ(FileOf(secondId), second);
    m_App.LoadPresets(false);
    EXPECT_EQ(Contents(), (std::vector<std::wstring>{one + L"|1", two + L"|2"})) << c.title;

    // Storing the second again rewrites its own file, not the first's.
    m_App.LoadPresets(false);
    const std::string firstBytes = FileBytes(plain);
    added = m_App.AddPreset(c.name2, c.group2, L"", &v3);
    ASSERT_NE(added, nullptr) << c.title;
    secondId = added->GetId();
    EXPECT_EQ(FileOf(secondId), second);
    EXPECT_EQ(FileBytes(plain), firstBytes) << c.title;
    m_App.LoadPresets(false);
    EXPECT_EQ(Contents(), (std::vector<std::wstring>{one + L"|1", two + L"|3"})) << c.title;

    // Deleting either one leaves the other's file.
    secondId = m_App.GetPresets()->back().GetId();
    ASSERT_TRUE(m_App.DeletePreset(secondId));
    EXPECT_FALSE(PathExists(second)) << c.title;
    m_App.LoadPresets(false);
    EXPECT_EQ(Contents(), (std::vector<std::wstring>{one + L"|1"})) << c.title;
    ASSERT_NE(m_App.AddPreset(c.name2, c.group2, L"", &v2), nullptr);
    EXPECT_TRUE(PathExists(second)) << c.title;
    ASSERT_TRUE(m_App.DeletePreset(m_App.GetPresets()->front().GetId()));
    EXPECT_FALSE(PathExists(plain)) << c.title;
    m_App.LoadPresets(false);
    EXPECT_EQ(Contents(), (std::vector<std::wstring>{two + L"|2"})) << c.title;

    // A name that is free again is taken by the next preset that needs it.
    ASSERT_NE(m_App.AddPreset(c.name1, c.group1, L"", &v1), nullptr);
    EXPECT_EQ(WideToUtf8(m_App.GetPresets()->back().GetFileName()), plain);
    m_App.DeletePresets(c.group1);
    m_App.DeletePresets(c.group2);
    EXPECT_TRUE(m_App.GetPresets()->empty()) << c.title;
  }
}

// The file of a preset that is not in the list (the list was not loaded)
// counts too: a different preset's file is kept, the same preset's file is
// replaced as before.
TEST_F(PresetManagementTest, PresetFilesOutsideTheListAreNotOverwrittenByOtherPresets) {
  TestApplication other;
  other.AddParam('str1', 2, 0);
  other.LoadPreferences();  // none stored yet: the default preset location
  CValueDataList v1 = Values(1), v2 = Values(2), v3 = Values(3);
  ASSERT_NE(other.AddPreset(L"a_b", L"G", L"", &v1), nullptr);

  ASSERT_TRUE(m_App.GetPresets()->empty());
  CPreset* added = m_App.AddPreset(L"a/b", L"G", L"", &v2);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(WideToUtf8(added->GetFileName()), InSettings("G_a_b_2.xml"));
  added = m_App.AddPreset(L"a_b", L"G", L"", &v3);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(WideToUtf8(added->GetFileName()), InSettings("G_a_b.xml"));
  m_App.LoadPresets(false);
  EXPECT_EQ(Contents(), (std::vector<std::wstring>{L"G|a_b|3", L"G|a/b|2"}));
}

// A preset replaced under a name or group that differs only in letter case
// is the same preset: its file takes the new name and the old file goes.
TEST_F(PresetManagementTest, ReplacingAPresetByItsNameInOtherLettersMovesItsFile) {
  struct Case {
    const wchar_t *group1, *name1, *group2, *name2;
    const char *oldFile, *newFile;
  };
  const Case cases[] = {
      {L"G", L"evening", L"G", L"Evening", "G_evening.xml", "G_Evening.xml"},
      {L"custom", L"Night", L"Custom", L"NIGHT", "custom_Night.xml", "Custom_NIGHT.xml"},
      {L"G", L"Evening", L"G", L"Evening", "G_Evening.xml", "G_Evening.xml"},
  };
  for (const Case& c : cases) {
    CValueDataList v1 = Values(1), v2 = Values(2);
    ASSERT_NE(m_App.AddPreset(c.name1, c.group1, L"", &v1), nullptr);
    EXPECT_TRUE(PathExists(InSettings(c.oldFile))) << c.oldFile;
    CPreset* replaced = m_App.AddPreset(c.name2, c.group2, L"", &v2);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(m_App.GetPresets()->size(), 1u) << c.newFile;
    EXPECT_STREQ(replaced->GetName(), c.name2);
    EXPECT_EQ(WideToUtf8(replaced->GetFileName()), InSettings(c.newFile));
    EXPECT_TRUE(PathExists(InSettings(c.newFile))) << c.newFile;
    if (std::string(c.oldFile) != c.newFile) {
      EXPECT_FALSE(PathExists(InSettings(c.oldFile))) << c.oldFile;
    }
    m_App.LoadPresets(false);
    EXPECT_EQ(Contents(), (std::vector<std::wstring>{std::wstring(c.group2) + L"|" + c.name2 + L"|2"})) << c.newFile;
    ASSERT_TRUE(m_App.DeletePresets(c.group2));
  }

  // The same for a preset whose file carries a number: the other preset
  // that holds the plain name keeps its file.
  CValueDataList v1 = Values(1), v2 = Values(2), v3 = Values(3);
  ASSERT_NE(m_App.AddPreset(L"a_b", L"G", L"", &v1), nullptr);
  ASSERT_NE(m_App.AddPreset(L"a/b", L"G", L"", &v2), nullptr);
  ASSERT_TRUE(PathExists(InSettings("G_a_b_2.xml")));
  CPreset* replaced = m_App.AddPreset(L"A/B", L"G", L"", &v3);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(WideToUtf8(replaced->GetFileName()), InSettings("G_A_B.xml"));
  EXPECT_FALSE(PathExists(InSettings("G_a_b_2.xml")));
  m_App.LoadPresets(false);
  std::vector<std::wstring> contents = Contents();
  std::sort(contents.begin(), contents.end());  // the two file names differ only in letter case
  EXPECT_EQ(contents, (std::vector<std::wstring>{L"G|A/B|3", L"G|a_b|1"}));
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
  TestApplication old;
  ASSERT_NO_FATAL_FAILURE(PreparePreviousVersion(old, previousFolder));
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

  EXPECT_EQ(StoredImportMark(), 1);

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
  TestApplication old;
  ASSERT_NO_FATAL_FAILURE(PreparePreviousVersion(old, previousFolder));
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
  EXPECT_EQ(StoredImportMark(), 0);

  m_App.ImportPresets();  // the next start
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 0);
  ASSERT_TRUE(DeleteFile(tooLongFile));
  m_App.ImportPresets();  // "Old One" is already here: skipped, and the import is done
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 1);
  m_App.LoadPresets(false);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Old One"}));
  EXPECT_EQ(StoredImportMark(), 1);
}

// An imported preset whose file name is taken here by a different preset is
// stored under a numbered name: neither is lost.
TEST_F(PresetManagementTest, ImportKeepsPresetsWhoseFileNamesCollide) {
  CPresetFile previousFolder;
  TestApplication old;
  ASSERT_NO_FATAL_FAILURE(PreparePreviousVersion(old, previousFolder));
  CValueDataList v4 = Values(4), v5 = Values(5);
  ASSERT_NE(old.AddPreset(L"a/b", L"G", L"", &v4), nullptr);
  ASSERT_NE(m_App.AddPreset(L"a_b", L"G", L"", &v5), nullptr);

  m_App.ImportPresets();
  EXPECT_EQ(m_App.GetPreferences()->GetPresetsImported(), 1);
  m_App.LoadPresets(false);
  EXPECT_EQ(Contents(), (std::vector<std::wstring>{L"G|a_b|5", L"G|a/b|4"}));
  EXPECT_TRUE(PathExists(InSettings("G_a_b_2.xml")));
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

// A preset whose file name is not UTF-8 (written by another program, or
// under another locale) is listed by the name it holds, and its file is
// the one deleted with it.
TEST_F(PresetManagementTest, PresetFilesWhoseNamesAreNotUtf8AreListed) {
  CValueDataList v = Values(1);
  CPreset* saved = m_App.AddPreset(L"Nacht", L"Custom", L"", &v);
  ASSERT_NE(saved, nullptr);
  const long id = saved->GetId();
  const std::string file = SettingsFolder() + "/Custom_Nacht\xFF\xFE.xml";
  ASSERT_EQ(::rename(FileOf(id).c_str(), file.c_str()), 0);
  m_App.LoadPresets(false);
  ASSERT_EQ(Names(), (std::vector<std::wstring>{L"Nacht"}));
  EXPECT_TRUE(m_App.DeletePreset(id));
  EXPECT_FALSE(PathExists(file));
}

TEST_F(PresetManagementTest, PreferencesPathIsTheSettingsFolder) {
  std::wstring path;
  m_App.GetPreferencesPath(path);
  EXPECT_EQ(path, SettingsFolderW());
  EXPECT_EQ(m_App.FindPreset(424242), nullptr);
}

}  // namespace
