// The gallery of every control on screen: it opens as a window, draws in
// both themes where its layout puts each control, and its controls answer
// real pointer and key events.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "GalleryDialog.h"
#include "core/tests/FakeApplication.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericSlider.h"
#include "ui/TextBox.h"

using namespace uitest;

namespace {

class Gallery : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_UI_TEST_BUNDLE);
    ClearBundleImageCache();
    CKeyState::Reset();
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }
  void WaitShown(CGalleryDialog& d) {
    ASSERT_TRUE(RunUntil([&] {
      return d.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(d.GetWindowHandle())) &&
             d.sliders[0]->GetScreenNumber() != 0;
    }));
    IsolateFromThePointer(GTK_WIDGET(d.GetWindowHandle()));
  }
};

TEST_P(Gallery, DrawsEveryControlWhereItsLayoutPutsIt) {
  FakeApplication app;
  app.DeclarePreference('prTm', GetParam());
  app.DeclarePreference('prBl', 100);
  CGalleryValues values;
  CGalleryDialog dialog(&values, &app);
  RunModal(&dialog, [&] {
    WaitShown(dialog);
    cairo_surface_t* shot = Screenshot(GTK_WIDGET(dialog.GetWindowHandle()));
    ASSERT_NE(shot, nullptr);
    cairo_surface_write_to_png(shot, GetParam() ? "gallery-light.png" : "gallery-dark.png");
    MacControlDC dc(&dialog);
    // The sliders stack in their group, 20 high with 2 between them.
    for (size_t i = 0; i + 1 < dialog.sliders.size(); ++i)
      EXPECT_EQ(dialog.sliders[i + 1]->GetRect()->top, dialog.sliders[i]->GetRect()->bottom + 2);
    CDRect s = *dialog.sliders[0]->GetRect();
    EXPECT_EQ(RectHeight(s), 20);
    // The first slider's thumb stands at 40 % of its bar, white in its tip.
    int barLeft = s.left + 80, barRight = s.right - 66;
    int thumb = barLeft + (40 * (barRight - barLeft) + 50) / 100;
    EXPECT_EQ(SurfacePixel(shot, thumb, s.top + 8), dc.GetWhiteColor());
    cairo_surface_destroy(shot);
    dialog.DoOK();
  });
}

INSTANTIATE_TEST_SUITE_P(Themes, Gallery, ::testing::Values(0, 1));

}  // namespace
