/*
 * Checks how CSimpleString allocates, grows and copies its buffer, even from its own text, and how
 * AppendInt pads numbers.
 */
#include <gtest/gtest.h>

#include "core/SimpleString.h"

TARVELLO_USING_NS

namespace {

TEST(SimpleStringTest, NeverAllocatedStringIsEmpty) {
  CSimpleString s;
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetCapacity(), 0);  // asking did not allocate
  s.Copy(nullptr);
  s.Append(nullptr);
  // Copy and Append of a null pointer add no text, yet by now the first 128 have been allocated.
  EXPECT_EQ(s.GetCapacity(), 128);
  EXPECT_STREQ(s.GetBuffer(), L"");
}

TEST(SimpleStringTest, CapacityGrowsBy1024AfterTheFirst128) {
  CSimpleString s(std::wstring(100, L'a').c_str());
  EXPECT_EQ(s.GetCapacity(), 128);
  s.Append(std::wstring(200, L'b').c_str());
  EXPECT_EQ(s.GetCapacity(), 1152);
  EXPECT_EQ(std::wstring(s.GetBuffer()), std::wstring(100, L'a') + std::wstring(200, L'b'));

  CSimpleString big(std::wstring(2000, L'x').c_str());
  // One step gives 128 + 1024 = 1152, too small for 2000 characters, so a second makes it 2176.
  // Clear keeps that buffer, Free drops it.
  EXPECT_EQ(big.GetCapacity(), 2176);
  big.Clear();
  EXPECT_TRUE(big.IsEmpty());
  EXPECT_EQ(big.GetCapacity(), 2176);
  big.Free();
  EXPECT_EQ(big.GetCapacity(), 0);
}

TEST(SimpleStringTest, AppendAndCopyOfItsOwnTextAreSafe) {
  CSimpleString s(std::wstring(100, L'q').c_str());
  s.Append(s.GetBuffer());  // grows while reading from its own buffer
  EXPECT_EQ(std::wstring(s.GetBuffer()), std::wstring(200, L'q'));
  // The source is the last 50 of the 200 characters, inside the very buffer being overwritten.
  s.Copy(s.GetBuffer() + 150);
  EXPECT_EQ(std::wstring(s.GetBuffer()), std::wstring(50, L'q'));
  s.AppendNumber(-42);
  EXPECT_EQ(std::wstring(s.GetBuffer()).substr(50), L"-42");

  CSimpleString copy(s);
  copy.Append(L"!");
  EXPECT_EQ(s.GetLength(), 53);
  EXPECT_EQ(copy.GetLength(), 54);
  CSimpleString assigned;
  assigned = copy;
  EXPECT_STREQ(assigned.GetBuffer(), copy.GetBuffer());
}

TEST(AppendIntTest, WidthPadsWithZeros) {
  // The width includes the minus sign, so -7 at width 3 gives -07. It is a minimum: 1234 at width
  // 2 stays whole.
  struct Case {
    int value, width;
    const wchar_t* text;
  } cases[] = {{7, 3, L"007"}, {-7, 0, L"-7"}, {1234, 2, L"1234"}, {-7, 3, L"-07"}, {0, 0, L"0"}};
  for (const Case& c : cases) {
    std::wstring out = L"#";
    AppendInt(out, c.value, c.width);
    EXPECT_EQ(out, std::wstring(L"#") + c.text);
  }
}

}  // namespace
