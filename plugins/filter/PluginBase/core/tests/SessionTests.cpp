/*
 * Checks how a session keeps its current values, undo history, previews, presets and last-used
 * document consistent. The tests drive a TestApplication through its CSession: they change values
 * in the current list, record steps or previews, move between them and read the current values
 * back with Get. Time comes from a fake clock, so whether two steps merge depends on the times a
 * test passes in and not on real speed. SetUp fills the history's base values after declaring the
 * parameters, because undoing past the first step returns to them.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/Clock.h"
#include "core/GenericFile.h"
#include "core/RandomGenerator.h"

using namespace core_test;

namespace {

// Milliseconds, moved by Change and shared by the tests of one process. SetUp does not reset it,
// so a test that depends on time passes its own times.
uint64_t gNow = 1000000;
uint64_t FakeClock() { return gNow; }

class SessionTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The source outlives this fixture, so TearDown has to detach FakeClock or later tests would
    // run on it.
    SetMillisecsSource(&FakeClock);
    // The range up to 100000 lets an identifier such as 777 through unclamped; AddParam's default
    // maximum is 100.
    m_App.AddParam('stvS', 0, 0, 0, 100000);
    m_App.AddParam('grp1', 1, 0);
    m_App.AddParam('str1', 2, 10);
    m_App.AddParam('str2', 2, 20);
    m_App.AddParam('keep', 2, 30, 0, 100, 0x100000);  // excluded from the history
    m_App.LoadPreferences();
    // The base is str1 10, str2 20 and keep 30. Parameters a test adds later are not part of it.
    History()->GetBaseValues()->FillFrom(Current());
  }
  void TearDown() override { SetMillisecsSource(nullptr); }

  CSession* Session() { return m_App.GetSession(); }
  CValueList* Current() { return Session()->GetCurrent(); }
  CHistory* History() { return Session()->GetHistory(); }
  int Get(long key) { return Current()->GetByKey(key)->GetInt(); }

  // Sets a value as a control does and records the step.
  void Change(long key, int value, uint64_t at) {
    gNow = at;
    CValue* v = Current()->GetByKey(key);
    CHistoryEntry entry;
    CHistoryValueData change(*v);
    // Has to come before v is set below, or the old value would equal the new one.
    change.SetOldValue(v->GetInt());
    change.SetInt(value);
    v->SetInt(value);
    entry.changes.push_back(change);
    // Filled after v was set, so the entry holds the state the step leads to.
    entry.values.FillFrom(Current());
    History()->AddToHistory(&entry);
  }

  TestApplication m_App;
};

// The window runs from the latest change, not the first: 1900 is 900 ms after the start of the
// step but 500 ms after 1400. A merged change keeps its first old value (10) and takes the newest
// value (13).
TEST_F(SessionTest, ChangesWithin500MillisecondsMergeIntoOneStep) {
  Change('str1', 11, 1000);
  Change('str1', 12, 1200);
  Change('str1', 13, 1400);
  Change('str2', 21, 1900);  // 500 ms after the last change: still the same step
  ASSERT_EQ(History()->GetValues().size(), 1u);
  const CHistoryEntry& step = History()->GetValues()[0];
  ASSERT_EQ(step.changes.size(), 2u);
  EXPECT_EQ(const_cast<CHistoryValueData&>(step.changes[0]).GetOldValue(), 10);
  EXPECT_EQ(const_cast<CHistoryValueData&>(step.changes[0]).GetInt(), 13);
  EXPECT_EQ(step.time, 1900u);
  // 501 ms after 1900, just outside the window, so a second step begins at index 1.
  Change('str1', 14, 2401);
  EXPECT_EQ(History()->GetValues().size(), 2u);
  EXPECT_EQ(History()->GetCurrentIndex(), 1);
}

TEST_F(SessionTest, UndoRedoAndANewChangeDropsTheRedoTail) {
  // Steps 1000 ms apart stay separate: indexes 0 to 4 hold 11 to 15. Undoing two leads from index
  // 4 to 2, value 13.
  for (int i = 1; i <= 5; ++i) Change('str1', 10 + i, 1000 * i);
  EXPECT_TRUE(History()->UndoHistory(2));
  EXPECT_EQ(Get('str1'), 13);
  EXPECT_TRUE(History()->CanRedo());
  EXPECT_TRUE(History()->RedoHistory(1));
  EXPECT_EQ(Get('str1'), 14);
  EXPECT_TRUE(History()->UndoHistory(1));
  // Recorded while index 2 is current: the entries at 3 and 4 go and this one becomes index 3,
  // leaving four.
  Change('str2', 99, 20000);
  ASSERT_EQ(History()->GetValues().size(), 4u);
  EXPECT_EQ(History()->GetCurrentIndex(), 3);
  EXPECT_FALSE(History()->CanRedo());
  EXPECT_FALSE(History()->RedoHistory(1));
  EXPECT_FALSE(History()->DoHistory(3));  // already current
  // Index 4 is past the end, and -2 lies below -1, the index of the base state.
  EXPECT_FALSE(History()->DoHistory(4));
  EXPECT_FALSE(History()->DoHistory(-2));
}

TEST_F(SessionTest, UndoingTheFirstStepRestoresTheBaseValues) {
  EXPECT_FALSE(History()->UndoHistory(1));  // no entries at all
  Change('str1', 50, 1000);
  EXPECT_TRUE(History()->UndoHistory(1));
  EXPECT_EQ(History()->GetCurrentIndex(), -1);
  EXPECT_EQ(Get('str1'), 10);
  EXPECT_FALSE(History()->CanUndo());
  EXPECT_FALSE(History()->UndoHistory(1));
}

TEST_F(SessionTest, ValuesExcludedFromTheHistoryKeepTheirValueThroughUndo) {
  Change('str1', 11, 1000);
  Change('str1', 12, 3000);
  // Set directly, without a step. The undo below goes back to the base state, which was filled
  // while keep was 30, so reading 77 shows that undo does not bring the old value back.
  Current()->GetByKey('keep')->SetInt(77);
  History()->ApplyValueToHistory('keep');
  EXPECT_TRUE(History()->UndoHistory(2));
  EXPECT_EQ(Get('keep'), 77);
  EXPECT_EQ(Get('str1'), 10);
  EXPECT_TRUE(History()->RedoHistory(2));
  EXPECT_EQ(Get('keep'), 77);
  History()->ApplyValueToHistory('none');  // unknown keys change nothing
}

TEST_F(SessionTest, ClearHistoryClampsToTheEntries) {
  // ClearHistory takes the number of entries to remove and returns the number left: 3 - 0 = 3,
  // then 3 - 1 = 2 with index 1 current. Asking for 10 empties the list instead of going below
  // zero, and -1 empties it too.
  for (int i = 1; i <= 3; ++i) Change('str1', 10 + i, 1000 * i);
  EXPECT_EQ(History()->ClearHistory(0), 3);
  EXPECT_EQ(History()->ClearHistory(1), 2);
  EXPECT_EQ(History()->GetCurrentIndex(), 1);
  EXPECT_EQ(History()->ClearHistory(10), 0);
  EXPECT_EQ(History()->GetCurrentIndex(), -1);
  Change('str1', 20, 10000);
  EXPECT_EQ(History()->ClearHistory(-1), 0);
  EXPECT_EQ(History()->GetCurrentIndex(), -1);
}

TEST_F(SessionTest, PreviewsKeepTheirOwnValuesAndHistory) {
  Change('str1', 11, 1000);
  CPreview* added = Session()->AddPreview();
  const long firstId = added->GetId();
  EXPECT_EQ(added->GetHistory()->GetValues().size(), 1u);
  // The live history now has two steps, while the first preview must stay at one step and value
  // 11.
  Change('str1', 40, 5000);
  CPreview* second = Session()->AddPreview();
  const long secondId = second->GetId();
  ASSERT_NE(firstId, secondId);

  ASSERT_TRUE(Session()->SelectPreview(firstId));
  EXPECT_EQ(Get('str1'), 11);
  EXPECT_EQ(History()->GetValues().size(), 1u);
  EXPECT_EQ(History()->GetCurrentIndex(), 0);
  // Changes the live values alone; UpdatePreview is what stores 55 in the first preview. The
  // second one still has 20.
  Current()->GetByKey('str2')->SetInt(55);
  ASSERT_TRUE(Session()->UpdatePreview(firstId));
  ASSERT_TRUE(Session()->SelectPreview(secondId));
  EXPECT_EQ(Get('str1'), 40);
  EXPECT_EQ(Get('str2'), 20);
  ASSERT_TRUE(Session()->SelectPreview(firstId));
  EXPECT_EQ(Get('str2'), 55);
  EXPECT_TRUE(Session()->DeletePreview(firstId));
  EXPECT_EQ(Session()->FindPreview(firstId), nullptr);
  EXPECT_FALSE(Session()->SelectPreview(firstId));
  EXPECT_FALSE(Session()->UpdatePreview(firstId));
  EXPECT_FALSE(Session()->DeletePreview(firstId));
}

// Two previews never share an identifier, even when the generator draws the
// same number twice.
TEST_F(SessionTest, APreviewThatDrawsAnIdentifierInUseDrawsAgain) {
  CRandomGenerator::Shared().Seed(7);
  const long firstId = Session()->AddPreview()->GetId();
  // The same seed repeats the first draw, so the second preview meets an identifier already taken.
  CRandomGenerator::Shared().Seed(7);
  Change('str1', 40, 5000);
  const long secondId = Session()->AddPreview()->GetId();
  ASSERT_NE(firstId, secondId);
  ASSERT_TRUE(Session()->SelectPreview(secondId));
  EXPECT_EQ(Get('str1'), 40);
  EXPECT_TRUE(Session()->DeletePreview(secondId));
  EXPECT_NE(Session()->FindPreview(firstId), nullptr);
}

TEST_F(SessionTest, SelectPresetAppliesItsValuesAndTellsTheProduct) {
  m_App.LoadPresets(true);
  ASSERT_TRUE(Session()->SelectPreset(2));
  EXPECT_EQ(Get('str1'), 20);
  EXPECT_EQ(Get('str2'), 20);  // not in the preset: unchanged
  ASSERT_NE(m_App.lastChanged, nullptr);
  EXPECT_EQ(m_App.lastChanged->GetId(), 2);
  // Cleared so that a notification from the failing call below would show.
  m_App.lastChanged = nullptr;
  EXPECT_FALSE(Session()->SelectPreset(99));
  EXPECT_EQ(m_App.lastChanged, nullptr);
}

// A value that preset files leave out (the output choice of the host's
// descriptor) keeps its value when a preset that lists it is chosen.
TEST_F(SessionTest, SelectPresetLeavesValuesThatPresetFilesDoNotHold) {
  m_App.AddParam('outp', 2, 0, 0, 2, 0xD90000).SetInt(1);
  m_App.LoadPresets(true);
  CValueDataList values;
  values.Add(CValueData('str1', 33));
  values.Add(CValueData('outp', 0));
  CPreset preset(&m_App, L"Lists the output", L"", L"", &values);
  preset.SetId(7);
  preset.SetPredefined(true);
  m_App.GetPresets()->push_back(preset);
  ASSERT_TRUE(Session()->SelectPreset(7));
  EXPECT_EQ(Get('str1'), 33);
  EXPECT_EQ(Get('outp'), 1);
}

TEST_F(SessionTest, LastUsedDocumentHoldsLevelTwoValuesAndThePresetIdentifier) {
  // The tag numbers are the four-character keys read as big-endian integers: 'str1' is 0x73747231,
  // or 1937011249. The level 1 'grp1' has no block, while 'keep' has one although the history
  // excludes it.
  Current()->GetByKey('stvS')->SetInt(2);
  Current()->GetByKey('str1')->SetInt(15);
  ASSERT_TRUE(Session()->SaveLastUsed());
  const std::string doc = FileBytes(SettingsFolder() + "/LastUsed.xml");
  const std::string block = "<rdf:Seq>\r\n<rdf:_1>-1,";
  EXPECT_EQ(doc,
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
            "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\">\r\n"
            "<zps:ID>2</zps:ID>\r\n"
            "<zps:Name><![CDATA[]]></zps:Name>\r\n"
            "<zps:Group><![CDATA[]]></zps:Group>\r\n"
            "<zps:Description><![CDATA[]]></zps:Description>\r\n"
            "<zps:VM_1937012307>\r\n" + block + "2</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1937012307>\r\n"
            "<zps:VM_1937011249>\r\n" + block + "15</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1937011249>\r\n"
            "<zps:VM_1937011250>\r\n" + block + "20</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1937011250>\r\n"
            "<zps:VM_1801807216>\r\n" + block + "30</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1801807216>\r\n"
            "</rdf:Document></rdf:RDF>");

  // Preset 2 now exists and holds 20 for str1, yet the stored 15 wins. Saving again must give the
  // same bytes, with the name and group still empty.
  m_App.LoadPresets(true);
  Current()->GetByKey('str1')->SetInt(0);
  Session()->LoadLastUsed();
  EXPECT_EQ(Get('str1'), 15);
  EXPECT_EQ(Get('stvS'), 2);
  ASSERT_TRUE(Session()->SaveLastUsed());
  EXPECT_EQ(FileBytes(SettingsFolder() + "/LastUsed.xml"), doc);
}

// A value the last-used document leaves out (an output choice that belongs
// to one run) is not stored there, nor taken from a document an earlier
// build stored it in.
TEST_F(SessionTest, ValuesTheLastUsedDocumentLeavesOutAreNeitherStoredNorRead) {
  m_App.AddParam('outp', 2, 0, 0, 2, 0xDB0000).SetInt(2);
  ASSERT_TRUE(Session()->SaveLastUsed());
  std::string doc = FileBytes(SettingsFolder() + "/LastUsed.xml");
  const std::string block = "<zps:VM_" + std::to_string(ValueKeyToInt32('outp')) + ">";
  EXPECT_EQ(doc.find(block), std::string::npos) << doc;
  // Adds a well-formed block for 'outp' by hand, so a reader that honoured it would turn the 0 set
  // below into 2.
  doc.insert(doc.rfind("</rdf:Document>"), block + "<rdf:Seq><rdf:_1>-1,2</rdf:_1></rdf:Seq></zps:VM_" +
                                               std::to_string(ValueKeyToInt32('outp')) + ">");
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/LastUsed.xml", doc));
  Current()->GetByKey('outp')->SetInt(0);
  Current()->GetByKey('str1')->SetInt(3);
  Session()->LoadLastUsed();
  EXPECT_EQ(Get('outp'), 0);
  EXPECT_NE(Get('str1'), 3);  // the values it does hold are read
}

TEST_F(SessionTest, ALastUsedPresetThatIsGoneFallsBackToTheFirstPreset) {
  m_App.LoadPresets(true);
  Current()->GetByKey('stvS')->SetInt(777);  // no such preset any more
  ASSERT_TRUE(Session()->SaveLastUsed());
  Session()->LoadLastUsed();
  EXPECT_EQ(Get('stvS'), 1);

  // Without a document the values stay as declared, the identifier the first preset's.
  RemoveTree(SettingsFolder());
  // Preset 2 exists, but without a document the identifier still becomes 1. That preset's own str1
  // of 10 is not applied, so 44 stays.
  Current()->GetByKey('stvS')->SetInt(2);
  Current()->GetByKey('str1')->SetInt(44);
  Session()->LoadLastUsed();
  EXPECT_EQ(Get('stvS'), 1);
  EXPECT_EQ(Get('str1'), 44);
}

TEST_F(SessionTest, LastUsedValuesAreClampedOnReading) {
  const std::string doc =
      "<zps:ID>0</zps:ID><zps:VM_1937011249><rdf:_1>-1,250</rdf:_1></zps:VM_1937011249>"
      "<zps:VM_1937011250><rdf:_1>-1,-5</rdf:_1></zps:VM_1937011250>";
  // Creates the settings folder, which SetUp leaves missing; nothing has been saved here that
  // would have made it.
  CGenericFile folder;
  ASSERT_TRUE(folder.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/LastUsed.xml", doc));
  // Both parameters range from 0 to 100, so 250 becomes 100 and -5 becomes 0.
  Session()->LoadLastUsed();
  EXPECT_EQ(Get('str1'), 100);
  EXPECT_EQ(Get('str2'), 0);
}

}  // namespace
