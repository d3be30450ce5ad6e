/*
 * Checks the conversions between wide text, UTF-8 and UTF-16, with their handling of malformed
 * input, and the ASCII-only lower-casing.
 */
#include <gtest/gtest.h>

#include "core/TextUtils.h"

TARVELLO_USING_NS

namespace {

TEST(TextUtilsTest, Utf8RoundTripsEveryPlane) {
  const std::wstring text = L"aÄ€𝄞\u00a0z";
  const std::string bytes = WideToUtf8(text);
  EXPECT_EQ(bytes, "a\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E\xC2\xA0z");
  EXPECT_EQ(Utf8ToWide(bytes), text);
  std::wstring strict = L"unchanged";
  EXPECT_TRUE(Utf8ToWideStrict(bytes, strict));
  EXPECT_EQ(strict, text);
}

TEST(TextUtilsTest, InvalidInputIsReplacedOrRefused) {
  std::wstring bad;
  bad += static_cast<wchar_t>(-5);
  bad += static_cast<wchar_t>(0xD800);
  bad += static_cast<wchar_t>(0x110000);
  EXPECT_EQ(WideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

  // In order: a lone continuation byte, a cut-off sequence, an overlong slash, an encoded
  // surrogate, a code point above U+10FFFF and a byte that UTF-8 never uses. The strict reader
  // must leave its output alone, the lenient one inserts U+FFFD.
  const char* malformed[] = {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"};
  for (const char* bytes : malformed) {
    std::wstring out = L"unchanged";
    EXPECT_FALSE(Utf8ToWideStrict(bytes, out)) << bytes;
    EXPECT_EQ(out, L"unchanged");
    EXPECT_NE(Utf8ToWide(bytes).find(L'\uFFFD'), std::wstring::npos);
  }
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(TextUtilsTest, Utf16UsesSurrogatePairs) {
  const std::wstring text = L"12.5𝄞";
  const std::u16string units = WideToUtf16(text);
  // U+1D11E less 0x10000 is 0xD11E; its upper bits 0x34 give D834 and its lower ten bits 0x11E
  // give DD1E.
  EXPECT_EQ(units, u"12.5\xD834\xDD1E");
  EXPECT_EQ(Utf16ToWide(units), text);
  EXPECT_EQ(Utf16ToWide(u"\xDC00x"), L"\uFFFDx");
  EXPECT_EQ(Utf8ToUtf16("Ä"), u"Ä");
  EXPECT_EQ(Utf16ToUtf8(u"Ä"), "Ä");
}

TEST(TextUtilsTest, PathsWithNulOrNothingAreRefused) {
  std::string out = "unchanged";
  EXPECT_FALSE(PathToUtf8(L"", out));
  EXPECT_FALSE(PathToUtf8(std::wstring(L"/tmp/a\0b", 8), out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(PathToUtf8(L"/tmp/Ä", out));
  EXPECT_EQ(out, "/tmp/\xC3\x84");
}

TEST(TextUtilsTest, CaseFoldingTouchesOnlyAsciiCapitals) {
  EXPECT_EQ(ToLowerAscii(L"AbZ@[`Ä"), L"abz@[`Ä");
  // The low byte of -191 is 0x41, the code of 'A', so a comparison narrowed to one byte would
  // wrongly change it.
  EXPECT_EQ(ToLowerAscii(static_cast<wchar_t>(-191)), static_cast<wchar_t>(-191));
  EXPECT_EQ(ToLowerAscii(static_cast<wchar_t>(0x7FFFFFFF)), static_cast<wchar_t>(0x7FFFFFFF));
}

}  // namespace
