// Tab bars: adding tabs with pages, selecting them, the layout of the tabs
// and their close buttons, scrolling, tool tips, closing a tab by its
// button, and the tab list at the bar's right end.
#include <gtest/gtest.h>

#include <cstring>

#include "ControlTestSupport.h"
#include "ui/FilterParamGroup.h"
#include "ui/TabBar.h"
#include "ui/TabDropDown.h"

using namespace uitest;

namespace {

// A bar like the preview tab bar: more tabs, scrolling, a tab list; closing
// a tab deletes it; the context menu is recorded instead of shown.
class CClosingTabBar : public CTabBar {
 public:
  explicit CClosingTabBar(CGenericContainer* parent, bool withList = false) : CTabBar(parent) {
    if (withList) {
      SetTabList(new CTabDropDown(parent, UI_TEXT(""), this, nullptr));
      ShowTabList(true);
      SetScrolling(true);
      SetLeftMargin(10);
      SetTopBorder(false);
    }
  }
  int GetMaxElementsCount() override { return maxTabs; }
  void OnCloseButtonPressed(int index) override {
    closed.push_back(index);
    if (deleteOnClose) DeleteElement(index);
  }
  void ShowPopupMenu(CDPoint*) override { menuShownWithTab = GetSelectIndex(); }
  int maxTabs = 40;
  bool deleteOnClose = false;
  std::vector<int> closed;
  int menuShownWithTab = -1;
};

class CUndoDialog : public CTestDialog {
 public:
  void ProcessControls(bool) override { ++processed; }
  void AddToUndo(bool, CTabStrip*) override { ++undoSteps; }
  int processed = 0, undoSteps = 0;
};

int TextWidth(CGenericControl* c, const UIChar* text) {
  int w = 0, h = 0;
  MacControlDC::GetTextSize(c, text, c->GetFont(), w, h, false);
  return w;
}

// Lays the bar's tabs out as drawing does.
void DrawBar(CTabBar* bar, int width = 400) {
  CCanvas canvas(width, 26);
  MacControlDC dc(bar);
  bar->OnDraw(&dc);
}

TEST(TabBar, TabsPagesAndSelection) {
  CUndoDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetHeight(), 26);
  EXPECT_EQ(bar->GetPadding(), 0);
  // The short caption is the bar's own copy.
  wchar_t shortText[16];
  std::wcscpy(shortText, L"One");
  CTabStrip* one = bar->AddTab(UI_TEXT("Tab one"), shortText, UI_TEXT("The first"), true);
  std::wcscpy(shortText, L"XXX");
  CTabStrip* two = bar->AddTab(UI_TEXT("Tab two"), UI_TEXT("Two"), UI_TEXT("The second"), true);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(std::wstring(bar->GetTabText(0, true)), L"One");
  EXPECT_EQ(std::wstring(bar->GetTabText(1, false)), L"Tab two");
  // The pages lie in one free-form tab group beside the bar.
  CFilterParamGroup* pages = bar->GetTabGroup();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetOwner(), group);
  EXPECT_EQ(pages->GetDirection(), ALIGN_FREEFORM);
  EXPECT_EQ(one->GetPage()->GetOwner(), pages);
  EXPECT_TRUE(bar->SelectTab(1));
  EXPECT_FALSE(one->GetPage()->IsVisible());
  EXPECT_TRUE(two->GetPage()->IsVisible());
  for (int index : {-1, 2}) {
    EXPECT_FALSE(bar->SelectTab(index));
    EXPECT_EQ(bar->GetSelectIndex(), 1);
    EXPECT_TRUE(two->GetPage()->IsVisible());
  }
}

TEST(TabBar, AFullBarTakesNoTabAndLeavesNoPageBehind) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  for (int i = 0; i < 40; ++i) ASSERT_NE(bar->AddTab(UI_TEXT("t"), UI_TEXT("t"), UI_TEXT(""), false), nullptr);
  EXPECT_EQ(bar->AddTab(UI_TEXT("t"), UI_TEXT("t"), UI_TEXT(""), false), nullptr);
  EXPECT_EQ(bar->GetTabCount(), 40);
  EXPECT_EQ(bar->AddTab(UI_TEXT("t"), UI_TEXT("t"), UI_TEXT(""), true), nullptr);
  EXPECT_EQ(bar->GetTabGroup(), nullptr);
  // A parent that refuses the tab group: the tab comes without a page.
  CTestDialog other;
  CFilterParamGroup* full = other.AddGroup(UI_TEXT(""));
  CTabBar* second = full->AddTabBar();
  while (full->GetElementsCount() < full->GetMaxElementsCount()) full->AddGroup(UI_TEXT(""));
  CTabStrip* strip = second->AddTab(UI_TEXT("t"), UI_TEXT("t"), UI_TEXT(""), true);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetPage(), nullptr);
  EXPECT_EQ(second->GetTabGroup(), nullptr);
}

TEST(TabBar, TabsAreSizedByTheirTextAndPlacedFromTheLeftMargin) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  CDRect r = MakeCDRect(0, 0, 26, 400);
  bar->SetRect(&r);
  for (const UIChar* t : {UI_TEXT("Before"), UI_TEXT("After")}) bar->AddTab(t, t, t, false);
  DrawBar(bar);
  CDRect first = *bar->GetTab(0)->GetRect(), second = *bar->GetTab(1)->GetRect();
  EXPECT_EQ(first, MakeCDRect(26 - 21, 6, 26, 6 + TextWidth(bar, UI_TEXT("Before")) + 13));
  EXPECT_EQ(second.left, first.right + 3);
  EXPECT_EQ(RectWidth(second), TextWidth(bar, UI_TEXT("After")) + 13);
  // With close buttons the tabs are 2 narrower and 15 wider for the button
  // when it is shown.
  bar->SetCloseButton(true);
  DrawBar(bar);
  first = *bar->GetTab(0)->GetRect();
  EXPECT_EQ(RectWidth(first), TextWidth(bar, UI_TEXT("Before")) + 11 + 15);
  // The button ends the tab; on the selected tab it moves up and left with
  // the caption.
  CTabCloseButton* close = bar->GetTab(1)->GetCloseButton();
  EXPECT_TRUE(close->IsVisible());
  EXPECT_EQ(RectWidth(*close->GetRect()), 15);
  EXPECT_EQ(close->GetRect()->right, bar->GetTab(1)->GetRect()->right);
  EXPECT_EQ(bar->GetTab(0)->GetCloseButton()->GetRect()->right, first.right - 1);
  // A tab height of 0 takes the text height + 6.
  bar->SetTabHeight(0);
  DrawBar(bar);
  int tw = 0, th = 0;
  MacControlDC::GetTextSize(bar, UI_TEXT("Before"), bar->GetFont(), tw, th, false);
  EXPECT_EQ(RectHeight(*bar->GetTab(0)->GetRect()), th + 4);
}

TEST(TabBar, CloseButtonsOnlyWithTwoTabsAndOnlyTheSelectedOneWhenTheyDoNotFit) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  bar->SetCloseButton(true);
  CDRect r = MakeCDRect(0, 0, 26, 200);
  bar->SetRect(&r);
  bar->AddTab(UI_TEXT("Preview 1"), UI_TEXT("1"), UI_TEXT(""), false);
  DrawBar(bar, 200);
  EXPECT_FALSE(bar->GetTab(0)->GetCloseButton()->IsVisible());
  for (int i = 0; i < 3; ++i) bar->AddTab(UI_TEXT("Preview 2"), UI_TEXT("2"), UI_TEXT(""), false);
  bar->SelectTab(2);
  DrawBar(bar, 200);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->GetTab(i)->GetCloseButton()->IsVisible(), i == 2) << i;
}

TEST(TabBar, ScrollingRevealsTheSelectedTabInStepsOf50) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  bar->SetScrolling(true);
  CDRect r = MakeCDRect(0, 0, 26, 300);
  bar->SetRect(&r);
  CTabStrip* tab = bar->AddTab(UI_TEXT("t"), UI_TEXT("t"), UI_TEXT(""), false);
  struct Case {
    int right, offset;
  };
  for (Case c : {Case{301, 50}, Case{351, 100}, Case{300, 0}}) {
    CDRect t = MakeCDRect(5, c.right - 40, 26, c.right);
    tab->SetRect(&t);
    bar->SetScrollOffset(0);
    bar->EnsureVisible(0, false);
    EXPECT_EQ(bar->GetScrollOffset(), c.offset) << c.right;
  }
  // Back to the left: a tab left of the visible part scrolls it back.
  CDRect t = MakeCDRect(5, 20, 26, 60);
  tab->SetRect(&t);
  bar->SetScrollOffset(100);
  bar->EnsureVisible(0, false);
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  bar->SetScrollOffset(30);
  bar->ScrollLeft();
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  bar->ScrollRight();
  EXPECT_EQ(bar->GetScrollOffset(), 50);
  // Without scrolling nothing moves.
  bar->SetScrolling(false);
  bar->SetScrollOffset(0);
  t = MakeCDRect(5, 400, 26, 450);
  tab->SetRect(&t);
  bar->EnsureVisible(0, false);
  EXPECT_EQ(bar->GetScrollOffset(), 0);
}

TEST(TabBar, PressesSelectTabsAndCloseButtonsCloseOnlyWhenReleasedOverThem) {
  CUndoDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  auto* bar = static_cast<CClosingTabBar*>(group->AddElementSafe(new CClosingTabBar(group)));
  bar->SetCloseButton(true);
  CDRect r = MakeCDRect(0, 0, 26, 400);
  bar->SetRect(&r);
  for (const UIChar* t : {UI_TEXT("One"), UI_TEXT("Two"), UI_TEXT("Three")}) bar->AddTab(t, t, t, false);
  DrawBar(bar);
  CDRect second = *bar->GetTab(1)->GetRect();
  CDPoint onSecond = MakeCDPoint(15, second.left + 5);
  bar->OnMouseDown(&onSecond);
  bar->OnMouseUp(&onSecond);
  EXPECT_EQ(bar->GetSelectIndex(), 1);
  EXPECT_EQ(dialog.processed, 1);
  EXPECT_EQ(dialog.undoSteps, 1);
  DrawBar(bar);
  CDRect button = *bar->GetTab(2)->GetCloseButton()->GetRect();
  CDPoint onButton = MakeCDPoint((button.top + button.bottom) / 2, (button.left + button.right) / 2);
  // Moving over it makes it hot; pressing and releasing elsewhere closes
  // nothing.
  bar->OnMouseMove(&onButton);
  EXPECT_TRUE(bar->GetTab(2)->GetCloseButton()->IsHot());
  bar->OnMouseDown(&onButton);
  EXPECT_TRUE(bar->GetTab(2)->GetCloseButton()->IsPressed());
  EXPECT_EQ(bar->GetSelectIndex(), 1);
  bar->OnMouseUp(&onSecond);
  EXPECT_TRUE(bar->closed.empty());
  EXPECT_FALSE(bar->GetTab(2)->GetCloseButton()->IsPressed());
  // Released over it: that tab is closed.
  bar->deleteOnClose = true;
  bar->OnMouseDown(&onButton);
  bar->OnMouseUp(&onButton);
  EXPECT_EQ(bar->closed, (std::vector<int>{2}));
  EXPECT_EQ(bar->GetTabCount(), 2);
  EXPECT_TRUE(dialog.actions.empty());
  // A right press selects the tab under it before the menu.
  CDRect first = *bar->GetTab(0)->GetRect();
  CDPoint onFirst = MakeCDPoint(15, first.left + 3);
  bar->OnRMouseDown(&onFirst);
  EXPECT_EQ(bar->menuShownWithTab, 0);
}

TEST(TabBar, TheHoveredTabsToolTipFollowsTheScrollOffset) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  CDRect r = MakeCDRect(0, 0, 26, 400);
  bar->SetRect(&r);
  bar->AddTab(UI_TEXT("One"), UI_TEXT("1"), UI_TEXT("The first tab"), false);
  bar->AddTab(UI_TEXT("Two"), UI_TEXT("2"), UI_TEXT("The second tab"), false);
  DrawBar(bar);
  CDRect second = *bar->GetTab(1)->GetRect();
  CDPoint p = MakeCDPoint(15, second.left + 2);
  bar->OnMouseMove(&p);
  EXPECT_EQ(ToolTipOf(bar), L"The second tab");
  bar->SetScrollOffset(20);
  CDPoint shifted = MakeCDPoint(15, second.left - 18);
  EXPECT_EQ(std::wstring(bar->GetToolTip(&shifted)), L"The second tab");
  CDRect tip;
  bar->GetToolTipRect(&shifted, &tip);
  EXPECT_EQ(tip.left, second.left - 20);
  EXPECT_EQ(tip.right, second.right - 20);
}

TEST(TabBarDrawing, TheSelectedTabIsDrawnOnTopInTheParentsColour) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CTabBar* bar = group->AddTabBar();
  CDRect r = MakeCDRect(0, 0, 26, 300);
  bar->SetRect(&r);
  for (const UIChar* t : {UI_TEXT("One"), UI_TEXT("Two")}) bar->AddTab(t, t, t, false);
  bar->SelectTab(1);
  CCanvas canvas(300, 26);
  MacControlDC dc(bar);
  bar->OnDraw(&dc);
  CDRect one = *bar->GetTab(0)->GetRect(), two = *bar->GetTab(1)->GetRect();
  // The faces: the selected one ends in the parent's colour at its bottom
  // row; the other starts lighter than the 3D dark colour at its top.
  CDColor parent = group->GetBackgroundColor(&dc);
  EXPECT_EQ(canvas.Pixel(two.right - 3, two.bottom - 1), parent);
  EXPECT_EQ(canvas.Pixel(one.left + 3, one.top), dc.Lighten3DColor(dc.Get3DDarkColor()));
  // The outline of the selected tab: light, with its upper corners cut; the
  // line along the bottom of the bar.
  EXPECT_EQ(canvas.Pixel(two.left, two.top + 5), dc.Get3DLightColor());
  EXPECT_EQ(canvas.Pixel(200, 25), dc.Get3DLightColor());
  EXPECT_EQ(canvas.Pixel(200, 24), dc.Get3DDarkColor());
  EXPECT_EQ(canvas.Pixel(200, 0), dc.Darken3DColor(dc.GetTabBgColor()));  // the top border
  EXPECT_EQ(canvas.Pixel(200, 10), dc.GetTabBgColor());
}

// The tab list beside a bar with more tabs than fit, in a window.
class TabList : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(); }
  CTestDialog dialog;
  CClosingTabBar* bar = nullptr;
  CTabDropDown* list() { return static_cast<CTabDropDown*>(bar->GetTabList()); }
};

TEST_F(TabList, EntriesFollowTheTabsAndSpinButtonsScrollTheBar) {
  dialog.declare = [&](CTestDialog* d) {
    CFilterParamGroup* group = d->AddGroup(UI_TEXT(""));
    bar = static_cast<CClosingTabBar*>(group->AddElementSafe(new CClosingTabBar(group, true)));
    bar->maxTabs = 100;
    CDRect r = MakeCDRect(10, 10, 36, 410);
    bar->SetRect(&r);
  };
  RunModal(&dialog, [&] {
    ASSERT_NE(list(), nullptr);
    // The tabs leave the rightmost 63 pixels to the list.
    EXPECT_EQ(*bar->GetRect(), MakeCDRect(10, 11, 36, 347));
    EXPECT_EQ(*list()->GetRect(), MakeCDRect(11, 348, 35, 409));
    bar->AddTab(UI_TEXT("Preview 1"), UI_TEXT("1"), UI_TEXT(""), false);
    bar->RedrawControl(true, false);
    DrawBar(bar, 336);
    list()->Refresh();
    // Nothing hidden: both spin buttons and the arrow are disabled.
    EXPECT_FALSE(list()->GetNextButton()->IsEnabled());
    EXPECT_FALSE(list()->GetPreviousButton()->IsEnabled());
    EXPECT_FALSE(list()->GetArrowButton()->IsEnabled());
    for (int i = 2; i <= 12; ++i) {
      std::wstring name = L"Preview " + std::to_wstring(i);
      bar->AddTab(name.c_str(), name.c_str(), UI_TEXT(""), false);
    }
    bar->RedrawControl(true, false);
    DrawBar(bar, 336);
    list()->Refresh();
    EXPECT_EQ(list()->GetTree()->GetRoot()->GetSize(), 12);
    // Tabs hidden to the right only: next and the arrow are enabled.
    EXPECT_TRUE(bar->CanScrollRight());
    EXPECT_TRUE(list()->GetNextButton()->IsEnabled());
    EXPECT_FALSE(list()->GetPreviousButton()->IsEnabled());
    EXPECT_TRUE(list()->GetArrowButton()->IsEnabled());
    // Holding next scrolls at the press and on every repeat tick.
    CUIPoint p = At(5, 5);
    CCocoaUI::proxy->Control_DoMouseDown(list()->GetNextButton(), &p, 1);
    EXPECT_EQ(bar->GetScrollOffset(), 50);
    list()->GetNextButton()->OnRepeatTimer();
    EXPECT_EQ(bar->GetScrollOffset(), 100);
    CCocoaUI::proxy->Control_DoMouseUp(list()->GetNextButton(), &p);
    EXPECT_FALSE(list()->GetNextButton()->GetRepeatTimer()->IsRunning());
    // Choosing a tab in the list selects it; the selected one changes
    // nothing.
    CTreeControl* tree = list()->GetTree();
    tree->SetSelection(tree->GetRoot()->GetItem(11), true, true);
    EXPECT_EQ(bar->GetSelectIndex(), 11);
    int offset = bar->GetScrollOffset();
    tree->SetSelection(tree->GetRoot()->GetItem(11), true, true);
    EXPECT_EQ(bar->GetSelectIndex(), 11);
    EXPECT_EQ(bar->GetScrollOffset(), offset);
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetItem(11));
    dialog.CloseDialog(1);
  });
}

}  // namespace
