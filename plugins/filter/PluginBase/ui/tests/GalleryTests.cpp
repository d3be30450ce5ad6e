// The gallery of every control on screen: it opens as a window, draws in
// both themes where its layout puts each control, and its controls answer
// real pointer and key events.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "GalleryDialog.h"
#include "core/tests/FakeApplication.h"
#include "ui/ComboDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/SpinDropDown.h"
#include "ui/TreeControl.h"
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
  static void WaitShown(CGalleryDialog& d) {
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
    uitest::SavePicture(shot, GetParam() ? "gallery-light.png" : "gallery-dark.png");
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
      uitest::SavePicture(popup, name.c_str());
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

using GalleryEvents = Gallery;

GtkWidget* ViewOf(CGenericControl* c) { return GTK_WIDGET(c->GetControlHandle()); }

// A real click at a point of a control's view, the pointer arriving first.
// (A second click on the same view within the double-click time would be a
// double click.)
void RealClick(CGenericControl* c, int x, int y) {
  SendCrossing(ViewOf(c), GDK_ENTER_NOTIFY, x, y);
  SendMotion(ViewOf(c), x, y);
  SendClick(ViewOf(c), x, y);
}

TEST_F(GalleryEvents, EveryKindOfControlAnswersRealPointerAndKeyEvents) {
  CGalleryValues values;
  CGalleryDialog dialog(&values);
  RunModal(&dialog, [&] {
    WaitShown(dialog);
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    // Sliders: a drag on the bar, the announcement of each change.
    CFilterSlider* detail = dialog.sliders[0];
    int announced = dialog.announcements;
    SendButton(ViewOf(detail), GDK_BUTTON_PRESS, 1, 100, 10);
    SendMotion(ViewOf(detail), 234, 10, GDK_BUTTON1_MASK);
    SendButton(ViewOf(detail), GDK_BUTTON_RELEASE, 1, 234, 10, GDK_BUTTON1_MASK);
    EXPECT_EQ(values.Get(kGalleryDetail)->GetInt(), 100);
    EXPECT_GT(dialog.announcements, announced);
    // Keys go to the focused slider: Down with Shift steps by 10.
    SendKey(window, GDK_KEY_Shift_L, true);
    SendKeyStroke(window, GDK_KEY_Down);
    SendKey(window, GDK_KEY_Shift_L, false);
    EXPECT_EQ(values.Get(kGalleryDetail)->GetInt(), 90);
    PastDoubleClickTime();
    // Check boxes and radio buttons.
    RealClick(dialog.smooth, 5, 8);
    EXPECT_EQ(values.Get(kGallerySmooth)->GetInt(), 0);
    RealClick(dialog.radios[2], 5, 8);
    EXPECT_EQ(values.grain, 2);
    RealClick(dialog.imageChecks[1], 12, 12);
    EXPECT_EQ(values.lockB, 1);
    // Tabs: a click on the second tab shows its page; its close button
    // closes it.
    CGalleryTabBar* tabs = dialog.tabs;
    CDRect second = *tabs->GetTab(1)->GetRect();
    RealClick(tabs, second.left + 10 - tabs->GetScrollOffset(), 15);
    EXPECT_EQ(tabs->GetSelectIndex(), 1);
    ASSERT_TRUE(RunUntil([&] { return tabs->GetTab(1)->GetCloseButton()->IsVisible(); }));
    PastDoubleClickTime();
    CDRect close = *tabs->GetTab(1)->GetCloseButton()->GetRect();
    RealClick(tabs, (close.left + close.right) / 2, (close.top + close.bottom) / 2);
    EXPECT_EQ(tabs->GetTabCount(), 5);
    EXPECT_EQ(std::wstring(tabs->GetTabText(1, false)), L"Preview 3");
    // The preset tree: a click selects, F2 renames in place, Command-Return
    // keeps the typed name.
    CGalleryPresetTree* tree = dialog.tree;
    RealClick(tree, 100, 30);  // the second row
    CTreeItem* selected = tree->GetSelection();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->name, L"Default");
    SendKeyStroke(window, GDK_KEY_F2);
    ASSERT_TRUE(tree->GetEditBox()->IsVisible());
    GtkEntry* entry = GTK_ENTRY(ViewOf(tree->GetEditBox()));
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    for (guint key : {GDK_KEY_M, GDK_KEY_i, GDK_KEY_s, GDK_KEY_t}) SendKeyStroke(window, key);
    SendKey(window, GDK_KEY_Control_L, true);
    SendKeyStroke(window, GDK_KEY_Return);
    SendKey(window, GDK_KEY_Control_L, false);
    EXPECT_EQ(selected->name, L"Mist");
    EXPECT_EQ(tree->renames, 1);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    // The check-box tree: unchecking Night Scene leaves its group mixed.
    CCheckboxTreeControl* checks = dialog.checkTree;
    const CDRect& box = *checks->GetCheckboxes()[2]->GetRect();
    RealClick(checks, box.left + 6, box.top + 6);
    CTreeItem* generic = checks->GetRoot()->GetItem(0);
    EXPECT_EQ(generic->GetItem(1)->checked, 0);
    EXPECT_EQ(generic->checked, -1);
    // The scroll view: a click on its vertical bar's down arrow scrolls.
    CGalleryCanvas* canvas = dialog.canvas;
    CDRect dec, inc, before, after, thumb;
    canvas->GetVerticalBar()->GetRects(dec, inc, before, after, thumb);
    RealClick(canvas, (inc.left + inc.right) / 2, (inc.top + inc.bottom) / 2);
    EXPECT_GT(canvas->GetPos().y, 0);
    // The list drop-down's wheel and the spin drop-down's buttons.
    values.Get(kGalleryMode)->SetInt(0);
    SendScroll(ViewOf(dialog.mode), GDK_SCROLL_DOWN, 150, 10);
    EXPECT_EQ(values.Get(kGalleryMode)->GetInt(), 1);
    int step = values.step;
    RealClick(dialog.stepper->GetNextButton(), 10, 10);
    EXPECT_EQ(values.step, step + 1);
    dialog.DoOK();
  });
  EXPECT_EQ(dialog.GetDialogResult(), 1);
}

}  // namespace
