// A filter's parameter table, the values of settings documents as the
// filters read them, whose settings a document holds, and the refusal of
// another filter's settings before the filter runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "ActionControl.h"
#include "FilterParameters.h"
#include "ForeignSettings.h"
#include "HostFailure.h"
#include "ScriptedPlugin.h"
#include "SettingsDocuments.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

// A table of three parameters of one group, the preset choice and the group.
const std::string kTable =
    "[Parameters]\nVersion=1\nProduct=Tabled\nPresetIdentifierKey=1937012307\nBuiltInPresetsGroup=Built In\n"
    "[Value 1937012307]\nName=Filter Settings\nLevel=0\nMinimum=0\nMaximum=40\n"
    "[Value 7]\nName=Output Options\nLevel=1\nMinimum=-1\nMaximum=1\n"
    "[Value 100]\nName=Amount:\nToolTip=Amount of it\nLevel=2\nParent=7\nFormat=1\nMinimum=0\nMaximum=100\n"
    "ScriptingName=Amount\n"
    "[Value 101]\nName=Shift\nLevel=2\nParent=7\nFormat=2\nMinimum=-20\nMaximum=20\nStep=1\n"
    "[Value 102]\nName=Kind\nLevel=2\nParent=7\nFormat=4\nMinimum=0\nMaximum=3\nChoices=Soft;;Hard;\n"
    "[Value 103]\nName=Mask\nLevel=2\nParent=7\nFormat=0\nMinimum=0\nMaximum=1\n";

// Puts element text inside a minimal RDF shell. The zps:Name element is there in each document
// made here, so the expected counts also show that it is not taken for a value.
std::string Document(const std::string& values) {
  return "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n<rdf:Document rdf:about=\"\">\r\n"
         "<zps:Name><![CDATA[x]]></zps:Name>\r\n" +
         values + "</rdf:Document></rdf:RDF>";
}

// Makes the list form of one value: VM_ with the parameter's key, holding rdf:_n items. An item
// "-1,5" is read back as the pair {-1, 5}.
std::string Block(int32_t key, const std::string& items) {
  return "<zps:VM_" + std::to_string(key) + "><rdf:Seq>" + items + "</rdf:Seq></zps:VM_" + std::to_string(key) + ">";
}

TEST(FilterParametersTest, ReadsTheTableAndShowsValuesAsTheDialogDoes) {
  const FilterParameters table = FilterParameters::Parse(kTable);
  ASSERT_TRUE(table.known());
  EXPECT_EQ(table.product(), "Tabled");
  EXPECT_EQ(table.presetIdentifierKey(), 1937012307);
  EXPECT_EQ(table.builtInPresetsGroup(), "Built In");
  // The table names no such group, so this is the fallback name.
  EXPECT_EQ(table.ungroupedPresetsGroup(), "Custom Presets");
  // One entry for each [Value ...] section, the preset choice (level 0) and the group (level 1)
  // included.
  ASSERT_EQ(table.values().size(), 6u);
  EXPECT_EQ(table.findByScriptingName("Amount"), table.find(100));
  EXPECT_EQ(table.find(100)->toolTip, "Amount of it");
  // "Soft;;Hard;" keeps its empty middle choice, so that Hard stays at index 2, while the last
  // semicolon adds no fourth choice.
  EXPECT_EQ(table.find(102)->choices, (std::vector<std::string>{"Soft", "", "Hard"}));
  // Values beyond the range show its nearest end: 250 of 0 to 100 gives "100%", and -5 gives "0%".
  // Format 2 writes a plus sign, though not for zero. Format 4 shows the choice at that index, or
  // the bare number where the choice is empty (1) or there is none (3). Format 0 is a switch,
  // which 9 turns on as 1 does.
  const struct {
    int32_t key;
    int64_t value;
    const char* shown;
  } cases[] = {{100, 80, "80%"}, {100, 250, "100%"}, {100, -5, "0%"},  {101, 4, "+4"},    {101, -3, "-3"},
               {101, 0, "0"},    {102, 2, "Hard"},   {102, 1, "1"},    {102, 3, "3"},      {103, 1, "On"},
               {103, 0, "Off"},  {103, 9, "On"}};
  for (const auto& c : cases) EXPECT_EQ(ParameterValueText(*table.find(c.key), c.value), c.shown) << c.key << " " << c.value;

  // Text that is empty, of another version or malformed gives a table that is not known, rather
  // than an exception.
  for (const char* other : {"", "[Parameters]\nVersion=2\n", "not a key file ["})
    EXPECT_FALSE(FilterParameters::Parse(other).known()) << other;
}

TEST(SettingsDocumentValuesTest, AreReadAsTheFiltersReadThem) {
  // The block inside the description's CDATA is text and must not become a value of key 9. In the
  // first block of key 100, the item without a comma is skipped, the space in "10, 7" is accepted,
  // and _5 is not read since _4 is missing. Neither the element without an end tag nor the second
  // block of key 100 adds an entry.
  const std::string text = Document(
      "<zps:Description><![CDATA[" + Block(9, "<rdf:_1>-1,9</rdf:_1>") + "]]></zps:Description>\r\n" +
      Block(100, "<rdf:_1>-1,5</rdf:_1><rdf:_2>no comma</rdf:_2><rdf:_3>10, 7</rdf:_3><rdf:_5>-1,1</rdf:_5>") +
      "<zps:V_101><![CDATA[ -4]]></zps:V_101><zps:Amount>12</zps:Amount><zps:Unclosed>3" +
      Block(100, "<rdf:_1>-1,99</rdf:_1>"));
  const std::vector<DocumentValue> values = SettingsDocumentValues(text);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].element, "VM_100");
  EXPECT_EQ(values[0].key, 100);
  EXPECT_EQ(values[0].items, (std::vector<std::pair<int64_t, int64_t>>{{-1, 5}, {10, 7}}));
  EXPECT_EQ(values[1].element, "V_101");
  // A single value in the V_ form gets -1 as the first number of its pair, and the space before -4
  // is dropped.
  EXPECT_EQ(values[1].items, (std::vector<std::pair<int64_t, int64_t>>{{-1, -4}}));
  EXPECT_EQ(values[2].element, "Amount");
  // An element with a scripting name carries no key of its own; only a filter's table can tie
  // Amount to 100.
  EXPECT_FALSE(values[2].key);
  EXPECT_TRUE(SettingsDocumentHoldsValues(text));
  EXPECT_FALSE(SettingsDocumentHoldsValues(Document("<zps:Group><![CDATA[g]]></zps:Group>")));
}

// The host's count is the filters' (the framework's tests hold the same
// cases): values declared at other levels count for nobody, the forms of one
// value count once.
TEST(ForeignSettingsTest, AtLeastHalfOfTheParametersMustBeTheFiltersOwn) {
  const FilterParameters table = FilterParameters::Parse(kTable);
  const std::string one = "<rdf:_1>-1,1</rdf:_1>";
  const struct {
    const char* name;
    std::string values;
    // The counts expected from MeasureSettingsOwnership: parameters found in the table, and
    // parameters in all. Keys 100 and 55 give 1 of 2, exactly half; adding 56 gives 1 of 3, which
    // is less than half. The preset choice and the group are in the table but raise neither count.
    size_t own, parameters;
  } cases[] = {
      {"the filter's own", Block(100, one) + Block(101, one) + Block(1937012307, one) + Block(7, one), 2, 2},
      {"an older one with a retired value", Block(100, one) + Block(55, one), 1, 2},
      {"another filter's sharing one key", Block(100, one) + Block(55, one) + Block(56, one), 1, 3},
      {"the preset choice and a group only", Block(1937012307, one) + Block(7, one), 0, 0},
      {"a block, an older element and a scripting name of one value",
       Block(100, one) + "<zps:V_100>1</zps:V_100><zps:Amount>3</zps:Amount>" + Block(55, one), 1, 2},
      {"scripting names of others", "<zps:V_100>1</zps:V_100><zps:Radius>3</zps:Radius><zps:Size>3</zps:Size>", 1, 3},
      {"a block of the filter's that gives no value (no item)", Block(100, "") + Block(1937012307, one), 0, 0},
  };
  for (const auto& c : cases) {
    const tvsdk::SettingsOwnership o = MeasureSettingsOwnership(SettingsDocumentValues(Document(c.values)), table);
    EXPECT_EQ(o.own, c.own) << c.name;
    EXPECT_EQ(o.parameters, c.parameters) << c.name;
  }
}

// Counts the filter's start calls. It is a global because TabledEntry is a plain function with
// nowhere else to keep state, so a test must reset it before counting.
int gTabledStarts = 0;
void TabledEntry(int16_t selector, void* record, intptr_t*, int16_t* result) {
  if (selector != kFilterSelectorStart) return;
  ++gTabledStarts;
  auto* fr = static_cast<HostFilterRecord*>(record);
  // Empty rectangles ask for no image area, so a start is all that this filter needs to show that
  // it ran.
  fr->inRect = fr->outRect = fr->maskRect = HostRect32{0, 0, 0, 0};
  *result = 0;
}

// A plug-in that plays a filter with another filter's preset (the console
// with a portrait preset) is refused before the filter runs; its own
// preset plays.
TEST_F(ScriptedHostTest, APlayedPresetOfAnotherFilterIsRefusedBeforeTheFilterRuns) {
  TempDir bundle;
  std::filesystem::create_directories(bundle.file("Contents/Resources"));
  // The parameter table lies in the plug-in's own bundle; without it the host would have nothing
  // to measure the played settings against.
  WriteBytes(bundle.file("Contents/Resources/Parameters.ini"), kTable);
  Manifest m;
  m.name = "Tabled";
  m.eventID = "tabled-event";
  m.modes = {{ColorMode::RGB, 8}};
  Plugin* tabled = session.plugins().add(std::make_unique<Plugin>(m, bundle.path()));
  tabled->attachEntry(TabledEntry);
  Open(ColorMode::RGB, 8, 4, 4, false);
  gTabledStarts = 0;
  // Plays the event with the document as raw bytes in the descriptor, and returns the host's error
  // code.
  auto play = [&](const std::string& document) {
    Descriptor d, result;
    d.put(kSettingsDocumentKey, RawData{std::vector<uint8_t>(document.begin(), document.end())});
    return session.actions().play(session.actions().typeID("tabled-event"), &d, kHostPlaySilent, result);
  };
  const std::string one = "<rdf:_1>-1,1</rdf:_1>";
  testing::internal::CaptureStderr();
  // Only key 100 of the three is in the table, so 1 of 3 falls short of half and the play is
  // refused.
  EXPECT_EQ(play(Document(Block(100, one) + Block(55, one) + Block(56, one))), kHostErrParam);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the preset played for Tabled holds another filter's settings, not Tabled's"), std::string::npos)
      << said;
  EXPECT_EQ(gTabledStarts, 0);
  // One parameter of one is the filter's own. The result is not checked here; the counter going
  // from 0 to 1 shows that the filter was reached.
  play(Document(Block(100, one)));
  EXPECT_EQ(gTabledStarts, 1);
}

}  // namespace
}  // namespace plughost::test
