// Plain text on the system clipboard, for the numeric edit boxes' copy and
// paste. The clipboard speaks UTF-16 text; the conversion happens here.
// Without a display the clipboard holds nothing and cannot be set.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// The clipboard's text as a newly allocated NUL-terminated wide string that
// the caller releases with free(); null when there is no display or no text.
wchar_t* GetClipboardText();

// Replaces the clipboard's content with text; true when it was stored.
bool SetClipboardText(const wchar_t* text);

TARVELLO_NS_END
