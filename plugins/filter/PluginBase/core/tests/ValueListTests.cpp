/*
 * Checks the two list types, CValueDataList for stored state and CValueList for full definitions,
 * and the transfers between them. Values are looked up by key, and filling, updating and comparing
 * differ in whether they replace, keep or append entries. The identifier test swaps the
 * process-wide clock and must put it back.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/ValueList.h"

TARVELLO_USING_NS

namespace {

// Builds an unmapped definition with default 0, then sets the current value, so the entry under -1
// holds it.
CValue Param(long key, int value, int min = 0, int max = 100) {
  CValue v(key, L"name", L"", L"", min, max, 0, 1, 100, VF_Plain, 2, -1, -1, L"", false);
  v.SetInt(value);
  return v;
}

TEST(ValueListTest, GetByKeyFindsTheFirstMatchOrNull) {
  CValueDataList list;
  EXPECT_EQ(list.GetByKey('aaaa'), nullptr);
  list.Add(CValueData('aaaa', 1));
  list.Add(CValueData('bbbb', 2));
  list.Add(CValueData('aaaa', 3));
  ASSERT_NE(list.GetByKey('aaaa'), nullptr);
  EXPECT_EQ(list.GetByKey('aaaa')->GetInt(), 1);
  EXPECT_EQ(list.GetByKey('cccc'), nullptr);
}

TEST(ValueListTest, FillFromFullValuesKeepsTheStoredStateOnly) {
  CValueList values;
  CValue mapped = Param('mapd', 5);
  mapped.SetMapKey(10);
  // With map key 10 current, SetInt writes both that entry and the unmapped one, which is why the
  // 5 under -1 becomes 6.
  mapped.SetInt(6);
  mapped.AddMappedForeignKey(10, 'frgn');
  values.Add(mapped);
  values.Add(Param('plan', 9));

  CValueDataList data;
  data.Add(CValueData('old ', 1));
  data.FillFrom(&values);
  ASSERT_EQ(data.GetValues().size(), 2u);
  CValueData& first = data.GetValues()[0];
  EXPECT_EQ(first.GetValueKey(), 'mapd');
  EXPECT_EQ(first.GetMapKey(), 10);
  EXPECT_EQ(first.GetMappedInts(), (CValueData::MappedInts{{-1, 6}, {10, 6}}));
  EXPECT_EQ(*first.GetMappedForeignKeys(10), (std::vector<long>{'frgn'}));
  EXPECT_EQ(data.GetValues()[1].GetInt(), 9);

  int bound = 77;
  values.GetValues()[1].SetValuePtr(&bound);
  CValueList copy;
  copy.FillFrom(&values);
  EXPECT_STREQ(copy.GetValues()[1].GetValueName(), L"name");
  EXPECT_EQ(copy.GetValues()[1].GetInt(), 77);  // full copies keep the binding
}

TEST(ValueListTest, UpdateFromCopiesDataByKeyWithoutChangingLength) {
  CValueList current;
  current.Add(Param('aaaa', 1));
  current.Add(Param('bbbb', 2));
  CValueDataList source;
  source.Add(CValueData('bbbb', 20));
  source.Add(CValueData('cccc', 30));
  // Only 'bbbb' is in both lists: 'cccc' is not added, and 'aaaa' keeps its 1.
  current.UpdateFrom(&source);
  ASSERT_EQ(current.GetValues().size(), 2u);
  EXPECT_EQ(current.GetValues()[0].GetInt(), 1);
  EXPECT_EQ(current.GetValues()[1].GetInt(), 20);
  EXPECT_STREQ(current.GetValues()[1].GetValueName(), L"name");
}

TEST(ValueListTest, DifferenceAppendsTheSecondListsChangedValues) {
  CValueDataList first, second, diff;
  first.Add(CValueData('same', 1));
  first.Add(CValueData('chgd', 1));
  first.Add(CValueData('gone', 1));
  first.Add(CValueData('mapk', 1));
  second.Add(CValueData('same', 1));
  second.Add(CValueData('chgd', 2));
  second.Add(CValueData('only', 5));
  // The integer equals the first list's, so only the map key makes this value count as changed.
  // Keys found in just one list, 'gone' and 'only', are left out.
  CValueData remapped('mapk', 1);
  remapped.SetMapKey(4);
  second.Add(remapped);
  diff.Add(CValueData('kept', 0));
  diff.Difference(&first, &second);
  ASSERT_EQ(diff.GetValues().size(), 3u);
  EXPECT_EQ(diff.GetValues()[0].GetValueKey(), 'kept');
  EXPECT_EQ(diff.GetValues()[1].GetValueKey(), 'chgd');
  EXPECT_EQ(diff.GetValues()[1].GetInt(), 2);
  EXPECT_EQ(diff.GetValues()[2].GetValueKey(), 'mapk');
  EXPECT_EQ(diff.GetValues()[2].GetMapKey(), 4);
}

TEST(ValueListTest, CopiesAreDeepAndKeepTheIdentifier) {
  CValueDataList list;
  list.SetId(99);
  list.Add(CValueData('aaaa', 1));
  CValueDataList copy(list);
  copy.GetValues()[0].SetInt(2);
  EXPECT_EQ(copy.GetId(), 99);
  EXPECT_EQ(list.GetValues()[0].GetInt(), 1);
}

uint64_t gFakeNow = 0;
uint64_t FakeClock() { return gFakeNow; }

TEST(ValueListTest, GenerateUniqueIdSeedsFromTheClockThenCounts) {
  SetMillisecsSource(&FakeClock);
  gFakeNow = 700000000500ull;
  // The counter is static and outlives a test; zero makes the next call seed from the clock.
  // 700000000500 ms are 700000000 whole seconds, and the first identifier is one more.
  CValueDataList::LastGeneratedId = 0;
  EXPECT_EQ(CValueDataList::GenerateUniqueId(), 700000001);
  EXPECT_EQ(CValueDataList::GenerateUniqueId(), 700000002);  // same second, still one more
  gFakeNow += 60000;
  // A new seed would have given 700000061 after the extra 60 seconds.
  EXPECT_EQ(CValueDataList::GenerateUniqueId(), 700000003);  // not reseeded
  SetMillisecsSource(nullptr);
}

}  // namespace
