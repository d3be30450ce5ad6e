#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>

#include "ClipboardTestSupport.h"
#include "SettingsTestSupport.h"
#include "core/Clipboard.h"
#include "core/FolderBrowser.h"

using namespace core_test;

namespace {

// Tests that need a display (the suite runs under a virtual X server).
class DisplayTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);  // the chooser stores its state: keep it in the test
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

std::wstring TakeClipboardText() {
  wchar_t* text = GetClipboardText();
  if (!text) return L"<none>";
  std::wstring copy(text);
  std::free(text);
  return copy;
}

// The clipboard belongs to the whole display, and other test processes may
// take it at any moment: a step is retried until it was not disturbed.
template <class Step>
std::wstring ClipboardAfter(Step step, const std::wstring& expected) {
  std::wstring seen;
  for (int attempt = 0; attempt < 20; ++attempt) {
    step();
    seen = TakeClipboardText();
    if (seen == expected) break;
    g_usleep(20000);
  }
  return seen;
}

TEST_F(DisplayTest, ClipboardHoldsUtf16PlainText) {
  ClipboardLock lock;
  const std::wstring text = ClipboardAfter([] { ASSERT_TRUE(SetClipboardText(L"12.5")); }, L"12.5");
  EXPECT_EQ(text, L"12.5");
  EXPECT_EQ(text.size(), 4u);
  EXPECT_EQ(ClipboardAfter([] { SetClipboardText(L"-3 \u00C4\U0001D11E"); }, L"-3 \u00C4\U0001D11E"),
            L"-3 \u00C4\U0001D11E");
  EXPECT_FALSE(SetClipboardText(nullptr));

  // An image on the clipboard is no text.
  const std::wstring none = ClipboardAfter(
      [] {
        GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
        gdk_pixbuf_fill(image, 0x336699ff);
        gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), image);
        g_object_unref(image);
      },
      L"<none>");
  EXPECT_EQ(none, L"<none>");
}

// Answers the next file chooser that opens: moves it to folder and accepts
// once it shows that folder, or cancels when folder is null.
void AnswerChooser(const std::string* folder) {
  struct Answer {
    const std::string* folder;
    int ticks = 0;
  };
  g_timeout_add(20, [](gpointer data) -> gboolean {
    auto* answer = static_cast<Answer*>(data);
    for (GList* w = gtk_window_list_toplevels(); w; w = w->next) {
      if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(w->data);
      bool respond = !answer->folder || ++answer->ticks > 250;
      if (!respond) {
        if (answer->ticks == 1) gtk_file_chooser_set_current_folder(chooser, answer->folder->c_str());
        gchar* shown = gtk_file_chooser_get_filename(chooser);
        respond = shown && *answer->folder == shown;
        g_free(shown);
      }
      if (!respond) return G_SOURCE_CONTINUE;
      gtk_dialog_response(GTK_DIALOG(w->data), answer->folder ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
      delete answer;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;  // not shown yet
  }, new Answer{folder});
}

TEST_F(DisplayTest, CancellingTheFolderChooserKeepsThePath) {
  std::wstring path = Utf8ToWide(Scratch());
  AnswerChooser(nullptr);
  EXPECT_FALSE(BrowseForFolder(path, nullptr, L"Export Path"));
  EXPECT_EQ(path, Utf8ToWide(Scratch()));
}

TEST_F(DisplayTest, TheChosenFolderIsReturned) {
  const std::string target = Scratch("Presets \xC3\x84");
  ASSERT_EQ(g_mkdir_with_parents(target.c_str(), 0700), 0);
  std::wstring path = Utf8ToWide(Scratch());
  AnswerChooser(&target);
  ASSERT_TRUE(BrowseForFolder(path, nullptr, nullptr));
  EXPECT_EQ(path, Utf8ToWide(target));
}

// Without a display: runs in a fresh process in which GTK never opened one.
TEST(NoDisplayTest, ClipboardIsEmptyAndNothingCanBeChosen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_unsetenv("DISPLAY");
        g_unsetenv("WAYLAND_DISPLAY");
        const bool displayOpened = gtk_init_check(nullptr, nullptr);
        std::wstring path = L"/start";
        const bool ok = !displayOpened && GetClipboardText() == nullptr && !SetClipboardText(L"1") &&
                        !BrowseForFolder(path, nullptr, L"title") && path == L"/start";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
