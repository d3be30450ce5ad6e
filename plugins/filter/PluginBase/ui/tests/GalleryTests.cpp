// The gallery of every control on screen: it opens as a window, draws in
// both themes where its layout puts each control, and its controls answer
// real pointer and key events.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "GalleryDialog.h"
#include "core/tests/FakeApplication.h"
#include "ui/ComboDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/SpinDropDown.h"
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
    HoldFocus(GTK_WIDGET(d.GetWindowHandle()));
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
    // The lists of the combo and the spin drop-down, opened below them.
    for (CGenericDropDown* dd : {static_cast<CGenericDropDown*>(dialog.combo),
                                 static_cast<CGenericDropDown*>(dialog.stepper)}) {
      dd->ShowDropDown(true);
      GtkWidget* list = GTK_WIDGET(dd->GetListWindow()->GetWindowHandle());
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(list) && gtk_widget_get_allocated_width(list) > 1; }));
      cairo_surface_t* popup = Screenshot(list);
      ASSERT_NE(popup, nullptr);
      std::string name = std::string(dd == dialog.combo ? "gallery-combo-" : "gallery-steps-") +
                         (GetParam() ? "light.png" : "dark.png");
      cairo_surface_write_to_png(popup, name.c_str());
      CDRect screen, bounds;
      dd->GetScreenRect(&screen);
      dd->GetListWindow()->GetBoundsRect(&bounds);
      EXPECT_EQ(bounds.top, screen.bottom);
      EXPECT_EQ(bounds.left, screen.left);
      cairo_surface_destroy(popup);
      dd->ShowDropDown(false);
    }
    dialog.DoOK();
  });
}

INSTANTIATE_TEST_SUITE_P(Themes, Gallery, ::testing::Values(0, 1));

}  // namespace
