// The check-box tree: one box per visible row, placed in the row's first 20
// pixels and moved with the scrolling; a click on a box changes the check
// states (children take it, ancestors summarise), a click beside it selects
// the row.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/CheckboxTreeControl.h"

using namespace uitest;

namespace {

class CCountingCheckTree : public CCheckboxTreeControl {
 public:
  explicit CCountingCheckTree(CGenericControl* parent) : CCheckboxTreeControl(parent, UI_TEXT("")) {}
  void OnCheckChange() override { ++changes; }
  int changes = 0;
};

struct CheckTreeFixture {
  CAnnounceDialog dialog;
  CCountingCheckTree tree{&dialog};
  CTreeItem* group;
  std::vector<CTreeItem*> presets;
  CheckTreeFixture(int height = 200) {
    CDRect r = MakeCDRect(0, 0, height, 240);
    tree.SetRect(&r);
    group = tree.GetRoot()->Add(UI_TEXT("Portraits"), nullptr);
    for (const UIChar* name : {UI_TEXT("Soft"), UI_TEXT("Warm"), UI_TEXT("Cool")}) presets.push_back(group->Add(name, nullptr));
    group->SetExpanded(true);
    tree.GetExpanded();
  }
  // A click at a point of the control.
  void Click(int x, int y) {
    CDPoint p = MakeCDPoint(y, x);
    tree.OnMouseDown(&p);
    tree.OnMouseUp(&p);
  }
  // The centre of row i's box.
  CDPoint BoxCentre(size_t i) {
    const CDRect& r = *tree.GetCheckboxes()[i]->GetRect();
    return MakeCDPoint((r.top + r.bottom) / 2, (r.left + r.right) / 2);
  }
  void ClickBox(size_t i) {
    CDPoint c = BoxCentre(i);
    Click(c.h, c.v);
  }
};

TEST(CheckboxTree, OneBoxPerRowInTheRowsFirstTwentyPixels) {
  CheckTreeFixture f;
  ASSERT_EQ(f.tree.GetCheckboxes().size(), 4u);
  // Row 0 (depth 0) and row 1 (depth 1): 16-pixel boxes centred in 20.
  EXPECT_EQ(*f.tree.GetCheckboxes()[0]->GetRect(), MakeCDRect(2, 20, 18, 36));
  EXPECT_EQ(*f.tree.GetCheckboxes()[1]->GetRect(), MakeCDRect(22, 40, 38, 56));
  // The rows' content leaves them room.
  EXPECT_EQ(f.tree.GetRows()[0].offset, 20);
  // Collapsing the group makes the boxes again for the rows left.
  f.group->SetExpanded(false);
  f.tree.GetExpanded();
  EXPECT_EQ(f.tree.GetCheckboxes().size(), 1u);
}

TEST(CheckboxTree, ChildrenTakeAClickedStateAndAncestorsSummariseTheirs) {
  CheckTreeFixture f;
  f.presets[1]->checked = 1;
  // The group shows mixed once a child changes; clicking the group turns
  // it and all three presets off, then all four on.
  f.ClickBox(2);  // Warm: 1 -> 0
  EXPECT_EQ(f.presets[1]->checked, 0);
  EXPECT_EQ(f.group->checked, 0);
  f.ClickBox(1);  // Soft: on
  EXPECT_EQ(f.group->checked, -1);
  f.ClickBox(0);
  EXPECT_EQ(f.group->checked, 0);
  for (CTreeItem* p : f.presets) EXPECT_EQ(p->checked, 0);
  f.ClickBox(0);
  EXPECT_EQ(f.group->checked, 1);
  for (CTreeItem* p : f.presets) EXPECT_EQ(p->checked, 1);
  EXPECT_EQ(f.tree.changes, 4);
  // A check change does not tell the dialog.
  EXPECT_EQ(f.dialog.Count(), 0);
  // The box does not select its row; a click on the row's text does.
  EXPECT_EQ(f.tree.GetSelection(), nullptr);
  f.Click(150, 30);
  EXPECT_EQ(f.tree.GetSelection(), f.presets[0]);
}

TEST(CheckboxTree, OnlyTheDirectChildrenFollowAndTheRootIsNotSummarised) {
  CAnnounceDialog dialog;
  CCountingCheckTree tree(&dialog);
  CDRect r = MakeCDRect(0, 0, 300, 240);
  tree.SetRect(&r);
  CTreeItem* top = tree.GetRoot()->Add(UI_TEXT("All"), nullptr);
  CTreeItem* middle = top->Add(UI_TEXT("Group"), nullptr);
  CTreeItem* leaf = middle->Add(UI_TEXT("Preset"), nullptr);
  CTreeItem* other = tree.GetRoot()->Add(UI_TEXT("Other"), nullptr);
  top->SetExpanded(true);
  middle->SetExpanded(true);
  tree.GetExpanded();
  CDRect box = *tree.GetCheckboxes()[0]->GetRect();
  CDPoint p = MakeCDPoint(box.top + 5, box.left + 5);
  tree.OnMouseDown(&p);
  tree.OnMouseUp(&p);
  EXPECT_EQ(top->checked, 1);
  EXPECT_EQ(middle->checked, 1);
  EXPECT_EQ(leaf->checked, 0);  // grandchildren keep theirs
  EXPECT_EQ(tree.GetRoot()->checked, 0);
  EXPECT_EQ(other->checked, 0);
  // Turning the last one on turns its parent on, and that parent's parent.
  box = *tree.GetCheckboxes()[2]->GetRect();
  p = MakeCDPoint(box.top + 5, box.left + 5);
  tree.OnMouseDown(&p);
  tree.OnMouseUp(&p);
  EXPECT_EQ(leaf->checked, 1);
  EXPECT_EQ(middle->checked, 1);
  EXPECT_EQ(top->checked, 1);
}

TEST(CheckboxTree, BoxesMoveWithTheScrollingAndOnlyVisibleOnesAreDrawn) {
  CheckTreeFixture f(60);
  for (int i = 0; i < 10; ++i) f.group->Add(UI_TEXT("more"), nullptr);
  f.tree.GetExpanded();
  f.tree.SetPos(0, 40);
  CCanvas canvas(240, 60);
  MacControlDC dc(&f.tree);
  f.tree.OnDraw(&dc);
  const auto& boxes = f.tree.GetCheckboxes();
  EXPECT_EQ(boxes[2]->GetRect()->top, 40 + 2 - 40);
  // Row 0's box is above the view: not drawn, the background stays there.
  EXPECT_LT(boxes[0]->GetRect()->bottom, 0);
  // A drawn box: its black frame at its top-left.
  const CDRect& visible = *boxes[2]->GetRect();
  EXPECT_EQ(canvas.Pixel(visible.left + 1, visible.top + 1), dc.GetBlackColor());
}

TEST(CheckboxTree, MixedAndCheckedStatesDraw) {
  CheckTreeFixture f;
  f.group->checked = -1;
  f.presets[0]->checked = 1;
  CCanvas canvas(240, 200);
  MacControlDC dc(&f.tree);
  f.tree.OnDraw(&dc);
  CDPoint mixed = f.BoxCentre(0), ticked = f.BoxCentre(1), empty = f.BoxCentre(2);
  EXPECT_EQ(canvas.Pixel(mixed.h, mixed.v), dc.Get3DDarkColor());
  EXPECT_EQ(canvas.Pixel(empty.h, empty.v), dc.GetWhiteColor());
  int ink = 0;
  for (int y = ticked.v - 5; y <= ticked.v + 5; ++y)
    for (int x = ticked.h - 5; x <= ticked.h + 5; ++x) ink += canvas.Pixel(x, y) == dc.GetBlackColor();
  EXPECT_GT(ink, 10);
}

}  // namespace
