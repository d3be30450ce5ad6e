// The drawn geometry of the value-bound controls, in image surfaces: the
// slider's track and thumb, the number box focused and not, the value box's
// arrow part by font, and a tab's height and close cross.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/SliderBar.h"
#include "ui/TabBar.h"
#include "ui/ValueDropDownBox.h"
#include "ui/ValueEditBox.h"

using namespace uitest;

namespace {

TEST(SliderDrawing, TheThumbIsAHouseEightPixelsWideAtTheValuesPosition) {
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', 0, 100, 25);
  CFilterSlider slider(&dialog, UI_TEXT("Detail"), &value);
  CDRect r = MakeCDRect(0, 0, 20, 300);
  slider.SetRect(&r);
  CCanvas canvas(300, 20);
  MacControlDC dc(&slider);
  slider.OnDraw(&dc);
  int x = slider.GetBar()->GetThumbPos();
  EXPECT_EQ(x, 80 + (25 * 154 + 50) / 100);
  // The thumb: white below its tip and across its shoulders, its base a
  // line of the dark border colour from x - 4 to x + 4 at the track's centre
  // + 5 (the track frame runs from m - 1 to m + 3, m = 10: centre 11).
  auto light = [&](int px, int py) { return CDColorRed(canvas.Pixel(px, py)) > 150; };
  EXPECT_EQ(canvas.Pixel(x, 8), dc.GetWhiteColor());
  for (int dx = -2; dx <= 2; ++dx) EXPECT_TRUE(light(x + dx, 10)) << dx;
  for (int dx = -3; dx <= 3; ++dx) EXPECT_EQ(canvas.Pixel(x + dx, 16), dc.Get3DDarkBorderColor()) << dx;
  EXPECT_NE(canvas.Pixel(x + 6, 16), dc.Get3DDarkBorderColor());
  EXPECT_EQ(canvas.Pixel(x - 7, 5), slider.GetBackgroundColor(&dc));
  EXPECT_EQ(canvas.Pixel(x + 7, 5), slider.GetBackgroundColor(&dc));
  // A disabled slider's track is filled with the 3D dark colour.
  slider.EnableControl(false);
  CCanvas off(300, 20);
  slider.OnDraw(&dc);
  EXPECT_EQ(off.Pixel(100, 11), dc.Get3DDarkColor());
}

TEST(EditBoxDrawing, FocusedWhiteFieldWithTheCaretAfterTheLastCharacter) {
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', 0, 100, 42);
  CFilterSlider slider(&dialog, UI_TEXT("Detail"), &value);
  CDRect r = MakeCDRect(0, 0, 20, 300);
  slider.SetRect(&r);
  MacControlDC ref(&slider);
  // Unfocused: the text on the slider's background, no frame.
  {
    CCanvas canvas(300, 20);
    MacControlDC dc(&slider);
    slider.OnDraw(&dc);
    EXPECT_EQ(canvas.Pixel(243, 10), slider.GetBackgroundColor(&ref));
  }
  dialog.SetStoredFocusControl(&slider);
  slider.GetEditBox()->SetCaret(2);
  CCanvas canvas(300, 20);
  MacControlDC dc(&slider);
  slider.OnDraw(&dc);
  // The box 241..281: white inside its frame, the caret one pixel left of
  // the text's right edge (279).
  EXPECT_EQ(canvas.Pixel(245, 10), dc.GetWhiteColor());
  EXPECT_EQ(canvas.Pixel(278, 10), dc.GetBlackColor());
  // It runs from the text rectangle's top (2) to its bottom - 1 (17).
  EXPECT_EQ(canvas.Pixel(278, 2), dc.GetBlackColor());
  EXPECT_EQ(canvas.Pixel(278, 17), dc.GetBlackColor());
  EXPECT_NE(canvas.Pixel(278, 18), dc.GetBlackColor());
  // A selection: the band in the 3D light colour.
  slider.GetEditBox()->SetAnchor(0);
  CCanvas selected(300, 20);
  slider.OnDraw(&dc);
  const int* b = slider.GetEditBox()->GetBoundaries();
  EXPECT_EQ(selected.Pixel(b[0], 3), dc.Get3DLightColor());
  dialog.SetStoredFocusControl(nullptr);
}

TEST(ValueBoxDrawing, TheArrowPartIs19PixelsOr15ForSmallFonts) {
  for (int font : {0, 8}) {
    CTestDialog dialog;
    int value = 0;
    CFilterDropDown dd(&dialog, UI_TEXT(""), &value);
    dd.SetFont(font);
    dd.AddEntry(UI_TEXT("Natural"));
    CDRect r = MakeCDRect(0, 0, 23, 280);
    dd.SetRect(&r);
    CCanvas canvas(280, 23);
    MacControlDC dc(&dd);
    dd.OnDraw(&dc);
    // The arrow is centred in the arrow part, the rightmost 19 (15)
    // pixels: its middle row is filled in the text colour there.
    int arrow = font == 8 ? 15 : 19;
    int centre = (280 - arrow + 280) / 2;
    for (int dx : {-1, 0, 1}) EXPECT_EQ(canvas.Pixel(centre + dx, 11), dc.GetTextColor()) << font << " " << dx;
  }
}

TEST(TabDrawing, TabsAre21HighWithACrossOnTheirCloseButton) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  bar->SetCloseButton(true);
  CDRect r = MakeCDRect(0, 0, 26, 400);
  bar->SetRect(&r);
  for (const UIChar* t : {UI_TEXT("One"), UI_TEXT("Two")}) bar->AddTab(t, t, t, false);
  CCanvas canvas(400, 26);
  MacControlDC dc(bar);
  bar->OnDraw(&dc);
  CDRect tab = *bar->GetTab(1)->GetRect();
  EXPECT_EQ(RectHeight(tab), 21);
  EXPECT_EQ(tab.top, 5);
  // The unselected tab's outline: its top edge one row above its rectangle.
  EXPECT_EQ(canvas.Pixel((tab.left + tab.right) / 2, tab.top - 1), dc.Get3DDarkColor());
  // The cross: 5 x 5 centred in the button, in the text colour.
  CDRect button = *bar->GetTab(1)->GetCloseButton()->GetRect();
  int x = button.left + (RectWidth(button) - 5) / 2, y = button.top + (RectHeight(button) - 5) / 2;
  EXPECT_EQ(canvas.Pixel(x, y - 1), dc.GetTextColor());
  EXPECT_EQ(canvas.Pixel(x + 5, y + 4), dc.GetTextColor());
  EXPECT_EQ(canvas.Pixel(x + 5, y - 1), dc.GetTextColor());
  EXPECT_EQ(canvas.Pixel(x, y + 4), dc.GetTextColor());
}

}  // namespace
