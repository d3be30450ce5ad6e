/*
 * Checks the settings files from the bottom up: building paths and folders, reading and writing
 * text and bytes, then the preferences document and the preset files. Expected documents are
 * compared byte for byte, so a change in the writer's element order, line ends or escaping shows
 * up here. Several tests save with one TestApplication and load with another that declares
 * different keys, which proves that values travel through the file and not through memory. The
 * fixtures build on SettingsTest, whose SetUp empties the folders these tests write to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SettingsTestSupport.h"
#include "core/GenericFile.h"
#include "core/PreferencesFile.h"
#include "core/PresetFile.h"

using namespace core_test;

namespace {

using GenericFileTest = SettingsTest;

// Without a product name and version, the path uses those of the build.
TEST_F(GenericFileTest, SettingsFolderIsCreatedLevelByLevel) {
  EXPECT_FALSE(PathExists(m_DataFolder + "/Tarvello"));
  CGenericFile file;
  ASSERT_TRUE(file.UserPreferencesFolder(L"Settings", L"Preferences", L"xml", L"ignored", nullptr, nullptr));
  EXPECT_EQ(std::wstring(file.GetPath()), SettingsFolderW() + L"/Preferences.xml");
  EXPECT_TRUE(g_file_test(SettingsFolder().c_str(), G_FILE_TEST_IS_DIR));

  // With no file name the result is the folder itself, and the extension is dropped. The given
  // name and version replace the build's own.
  ASSERT_TRUE(file.UserPreferencesFolder(L"Settings", nullptr, L"xml", nullptr, L"Zephyra", L"4.0"));
  EXPECT_EQ(std::wstring(file.GetPath()), Utf8ToWide(m_DataFolder) + L"/Tarvello/Zephyra/4.0/Settings");

  // A level that is taken by a file, or a name that is no plain name, fails.
  ASSERT_TRUE(WriteFileAtomically(m_DataFolder + "/Tarvello/Blocked", "x"));
  // Blocked is a regular file, so no version folder can be made beneath it. The two names after it
  // would leave the intended level or add one.
  EXPECT_FALSE(file.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"Blocked", L"1.0"));
  EXPECT_FALSE(file.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"..", L"1.0"));
  EXPECT_FALSE(file.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, L"a/b", L"1.0"));
}

TEST_F(GenericFileTest, PathAppendAndExtension) {
  // A slash is inserted unless the path is empty or already ends in a slash or colon: "/a" becomes
  // "/a/name", then "/a/name.xml".
  struct Case {
    const wchar_t* path;
    const wchar_t* result;
  } cases[] = {{L"", L"name.xml"}, {L"/a", L"/a/name.xml"}, {L"/a/", L"/a/name.xml"}, {L"vol:", L"vol:name.xml"}};
  for (const Case& c : cases) {
    CGenericFile file;
    file.SetPath(c.path);
    file.PathAppend(L"name");
    file.PathAddExtension(L"xml");
    EXPECT_STREQ(file.GetPath(), c.result);
  }
}

TEST_F(GenericFileTest, FolderFilesMatchTheExtensionAfterTheLastDot) {
  // Of these, a.xml and c.old.xml match. The comparison is case-sensitive, "xml" has no dot, and
  // d.xml.bak ends in another extension.
  for (const char* name : {"a.xml", "b.XML", "xml", "c.old.xml", "d.xml.bak", "e.zps"})
    ASSERT_TRUE(WriteFileAtomically(Scratch(name), "x"));
  // Folders are listed like files, so a caller cannot take a match for a readable file.
  ASSERT_EQ(::mkdir(Scratch("folder.xml").c_str(), 0700), 0);
  CGenericFile file;
  file.SetPath(Utf8ToWide(Scratch()));
  // The entry already present must survive, since GetFolderFiles appends to the list.
  std::list<std::wstring> files{L"kept"};
  file.GetFolderFiles(files, L"xml");
  // Directory order is not defined, so the list is sorted before comparing. The absolute paths
  // start with a slash and sort ahead of "kept".
  files.sort();
  const std::wstring base = Utf8ToWide(Scratch()) + L"/";
  EXPECT_EQ(files, (std::list<std::wstring>{base + L"a.xml", base + L"c.old.xml", base + L"folder.xml", L"kept"}));
  std::list<std::wstring> all;
  file.GetFolderFiles(all, L"*");
  // The six files and the folder; "*" also takes names without a dot.
  EXPECT_EQ(all.size(), 7u);
  file.SetPath(Utf8ToWide(Scratch("missing")));
  std::list<std::wstring> none;
  file.GetFolderFiles(none, L"*");
  EXPECT_TRUE(none.empty());
}

TEST_F(GenericFileTest, TextFilesAreUtf8WithoutByteOrderMark) {
  const std::wstring path = Utf8ToWide(Scratch("t\u00e9xt.xml"));
  // Covers a two-byte and a four-byte UTF-8 sequence, with the line end stored unchanged.
  ASSERT_TRUE(WriteToFile(path, L"\u00c4\r\n\U0001D11E"));
  EXPECT_EQ(FileBytes(Scratch("t\u00e9xt.xml")), "\xC3\x84\r\n\xF0\x9D\x84\x9E");
  std::wstring text;
  ASSERT_TRUE(ReadFromFile(path, text));
  EXPECT_EQ(text, L"\u00c4\r\n\U0001D11E");

  // ReadFromFile refuses the whole text for one bad byte and leaves the caller's string alone.
  // Loading the preferences is more lenient and replaces such a byte.
  ASSERT_TRUE(WriteFileAtomically(Scratch("bad.xml"), "ok\xFF"));
  text = L"unchanged";
  EXPECT_FALSE(ReadFromFile(Utf8ToWide(Scratch("bad.xml")), text));
  EXPECT_FALSE(ReadFromFile(Utf8ToWide(Scratch("missing.xml")), text));
  EXPECT_FALSE(ReadFromFile(Utf8ToWide(Scratch()), text));  // a folder
  EXPECT_EQ(text, L"unchanged");
  // The length 8 keeps the embedded null in the string. Passed on as a C string, the path would
  // end at "/tmp/a" and name another file.
  EXPECT_FALSE(WriteToFile(std::wstring(L"/tmp/a\0b", 8), L"x"));
}

// The bytes of a file as stored (a preset document handed on to the host):
// nothing decoded, appended to what the string holds; refused, the string
// unchanged, for what is no readable regular file of a settings file's size.
TEST_F(GenericFileTest, BytesAreReadAsStoredOrNotAtAll) {
  // The explicit length of 14 is needed because the text contains a null byte, at which a plain
  // literal would end.
  const std::string stored = std::string("<a>\xC3\x84\xFF\0b</a>\r\n", 14);
  ASSERT_TRUE(WriteFileAtomically(Scratch("preset.xml"), stored));
  ASSERT_TRUE(WriteFileAtomically(Scratch("empty.xml"), ""));
  // One byte over the limit, the smallest size that must be refused.
  ASSERT_TRUE(WriteFileAtomically(Scratch("large.xml"), std::string(static_cast<size_t>(kMaxSettingsFileBytes) + 1, ' ')));
  struct Case {
    std::string path;
    bool read;
    std::string bytes;
  } cases[] = {
      {Scratch("preset.xml"), true, "x" + stored},
      {Scratch("empty.xml"), true, "x"},
      {Scratch("missing.xml"), false, "x"},
      {Scratch(), false, "x"},  // a folder
      {Scratch("large.xml"), false, "x"},
  };
  for (const Case& c : cases) {
    CGenericFile file;
    file.SetPath(Utf8ToWide(c.path));
    // The starting "x" shows both rules: a successful read appends after it, and a refused one
    // leaves it as it is.
    std::string bytes = "x";
    EXPECT_EQ(file.Read(bytes), c.read) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }
}

// UTF-8 is decoded; the bytes of a name that is not UTF-8 are kept, one
// character each, and make the same bytes again for the file system.
TEST(ConvertPathToUnicodeTest, DecodesUtf8AndKeepsOtherBytes) {
  // A kept byte becomes 0xDC00 plus its value, so 0x80 gives 0xDC80. Valid UTF-8 never decodes to
  // that range, so the way back is unambiguous. A sequence cut short keeps each of its bytes
  // separately.
  struct Case {
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"/Users/\xC3\x84rger/\xE2\x82\xAC", L"/Users/\u00c4rger/\u20ac"},
      {"\xF0\x9D\x84\x9E", L"\U0001D11E"},
      {"a\x80z", std::wstring(L"a") + wchar_t(0xDC80) + L"z"},
      {"\xBF", std::wstring(1, wchar_t(0xDCBF))},
      {"\xE2\x82", std::wstring{wchar_t(0xDCE2), wchar_t(0xDC82)}},  // cut short
      {"Nacht\xFF.xml", std::wstring(L"Nacht") + wchar_t(0xDCFF) + L".xml"},
  };
  for (const Case& c : cases) {
    const std::wstring text = ConvertPathToUnicode(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(text, c.text);
    std::string bytes;
    // The way back has to use PathToUtf8; WideToUtf8 would turn a kept byte into U+FFFD and name a
    // different file.
    ASSERT_TRUE(PathToUtf8(text, bytes));
    EXPECT_EQ(bytes, c.bytes);
  }
  // The length counts bytes and is obeyed even where the string goes on.
  EXPECT_EQ(ConvertPathToUnicode("abc", 2), L"ab");
  // Shown, a kept byte reads as the replacement character.
  EXPECT_EQ(WideToUtf8(ConvertPathToUnicode("a\x80", 2)), "a\xEF\xBF\xBD");
}

TEST(StrCmpCaseInsensitiveTest, FoldsOnlyAsciiCapitals) {
  EXPECT_TRUE(StrCmpCaseInsensitive(L"a.xml", L"B.xml"));
  EXPECT_FALSE(StrCmpCaseInsensitive(L"B.xml", L"a.xml"));
  // Neither order is less, so names that differ in ASCII case alone count as equal.
  EXPECT_FALSE(StrCmpCaseInsensitive(L"A", L"a"));
  EXPECT_FALSE(StrCmpCaseInsensitive(L"a", L"A"));
  EXPECT_TRUE(StrCmpCaseInsensitive(L"z", L"\u00c4"));  // not folded: compared as it stands
  // With a signed wchar_t this is below every letter; an unsigned comparison would place it after
  // them.
  std::wstring negative(1, static_cast<wchar_t>(-200));
  EXPECT_TRUE(StrCmpCaseInsensitive(negative, L"a"));
}

class PreferencesFileTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The upper limits matter below: 'prTc' is clamped to 16, and 'prLa' is 0 or 1.
    m_App.AddPref('prTc', 0, 0, 16);
    m_App.AddPref('prLa', 0, 0, 1);
  }
  TestApplication m_App;
};

// Used both as the expected start of a written document and to build documents by hand.
const char kPreferencesHeader[] =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
    "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/prefs/\">\r\n";

TEST_F(PreferencesFileTest, SaveWritesTheExactDocumentAndLoadReadsItBack) {
  // Returns false as there is no file, but still sets the presets location to the settings folder.
  EXPECT_FALSE(m_App.LoadPreferences());  // nothing saved yet: defaults stay
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('prTc'), 0);
  EXPECT_EQ(std::wstring(m_App.GetPreferences()->GetPresetsLocation()), SettingsFolderW());

  m_App.GetPreferences()->SetPrefParam('prTc', 12);
  ASSERT_TRUE(m_App.SavePreferences());
  const std::string written = FileBytes(SettingsFolder() + "/Preferences.xml");
  // Blocks follow the order of declaration, 'prTc' before 'prLa'. The location is empty because it
  // is the default one.
  EXPECT_EQ(written, std::string(kPreferencesHeader) +
                         "<zps:PresetLocation><![CDATA[]]></zps:PresetLocation>\r\n"
                         "<zps:VM_1886540899>\r\n<rdf:Seq>\r\n<rdf:_1>-1,12</rdf:_1>\r\n</rdf:Seq>\r\n"
                         "</zps:VM_1886540899>\r\n"
                         "<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,0</rdf:_1>\r\n</rdf:Seq>\r\n"
                         "</zps:VM_1886538849>\r\n"
                         "</rdf:Document></rdf:RDF>");

  TestApplication other;
  other.AddPref('prTc', 0, 0, 16);
  ASSERT_TRUE(other.LoadPreferences());
  EXPECT_EQ(other.GetPreferences()->GetPrefParam('prTc'), 12);
  EXPECT_EQ(std::wstring(other.GetPreferences()->GetPresetsLocation()), SettingsFolderW());
  ASSERT_TRUE(other.SavePreferences());  // knows fewer keys, keeps 'prLa' as it was
  EXPECT_EQ(FileBytes(SettingsFolder() + "/Preferences.xml"), written);
}

TEST_F(PreferencesFileTest, PresetLocationIsStoredOnlyWhenNotTheDefault) {
  // The name contains the mark that ends a CDATA section, so an unescaped location would be cut
  // off there. The folder need not exist to be stored.
  const std::wstring location = Utf8ToWide(Scratch("my presets ]]> here"));
  m_App.GetPreferences()->SetPresetsLocation(location);
  ASSERT_TRUE(m_App.SavePreferences());
  TestApplication other;
  ASSERT_TRUE(other.LoadPreferences());
  EXPECT_EQ(std::wstring(other.GetPreferences()->GetPresetsLocation()), location);
}

TEST_F(PreferencesFileTest, ValuesAreClampedAndUnknownKeysIgnored) {
  // Creates the settings folder so that the document below can be written into it.
  ASSERT_TRUE(m_App.SavePreferences());
  const std::string doc = std::string(kPreferencesHeader) +
                          "<zps:VM_1886540899><rdf:Seq><rdf:_1>-1,99</rdf:_1></rdf:Seq></zps:VM_1886540899>\r\n"
                          "<zps:VM_12345><rdf:Seq><rdf:_1>-1,5</rdf:_1></rdf:Seq></zps:VM_12345>\r\n"
                          "</rdf:Document></rdf:RDF>";
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Preferences.xml", doc));
  // Set in memory after the save and missing from the document, so a load that reset absent keys
  // would give 0.
  m_App.GetPreferences()->SetPrefParam('prLa', 1);
  ASSERT_TRUE(m_App.LoadPreferences());
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('prTc'), 16);
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('prLa'), 1);  // absent: keeps its integer
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('none'), 0);
}

TEST_F(PreferencesFileTest, RewritingKeepsTheValueBlocksOfUndeclaredKeys) {
  // Another build (the console with the portrait's list) declares fewer keys.
  m_App.GetPreferences()->SetPrefParam('prLa', 1);
  m_App.AddPref('prXy', 3);
  ASSERT_TRUE(m_App.SavePreferences());
  const std::string full = FileBytes(SettingsFolder() + "/Preferences.xml");

  TestApplication console;
  console.AddPref('prTc', 0, 0, 16);
  ASSERT_TRUE(console.LoadPreferences());
  // This save rewrites the file while knowing one of its three keys; the other two blocks have to
  // be carried over.
  console.GetPreferences()->SetPrefParam('prTc', 4);
  ASSERT_TRUE(console.SavePreferences());

  TestApplication product;
  product.AddPref('prTc', 0, 0, 16);
  product.AddPref('prLa', 0, 0, 1);
  product.AddPref('prXy', 0);
  ASSERT_TRUE(product.LoadPreferences());
  EXPECT_EQ(product.GetPreferences()->GetPrefParam('prTc'), 4);
  EXPECT_EQ(product.GetPreferences()->GetPrefParam('prLa'), 1);  // the accepted licence survives
  EXPECT_EQ(product.GetPreferences()->GetPrefParam('prXy'), 3);
  // Back to the first value, so the file can be compared with the original bytes, including the
  // order of the blocks.
  product.GetPreferences()->SetPrefParam('prTc', 0);
  ASSERT_TRUE(product.SavePreferences());
  EXPECT_EQ(FileBytes(SettingsFolder() + "/Preferences.xml"), full);
}

// A byte that is not UTF-8 in the stored preferences (edited by hand, or
// damaged) costs that character only: it reads as U+FFFD, the character the
// writer stores for what it cannot write, and everything else is read, the
// accepted licence among it.
TEST_F(PreferencesFileTest, ABadByteIsReadAsTheReplacementCharacter) {
  ASSERT_TRUE(m_App.SavePreferences());
  // The literals are split after a hex escape because a following "b" or "5" would be read as part
  // of it. The cases are a stray byte, a sequence cut off by the CDATA end, and one cut off by a
  // digit.
  const std::string doc = std::string(kPreferencesHeader) +
                          "<zps:PresetLocation><![CDATA[/presets/\xFF" "b\xC3]]></zps:PresetLocation>\r\n"
                          "<zps:VM_1886538849><rdf:Seq><rdf:_1>-1,1</rdf:_1></rdf:Seq></zps:VM_1886538849>\r\n"
                          "<zps:VM_1886540899><rdf:Seq><rdf:_1>-1,\xE2\x82" "5</rdf:_1></rdf:Seq></zps:VM_1886540899>\r\n"
                          "</rdf:Document></rdf:RDF>";
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Preferences.xml", doc));
  ASSERT_TRUE(m_App.LoadPreferences());
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('prLa'), 1);
  EXPECT_EQ(m_App.GetPreferences()->GetPrefParam('prTc'), 0);  // "\uFFFD5" reads as no number
  EXPECT_EQ(std::wstring(m_App.GetPreferences()->GetPresetsLocation()), L"/presets/\uFFFDb\uFFFD");
  // Written again, the replacement characters are stored as they were read.
  ASSERT_TRUE(m_App.SavePreferences());
  EXPECT_NE(FileBytes(SettingsFolder() + "/Preferences.xml").find("/presets/\xEF\xBF\xBD" "b\xEF\xBF\xBD"),
            std::string::npos);
}

// Settings documents are small: a larger file in the preset folder (or in
// the place of the preferences) is not read, and costs the run nothing.
TEST_F(PreferencesFileTest, FilesLargerThanASettingsDocumentAreNotRead) {
  m_App.GetPreferences()->SetPrefParam('prLa', 1);
  ASSERT_TRUE(m_App.SavePreferences());
  const std::string doc = FileBytes(SettingsFolder() + "/Preferences.xml");
  std::string padded = doc;
  // Brings the total to the limit plus one byte, with the spaces placed between two elements so
  // the content stays the same.
  padded.insert(padded.find("<zps:VM_"), static_cast<size_t>(kMaxSettingsFileBytes) + 1 - doc.size(), ' ');
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Preferences.xml", padded));
  TestApplication reader;
  reader.AddPref('prLa', 0, 0, 1);
  EXPECT_FALSE(reader.LoadPreferences());
  padded.erase(padded.find(' '), 1);  // exactly the limit: read
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/Preferences.xml", padded));
  ASSERT_TRUE(reader.LoadPreferences());
  EXPECT_EQ(reader.GetPreferences()->GetPrefParam('prLa'), 1);
}

TEST_F(PreferencesFileTest, AFailedWriteIsReported) {
  // A folder in the place of the file makes the write fail, since a file cannot replace it.
  ASSERT_EQ(g_mkdir_with_parents((SettingsFolder() + "/Preferences.xml").c_str(), 0700), 0);
  EXPECT_FALSE(m_App.SavePreferences());
}

class PresetFileTest : public PreferencesFileTest {
 protected:
  CPreset MakePreset(const wchar_t* name, const wchar_t* group) {
    CValueDataList values;
    values.Add(CValueData('str1', 5));
    return CPreset(&m_App, name, group, L"", &values);
  }
};

TEST_F(PresetFileTest, FileNamesComeFromGroupAndName) {
  // Nothing has been saved, but this call sets the presets location, which decides where the
  // preset file goes.
  m_App.LoadPreferences();
  CPreset preset = MakePreset(L"Night/Day \"*?<>|\\", L"My:Group");
  ASSERT_TRUE(CPresetFile().NewPresetFile(&preset, false, false));
  // Group and name are joined by an underscore, and characters unfit for file names become
  // underscores: the slash, the colon and the seven after "Day ".
  const std::string expected = SettingsFolder() + "/My_Group_Night_Day _______.xml";
  EXPECT_EQ(std::wstring(preset.GetFileName()), Utf8ToWide(expected));
  const std::string first = FileBytes(expected);
  ASSERT_FALSE(first.empty());

  // Changes the content, so comparing bytes tells whether the file was rewritten. The last
  // argument permits replacing an existing file; without it the call fails and the file stays.
  preset.GetValues()[0].SetInt(9);
  EXPECT_FALSE(CPresetFile().NewPresetFile(&preset, false, false));
  EXPECT_EQ(FileBytes(expected), first);
  EXPECT_TRUE(CPresetFile().NewPresetFile(&preset, false, true));
  EXPECT_NE(FileBytes(expected), first);
}

TEST_F(PresetFileTest, AFailedWriteIsReportedAndLeavesTheFileNameUnset) {
  // A chosen presets location that does not exist is not created, so the write fails.
  m_App.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch("does-not-exist")));
  CPreset preset = MakePreset(L"Name", L"Group");
  EXPECT_FALSE(CPresetFile().NewPresetFile(&preset, false, true));
  EXPECT_STREQ(preset.GetFileName(), L"");
  m_App.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch()));
  // 300 characters exceed the 255-byte limit for a file name on common file systems.
  CPreset tooLong = MakePreset(std::wstring(300, L'n').c_str(), L"Group");
  EXPECT_FALSE(CPresetFile().NewPresetFile(&tooLong, false, true));
  EXPECT_STREQ(tooLong.GetFileName(), L"");
}

TEST_F(PresetFileTest, ListingOrderIgnoresCaseAndSkipsLastUsed) {
  m_App.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch()));
  // A plain sort would put "B.xml" and "Preferences.xml" before "a.xml". "d.XML" is left out
  // because the extension must match in case.
  for (const char* name : {"B.xml", "a.xml", "c.zps", "LastUsed.xml", "Last Used.zps", "Preferences.xml", "d.XML"})
    ASSERT_TRUE(WriteFileAtomically(Scratch(name), "x"));
  std::list<std::wstring> files;
  CPresetFile().GetPresetFileNames(&m_App, files);
  const std::wstring base = Utf8ToWide(Scratch()) + L"/";
  EXPECT_EQ(files, (std::list<std::wstring>{base + L"a.xml", base + L"B.xml", base + L"c.zps",
                                            base + L"Preferences.xml"}));
}

TEST_F(PresetFileTest, LoadPresetCountsOnlyNamedPresetFiles) {
  m_App.AddParam('str1', 2, 0);
  m_App.LoadPreferences();
  CPreset preset = MakePreset(L"Name", L"Group");
  ASSERT_TRUE(CPresetFile().NewPresetFile(&preset, false, true));
  CPreset read(&m_App);
  // LoadPreset takes the path from the preset, so the file name has to be set first.
  read.SetFileName(preset.GetFileName());
  ASSERT_TRUE(CPresetFile().LoadPreset(&read, false));
  EXPECT_STREQ(read.GetName(), L"Name");
  ASSERT_TRUE(m_App.SavePreferences());
  CPreset prefs(&m_App);
  prefs.SetFileName(Utf8ToWide(SettingsFolder() + "/Preferences.xml"));
  // Preferences.xml is listed among the preset files by its extension, and it is this refusal that
  // keeps it from becoming a preset.
  EXPECT_FALSE(CPresetFile().LoadPreset(&prefs, false));
  CPreset missing(&m_App);
  missing.SetFileName(L"/nowhere/x.xml");
  EXPECT_FALSE(CPresetFile().LoadPreset(&missing, false));
}

}  // namespace
