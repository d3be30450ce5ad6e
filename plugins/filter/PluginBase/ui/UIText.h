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

TARVELLO_NS_END
