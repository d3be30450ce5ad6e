// Test support for a product's value tables: a value key as its four
// characters (or its number for the small group keys) for messages, and the
// check of one declared value against its row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Value.h"

namespace core_test {

TARVELLO_USING_NS

inline std::string KeyName(long key) {
  if (key < 256) return std::to_string(key);
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((key >> (24 - 8 * i)) & 0xFF);
  return s;
}

// One row of a product's table as the declared value must hold it (step 1,
// no grandparent, unmapped, its default as current value).
struct ExpectedDefinition {
  long key;
  const wchar_t* name;
  const wchar_t* toolTip;
  const wchar_t* description;
  int minValue, maxValue, defaultValue, maxRealValue, format, level;
  long parent;
  const wchar_t* script;
  int behaviour;
  std::vector<std::wstring> texts;
};

inline void ExpectDefinition(CValue& v, const ExpectedDefinition& e) {
  SCOPED_TRACE(KeyName(e.key));
  EXPECT_EQ(v.GetValueKey(), e.key);
  EXPECT_STREQ(v.GetValueName(), e.name);
  EXPECT_STREQ(v.GetValueToolTip(), e.toolTip);
  EXPECT_STREQ(v.GetValueDescription(), e.description);
  EXPECT_EQ(v.GetMinValue(), e.minValue);
  EXPECT_EQ(v.GetMaxValue(), e.maxValue);
  EXPECT_EQ(v.GetDefaultValue(), e.defaultValue);
  EXPECT_EQ(v.GetInt(), e.defaultValue);
  EXPECT_EQ(v.GetValueStep(), 1);
  EXPECT_EQ(v.GetMaxRealValue(), e.maxRealValue);
  EXPECT_EQ(static_cast<int>(v.GetFormat()), e.format);
  EXPECT_EQ(v.GetValueLevel(), e.level);
  EXPECT_EQ(v.GetValueParentKey(), e.parent);
  EXPECT_EQ(v.GetValueGrandParentKey(), -1);
  EXPECT_STREQ(v.GetValueScriptingName(), e.script);
  EXPECT_FALSE(v.IsMapped());
  EXPECT_EQ(v.GetValueBehaviour(), e.behaviour);
  ASSERT_EQ(v.GetEnumEntriesCount(), static_cast<int>(e.texts.size()));
  for (size_t i = 0; i < e.texts.size(); ++i) EXPECT_EQ(v.GetEnumEntry(static_cast<int>(i)), e.texts[i]);
}

}  // namespace core_test
