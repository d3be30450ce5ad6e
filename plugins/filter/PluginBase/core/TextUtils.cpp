/*
 * Converts text between wide characters, UTF-8 and UTF-16, and lower-cases ASCII letters. UTF-8
 * input goes through DecodeUtf8, and its callers decide what a bad byte costs: a U+FFFD, refusal
 * of the whole text or, for paths, an escape character that PathToUtf8 turns back into the byte.
 * UTF-8 and UTF-16 are converted to each other by way of wide text.
 */
#include "core/TextUtils.h"

#include <cstdint>

TARVELLO_NS_BEGIN

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte of a path that is not UTF-8, b, is kept as the character
// kEscapedByte + b (a lone low surrogate, which no UTF-8 text holds).
constexpr int64_t kEscapedByte = 0xDC00;

// Takes a signed 64-bit number so that a negative wchar_t fails the test instead of wrapping to a
// large code point.
bool IsScalarValue(int64_t c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The caller must pass a scalar value, as nothing is checked here. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at bytes[i]; advances i. Returns false for a
// malformed sequence (i then moves past its first byte only).
bool DecodeUtf8(const unsigned char* bytes, size_t length, size_t& i, char32_t& c) {
  const unsigned char b0 = bytes[i];
  if (b0 < 0x80) {
    c = b0;
    ++i;
    return true;
  }
  // count is the number of continuation bytes after the lead byte, min the smallest code point
  // that needs this length.
  int count;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    count = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    count = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    count = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // The last byte needed is at i + count, so a sequence cut off by the end of the input fails
  // before anything past it is read.
  if (i + count >= length) {
    ++i;
    return false;
  }
  for (int k = 1; k <= count; ++k) {
    const unsigned char b = bytes[i + k];
    if ((b & 0xC0) != 0x80) {
      // Moving one byte only keeps what follows a broken lead byte: E2 41 42 gives one failure,
      // then 'A' and 'B'.
      ++i;
      return false;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 yields 0, below min 0x80), encoded surrogates (ED A0 80 yields
  // U+D800) and values above U+10FFFF.
  if (c < min || !IsScalarValue(c)) {
    ++i;
    return false;
  }
  i += count + 1;
  return true;
}

bool DecodeUtf8All(const std::string& bytes, std::wstring& out, bool strict) {
  std::wstring result;
  result.reserve(bytes.size());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    if (DecodeUtf8(data, bytes.size(), i, c)) {
      result += static_cast<wchar_t>(c);
    } else {
      if (strict) return false;
      result += static_cast<wchar_t>(kReplacement);
    }
  }
  out = std::move(result);
  return true;
}

}  // namespace

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const int64_t c = static_cast<int64_t>(w);
    AppendUtf8(out, IsScalarValue(c) ? static_cast<char32_t>(c) : kReplacement);
  }
  return out;
}

std::string WideToUtf8(const wchar_t* text) { return text ? WideToUtf8(std::wstring(text)) : std::string(); }

std::wstring Utf8ToWide(const std::string& bytes) {
  std::wstring out;
  DecodeUtf8All(bytes, out, false);
  return out;
}

std::wstring Utf8ToWide(const char* bytes) { return bytes ? Utf8ToWide(std::string(bytes)) : std::wstring(); }

bool Utf8ToWideStrict(const std::string& bytes, std::wstring& out) { return DecodeUtf8All(bytes, out, true); }

std::u16string WideToUtf16(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    int64_t c = static_cast<int64_t>(w);
    if (!IsScalarValue(c)) c = kReplacement;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, whose upper bits give D83D and whose low ten bits give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring Utf16ToWide(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += static_cast<wchar_t>(kReplacement);
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& bytes) { return WideToUtf16(Utf8ToWide(bytes)); }

std::string Utf16ToUtf8(const std::u16string& text) { return WideToUtf8(Utf16ToWide(text)); }

bool PathToUtf8(const std::wstring& path, std::string& out) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
  out.clear();
  out.reserve(path.size());
  for (wchar_t w : path) {
    const int64_t c = static_cast<int64_t>(w);
    // Tested before IsScalarValue, since these characters are surrogates and would otherwise be
    // written as U+FFFD. U+DCE9 gives back the single byte E9.
    if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF)
      out += static_cast<char>(c - kEscapedByte);
    else
      AppendUtf8(out, IsScalarValue(c) ? static_cast<char32_t>(c) : kReplacement);
  }
  return true;
}

std::wstring Utf8PathToWide(const char* bytes, size_t length) {
  std::wstring out;
  out.reserve(length);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    // DecodeUtf8 moves i even on failure, so the start is kept to find the rejected byte. That
    // byte is at least 0x80, because smaller ones decode on their own, so the result stays in the
    // range PathToUtf8 reverses.
    const size_t at = i;
    char32_t c;
    if (DecodeUtf8(data, length, i, c))
      out += static_cast<wchar_t>(c);
    else
      out += static_cast<wchar_t>(kEscapedByte + data[at]);  // i moved past this byte only
  }
  return out;
}

wchar_t ToLowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring ToLowerAscii(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = ToLowerAscii(c);
  return out;
}

TARVELLO_NS_END
