// Windows as the X server shows them: a dialog has its colour the moment it
// is mapped. Each test has the display to itself, with or without a window
// manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ControlTestSupport.h"
#include "DesktopTestSupport.h"

using namespace uitest;

namespace {

// A pixel of the screen as the server has it now, from any client.
CDColor ScreenPixel(int x, int y) {
  Display* d = XDisplayOfTest();
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return MakeCDColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Near(CDColor a, CDColor b) {
  auto close = [](int u, int v) { return std::abs(u - v) <= 2; };
  return close(CDColorRed(a), CDColorRed(b)) && close(CDColorGreen(a), CDColorGreen(b)) &&
         close(CDColorBlue(a), CDColorBlue(b));
}

std::string Hex(CDColor c) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", CDColorRed(c), CDColorGreen(c), CDColorBlue(c));
  return text;
}

// The content colour is on the screen as soon as a dialog's window is
// mapped, before the toolkit has drawn anything into it (which it does only
// once it has handled the mapping): a dialog never shows black, or what lay
// beneath it, while its application is busy.
TEST(DesktopWindow, ADialogHasItsColourTheMomentItIsMapped) {
  REQUIRE_DISPLAY();
  // The desktop beneath in a colour no dialog has.
  Display* d = XDisplayOfTest();
  XSetWindowBackground(d, DefaultRootWindow(d), 0xFF00FF);
  XClearWindow(d, DefaultRootWindow(d));
  XSync(d, False);
  struct Seen {
    bool mapped = false;
    CDColor shown = 0;
  } seen;
  CTestDialog dialog;
  // Looked at when the mapping arrives, before anything is drawn.
  auto onMapped = +[](GtkWidget* window, GdkEvent*, gpointer data) -> gboolean {
    auto* s = static_cast<Seen*>(data);
    XSync(XDisplayOfTest(), False);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    s->shown = ScreenPixel(x + gtk_widget_get_allocated_width(window) / 2, y + gtk_widget_get_allocated_height(window) / 2);
    s->mapped = true;
    return FALSE;
  };
  dialog.onShow = [&] { g_signal_connect(dialog.GetWindowHandle(), "map-event", G_CALLBACK(onMapped), &seen); };
  RunModal(&dialog, [&] {
    ASSERT_TRUE(RunUntil([&] { return seen.mapped; }));
    GdkRGBA* rgba = nullptr;
    g_object_get(dialog.GetContentView(), "background-rgba", &rgba, nullptr);
    ASSERT_NE(rgba, nullptr);
    CDColor colour = MakeCDColor(static_cast<int>(rgba->red * 255 + 0.5), static_cast<int>(rgba->green * 255 + 0.5),
                                 static_cast<int>(rgba->blue * 255 + 0.5));
    gdk_rgba_free(rgba);
    EXPECT_TRUE(Near(seen.shown, colour)) << "mapped, the dialog shows " << Hex(seen.shown) << " instead of "
                                          << Hex(colour);
    dialog.CloseDialog(1);
  });
}

}  // namespace
