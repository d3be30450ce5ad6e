// Text of the user interface.
//
// The filters keep texts as wide strings of 32-bit characters; the console's
// 8-bit build keeps them as UTF-8 byte strings. GTK wants UTF-8, so every
// text crosses to the platform through UITextToUTF8 and back through
// UITextFromUTF8.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

#ifdef TARVELLO_NARROW_TEXT
typedef char UIChar;
#define UI_TEXT(s) s
#else
typedef wchar_t UIChar;
#define UI_TEXT(s) L##s
#endif
typedef std::basic_string<UIChar> UIString;

// Null gives "". Characters that are not valid code points become U+FFFD.
std::string UITextToUTF8(const UIChar* text);
std::string UITextToUTF8(const UIString& text);
// Invalid UTF-8 sequences become U+FFFD; null gives "".
UIString UITextFromUTF8(const char* utf8);

// Length of a null-terminated text; 0 for null.
size_t UITextLength(const UIChar* text);

// The adapter between the framework's wide texts (the TRANSLATOR table, the
// value model's names, preset names and paths) and the toolkit's text. In
// the filters both are wide and the adapter hands texts through; in the
// console's 8-bit build the toolkit's text is UTF-8 and the adapter
// converts.
//
// UITableText: a text that lives as long as the process (a TRANSLATOR entry,
// a literal); the 8-bit form is made once and kept, so the pointer it gives
// may be kept as the wide one may. Null gives null.
// UIText: any wide text, as a toolkit text of its own. WideText: back.
#ifdef TARVELLO_NARROW_TEXT
const UIChar* UITableText(const wchar_t* text);
UIString UIText(const wchar_t* text);
UIString UIText(const std::wstring& text);
std::wstring WideText(const UIChar* text);
std::wstring WideText(const UIString& text);
#else
inline const UIChar* UITableText(const wchar_t* text) { return text; }
inline UIString UIText(const wchar_t* text) { return text ? UIString(text) : UIString(); }
inline const UIString& UIText(const std::wstring& text) { return text; }
inline std::wstring WideText(const UIChar* text) { return text ? std::wstring(text) : std::wstring(); }
inline const std::wstring& WideText(const UIString& text) { return text; }
#endif

TARVELLO_NS_END
