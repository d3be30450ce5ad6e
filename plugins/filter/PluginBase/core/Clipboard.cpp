/*
 * Moves text between wide strings and the desktop's GTK clipboard, converting through UTF-16 to
 * the UTF-8 that GTK uses. Both functions get the clipboard from SystemClipboard, which returns
 * null without a display, so each tests it first.
 */
#include "core/Clipboard.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

GtkClipboard* SystemClipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

}  // namespace

wchar_t* GetClipboardText() {
  GtkClipboard* clipboard = SystemClipboard();
  if (!clipboard || !gtk_clipboard_wait_is_text_available(clipboard)) return nullptr;
  gchar* utf8 = gtk_clipboard_wait_for_text(clipboard);
  if (!utf8) return nullptr;
  const std::wstring text = Utf16ToWide(Utf8ToUtf16(utf8));
  g_free(utf8);
  auto* result = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  if (!result) return nullptr;
  std::wmemcpy(result, text.c_str(), text.size() + 1);
  return result;
}

bool SetClipboardText(const wchar_t* text) {
  GtkClipboard* clipboard = SystemClipboard();
  if (!clipboard || !text) return false;
  const std::string utf8 = Utf16ToUtf8(WideToUtf16(text));
  gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
  // Asks a clipboard manager, where one runs, to keep the text after this process ends.
  gtk_clipboard_store(clipboard);
  return true;
}

TARVELLO_NS_END
