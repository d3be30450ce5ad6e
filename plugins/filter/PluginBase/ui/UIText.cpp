/*
 * Converts interface texts between the toolkit's character type and UTF-8, with one set of
 * functions compiled for byte texts and another for wide ones. In the byte build both directions
 * share one repair step, and the framework's wide texts pass through WideToUtf8 and Utf8ToWide. In
 * the wide build text is walked one character at a time, and bad input becomes U+FFFD.
 */
#include "ui/UIText.h"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <set>

#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

#ifdef TARVELLO_NARROW_TEXT

std::string UITextToUTF8(const UIChar* text) {
  if (!text) return std::string();
  // Invalid bytes are replaced so that GTK never sees broken UTF-8.
  gchar* valid = g_utf8_make_valid(text, -1);
  std::string out(valid);
  g_free(valid);
  return out;
}

UIString UITextFromUTF8(const char* utf8) {
  return utf8 ? UITextToUTF8(utf8) : UIString();
}

UIString UIText(const std::wstring& text) { return WideToUtf8(text); }

UIString UIText(const wchar_t* text) { return WideToUtf8(text); }

const UIChar* UITableText(const wchar_t* text) {
  if (!text) return nullptr;
  // Kept for the whole process, as the table's own texts are; a set keyed
  // by the text (not by its address) never hands out a stale conversion.
  static std::mutex lock;
  // Nodes of a std::set do not move when others are inserted, and nothing is erased here, so a
  // returned c_str() stays valid. An equal text finds the existing node and gets the same pointer.
  static std::set<std::string, std::less<>> texts;
  std::string utf8 = WideToUtf8(text);
  std::lock_guard<std::mutex> hold(lock);
  return texts.insert(std::move(utf8)).first->c_str();
}

std::wstring WideText(const UIChar* text) { return Utf8ToWide(text); }

std::wstring WideText(const UIString& text) { return Utf8ToWide(text); }

#else

static void AppendUTF8(std::string& out, uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  char buf[8];
  int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
  out.append(buf, static_cast<size_t>(n));
}

std::string UITextToUTF8(const UIChar* text) {
  std::string out;
  if (!text) return out;
  for (const UIChar* p = text; *p; ++p) AppendUTF8(out, static_cast<uint32_t>(*p));
  return out;
}

UIString UITextFromUTF8(const char* utf8) {
  UIString out;
  if (!utf8) return out;
  const char* p = utf8;
  const char* end = utf8 + strlen(utf8);
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib gives -1 for an invalid sequence and -2 for one cut off at the end. Only one byte is
    // skipped, so the bytes A, 0xFF, B give A, U+FFFD, B.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(static_cast<UIChar>(0xFFFD));
      ++p;
      continue;
    }
    out.push_back(static_cast<UIChar>(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

#endif

std::string UITextToUTF8(const UIString& text) { return UITextToUTF8(text.c_str()); }

size_t UITextLength(const UIChar* text) {
  return text ? std::char_traits<UIChar>::length(text) : 0;
}

TARVELLO_NS_END
