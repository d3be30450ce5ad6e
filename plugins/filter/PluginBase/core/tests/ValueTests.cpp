/*
 * Checks a value in its two layers: CValueData, which stores integers and foreign keys per map
 * key, and CValue, which adds the definition, the behaviour flags and an optional binding to an
 * outside integer. Lookups for a map key without an entry fall back to the unmapped one under -1.
 * Text output also depends on the process-wide current definitions, and unique map keys on the
 * process-wide clock, so the tests that replace these reset them afterwards.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/Value.h"
#include "core/ValueList.h"

TARVELLO_USING_NS

namespace {

TEST(ValueDataTest, FreshValueReadsZeroWithOneUnmappedEntry) {
  CValueData data;
  EXPECT_EQ(data.GetValueKey(), 0);
  EXPECT_EQ(data.GetMapKey(), -1);
  EXPECT_EQ(data.GetInt(), 0);
  ASSERT_EQ(data.GetMappedInts().size(), 1u);
  EXPECT_EQ(data.GetMappedInts().at(-1), 0);
}

TEST(ValueDataTest, MappedKeyFallsBackToUnmappedAndSetIntWritesBoth) {
  CValueData data('abcd', 3);
  // Selecting a key creates no entry, so the read below still finds the unmapped 3.
  data.SetMapKey(7);
  EXPECT_EQ(data.GetInt(), 3);
  data.SetInt(5);
  EXPECT_EQ(data.GetMappedInt(7), 5);
  EXPECT_EQ(data.GetUnmappedInt(), 5);
  data.SetMapKey(8);
  EXPECT_EQ(data.GetInt(), 5);  // falls back again
  // Unlike selecting or reading, this creates the entry; key 8 was only read and is missing from
  // the list below.
  data.RefreshMappedInt(9);
  EXPECT_EQ(data.GetMappedInts().count(9), 1u);
  // GetMapKeys appends: the 42 already there stays in front, and the keys follow in ascending
  // order.
  std::vector<long> keys{42};
  data.GetMapKeys(&keys);
  EXPECT_EQ(keys, (std::vector<long>{42, -1, 7, 9}));
}

TEST(ValueDataTest, RemoveAllMappedIntsKeepsOnlyTheAskedEntry) {
  CValueData data('abcd', 1);
  data.SetMappedInt(10, 2);
  data.SetMappedInt(20, 3);
  // The unmapped entry is removed too, so later lookups have nothing to fall back to.
  data.RemoveAllMappedInts(10);
  EXPECT_EQ(data.GetMappedInts(), (CValueData::MappedInts{{10, 2}}));
  data.RemoveAllMappedInts(30);  // absent: the fallback value is kept under 30
  EXPECT_EQ(data.GetMappedInts(), (CValueData::MappedInts{{30, 0}}));
  // Key 0 stands for keeping nothing: no entry is made for it, whereas the absent key 30 got one.
  data.RemoveAllMappedInts(0);
  EXPECT_TRUE(data.GetMappedInts().empty());
  EXPECT_EQ(data.GetInt(), 0);
  data.RemoveIntMap(99);  // removing absent keys does nothing
  EXPECT_TRUE(data.GetMappedInts().empty());
}

TEST(ValueDataTest, ForeignKeysFallBackToTheUnmappedList) {
  CValueData data('abcd', 0);
  // No list is reported as a null pointer, not as an empty list, so callers must check before
  // dereferencing.
  EXPECT_EQ(data.GetUnmappedForeignKeys(), nullptr);
  EXPECT_EQ(data.GetMappedForeignKeys(5), nullptr);
  data.AddUnmappedForeignKey(100);
  ASSERT_NE(data.GetMappedForeignKeys(5), nullptr);
  EXPECT_EQ(*data.GetMappedForeignKeys(5), (std::vector<long>{100}));
  // The first key of its own ends the fallback for map key 5: its list starts with 7 and does not
  // take over the 100.
  data.AddMappedForeignKey(5, 7);
  data.AddMappedForeignKey(5, 8);
  data.AddMappedForeignKey(5, 7);  // duplicates stay
  // Just the first match goes: 7, 8, 7 becomes 8, 7.
  data.RemoveMappedForeignKey(5, 7);
  EXPECT_EQ(*data.GetMappedForeignKeys(5), (std::vector<long>{8, 7}));
  data.SetMapKey(5);
  data.AddForeignKey(9);
  EXPECT_EQ(*data.GetForeignKeys(), (std::vector<long>{8, 7, 9}));
  // Removing the map key drops its foreign keys as well, so the lookup falls back to the unmapped
  // list again.
  data.RemoveMapKey(5);
  EXPECT_EQ(*data.GetMappedForeignKeys(5), (std::vector<long>{100}));
}

TEST(ValueDataTest, EqualsToComparesStoredStateButNotTheKey) {
  CValueData a('aaaa', 4), b('bbbb', 4);
  EXPECT_TRUE(a.EqualsTo(&b));
  struct Case {
    const char* change;
    void (*apply)(CValueData&);
  } cases[] = {
      {"map key", [](CValueData& v) { v.SetMapKey(3); }},
      {"entry value", [](CValueData& v) { v.SetUnmappedInt(5); }},
      {"extra entry", [](CValueData& v) { v.SetMappedInt(2, 4); }},
      {"foreign key", [](CValueData& v) { v.AddUnmappedForeignKey(1); }},
  };
  for (const Case& c : cases) {
    // Each case changes a new copy of b, so a difference comes from that one change and not from
    // an earlier one.
    CValueData changed(b);
    c.apply(changed);
    EXPECT_FALSE(a.EqualsTo(&changed)) << c.change;
  }
}

// One row of the truth table: the value's flags, the kind asked for and whether the value belongs
// to it.
struct BehaviourCase {
  int flags;
  int kind;
  bool expected;
};

class CheckValueBehaviourTest : public testing::TestWithParam<BehaviourCase> {};

TEST_P(CheckValueBehaviourTest, FollowsTheMembershipRule) {
  CValue value;
  value.SetValueBehaviour(GetParam().flags);
  EXPECT_EQ(value.CheckValueBehaviour(GetParam().kind), GetParam().expected)
      << std::hex << "flags 0x" << GetParam().flags << " kind 0x" << GetParam().kind;
}

// For kinds in the low half, set low bits list the kinds a value belongs to and win over the upper
// bits, which exclude kinds. 0x0002 thus refuses kind 1, and 0x10001 accepts it although 0x10000
// alone refuses it. With no low bits, whatever is not excluded belongs: 0x99 contains 0x01 and
// 0x80 but not 0x02. A kind in the upper half, such as 0x200000, must itself be set in the flags.
INSTANTIATE_TEST_SUITE_P(
    TruthTable, CheckValueBehaviourTest,
    testing::Values(BehaviourCase{0, 1, true}, BehaviourCase{0x10000, 1, false}, BehaviourCase{0x0002, 1, false},
                    BehaviourCase{0x0003, 1, true}, BehaviourCase{0x10001, 1, true},
                    BehaviourCase{0x10000, 2, true}, BehaviourCase{0, 0x10, true},
                    BehaviourCase{0x100000, 0x10, false}, BehaviourCase{0x100010, 0x10, true},
                    BehaviourCase{0x990000, 0x01, false}, BehaviourCase{0x990000, 0x02, true},
                    BehaviourCase{0x990000, 0x80, false}, BehaviourCase{0xFB0000, 0x04, true},
                    BehaviourCase{0xFB0000, 0x02, false}, BehaviourCase{0, 0x200000, false},
                    BehaviourCase{0x200000, 0x200000, true}, BehaviourCase{0x80000, 0x80000, true},
                    BehaviourCase{0x80000, 0x100000, false}));

TEST(ValueTest, DeclarationConstructorFillsTheDefinition) {
  // In order: key, name, tool tip, description, minimum, maximum, default, step, real maximum,
  // format, level, parent, grandparent, scripting name, mapped. Neighbouring arguments often share
  // a type, so a swap would compile.
  CValue v('stvS', L"Filter Settings", L"tip", L"desc", 0, 40, 7, 2, 50, VF_List, 2, 'grp1', 'grp0', L"settings",
           true);
  EXPECT_EQ(v.GetValueKey(), 0x73747653);
  EXPECT_STREQ(v.GetValueName(), L"Filter Settings");
  EXPECT_STREQ(v.GetValueToolTip(), L"tip");
  EXPECT_STREQ(v.GetValueDescription(), L"desc");
  EXPECT_STREQ(v.GetValueScriptingName(), L"settings");
  EXPECT_EQ(v.GetMinValue(), 0);
  EXPECT_EQ(v.GetMaxValue(), 40);
  EXPECT_EQ(v.GetDefaultValue(), 7);
  EXPECT_EQ(v.GetInt(), 7);
  EXPECT_EQ(v.GetValueStep(), 2);
  EXPECT_EQ(v.GetMaxRealValue(), 50);
  EXPECT_EQ(v.GetFormat(), VF_List);
  EXPECT_EQ(v.GetValueLevel(), 2);
  EXPECT_EQ(v.GetValueParentKey(), 'grp1');
  EXPECT_EQ(v.GetValueGrandParentKey(), 'grp0');
  EXPECT_TRUE(v.IsMapped());
  EXPECT_EQ(v.GetValueBehaviour(), 0);
  EXPECT_EQ(v.GetMapKey(), -1);

  // A table row as the products write it, format as a number.
  CValue row('stvS', L"Filter Settings", L"Filter Settings", L"Filter Settings", 0, 40, 0, 1, 0, 3, 0, -1, -1, L"",
             false);
  EXPECT_EQ(row.GetFormat(), VF_SignedPercent);

  CValue plain;
  EXPECT_EQ(plain.GetValueLevel(), -1);
  EXPECT_EQ(plain.GetValueParentKey(), -1);
  EXPECT_STREQ(plain.GetValueName(), L"");
}

TEST(ValueTest, BoundValueReadsAndWritesTheExternalInteger) {
  CValue v(0, 100, 10, 1, 100);
  int bound = 33;
  // While bound, GetInt and SetInt work on the outside integer and the stored entries rest. The
  // value keeps a pointer, so the integer must outlive the value and its copies.
  v.SetValuePtr(&bound);
  EXPECT_EQ(v.GetInt(), 33);
  v.SetInt(44);
  EXPECT_EQ(bound, 44);
  EXPECT_EQ(v.GetUnmappedInt(), 10);  // stored entries unchanged
  CValue copy(v);
  copy.SetInt(55);
  EXPECT_EQ(bound, 55);  // the copy shares the binding
  v.ResetDefault();
  // The default of 10 went through the binding, replacing the 55 set by the copy.
  EXPECT_EQ(bound, 10);
  v.SetValuePtr(nullptr);
  v.SetUnmappedInt(12);
  EXPECT_EQ(v.GetInt(), 12);
}

TEST(ValueTest, CopyDataFromValueCopiesTheDefinitionButDataCopyDoesNot) {
  CValue source('aaaa', L"A", L"", L"", -5, 5, 1, 1, 100, VF_Signed, 2, -1, -1, L"", false);
  source.SetInt(4);
  CValue full;
  full.CopyDataFrom(&source);
  EXPECT_EQ(full.GetMinValue(), -5);
  EXPECT_STREQ(full.GetValueName(), L"A");
  EXPECT_EQ(full.GetInt(), 4);

  CValue dataOnly('bbbb', L"B", L"", L"", 0, 9, 0, 1, 100, VF_Plain, 1, -1, -1, L"", false);
  // The cast selects the overload that copies stored state only: key and integer change, while
  // name and range stay those of 'bbbb'.
  dataOnly.CopyDataFrom(static_cast<CValueData*>(&source));
  EXPECT_EQ(dataOnly.GetValueKey(), 'aaaa');
  EXPECT_EQ(dataOnly.GetInt(), 4);
  EXPECT_STREQ(dataOnly.GetValueName(), L"B");
  EXPECT_EQ(dataOnly.GetMaxValue(), 9);
}

// Supplies the current definitions, in which ToString looks up a value's key to choose the format.
class ValueToStringTest : public testing::Test {
 protected:
  void SetUp() override {
    CValue percent('pcnt', L"P", L"", L"", -20, 20, 0, 1, 100, VF_Percent, 2, -1, -1, L"", false);
    CValue list('list', L"L", L"", L"", 0, 1, 0, 1, 100, VF_List, 2, -1, -1, L"", false);
    list.AddEnumEntry(L"Auto");
    list.AddEnumEntry(L"High");
    // Also VF_Plain, but its range of 0 to 1 makes it print as 'On' or 'Off'; the plain value
    // below differs in its range and prints a number.
    CValue toggle('togl', L"T", L"", L"", 0, 1, 0, 1, 100, VF_Plain, 2, -1, -1, L"", false);
    CValue plain('plan', L"N", L"", L"", 0, 100, 0, 1, 100, VF_Plain, 2, -1, -1, L"", false);
    m_Current.Add(percent);
    m_Current.Add(list);
    m_Current.Add(toggle);
    m_Current.Add(plain);
    SetCurrentDefinitions(&m_Current);
  }
  // The definitions are a member of the fixture, so the global pointer must be cleared before the
  // fixture is destroyed.
  void TearDown() override { SetCurrentDefinitions(nullptr); }

  static std::wstring Text(long key, int value) {
    CValueData data(key, 0);
    // The leading mark shows that ToString appends to the text and does not replace it.
    std::wstring out = L">";
    data.ToString(value, out);
    return out;
  }

  CValueList m_Current;
};

TEST_F(ValueToStringTest, FormatsByTheCurrentDefinition) {
  EXPECT_EQ(Text('pcnt', 3), L">+3%");
  EXPECT_EQ(Text('pcnt', -3), L">-3%");
  EXPECT_EQ(Text('pcnt', 0), L">0%");
  EXPECT_EQ(Text('list', 1), L">'High'");
  // The list has entries 0 and 1; an index outside them prints as a number and must not read past
  // the entries.
  EXPECT_EQ(Text('list', 2), L">2");
  EXPECT_EQ(Text('list', -1), L">-1");
  EXPECT_EQ(Text('togl', 1), L">'On'");
  EXPECT_EQ(Text('togl', 0), L">'Off'");
  EXPECT_EQ(Text('plan', 55), L">55");
  EXPECT_EQ(Text('none', 7), L">7");
  CValueData data('list', 0);
  data.SetUnmappedInt(0);
  std::wstring current;
  data.ToString(current);
  EXPECT_EQ(current, L"'Auto'");
}

TEST_F(ValueToStringTest, WithoutARunningApplicationNumbersArePlain) {
  SetCurrentDefinitions(nullptr);
  EXPECT_EQ(Text('pcnt', 3), L">3");
}

TEST(ValueConverterTest, HueValue) {
  // The integer is multiplied by the real maximum and divided by 100, so 360 degrees give 65534.
  CValue hue(0, 360, 0, 1, 18204);  // hue degrees scaled towards 16 bits
  CValueData data('hue ', 0);
  // The first flag subtracts 4608, and a negative result gets 65535 added: 0 - 4608 + 65535 =
  // 60927.
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &hue, true, true, -1), 60927);
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &hue, false, true, -1), 0);
  data.SetUnmappedInt(100);
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &hue, false, true, -1), 18204);
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &hue, true, true, -1), 18204 - 4608);
  data.SetMappedInt(5, 10);
  // This call reads the entry of map key 5: 10 * 18204 / 100 is cut to 1820.
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &hue, true, false, 5), 1820 - 4608 + 65535);
  CValue negative(-100, 100, 0, 1, 100);
  data.SetUnmappedInt(-150);  // -150 / 100 truncates towards zero: -1
  EXPECT_EQ(CValueConverter::GetHueValue(&data, &negative, false, true, -1), -150 * 100 / 100 + 65535);
}

uint64_t FixedClock() { return 123456789ull; }

TEST(ValueDataTest, UniqueMapKeyCountsWholeSecondsSince2001) {
  SetMillisecsSource(&FixedClock);
  // The clock counts milliseconds; the remaining 789 are dropped, not rounded up.
  EXPECT_EQ(CValueData::GetUniqueMapKey(), 123456);
  SetMillisecsSource(nullptr);
}

}  // namespace
