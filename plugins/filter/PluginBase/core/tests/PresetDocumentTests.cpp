/*
 * Checks the XML text that CPreset writes and reads: its exact bytes, round trips, the identifier,
 * free texts, and documents that are to be refused. Most tests build a CValueDataList, write it
 * with ToXML against the session's value definitions, and read the text back into a fresh CPreset.
 * The others feed hand-made documents to FromXML. The ownership tests measure how many of a
 * document's values belong to the filter, and the overlap tests compare nested value blocks with
 * separate ones. A last test pins the product names and versions.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/Preset.h"
#include "core/ProductIdentity.h"
#include "core/XMLFormatter.h"

using namespace core_test;

namespace {

// Opening text shared by the exact output check and the hand-made inputs. It leaves both elements
// open, so a test that wants a complete document appends the closing tags itself.
const std::wstring kHeader =
    L"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
    L"<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\">\r\n";

// Declares three values with different roles: 'stvS' supplies the identifier, 'lvl2' is an
// ordinary value, and 'noPr' is left out of kind 1 documents. GoogleTest builds a new fixture for
// each test, so presets and definitions are not carried from one test to the next.
class PresetDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    m_App.AddParam('stvS', 0, 0, 0, 40);
    m_App.AddParam('lvl2', 2, 5);
    // Of the three definitions only this one passes 0x10000, and it is the one that kind 1 omits
    // and kind 2 writes.
    m_App.AddParam('noPr', 2, 0, 0, 100, 0x10000);
  }
  CValueList* Definitions() { return m_App.GetSession()->GetCurrent(); }

  TestApplication m_App;
};

// Pins the layout itself: CRLF after each element, an empty description still written as an empty
// CDATA section, and no line break after the final closing tags. A change in the writer that still
// round trips would fail here.
TEST_F(PresetDocumentTest, PresetFileIsExactByteForByte) {
  CValueDataList values;
  values.Add(CValueData('lvl2', 42));
  CPreset preset(&m_App, L"Night", L"Custom", L"", &values);
  // The list has no 'stvS' value, so the identifier set here is the one written. With 'stvS'
  // present it would give way, as the next test shows.
  preset.SetId(1234);
  std::wstring out;
  ASSERT_TRUE(preset.ToXML(out, Definitions(), 1));
  EXPECT_EQ(out, kHeader +
                     L"<zps:ID>1234</zps:ID>\r\n"
                     L"<zps:Name><![CDATA[Night]]></zps:Name>\r\n"
                     L"<zps:Group><![CDATA[Custom]]></zps:Group>\r\n"
                     L"<zps:Description><![CDATA[]]></zps:Description>\r\n"
                     L"<zps:VM_1819700274>\r\n<rdf:Seq>\r\n<rdf:_1>-1,42</rdf:_1>\r\n</rdf:Seq>\r\n"
                     L"</zps:VM_1819700274>\r\n"
                     L"</rdf:Document></rdf:RDF>");
}

TEST_F(PresetDocumentTest, KindSelectsValuesAndTheIdentifierFollowsTheSettingsValue) {
  CValueDataList values;
  values.Add(CValueData('stvS', 17));
  values.Add(CValueData('noPr', 3));
  CPreset preset(&m_App, L"", L"", L"", &values);
  preset.SetId(99);
  std::wstring out;
  preset.ToXML(out, Definitions(), 1);
  // The 99 from SetId has been replaced by the 17 held in 'stvS', in the object as well as in the
  // text.
  EXPECT_EQ(preset.GetId(), 17);
  EXPECT_NE(out.find(L"<zps:ID>17</zps:ID>"), std::wstring::npos);
  EXPECT_EQ(out.find(L"VM_1852788850"), std::wstring::npos);  // 'noPr' is not in preset documents
  out.clear();
  preset.ToXML(out, Definitions(), 2);
  EXPECT_NE(out.find(L"VM_1852788850"), std::wstring::npos);
}

TEST_F(PresetDocumentTest, EveryDocumentKindRoundTripsExactly) {
  struct Case {
    int kind;
    const wchar_t* name;
  } cases[] = {{1, L"N\u00e4me"}, {2, L""}, {4, L""}};
  for (const Case& c : cases) {
    CValueDataList values;  // in definition order, as documents are read back
    values.Add(CValueData('stvS', 12));
    values.Add(CValueData('lvl2', 42));
    values.Add(CValueData('noPr', 4));
    CPreset preset(&m_App, c.name, c.kind == 1 ? L"Gr\u00f6up" : L"", c.kind == 1 ? L"Line one\r\nline two" : L"",
                   &values);
    std::wstring first;
    preset.ToXML(first, Definitions(), c.kind);
    CPreset read(&m_App);
    // False does not mean that reading failed. Kinds 2 and 4 yield no name, yet their identifier
    // and values are read, which the checks below prove by writing the same text again.
    EXPECT_EQ(read.FromXML(first, Definitions()), c.kind == 1);  // only preset files have a name
    EXPECT_EQ(read.GetId(), 12);
    std::wstring second;
    read.ToXML(second, Definitions(), c.kind);
    EXPECT_EQ(second, first) << "kind " << c.kind;
  }
}

// Each text is used as name, group and description at once. "]]>" would end a CDATA section early,
// and the others imitate elements the reader looks for. The fifth holds a complete 'lvl2' block
// with 99 and the sixth an identifier of 7, so the checks for 42 and 5 fail if free text is ever
// taken for structure.
TEST_F(PresetDocumentTest, FreeTextsWithMarkupRoundTrip) {
  const wchar_t* texts[] = {L"a]]>b", L"</zps:Name>", L"x</zps:Description><zps:Name>evil", L"<![CDATA[",
                            L"<zps:VM_1819700274><rdf:Seq><rdf:_1>-1,99</rdf:_1></rdf:Seq></zps:VM_1819700274>",
                            L"<zps:ID>7</zps:ID>"};
  for (const wchar_t* text : texts) {
    CValueDataList values;
    values.Add(CValueData('lvl2', 42));
    CPreset preset(&m_App, text, text, text, &values);
    preset.SetId(5);
    std::wstring doc;
    preset.ToXML(doc, Definitions(), 1);
    CPreset read(&m_App);
    ASSERT_TRUE(read.FromXML(doc, Definitions())) << doc;
    EXPECT_STREQ(read.GetName(), text);
    EXPECT_STREQ(read.GetGroupName(), text);
    EXPECT_STREQ(read.GetDescription(), text);
    EXPECT_EQ(read.GetId(), 5);
    ASSERT_EQ(read.GetValues().size(), 1u);
    EXPECT_EQ(read.GetValues()[0].GetInt(), 42) << doc;
  }
}

TEST_F(PresetDocumentTest, DocumentsWithoutANameLoadValuesButReportFalse) {
  // The item stands directly in the value block, without the rdf:Seq that the writer adds, and is
  // still expected to be read.
  std::wstring doc = kHeader + L"<zps:ID>0</zps:ID>\r\n<zps:VM_1819700274><rdf:_1>-1,7</rdf:_1></zps:VM_1819700274>";
  CPreset read(&m_App);
  // The result tells whether the preset has a name after reading, not whether the document held
  // one. With "kept" already set the same document returns true, and without it false.
  read.SetName(L"kept");
  EXPECT_TRUE(read.FromXML(doc, Definitions()));  // the name element is absent: the old name stays
  CPreset unnamed(&m_App);
  EXPECT_FALSE(unnamed.FromXML(doc, Definitions()));
  ASSERT_EQ(unnamed.GetValues().size(), 1u);
  EXPECT_EQ(unnamed.GetValues()[0].GetInt(), 7);

  CPreset nothing(&m_App);
  nothing.SetName(L"x");
  // The opposite case: a name but no value. The document is refused as a whole, so even its name
  // "n" is not taken over.
  std::wstring noValues = kHeader + L"<zps:Name><![CDATA[n]]></zps:Name>";
  EXPECT_FALSE(nothing.FromXML(noValues, Definitions()));
  EXPECT_STREQ(nothing.GetName(), L"x");  // nothing else changed
}

TEST_F(PresetDocumentTest, IdentifierFromLegacyFileNames) {
  std::wstring doc = L"<zps:Name><![CDATA[n]]></zps:Name><zps:VM_1819700274><rdf:_1>-1,7</rdf:_1></zps:VM_1819700274>";
  // Makes the generated identifiers predictable. The cases must stay in this order: the second,
  // third and fourth take 5001, 5002 and 5003, while the first and last use the digits before
  // their extension and consume none. The ".Zps" case shows that the extension matches in any
  // letter case, and "007" that leading zeros are dropped.
  CValueDataList::LastGeneratedId = 5000;
  struct Case {
    const wchar_t* fileName;
    long id;
  } cases[] = {
      {L"/p/Custom_Night123.zps", 123}, {L"/p/Custom_Night.ZPS", 5001}, {L"/p/Night123.xml", 5002},
      {L"zps", 5003},                   {L"/p/007.Zps", 7},
  };
  for (const Case& c : cases) {
    CPreset preset(&m_App);
    preset.SetFileName(c.fileName);
    ASSERT_TRUE(preset.FromXML(doc, Definitions()));
    EXPECT_EQ(preset.GetId(), c.id) << c.fileName;
  }
}

// Value blocks that overlap so that every value reads the same items again
// make reading cost the document's length times its number of values: such
// a document is damaged and holds nothing, while one of the same size whose
// values each have items of their own reads whole.
// Whose settings a document holds: at least one and at least half of its
// parameter values must be the filter's; values the filter declares at
// other levels (the preset choice, group headings) count for nobody, a
// block, an older element and a scripting name of one value count once.
TEST(SettingsOwnershipTest, AtLeastHalfOfTheParametersMustBeTheFiltersOwn) {
  TestApplication app;
  app.AddParam('stvS', 0, 0, 0, 40);
  app.AddParam(7, 1, 0, -1, 1);  // a group heading
  for (long key : {'ownA', 'ownB', 'ownC', 'ownD'}) app.AddParam(key, 2, 0);
  // Gives 'ownD' a second way to appear in a document, as an element called Strength, which the
  // case with three forms of one value relies on.
  app.GetSession()->GetCurrent()->GetByKey('ownD')->SetValueScriptingName(L"Strength");
  auto block = [](long key) {
    const std::wstring k = std::to_wstring(ValueKeyToInt32(key));
    return L"<zps:VM_" + k + L"><rdf:Seq><rdf:_1>-1,1</rdf:_1></rdf:Seq></zps:VM_" + k + L">";
  };
  // The older form has the value as the element's direct content, with no item list.
  auto older = [](long key) {
    const std::wstring k = std::to_wstring(ValueKeyToInt32(key));
    return L"<zps:V_" + k + L">1</zps:V_" + k + L">";
  };
  // The own and parameters columns decide belongs. One of two passes, since half is enough; one of
  // three does not; zero of zero fails because at least one own value is needed. In the three-form
  // case 'ownD' counts once and 'othX' once, which gives one of two.
  const struct {
    const char* name;
    std::wstring values;
    size_t own, parameters;
    bool belongs;
  } cases[] = {
      {"the filter's own", block('ownA') + block('ownB') + block('stvS') + block(7), 2, 2, true},
      {"an older one: a value added since missing, one retired", block('ownA') + block('oldX'), 1, 2, true},
      {"another filter's sharing one key", block('ownA') + block('othX') + block('othY'), 1, 3, false},
      {"another filter's sharing none", block('othX'), 0, 1, false},
      {"the preset choice and a heading only", block('stvS') + block(7), 0, 0, false},
      {"a block, an older element and a scripting name of one value",
       block('ownD') + older('ownD') + L"<zps:Strength>3</zps:Strength>" + block('othX'), 1, 2, true},
      {"older elements and scripting names of others", older('ownA') + L"<zps:Radius>3</zps:Radius>" +
                                                           L"<zps:Amount>3</zps:Amount>", 1, 3, false},
      {"values only inside free texts", L"<zps:Description><![CDATA[" + block('othX') + L"]]></zps:Description>" +
                                            block('ownA'), 1, 1, true},
      {"a block of the filter's that gives no value (no item)",
       L"<zps:VM_" + std::to_wstring(ValueKeyToInt32('ownB')) + L"><rdf:Seq></rdf:Seq></zps:VM_" +
           std::to_wstring(ValueKeyToInt32('ownB')) + L">" + block('stvS'),
       0, 0, false},
  };
  for (const auto& c : cases) {
    // Every document gets a name, so a false result from FromXML below comes from ownership and
    // not from a missing name.
    const std::wstring text = kHeader + L"<zps:Name><![CDATA[x]]></zps:Name>\r\n" + c.values + L"</rdf:Document></rdf:RDF>";
    const tvsdk::SettingsOwnership o = MeasureSettingsOwnership(XMLTagIndex(text), app.GetSession()->GetCurrent());
    EXPECT_EQ(o.own, c.own) << c.name;
    EXPECT_EQ(o.parameters, c.parameters) << c.name;
    EXPECT_EQ(IsOwnSettingsDocument(text, app.GetSession()->GetCurrent()), c.belongs) << c.name;
    // A preset of another filter reads as none: nothing is taken from it.
    CPreset preset(&app);
    EXPECT_EQ(preset.FromXML(const_cast<std::wstring&>(text), app.GetSession()->GetCurrent()), c.belongs) << c.name;
    if (!c.belongs) EXPECT_TRUE(preset.GetValues().empty()) << c.name;
  }
}

// The element names that carry a key, in the only form the writers make.
TEST(SettingsOwnershipTest, ElementKeys) {
  // A key must be plain decimal within 32 signed bits. Leading zeros, "-0", trailing letters and
  // an empty number are rejected, and 2147483648 is one above the largest allowed value.
  const struct {
    const char* name;
    bool keyed;
    int32_t key;
  } cases[] = {{"VM_1937012290", true, 1937012290}, {"V_7", true, 7},         {"VM_-2", true, -2},
               {"VM_0", true, 0},                   {"VM_012", false, 0},      {"V_-0", false, 0},
               {"VM_", false, 0},                   {"VM_12a", false, 0},      {"VM_99999999999", false, 0},
               {"Strength", false, 0},              {"VMX_1", false, 0},       {"VM_2147483648", false, 0}};
  for (const auto& c : cases) {
    int32_t key = 0;
    EXPECT_EQ(tvsdk::SettingsElementKey(std::string_view(c.name), key), c.keyed) << c.name;
    // The key is compared only for accepted names; the 0 in the rejected rows is just a filler.
    if (c.keyed) EXPECT_EQ(key, c.key) << c.name;
  }
}

// Builds documents with many values whose blocks either enclose one another or stand side by side,
// to show that overlap and not size makes a document damaged.
class OverlappingBlocksTest : public testing::Test {
 protected:
  static constexpr int kValues = 60;
  void SetUp() override {
    // Adding i to the constant changes only its last character: '0' is 48, and 48 + 59 = 107 still
    // fits in one byte, so the 60 keys are distinct.
    for (int i = 0; i < kValues; ++i) m_App.AddParam('v000' + i, 2, 0, 0, 100000);
  }
  static std::wstring Key(int i) { return std::to_wstring(ValueKeyToInt32('v000' + i)); }
  // Numbers the items from 1 and gives item n the value first + n. Items(33, 59) therefore runs
  // from 60 to 92.
  static std::wstring Items(int count, int first) {
    std::wstring items;
    for (int n = 1; n <= count; ++n)
      items += L"<rdf:_" + std::to_wstring(n) + L">-1," + std::to_wstring(first + n) + L"</rdf:_" + std::to_wstring(n) + L">";
    return items;
  }
  std::wstring Document(const std::wstring& blocks) {
    return kHeader + L"<zps:Name><![CDATA[Hostile]]></zps:Name>\r\n" + blocks + L"</rdf:Document></rdf:RDF>";
  }
  TestApplication m_App;
};

TEST_F(OverlappingBlocksTest, AreDamagedWhileSeparateBlocksOfTheSameSizeRead) {
  constexpr int kItems = 2000;
  std::wstring nested, separate;
  for (int i = 0; i < kValues; ++i) nested += L"<zps:VM_" + Key(i) + L">";
  nested += Items(kItems, 0);
  // Closing in reverse order keeps the tags properly nested, so the document is refused for its
  // overlap rather than for mismatched tags. Each of the 60 blocks encloses all 2000 items, which
  // would mean 120000 item reads.
  for (int i = kValues - 1; i >= 0; --i) nested += L"</zps:VM_" + Key(i) + L">";
  for (int i = 0; i < kValues; ++i)
    separate += L"<zps:VM_" + Key(i) + L">" + Items(kItems / kValues, i) + L"</zps:VM_" + Key(i) + L">";

  std::wstring text = Document(nested);
  CPreset damaged(&m_App);
  EXPECT_FALSE(damaged.FromXML(text, m_App.GetSession()->GetCurrent()));
  EXPECT_TRUE(damaged.GetValues().empty());
  EXPECT_STREQ(damaged.GetName(), L"");

  text = Document(separate);
  CPreset whole(&m_App);
  EXPECT_TRUE(whole.FromXML(text, m_App.GetSession()->GetCurrent()));
  ASSERT_EQ(whole.GetValues().size(), static_cast<size_t>(kValues));
  // The last item of a block decides the value. Each block has 2000 / 60 = 33 items, so the last
  // one, with first = 59, ends at 59 + 33 = 92.
  EXPECT_EQ(whole.GetValues().back().GetInt(), kValues - 1 + kItems / kValues);

  // A value list read in place (the preferences) keeps its values.
  CValueList preferences = *m_App.GetSession()->GetCurrent();
  // A marker set before the read; it must survive the refused document below.
  preferences.GetValues().front().SetInt(7);
  text = Document(nested);
  EXPECT_FALSE(preferences.FromXML(text));
  EXPECT_EQ(preferences.GetValues().front().GetInt(), 7);
}

// The previous product has the same name and differs only in version, 4.0 against 5.0. The import
// tests in PresetManagementTests.cpp spell out "Zephyra" and "4.0" for the old settings folder, so
// a change to these values has to be made there too.
TEST(ProductIdentityTest, TestBuildIsTheNoiseProduct) {
  EXPECT_STREQ(ZephyraName, L"Zephyra");
  EXPECT_STREQ(ZephyraPrefName, L"ZP");
  EXPECT_STREQ(VersionName, L"5.0");
  EXPECT_STREQ(GetPreviousProductName(), L"Zephyra");
  EXPECT_STREQ(GetPreviousProductVersion(), L"4.0");
}

}  // namespace
