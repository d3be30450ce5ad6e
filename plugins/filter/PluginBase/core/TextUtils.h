// Text conversions at the edges of the framework: wide text (32-bit
// characters) inside, UTF-8 in files and paths, UTF-16 at the clipboard and
// in file URL strings. None of them depends on the C locale.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// Wide text to UTF-8. Characters that are no Unicode scalar value (negative,
// surrogates, above U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text);

// UTF-8 to wide text; malformed bytes become U+FFFD each.
std::wstring Utf8ToWide(const std::string& bytes);
std::wstring Utf8ToWide(const char* bytes);

// UTF-8 to wide text; false, with out unchanged, when bytes is not valid UTF-8.
bool Utf8ToWideStrict(const std::string& bytes, std::wstring& out);

// Wide text to UTF-16 (surrogate pairs above U+FFFF) and back; unpaired
// surrogates read back as U+FFFD.
std::u16string WideToUtf16(const std::wstring& text);
std::wstring Utf16ToWide(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& bytes);
std::string Utf16ToUtf8(const std::u16string& text);

// A path for the file system: its UTF-8 bytes. False for an empty path and
// for a path holding a NUL character (the system would cut it there).
// Characters U+DC80..U+DCFF stand for the bytes 0x80..0xFF of a name that
// is not UTF-8 (as Utf8PathToWide makes them) and become those bytes again.
bool PathToUtf8(const std::wstring& path, std::string& out);

// The characters of a path's bytes: UTF-8 decoded, and each byte that is
// not part of a UTF-8 sequence kept as U+DC00 plus the byte, so that a file
// whose name is not UTF-8 can be opened again through PathToUtf8 (shown,
// such a character reads as U+FFFD).
std::wstring Utf8PathToWide(const char* bytes, size_t length);

// Whether text ends with ending (compared as code units).
template <class String>
bool EndsWith(const String& text, const String& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Lower-case folding of 'A'..'Z' only: every other character, negative ones
// included, stays as it is (the C locale's tolower, defined for all input).
wchar_t ToLowerAscii(wchar_t c);
std::wstring ToLowerAscii(const std::wstring& text);

TARVELLO_NS_END
