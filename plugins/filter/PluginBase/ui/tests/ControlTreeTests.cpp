// The element tree, geometry, state, the layout engine and the context-menu
// providers, without windows.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/Preferences.h"
#include "core/tests/FakeApplication.h"
#include "ui/ContextMenu.h"
#include "ui/FilterParamGroup.h"

using namespace uitest;

namespace {

// Counts its own destructions.
class CountedControl : public CGenericControl {
 public:
  // Width and height are optional because the tests here only need the control as something to own
  // and delete. Passing null for deaths makes a control whose destruction is not counted.
  CountedControl(CGenericControl* parent, int* deaths, int width = 0, int height = 0)
      : CGenericControl(parent, nullptr), m_deaths(deaths) {
    SetWidth(width);
    SetHeight(height);
  }
  ~CountedControl() override {
    // The counter is outside the control, so it can still be read after the control is gone. It
    // must outlive every control that points at it.
    if (m_deaths) ++*m_deaths;
  }

 private:
  int* m_deaths;
};

TEST(ElementList, FortyElementsAtMostAndSafeAddsDeleteWhatIsRefused) {
  // Declared outside the inner block so that it survives the dialog and can be checked after the
  // dialog's destructor has deleted the children.
  int deaths = 0;
  {
    CTestDialog dialog;
    for (int i = 0; i < 40; ++i) ASSERT_NE(dialog.AddElementSafe(new CountedControl(&dialog, &deaths)), nullptr);
    EXPECT_EQ(dialog.GetElementsCount(), 40);
    // A local control with no counter: the plain AddElement and InsertElement return false and
    // leave it to its owner, so it must not be deleted by the dialog or appear in the total.
    CountedControl extra(&dialog, nullptr);
    EXPECT_FALSE(dialog.AddElement(&extra));
    EXPECT_FALSE(dialog.InsertElement(nullptr, &extra));
    // The safe variants take ownership even when they fail. The refused control is deleted at once
    // and null comes back, so the caller has no pointer to clean up.
    EXPECT_EQ(dialog.AddElementSafe(new CountedControl(&dialog, &deaths)), nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dialog.InsertElementSafe(nullptr, new CountedControl(&dialog, &deaths)), nullptr);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(dialog.GetElementsCount(), 40);
  }
  // Deleting the dialog deletes the whole tree.
  EXPECT_EQ(deaths, 42);
}

TEST(ElementList, InsertRemoveAndDelete) {
  CTestDialog dialog;
  auto* a = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
  auto* b = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
  auto* c = new CGenericControl(&dialog, nullptr);
  // The new element goes in front of the one given, so the order becomes a, c, b.
  ASSERT_TRUE(dialog.InsertElement(b, c));
  EXPECT_EQ(dialog.GetElement(0), a);
  EXPECT_EQ(dialog.GetElement(1), c);
  EXPECT_EQ(dialog.GetElement(2), b);
  auto* first = new CGenericControl(&dialog, nullptr);
  // A null reference element means the front of the list, not the end.
  ASSERT_TRUE(dialog.InsertElement(nullptr, first));
  EXPECT_EQ(dialog.GetFirstElement(), first);
  auto* beforeFirst = new CGenericControl(&dialog, nullptr);
  ASSERT_TRUE(dialog.InsertElement(first, beforeFirst));
  EXPECT_EQ(dialog.GetFirstElement(), beforeFirst);
  CGenericControl stranger(nullptr, nullptr);
  auto* last = new CGenericControl(&dialog, nullptr);
  // A reference element that is not in the list does not make the insert fail: the new element is
  // appended. The order is now beforeFirst, first, a, c, b, last.
  ASSERT_TRUE(dialog.InsertElement(&stranger, last));
  EXPECT_EQ(dialog.GetElement(dialog.GetElementsCount() - 1), last);

  int count = dialog.GetElementsCount();
  EXPECT_EQ(dialog.RemoveElement(-1), nullptr);
  EXPECT_EQ(dialog.RemoveElement(count), nullptr);
  EXPECT_EQ(dialog.GetElementsCount(), count);
  // RemoveElement only unlinks: it returns the element with its sibling link cleared, and the
  // caller must delete it. DeleteElement below unlinks and destroys in one step.
  CGenericControl* removed = dialog.RemoveElement(1);
  EXPECT_EQ(removed, first);
  EXPECT_EQ(removed->GetNextSibling(), nullptr);
  delete removed;
  EXPECT_TRUE(dialog.DeleteElement(0));
  EXPECT_FALSE(dialog.DeleteElement(10));
  // Six elements less the one removed and the one deleted leave four; the failed DeleteElement(10)
  // changes nothing.
  EXPECT_EQ(dialog.GetElementsCount(), count - 2);
  EXPECT_EQ(dialog.GetElement(-1), nullptr);
}

TEST(Geometry, HitTestIsInclusiveAndPositionKeepsTheSize) {
  CGenericControl c(nullptr, nullptr);
  // The rectangle is given as top, left, bottom, right and the points as vertical, horizontal.
  // This one is 30 wide and 40 high.
  CDRect r = MakeCDRect(20, 10, 60, 40);
  c.SetRect(&r);
  // All four corners count as inside, including those on the bottom and right edges; the points
  // one pixel further out are misses.
  for (CDPoint p : {MakeCDPoint(20, 10), MakeCDPoint(60, 40), MakeCDPoint(20, 40), MakeCDPoint(60, 10)})
    EXPECT_TRUE(c.HitTest(&p));
  for (CDPoint p : {MakeCDPoint(19, 10), MakeCDPoint(61, 40), MakeCDPoint(30, 41), MakeCDPoint(30, 9)})
    EXPECT_FALSE(c.HitTest(&p));
  // SetPosition, SetSize and Move take the horizontal value first, unlike the rectangle. Left
  // becomes 100 and top 200, and the size 30 by 40 gives right 130 and bottom 240.
  c.SetPosition(100, 200);
  EXPECT_EQ(*c.GetRect(), MakeCDRect(200, 100, 240, 130));
  c.SetSize(5, 6);
  EXPECT_EQ(*c.GetRect(), MakeCDRect(200, 100, 206, 105));
  // Move adds to the position: left 100 - 100 = 0 and top 200 + 10 = 210, with the size of 5 by 6
  // kept.
  c.Move(-100, 10);
  EXPECT_EQ(*c.GetRect(), MakeCDRect(210, 0, 216, 5));
}

TEST(State, FreezeAndCanShowComeFromAncestors) {
  CTestDialog dialog;
  auto* group = static_cast<CGenericContainer*>(dialog.AddElementSafe(new CGenericContainer(&dialog, nullptr)));
  auto* child = group->AddElementSafe(new CGenericControl(group, nullptr));
  // Only the group is frozen; the child reports frozen because the question is passed up to its
  // ancestors, so thawing the group is enough to thaw it.
  group->SetFreeze(true);
  EXPECT_TRUE(child->IsFrozen());
  group->UnFreeze();
  EXPECT_FALSE(child->IsFrozen());
  dialog.SetCanShow(false);
  child->SetCanShow(true);
  // The qualified call runs the base class's version on the group itself. Group and child now both
  // allow showing, so the false result can only come from the dialog.
  group->CGenericControl::SetCanShow(true);
  EXPECT_FALSE(child->CanShow());
}

TEST(State, TextToolTipAndWidth) {
  CGenericControl c(nullptr, UI_TEXT("Amount"));
  EXPECT_EQ(UIString(c.GetText()), UI_TEXT("Amount"));
  EXPECT_EQ(c.GetTextWidth(), 36);
  // Null text is kept as null rather than turned into an empty string, and its width is 0, so
  // callers of GetText must expect null.
  c.SetText(nullptr);
  EXPECT_EQ(c.GetText(), nullptr);
  EXPECT_EQ(c.GetTextWidth(), 0);
  c.SetToolTip(UI_TEXT("tip"));
  EXPECT_EQ(UIString(c.GetToolTip(nullptr)), UI_TEXT("tip"));
}

// Actions travel up the parent chain to the dialog.
TEST(Actions, ReachTheDialogThroughTheParents) {
  CTestDialog dialog;
  auto* group = static_cast<CGenericContainer*>(dialog.AddElementSafe(new CGenericContainer(&dialog, nullptr)));
  auto* button = static_cast<CGenericButton*>(group->AddElementSafe(new CGenericButton(group, UI_TEXT("Go"))));
  button->SetActionID(4711);
  CDPoint p = MakeCDPoint(1, 1);
  button->OnClicked(&p);
  // An action ID of 0 means the button has no action: the second click sends nothing, so the
  // dialog still has a single entry.
  button->SetActionID(0);
  button->OnClicked(&p);
  EXPECT_EQ(dialog.actions, (std::vector<int>{4711}));
  EXPECT_EQ(dialog.actionSources, (std::vector<CGenericControl*>{button}));
}

// ---------------------------------------------------------------------------
// Layout.

class Layout : public ::testing::Test {
 protected:
  CTestDialog dialog;
  // Adds a child owned by the dialog. Layout follows the order of these calls. By default it
  // stretches on both axes, so the width only matters in a horizontal layout and the height only
  // in a vertical one.
  CGenericControl* Add(int width, int height, ControlAlign h = CONTROL_ALIGN_STRETCH,
                       ControlAlign v = CONTROL_ALIGN_STRETCH) {
    auto* c = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
    c->SetWidth(width);
    c->SetHeight(height);
    c->SetHAlign(h);
    c->SetVAlign(v);
    return c;
  }
};

TEST_F(Layout, EmptyBoundsAreAnEmptyUnion) {
  CDRect bounds, area = MakeCDRect(0, 0, 100, 100);
  dialog.AlignControls(&area, ALIGN_VERTICAL, 5, &bounds);
  // Top and left start at the largest value and bottom and right at the smallest, so a union with
  // any real rectangle gives that rectangle. With no children the result stays inverted, and
  // callers must not read a size from it.
  EXPECT_EQ(bounds, MakeCDRect(32767, 32767, -32767, -32767));
}

TEST_F(Layout, VerticalStacksWithSpacing) {
  auto* a = Add(0, 20);
  auto* b = Add(0, 20);
  auto* c = Add(0, 20);
  CDRect area = MakeCDRect(10, 0, 200, 100);
  // Each top is the previous bottom plus 5: 10, then 10 + 20 + 5 = 35, then 35 + 20 + 5 = 60. The
  // width of 0 is ignored because the children stretch from 0 to 100.
  dialog.AlignControls(&area, ALIGN_VERTICAL, 5);
  EXPECT_EQ(a->GetRect()->top, 10);
  EXPECT_EQ(b->GetRect()->top, 35);
  EXPECT_EQ(c->GetRect()->top, 60);
  EXPECT_EQ(c->GetRect()->bottom, 80);
  EXPECT_EQ(c->GetRect()->left, 0);
  EXPECT_EQ(c->GetRect()->right, 100);
  // The bounds mode measures without moving.
  CDRect bounds, other = MakeCDRect(100, 0, 300, 50);
  dialog.AlignControls(&other, ALIGN_VERTICAL, 5, &bounds);
  // Three heights of 20 and two gaps of 5 make 70, so the bottom is 170; no gap is added after the
  // last child. The children keep their places from the first layout.
  EXPECT_EQ(bounds, MakeCDRect(100, 0, 170, 50));
  EXPECT_EQ(a->GetRect()->top, 10);
}

TEST_F(Layout, FromTheRightLastElementFirstAndReversed) {
  auto* ok = Add(90, 23);
  auto* cancel = Add(90, 23);
  CDRect area = MakeCDRect(0, 0, 43, 480);
  // The last element added takes the right edge: 480 - 90 = 390. After the gap of 5 the one before
  // it runs from 385 - 90 = 295 to 385.
  dialog.AlignControls(&area, ALIGN_HORIZONTAL_RIGHT, 5);
  EXPECT_EQ(cancel->GetRect()->right, 480);
  EXPECT_EQ(cancel->GetRect()->left, 390);
  EXPECT_EQ(ok->GetRect()->right, 385);
  EXPECT_EQ(ok->GetRect()->left, 295);
  // The reversed flag walks the children from first to last, so the first one added now takes the
  // right edge.
  dialog.AlignControls(&area, ALIGN_HORIZONTAL_RIGHT, 5, nullptr, nullptr, true);
  EXPECT_EQ(ok->GetRect()->right, 480);
  EXPECT_EQ(cancel->GetRect()->right, 385);
}

// One row of the alignment table: the paddings given to a child 50 wide and the left and right
// edges expected in an area 101 wide.
struct AlignCase {
  ControlAlign align;
  int pad, startPad, endPad;
  int left, right;
};

// The fixture already derives from testing::Test through Layout, so only the parameter interface
// is added; TestWithParam would bring in a second Test base.
class AxisAlignment : public Layout, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AxisAlignment, PlacesTheChildOnTheOtherAxis) {
  const AlignCase& c = GetParam();
  auto* e = Add(50, 10, c.align);
  e->SetPadding(c.pad);
  e->SetLeftPadding(c.startPad);
  e->SetRightPadding(c.endPad);
  // The odd width of 101 makes the rounding of the centred case visible: (101 - 50) / 2 gives 25.
  CDRect area = MakeCDRect(0, 0, 100, 101);
  dialog.AlignControls(&area, ALIGN_VERTICAL, 0);
  EXPECT_EQ(e->GetRect()->left, c.left);
  EXPECT_EQ(e->GetRect()->right, c.right);
}

// Plain stretch uses only the general padding: 3 to 101 - 3 = 98. Start, end and padded stretch
// add the side paddings: 3 + 7 = 10 on the left and 101 - 3 - 9 = 89 on the right. Centre ignores
// all paddings. A value outside the enumeration fills the whole area, 0 to 101.
INSTANTIATE_TEST_SUITE_P(Table, AxisAlignment,
                         ::testing::Values(AlignCase{CONTROL_ALIGN_STRETCH, 3, 7, 9, 3, 98},
                                           AlignCase{CONTROL_ALIGN_START, 3, 7, 9, 10, 60},
                                           AlignCase{CONTROL_ALIGN_END, 3, 7, 9, 39, 89},
                                           AlignCase{CONTROL_ALIGN_CENTER, 3, 7, 9, 25, 75},
                                           AlignCase{CONTROL_ALIGN_STRETCH_PADDED, 3, 7, 9, 10, 89},
                                           AlignCase{static_cast<ControlAlign>(7), 3, 7, 9, 0, 101}));

TEST_F(Layout, NotLaidOutAndFrozenChildrenTakeNoRoom) {
  auto* a = Add(30, 20);
  // Its horizontal alignment is none while the vertical one keeps the default, so it is left out
  // of a vertical layout but takes part in a horizontal one.
  auto* skipped = Add(30, 20, CONTROL_ALIGN_NONE);
  auto* b = Add(30, 20);
  CDRect keep = MakeCDRect(1, 2, 3, 4);
  skipped->SetRect(&keep);
  CDRect area = MakeCDRect(0, 0, 200, 200);
  dialog.AlignControls(&area, ALIGN_VERTICAL, 0);
  // The skipped child keeps its own rectangle, and the next child follows directly after the
  // first, at 20.
  EXPECT_EQ(*skipped->GetRect(), keep);
  EXPECT_EQ(b->GetRect()->top, 20);
  // Laid out horizontally, where only VAlign decides.
  dialog.AlignControls(&area, ALIGN_HORIZONTAL, 0);
  EXPECT_EQ(skipped->GetRect()->left, 30);
  EXPECT_EQ(b->GetRect()->left, 60);
  // A frozen child is skipped and the next closes the gap.
  a->SetFreeze(true);
  dialog.AlignControls(&area, ALIGN_VERTICAL, 0);
  EXPECT_EQ(b->GetRect()->top, 0);
  // `only` restricts the layout.
  a->UnFreeze();
  std::vector<CGenericControl*> only{b};
  CDRect moved = MakeCDRect(50, 0, 200, 200);
  // The area now starts at 50: the listed child moves there as if it were the only one, while the
  // other stays at 0.
  dialog.AlignControls(&moved, ALIGN_VERTICAL, 0, nullptr, &only);
  EXPECT_EQ(b->GetRect()->top, 50);
  EXPECT_EQ(a->GetRect()->top, 0);
}

TEST(ContainerVisibility, ShowIfVisibleKeepsAHiddenChildHidden) {
  CTestDialog dialog;
  auto* group = static_cast<CGenericContainer*>(dialog.AddElementSafe(new CGenericContainer(&dialog, nullptr)));
  auto* shown = group->AddElementSafe(new CGenericControl(group, nullptr));
  auto* hidden = group->AddElementSafe(new CGenericControl(group, nullptr));
  hidden->ShowControl(false);
  // Showing the group this way respects each child's own hidden state. Enabling and disabling
  // below makes no such exception and reaches hidden children too.
  group->ShowControlIfVisible();
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_FALSE(hidden->IsVisible());
  group->EnableControl(false);
  EXPECT_FALSE(shown->IsEnabled());
  EXPECT_FALSE(hidden->IsEnabled());
}

// ---------------------------------------------------------------------------
// Parameter groups.

TEST(Groups, CaptionRowAndCaptionHeightByStyle) {
  CTestDialog dialog;
  CFilterParamGroup untitled(&dialog, UI_TEXT(""));
  EXPECT_EQ(untitled.GetCaptionGroup(), nullptr);
  EXPECT_EQ(untitled.GetCaptionHeight(), 0);
  CFilterParamGroup titled(&dialog, UI_TEXT("Luminance"));
  ASSERT_NE(titled.GetCaptionGroup(), nullptr);
  // The caption row is a real child and always element 0 of a titled group, so the group's own
  // controls start at index 1.
  EXPECT_EQ(titled.GetFirstElement(), titled.GetCaptionGroup());
  EXPECT_EQ(titled.GetPadding(), 10);
  EXPECT_EQ(titled.GetFont(), 3);
  struct Case {
    int style;
    bool captionButton;
    int height;
  };
  // The style sets the caption height, a caption button raises style 2 from 26 to 32, and style 3
  // has no caption height even though the group has a title.
  for (Case c : {Case{0, false, 26}, Case{1, false, 22}, Case{2, false, 26}, Case{2, true, 32}, Case{3, false, 0}}) {
    CFilterParamGroup g(&dialog, UI_TEXT("T"));
    g.SetBorderStyle(c.style);
    if (c.captionButton) g.AddButton(1, 2, 3, UI_TEXT("tip"));
    EXPECT_EQ(g.GetCaptionHeight(), c.height) << c.style;
  }
  titled.SetBorder(false);
  EXPECT_EQ(titled.GetCaptionHeight(), 0);
}

TEST(Groups, VerticalLayoutInsideTheBorderAndBelowTheTitle) {
  CTestDialog dialog;
  auto* main = dialog.AddMainGroup();
  ASSERT_NE(main, nullptr);
  CFilterParamGroup* group = main->AddGroup(UI_TEXT("Details"));
  auto* a = group->AddElementSafe(new CGenericControl(group, nullptr));
  a->SetHeight(20);
  auto* b = group->AddElementSafe(new CGenericControl(group, nullptr));
  b->SetHeight(30);
  CDRect r = MakeCDRect(0, 0, 100, 200);
  group->SetRect(&r);
  // The group is 200 wide, with 5 pixels kept free on each side. The first child starts below the
  // caption at 26, the second at 26 + 20 + 2 = 48.
  EXPECT_EQ(a->GetRect()->left, 5);
  EXPECT_EQ(a->GetRect()->right, 195);
  EXPECT_EQ(a->GetRect()->top, 26);
  EXPECT_EQ(b->GetRect()->top, 48);
  // The caption row sits in the title bar.
  EXPECT_EQ(*group->GetCaptionGroup()->GetRect(), MakeCDRect(1, 0, 25, 198));
  // Preferred height: caption + children + spacing (caption row included) +
  // border padding.
  EXPECT_EQ(group->CalculateControlHeight(), 26 + (0 + 2 + 20 + 2 + 30) + 5);
  // An unchanged rectangle lays nothing out again...
  a->SetHeight(40);
  group->SetRect(&r);
  EXPECT_EQ(b->GetRect()->top, 48);
  // ...unless a realign is forced.
  group->SetForceRealign(true);
  group->SetRect(&r);
  group->SetForceRealign(false);
  EXPECT_EQ(b->GetRect()->top, 68);
  // A collapsed group is as tall as its caption.
  group->SetHeight(300);
  group->SetExpandable(true);
  group->Expand(false);
  EXPECT_EQ(group->CalculateControlHeight(), 26);
  EXPECT_FALSE(a->IsVisible());
  group->Expand(true);
  EXPECT_EQ(group->CalculateControlHeight(), 300);
  EXPECT_TRUE(a->IsVisible());
}

TEST(Groups, WidthFromTheWidestChild) {
  CTestDialog dialog;
  CFilterParamGroup group(&dialog, UI_TEXT(""));
  auto* a = group.AddElementSafe(new CGenericControl(&group, nullptr));
  a->SetWidth(80);
  a->SetPadding(3);
  auto* b = group.AddElementSafe(new CGenericControl(&group, nullptr));
  b->SetWidth(50);
  // Stacked vertically, the widest child counts with its padding on both sides: 80 + 2 * 3 + 2 =
  // 88.
  EXPECT_EQ(group.CalculateControlWidth(), 80 + 6 + 2);
  group.SetDirection(ALIGN_HORIZONTAL);
  // Side by side the widths are added with a gap of 2 and an extra 5, giving 137; the first
  // child's padding is not counted here.
  EXPECT_EQ(group.CalculateControlWidth(), 80 + 2 + 50 + 5);
  // An explicit width wins over the children, even when it is smaller than they need.
  group.SetWidth(33);
  EXPECT_EQ(group.CalculateControlWidth(), 33);
}

TEST(Groups, BackgroundColoursByStyle) {
  CTestDialog dialog;
  auto* main = dialog.AddMainGroup();
  CFilterParamGroup* inner = main->AddGroup(UI_TEXT("Inner"));
  MacControlDC dc(nullptr);
  EXPECT_EQ(main->GetBackgroundColor(&dc), dc.GetDialogColor());
  EXPECT_EQ(inner->GetBackgroundColor(&dc), dc.Get3DFaceColor());
  inner->SetBorderStyle(1);
  EXPECT_EQ(inner->GetBackgroundColor(&dc), dc.Get3DLightFaceColor());
  inner->SetBorderStyle(2);
  EXPECT_EQ(inner->GetBackgroundColor(&dc), dc.Get3DDarkFaceColor());
  inner->SetBorderStyle(0);
  // The caption row has a background of its own: in style 0 it differs from the group's face
  // colour, in style 1 it matches it.
  EXPECT_EQ(inner->GetCaptionGroup()->GetBackgroundColor(&dc), dc.Get3DDarkColor());
  inner->SetBorderStyle(1);
  EXPECT_EQ(inner->GetCaptionGroup()->GetBackgroundColor(&dc), dc.Get3DLightFaceColor());
}

TEST(Groups, PreferenceBitsAreNumberedPerDialog) {
  // The second round uses a new dialog and expects the same numbers; a counter that carried on
  // across dialogs would fail it.
  for (int round = 0; round < 2; ++round) {
    CTestDialog dialog;
    std::vector<CFilterParamGroup*> groups;
    dialog.declare = [&](CTestDialog* d) {
      auto* main = d->AddMainGroup();
      for (int i = 0; i < 33; ++i) {
        CFilterParamGroup* g = main->AddGroup(UI_TEXT("G"));
        // The group at index 1 cannot collapse, so it gets -1 and uses up no number. From index 2
        // on the bit is the index less one.
        g->SetExpandable(i != 1);
        groups.push_back(g);
      }
    };
    dialog.Init();
    EXPECT_EQ(groups[0]->GetPreferenceBit(), 0);
    EXPECT_EQ(groups[1]->GetPreferenceBit(), -1);
    EXPECT_EQ(groups[2]->GetPreferenceBit(), 1);
    EXPECT_EQ(groups[31]->GetPreferenceBit(), 30);
    // The 32nd expandable group has no bit.
    EXPECT_EQ(groups[32]->GetPreferenceBit(), -1);
  }
}

TEST(Groups, CollapsedGroupsAreRememberedInTheirPreferenceBit) {
  FakeApplication app;
  // The upper limit 0x7FFFFFFF has all 31 usable bits set, so any combination of collapsed groups
  // fits in the value.
  CValue collapsed = FakeApplication::MakeValue('prCg', 0, 0x7FFFFFFF, 0);
  app.AddPrefParam(collapsed);
  // Builds the same five groups each time, so a group has the same bit in both dialogs. The
  // application is set before Init so the stored state can be applied; the caller deletes the
  // dialog.
  auto build = [&](std::vector<CFilterParamGroup*>& groups) {
    auto* dialog = new CTestDialog();
    dialog->SetDialogApplication(&app);
    dialog->declare = [&groups](CTestDialog* d) {
      auto* main = d->AddMainGroup();
      for (int i = 0; i < 5; ++i) {
        CFilterParamGroup* g = main->AddGroup(UI_TEXT("G"));
        g->SetExpandable(true);
        g->AddElementSafe(new CGenericControl(g, nullptr));
        groups.push_back(g);
      }
    };
    dialog->Init();
    return dialog;
  };
  std::vector<CFilterParamGroup*> first;
  CTestDialog* dialog = build(first);
  first[3]->Expand(false);
  // All five groups are expandable, so bit and index agree: collapsing group 3 stores 8.
  // Collapsing and expanding group 1 sets and clears bit 1 without touching bit 3.
  EXPECT_EQ(app.GetPreferences()->GetCollapsedGroups(), 1 << 3);
  first[1]->Expand(false);
  first[1]->Expand(true);
  EXPECT_EQ(app.GetPreferences()->GetCollapsedGroups(), 1 << 3);
  delete dialog;
  // A dialog opened later starts that group collapsed.
  std::vector<CFilterParamGroup*> second;
  dialog = build(second);
  EXPECT_FALSE(second[3]->IsExpanded());
  // Element 0 is the caption row, so the control added by the build step is element 1.
  EXPECT_FALSE(second[3]->GetElement(1)->IsVisible());
  EXPECT_TRUE(second[2]->IsExpanded());
  second[3]->Expand(true);
  EXPECT_EQ(app.GetPreferences()->GetCollapsedGroups(), 0);
  delete dialog;
  // Without the preference nothing is written, and nothing breaks.
  FakeApplication bare;
  CTestDialog other;
  other.SetDialogApplication(&bare);
  CFilterParamGroup* g = nullptr;
  other.declare = [&](CTestDialog* d) {
    g = d->AddMainGroup()->AddGroup(UI_TEXT("G"));
    g->SetExpandable(true);
  };
  other.Init();
  g->Expand(false);
  EXPECT_FALSE(g->IsExpanded());
}

TEST(Drawing, TheThemeComesFromTheApplication) {
  FakeApplication app;
  app.DeclarePreference('prTm', 1);
  app.DeclarePreference('prBl', 40);
  app.DeclarePreference('prPb', 50);
  app.DeclarePreference('prTb', 100);
  CTestDialog dialog;
  dialog.SetDialogApplication(&app);
  auto* control = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
  MacControlDC dc(control);
  EXPECT_EQ(dc.GetColorTheme(), 1);
  EXPECT_EQ(dc.GetPrefBlackThemeLight(), 40);
  // The preference is a percentage of white: 255 * 50 / 100 is 127 after rounding down, and 100
  // gives 255.
  EXPECT_EQ(dc.GetPreviewBgColor(), MakeCDColor(127, 127, 127));
  EXPECT_EQ(dc.GetThumbBgColor(), MakeCDColor(255, 255, 255));
  EXPECT_EQ(dc.GetDialogColor(), MakeCDColor(231, 231, 231));
  // Missing preferences read as 0; without a control everything is 0.
  FakeApplication bare;
  dialog.SetDialogApplication(&bare);
  // The context keeps the values it has read, so after a change of application they must be read
  // again.
  dc.InitPrefs();
  EXPECT_EQ(dc.GetColorTheme(), 0);
}

// ---------------------------------------------------------------------------
// Context-menu providers.

class TestProvider : public CContextMenuProvider {
 public:
  // Static because Get creates the provider itself, leaving the test no instance to ask
  // beforehand.
  static int built;
  void ConstructMenu() override {
    ++built;
    m_menu->AddItem(UI_TEXT("Undo"), 104, MENU_MOD_COMMAND, 'Z');
  }
};
int TestProvider::built = 0;

TEST(ContextMenuProviders, SharedByNameBuiltOnceReleasedByTheLastControl) {
  // The counter outlives a test, so it is reset here to keep the exact counts independent of
  // earlier runs.
  TestProvider::built = 0;
  {
    CTestDialog dialog;
    auto* a = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
    auto* b = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
    a->SetContextMenuProvider(static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<TestProvider>(UI_TEXT("P"))));
    b->SetContextMenuProvider(static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<TestProvider>(UI_TEXT("P"))));
    ASSERT_EQ(a->GetContextMenuProvider(), b->GetContextMenuProvider());
    // Each Get takes one reference, which the control then holds and gives back when it is
    // deleted; setting the provider adds none.
    EXPECT_EQ(a->GetContextMenuProvider()->GetReferenceCount(), 2);
    EXPECT_EQ(a->GetContextMenu(), b->GetContextMenu());
    // The menu is built on the first request and then shared, so several requests from two
    // controls still build it once.
    EXPECT_EQ(TestProvider::built, 1);
    EXPECT_EQ(a->GetContextMenu()->GetItemID(0), 104);
    dialog.DeleteElement(0);
    EXPECT_EQ(CContextMenuProvider::providers.count(UI_TEXT("P")), 1u);
    EXPECT_NE(b->GetContextMenu(), nullptr);
  }
  EXPECT_EQ(CContextMenuProvider::providers.count(UI_TEXT("P")), 0u);
  // A provider never asked for its menu goes without one.
  auto* p = static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<TestProvider>(UI_TEXT("Q")));
  // Get already took a reference, so a provider never handed to a control must be released by
  // hand. The build count stays at 1 because no menu was requested.
  p->Release();
  EXPECT_EQ(TestProvider::built, 1);
  EXPECT_EQ(CContextMenuProvider::providers.count(UI_TEXT("Q")), 0u);
}

// The provider deletes itself through its base: the derived part goes too.
class OwningProvider : public CContextMenuProvider {
 public:
  // Points at a flag in the test, since the provider is gone when the result is checked. It must
  // be set before any provider of this class dies, as the destructor writes through it
  // unconditionally.
  static bool* destroyed;
  ~OwningProvider() override { *destroyed = true; }
  void ConstructMenu() override {}
};
bool* OwningProvider::destroyed = nullptr;

TEST(ContextMenuProviders, TheLastReleaseDestroysTheWholeProvider) {
  bool destroyed = false;
  OwningProvider::destroyed = &destroyed;
  auto* p = static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<OwningProvider>(UI_TEXT("Owning")));
  // Requests the menu first, so the last release has a provider with a menu to destroy.
  p->GetMenu();
  p->Release();
  EXPECT_TRUE(destroyed);
}

// A menu command may delete the control whose menu it came from (a tab or an
// entry closed from its own menu): nothing touches the control afterwards.
class CDeletingDialog : public CTestDialog {
 public:
  void OnAction(CGenericControl* source, CDPoint* point, int actionId) override {
    // The action is recorded first, while the source still exists; the loop then deletes the
    // source whatever the command was.
    CTestDialog::OnAction(source, point, actionId);
    for (int i = 0; i < GetElementsCount(); ++i)
      if (GetElement(i) == source) DeleteElement(i);
  }
};

class CloseProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override { m_menu->AddItem(UI_TEXT("Close"), 40090); }
};

TEST(ContextMenus, ACommandThatDeletesItsControlEndsThePopUp) {
  CDeletingDialog dialog;
  int deaths = 0;
  CGenericControl* control = dialog.AddElementSafe(new CountedControl(&dialog, &deaths));
  CGenericControl* other = dialog.AddElementSafe(new CGenericControl(&dialog, nullptr));
  control->SetContextMenuProvider(
      static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<CloseProvider>(UI_TEXT("Close"))));
  // Focus goes to the control that survives, so the test can check that the pop-up does not leave
  // the stored focus on the deleted one.
  other->SetFocus();
  CDPoint p = MakeCDPoint(1, 1);
  control->OnRMouseDown(&p);
  EXPECT_EQ(deaths, 1);
  // The recorded action is 0, not the item's 40090. The dialog deletes the source for any id, so
  // the deletion during the pop-up is still exercised.
  EXPECT_EQ(dialog.actions, (std::vector<int>{0}));
  EXPECT_EQ(dialog.GetStoredFocusControl(), other);
  // The deleted control held the only reference, so its provider left the shared table with it.
  EXPECT_EQ(CContextMenuProvider::providers.count(UI_TEXT("Close")), 0u);
}

TEST(ContextMenus, ItemsChecksAndTopLevelOnlyChanges) {
  // Declared before the parent menu, so it is destroyed after it.
  CContextMenu sub;
  sub.AddItem(UI_TEXT("Inner"), 7);
  CContextMenu menu;
  menu.AddItem(UI_TEXT("First"), 1, MENU_MOD_COMMAND, '=');
  menu.AddSeparator();
  menu.AddSubMenu(UI_TEXT("More"), &sub);
  EXPECT_EQ(menu.GetItemCount(), 3);
  EXPECT_EQ(menu.GetItemID(0), 1);
  // A separator has ID 0, and so does an index past the end; 0 therefore cannot identify a
  // command.
  EXPECT_EQ(menu.GetItemID(1), 0);
  EXPECT_EQ(menu.GetItemID(99), 0);
  // These three calls take an item's ID, not its index: ID 1 is the item at index 0, while index 1
  // is the separator.
  menu.CheckItem(1, true);
  menu.EnableItem(1, false);
  menu.SetItemText(1, UI_TEXT("Renamed"));
  // A reference into the menu's item list, valid only until the list changes; it is not used after
  // RemoveAll below.
  const auto& first = menu.GetMenuHandle()->items[0];
  EXPECT_TRUE(first.checked);
  EXPECT_FALSE(first.enabled);
  EXPECT_EQ(first.text, UI_TEXT("Renamed"));
  // Items of a submenu are not reached through the parent.
  menu.CheckItem(7, true);
  menu.EnableItem(7, false);
  EXPECT_FALSE(sub.GetMenuHandle()->items[0].checked);
  EXPECT_TRUE(sub.GetMenuHandle()->items[0].enabled);
  menu.RemoveAll();
  EXPECT_EQ(menu.GetItemCount(), 0);
  // Without a platform menu every operation does nothing.
  menu.DestroyMenu();
  menu.AddItem(UI_TEXT("x"), 3);
  EXPECT_EQ(menu.GetItemCount(), 0);
  CGenericControl c(nullptr, nullptr);
  CDPoint p = MakeCDPoint(0, 0);
  // Showing a menu that has no platform menu returns 0 at once, the value that stands for no
  // command.
  EXPECT_EQ(menu.ShowMenu(&c, &p), 0);
}

}  // namespace
