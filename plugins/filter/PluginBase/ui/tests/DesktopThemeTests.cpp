// The platform's own windows a dialog opens (a message box, a menu, a file
// chooser) in the look of the dialog's theme, titled with the product's
// name, as pictures in both themes. Menus take the pointer: each test has
// the display to itself.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestSupport.h"
#include "PopupTestSupport.h"
#include "core/FolderBrowser.h"
#include "core/tests/FakeApplication.h"
#include "ui/ContextMenu.h"
#include "ui/MessageBox.h"

using namespace uitest;

namespace {

// How light a window is where it has no text: its average grey over a band
// across its middle, on 0..255.
double Lightness(GtkWidget* window) {
  cairo_surface_t* shot = Screenshot(window);
  if (!shot) return -1;
  int w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
  double sum = 0;
  int n = 0;
  for (int x = 2; x < w - 2; ++x)
    for (int y : {3, h - 4}) {
      CDColor c = SurfacePixel(shot, x, y);
      sum += (CDColorRed(c) + CDColorGreen(c) + CDColorBlue(c)) / 3.0;
      ++n;
    }
  cairo_surface_destroy(shot);
  return n ? sum / n : -1;
}

// The visible toplevel that passes the check.
template <class Check>
GtkWidget* ShownWindow(Check check) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && check(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(windows);
  return found;
}

struct Seen {
  std::string title;
  double lightness = -1;
  bool shown = false;
};

// Looks at the next window the check finds, once it is drawn, then closes it.
template <class Check, class Close>
void OnNextWindow(Seen* seen, const std::string& picture, Check check, Close close) {
  struct Job {
    Seen* seen;
    std::string picture;
    Check check;
    Close close;
    int ticks = 0;
  };
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        GtkWidget* window = ShownWindow(job->check);
        if (!window || !gtk_widget_get_mapped(window) || ++job->ticks < 6) return G_SOURCE_CONTINUE;
        job->seen->shown = true;
        if (const gchar* t = gtk_window_get_title(GTK_WINDOW(window))) job->seen->title = t;
        job->seen->lightness = Lightness(window);
        ShootWidget(window, job->picture);
        job->close(window);
        delete job;
        return G_SOURCE_REMOVE;
      },
      new Job{seen, picture, check, close});
}

class DesktopTheme : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    app.DeclarePreference('prTm', GetParam());
    dialog.SetDialogApplication(&app);
    dialog.declare = [&](CTestDialog* d) {
      control = static_cast<CRecordingControl*>(d->AddElementSafe(new CRecordingControl(d, "c", nullptr)));
      CDRect r = MakeCDRect(10, 10, 40, 100);
      control->SetRect(&r);
    };
  }
  bool Dark() const { return GetParam() != 1; }
  std::string Picture(const char* what) const { return std::string(what) + (Dark() ? "-dark.png" : "-light.png"); }
  // A dark window is well below mid-grey, a light one well above.
  void ExpectTheTheme(const Seen& seen, const char* what) {
    ASSERT_TRUE(seen.shown) << what << " never showed";
    if (Dark())
      EXPECT_LT(seen.lightness, 110) << what << " is light on the dark theme";
    else
      EXPECT_GT(seen.lightness, 150) << what << " is dark on the light theme";
  }

  FakeApplication app;
  CTestDialog dialog;
  CRecordingControl* control = nullptr;
};

TEST_P(DesktopTheme, MessageBoxesMenusAndFileChoosersFollowTheDialogsTheme) {
  RunModal(&dialog, [&] {
    RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); });
    Seen alert, menu, chooser;
    OnNextWindow(
        &alert, Picture("message-box"), [](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); },
        [](GtkWidget* w) { gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK); });
    MessageBox(UI_TEXT("The preset was saved."), false);
    ExpectTheTheme(alert, "the message box");
    EXPECT_EQ(alert.title, "Zephyra");

    CContextMenu items;
    items.AddItem(UI_TEXT("Undo"), 1, MENU_MOD_COMMAND, 'Z');
    items.AddItem(UI_TEXT("Increase by 10"), 2, MENU_MOD_SHIFT, MENU_KEY_UP);
    OnNextWindow(
        &menu, Picture("menu"),
        [](GtkWidget* w) {
          GtkWidget* child = GTK_IS_BIN(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
          return child && GTK_IS_MENU(child);
        },
        [](GtkWidget* w) { gtk_menu_shell_cancel(GTK_MENU_SHELL(gtk_bin_get_child(GTK_BIN(w)))); });
    CDPoint at = MakeCDPoint(5, 5);
    items.ShowMenu(control, &at);
    ExpectTheTheme(menu, "the menu");

    OnNextWindow(
        &chooser, Picture("file-chooser"), [](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); },
        [](GtkWidget* w) { gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL); });
    FileAndFolderBrowser browser;
    EXPECT_FALSE(browser.Browse(true, nullptr));
    ExpectTheTheme(chooser, "the file chooser");
    EXPECT_EQ(chooser.title, "Zephyra");
    dialog.CloseDialog(1);
  });
}

INSTANTIATE_TEST_SUITE_P(Themes, DesktopTheme, ::testing::Values(0, 1));

}  // namespace
