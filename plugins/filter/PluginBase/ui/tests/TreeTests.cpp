// The tree control: items and their lifetime, the three layouts, selection
// by mouse, keys and wheel, scrolling items into view, tool tips, drawing,
// and editing an item in place.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/TreeControl.h"

using namespace uitest;

namespace {

// A tree that counts its notifications.
class CCountingTree : public CTreeControl {
 public:
  CCountingTree(CGenericControl* parent, bool wrap = false, bool horizontal = false)
      : CTreeControl(parent, UI_TEXT(""), wrap, horizontal) {}
  void OnSelectionChange(bool final) override { selections.push_back(final); }
  void OnExpand() override { ++expands; }
  void OnDoubleClick() override { ++doubleClicks; }
  void OnGotExpanded() override { ++layouts; }
  bool OnEditItem(int field) override {
    edits.push_back(field);
    return acceptEdits;
  }
  std::vector<bool> selections;
  int expands = 0, doubleClicks = 0, layouts = 0;
  std::vector<int> edits;
  bool acceptEdits = true;
};

// A drawer of fixed-size items that counts its passes.
class CBoxDrawer : public CTreeItemDrawer {
 public:
  CBoxDrawer(int w, int h) : width(w), height(h) {}
  void GetItemSize(CTreeControl*, CTreeItem*, int available, int& w, int& h) override {
    lastAvailable = available;
    w = width;
    h = height;
  }
  void DrawItem(CTreeControl*, CTreeItem*, MacControlDC* dc, CDRect& rect, CDColor, CDColor, CDColor) override {
    ++items;
    rects.push_back(rect);
    CDRect inner = MakeCDRect(rect.top + 2, rect.left + 2, rect.bottom - 2, rect.right - 2);
    dc->FillRect(&inner, 0x0000FF);
  }
  void PreDraw() override { ++pre; }
  void PostDraw() override { ++post; }
  int width, height, lastAvailable = 0, items = 0, pre = 0, post = 0;
  std::vector<CDRect> rects;
};

struct TreeFixture {
  CTestDialog dialog;
  CCountingTree tree;
  explicit TreeFixture(bool wrap = false, bool horizontal = false, int w = 200, int h = 100)
      : tree(&dialog, wrap, horizontal) {
    CDRect r = MakeCDRect(0, 0, h, w);
    tree.SetRect(&r);
  }
  CTreeItem* root() { return tree.GetRoot(); }
  // A press and release at a point of the control.
  void Click(int x, int y) {
    CDPoint p = MakeCDPoint(y, x);
    tree.OnMouseDown(&p);
    tree.OnMouseUp(&p);
  }
};

TEST(TreeItems, KeepTheirAddressAndAreFoundInPreOrder) {
  TreeFixture f;
  CTreeItem* first = f.root()->Add(UI_TEXT("first"), nullptr);
  for (int i = 0; i < 500; ++i) f.root()->Add(UI_TEXT("more"), nullptr);
  EXPECT_EQ(f.root()->GetItem(0), first);
  EXPECT_EQ(first->name, L"first");
  EXPECT_EQ(f.root()->GetItem(501), nullptr);
  EXPECT_EQ(f.root()->GetItem(-1), nullptr);
  CTreeItem* child = first->Add(UI_TEXT("child"), nullptr);
  CTreeItem* grandChild = child->Add(UI_TEXT("grandchild"), nullptr);
  EXPECT_EQ(grandChild->parent, child);
  EXPECT_TRUE(grandChild->IsWithin(first));
  struct ByName : CTreeItemFinder {
    std::wstring name;
    bool Check(CTreeItem* item) override { return item->name == name; }
  } finder;
  finder.name = L"grandchild";
  EXPECT_EQ(f.root()->Find(&finder), grandChild);
  first->checked = 1;
  grandChild->checked = -1;
  std::vector<CTreeItem*> all, leaves;
  f.root()->FindChecked(all, false);
  f.root()->FindChecked(leaves, true);
  EXPECT_EQ(all, (std::vector<CTreeItem*>{first, grandChild}));
  EXPECT_EQ(leaves, (std::vector<CTreeItem*>{grandChild}));
}

TEST(TreeItems, ClearingForgetsASelectionOrHotItemAmongThem) {
  TreeFixture f;
  CTreeItem* group = f.root()->Add(UI_TEXT("group"), nullptr);
  CTreeItem* inside = group->Add(UI_TEXT("inside"), nullptr);
  CTreeItem* outside = f.root()->Add(UI_TEXT("outside"), nullptr);
  group->SetExpanded(true);
  f.tree.SetSelection(inside, false, false);
  _POINT hot{30, 30};  // the second row: "inside"
  CDPoint p = MakeCDPoint(30, 30);
  f.tree.MouseMove(&p, &hot);
  ASSERT_EQ(f.tree.GetHotItem(), inside);
  group->Clear();
  EXPECT_EQ(f.tree.GetSelection(), nullptr);
  EXPECT_EQ(f.tree.GetHotItem(), nullptr);
  f.tree.SetSelection(outside, false, false);
  group->Clear();
  EXPECT_EQ(f.tree.GetSelection(), outside);
  // Drawing after the change lays the rows out again from the items alive.
  CCanvas canvas(200, 100);
  MacControlDC dc(&f.tree);
  f.tree.OnDraw(&dc);
  EXPECT_EQ(f.tree.GetRows().size(), 2u);
}

TEST(TreeLayout, RowsIndentNamesAndDescriptions) {
  TreeFixture f;
  CTreeItem* a = f.root()->Add(UI_TEXT("Alpha"), nullptr);
  CTreeItem* b = a->Add(UI_TEXT("Beta"), nullptr);
  b->description = UI_TEXT("A description below the name");
  a->SetExpanded(true);
  CTreeItem* c = f.root()->Add(UI_TEXT("Gamma"), nullptr);
  CBoxDrawer drawer(50, 33);
  c->drawer = &drawer;
  f.tree.GetExpanded();
  const auto& rows = f.tree.GetRows();
  ASSERT_EQ(rows.size(), 3u);
  int dw = 0, dh = 0;
  MacControlDC::GetTextSize(&f.tree, b->description.c_str(), 7, dw, dh, false);
  EXPECT_EQ(rows[0].top, 0);
  EXPECT_EQ(rows[0].bottom, 20);
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(rows[1].bottom - rows[1].top, 20 + dh + 4);
  EXPECT_EQ(rows[2].bottom - rows[2].top, 33);
  EXPECT_EQ(drawer.lastAvailable, -1);
  // Unwrapped, the content is as wide as its widest row.
  EXPECT_EQ(f.tree.GetFullWidth(), std::max(1 * 20 + 28 + dw, 28 + 50));
  EXPECT_EQ(f.tree.GetFullHeight(), rows[2].bottom);
  EXPECT_EQ(f.tree.layouts, 1);
  // A wrapped list is as wide as the control, 17 narrower when it needs a
  // vertical bar; drawers get the width left of their indentation.
  TreeFixture w(true, false, 200, 100);
  CBoxDrawer tall(10, 30);
  for (int i = 0; i < 3; ++i) w.root()->Add(UI_TEXT("row"), nullptr)->drawer = &tall;
  w.tree.GetExpanded();
  EXPECT_EQ(w.tree.GetFullWidth(), 200);
  EXPECT_EQ(tall.lastAvailable, 200 - 28);
  w.root()->Add(UI_TEXT("row"), nullptr)->drawer = &tall;
  w.tree.GetExpanded();
  EXPECT_EQ(w.tree.GetFullWidth(), 183);
  EXPECT_EQ(tall.lastAvailable, 183 - 28);
}

TEST(TreeMouse, ClicksSelectToggleAndClearTheSelection) {
  TreeFixture f;
  CTreeItem* header = f.root()->Add(UI_TEXT("Header"), nullptr);
  header->header = true;
  header->selectable = false;
  CTreeItem* group = f.root()->Add(UI_TEXT("Group"), nullptr);
  group->Add(UI_TEXT("Member"), nullptr);
  CTreeItem* last = f.root()->Add(UI_TEXT("Last"), nullptr);
  f.Click(50, 10);  // the header: ignored
  EXPECT_EQ(f.tree.GetSelection(), nullptr);
  EXPECT_TRUE(f.tree.selections.empty());
  f.Click(50, 50);
  EXPECT_EQ(f.tree.GetSelection(), last);
  EXPECT_EQ(f.tree.selections, (std::vector<bool>{true}));
  // A click on the expander column toggles the group and selects nothing.
  f.Click(10, 30);
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_EQ(f.tree.expands, 1);
  EXPECT_EQ(f.tree.GetSelection(), last);
  EXPECT_EQ(f.tree.GetRows().size(), 4u);
  // Command on the selected item clears it; a click below the rows clears
  // it too and notifies without a choice.
  {
    CHeldKeys command({KEY_COMMAND});
    f.Click(50, 70);
  }
  EXPECT_EQ(f.tree.GetSelection(), nullptr);
  f.Click(50, 70);
  f.Click(50, 95);
  EXPECT_EQ(f.tree.GetSelection(), nullptr);
  EXPECT_EQ(f.tree.selections.back(), false);
  // A double click toggles an item with children and always reports, as
  // does the click on the expander, which is taken as one.
  CDPoint p = MakeCDPoint(30, 100);
  f.tree.OnMouseDblClick(&p);
  EXPECT_FALSE(group->IsExpanded());
  EXPECT_EQ(f.tree.doubleClicks, 2);
}

TEST(TreeKeys, ArrowsHomeAndEndPassOverHeaders) {
  struct Case {
    int start;  // row selected first, -1 for none
    int key;
    int expected;
  };
  const Case cases[] = {
      {-1, KEY_DOWN, 1}, {-1, KEY_UP, -1}, {1, KEY_UP, 1},   {4, KEY_DOWN, 4},
      {1, KEY_DOWN, 3},  {3, KEY_UP, 1},   {3, KEY_HOME, 1}, {1, KEY_END, 4},
  };
  for (const Case& c : cases) {
    TreeFixture f;
    for (const UIChar* name : {UI_TEXT("Generic"), UI_TEXT("Default"), UI_TEXT("Custom"), UI_TEXT("Soft"),
                               UI_TEXT("Hard")})
      f.root()->Add(name, nullptr);
    for (int header : {0, 2}) f.root()->GetItem(header)->selectable = false;
    if (c.start >= 0) f.tree.SetSelection(f.root()->GetItem(c.start), false, false);
    EXPECT_TRUE(f.tree.OnKeyDown(c.key));
    EXPECT_EQ(f.tree.GetExpandedIndex(f.tree.GetSelection()), c.expected) << c.start << " key " << c.key;
  }
  // Left and Right collapse and expand the selected item, also used without
  // a selection; other keys are not the tree's.
  TreeFixture f;
  CTreeItem* group = f.root()->Add(UI_TEXT("Group"), nullptr);
  group->Add(UI_TEXT("Member"), nullptr);
  EXPECT_TRUE(f.tree.OnKeyDown(KEY_RIGHT));
  f.tree.SetSelection(group, false, false);
  EXPECT_TRUE(f.tree.OnKeyDown(KEY_RIGHT));
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_TRUE(f.tree.OnKeyDown(KEY_LEFT));
  EXPECT_FALSE(group->IsExpanded());
  EXPECT_FALSE(f.tree.OnKeyDown(KEY_RETURN));
}

TEST(TreeWheel, ScrollsSixteenPixelsOrWithShiftMovesTheSelection) {
  TreeFixture f(false, false, 200, 100);
  for (int i = 0; i < 20; ++i) f.root()->Add(UI_TEXT("row"), nullptr);
  f.tree.GetExpanded();
  CDPoint p = MakeCDPoint(10, 10);
  f.tree.OnMouseWheel(&p, -120);
  EXPECT_EQ(f.tree.GetPos().y, 16);
  f.tree.OnMouseWheel(&p, -1);
  EXPECT_EQ(f.tree.GetPos().y, 32);
  f.tree.OnMouseWheel(&p, 3);
  EXPECT_EQ(f.tree.GetPos().y, 16);
  f.tree.OnMouseWheel(&p, 0);
  EXPECT_EQ(f.tree.GetPos().y, 16);
  {
    CHeldKeys shift({KEY_SHIFT});
    f.tree.OnMouseWheel(&p, -1);
  }
  EXPECT_EQ(f.tree.GetSelection(), f.root()->GetItem(0));
  f.tree.OnMouseHWheel(&p, -1);
  EXPECT_EQ(f.tree.GetSelection(), f.root()->GetItem(1));
  // Selecting a row out of sight scrolls it into view.
  f.tree.SelectItem(3, true, false);
  EXPECT_EQ(f.tree.GetPos().y, 20 * 20 - 100);
  f.tree.SelectItem(2, true, false);
  EXPECT_EQ(f.tree.GetPos().y, 0);
}

TEST(TreeHorizontal, GroupedCellsCaptionBandsAndFlatCells) {
  TreeFixture f(false, true, 300, 200);
  CBoxDrawer drawer(60, 40);
  CTreeItem* one = f.root()->Add(UI_TEXT("One"), nullptr);
  CTreeItem* two = f.root()->Add(UI_TEXT("Two"), nullptr);
  for (CTreeItem* g : {one, two})
    for (int i = 0; i < 3; ++i) g->Add(UI_TEXT("cell"), nullptr)->drawer = &drawer;
  one->SetExpanded(true);
  f.tree.GetExpanded();
  EXPECT_TRUE(f.tree.IsHorizMultirow());
  // The first group takes its band and a row of cells; the collapsed second
  // one only its 20-pixel band.
  EXPECT_EQ(f.tree.GetRowTops(), (std::vector<int>{0, 60}));
  EXPECT_EQ(f.tree.GetFullHeight(), 80);
  EXPECT_EQ(f.tree.GetFullWidth(), 180);
  int column = -2, row = -2;
  _POINT cell{130, 30};
  EXPECT_EQ(f.tree.GetItemByPoint(&cell, &column, &row), one->GetItem(2));
  EXPECT_EQ(column, 2);
  _POINT band{100, 70};
  EXPECT_EQ(f.tree.GetItemByPoint(&band, &column, &row), two);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, 1);
  _POINT beyond{200, 30};
  EXPECT_EQ(f.tree.GetItemByPoint(&beyond), nullptr);
  // A click in the band selects the group; one in its first 20 pixels
  // toggles it.
  f.Click(100, 70);
  EXPECT_EQ(f.tree.GetSelection(), two);
  f.Click(10, 70);
  EXPECT_TRUE(two->IsExpanded());
  f.tree.GetExpanded();
  EXPECT_EQ(f.tree.GetFullHeight(), 120);
  // Left and Right move along the cells.
  f.tree.SetSelection(one->GetItem(0), false, false);
  f.tree.OnKeyDown(KEY_RIGHT);
  EXPECT_EQ(f.tree.GetSelection(), one->GetItem(1));
  // Flat: the top-level items are the cells; a tool tip's rectangle is the
  // cell, starting at its top.
  TreeFixture flat(false, true, 300, 100);
  for (int i = 0; i < 4; ++i) flat.root()->Add(UI_TEXT("thumb"), nullptr)->drawer = &drawer;
  flat.tree.GetExpanded();
  EXPECT_FALSE(flat.tree.IsHorizMultirow());
  EXPECT_EQ(flat.tree.GetFullWidth(), 240);
  CDPoint p = MakeCDPoint(10, 70);
  CDRect tip;
  flat.tree.GetToolTipRect(&p, &tip);
  EXPECT_EQ(tip, MakeCDRect(0, 60, 40, 120));
  EXPECT_EQ(std::wstring(flat.tree.GetToolTip(&p)), L"thumb");
  CDPoint nothing = MakeCDPoint(80, 70);
  EXPECT_EQ(std::wstring(flat.tree.GetToolTip(&nothing)), L"");
}

TEST(TreeDrawing, SelectionHotRowsExpandersAndDrawerPasses) {
  TreeFixture f(false, false, 200, 100);
  CTreeItem* group = f.root()->Add(UI_TEXT("Group"), nullptr);
  group->Add(UI_TEXT("Member"), nullptr);
  CTreeItem* selected = f.root()->Add(UI_TEXT("Selected"), nullptr);
  CBoxDrawer drawer(100, 20);
  for (int i = 0; i < 2; ++i) f.root()->Add(UI_TEXT("drawn"), nullptr)->drawer = &drawer;
  f.tree.SetSelection(selected, false, false);
  _POINT content{50, 50};
  CDPoint p = MakeCDPoint(50, 50);
  f.tree.MouseMove(&p, &content);  // the third row is hot
  CCanvas canvas(200, 100);
  MacControlDC dc(&f.tree);
  f.tree.OnDraw(&dc);
  CDColor bg = dc.GetScrollBgColor();
  CDColor selectedFill = dc.Darken3DColor(dc.Darken3DColor(dc.Darken3DColor(dc.Darken3DColor(bg))));
  EXPECT_EQ(canvas.Pixel(190, 25), selectedFill);
  EXPECT_EQ(canvas.Pixel(190, 5), bg);
  EXPECT_EQ(canvas.Pixel(190, 45), dc.Combine3DColors(dc.Darken3DColor(bg), bg, 0.3f));
  // The collapsed group's expander points right in the first column.
  EXPECT_EQ(canvas.Pixel(10, 10), dc.GetBlackColor());
  EXPECT_EQ(canvas.Pixel(13, 10), bg);
  // Each drawer is prepared and finished once per pass, around its items.
  EXPECT_EQ(drawer.pre, 1);
  EXPECT_EQ(drawer.post, 1);
  EXPECT_EQ(drawer.items, 2);
  EXPECT_EQ(drawer.rects[0].left, 24);
  EXPECT_EQ(f.tree.GetBackgroundColor(&dc), bg);
}

// Editing in place, in a window: the box over the row, the keys that end the
// edit, and the answer of OnEditItem.
class TreeEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CKeyState::Reset();
    dialog.declare = [this](CTestDialog* d) {
      tree = static_cast<CCountingTree*>(d->AddElementSafe(new CCountingTree(d)));
      CDRect r = MakeCDRect(20, 30, 220, 330);
      tree->SetRect(&r);
      other = static_cast<CRecordingControl*>(d->AddElementSafe(new CRecordingControl(d, "other", nullptr)));
      CDRect o = MakeCDRect(250, 30, 280, 100);
      other->SetRect(&o);
      other->canHaveFocus = true;
      CTreeItem* group = tree->GetRoot()->Add(UI_TEXT("Group"), nullptr);
      item = group->Add(UI_TEXT("Night"), nullptr);
      item->description = UI_TEXT("Dark scenes");
      group->SetExpanded(true);
    };
  }
  void TearDown() override { CKeyState::Reset(); }
  GtkWidget* Window() { return GTK_WIDGET(dialog.GetWindowHandle()); }
  GtkEntry* Entry() { return GTK_ENTRY(tree->GetEditBox()->GetControlHandle()); }

  CTestDialog dialog;
  CCountingTree* tree = nullptr;
  CRecordingControl* other = nullptr;
  CTreeItem* item = nullptr;
};

TEST_F(TreeEdit, TheBoxLiesOverTheRowAndItsKeysEndTheEdit) {
  RunModal(&dialog, [&] {
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(Window()); }));
    HoldFocus(Window());
    EXPECT_FALSE(tree->StartEditItem(0));  // nothing selected
    tree->SetSelection(item, false, false);
    ASSERT_TRUE(tree->StartEditItem(0));
    EXPECT_FALSE(tree->StartEditItem(1));  // an edit is running
    CTreeControlEditBox* box = tree->GetEditBox();
    EXPECT_EQ(*box->GetRect(), MakeCDRect(20 + 20, 30 + 20 + 24, 20 + 40, 330));
    EXPECT_TRUE(box->IsVisible());
    EXPECT_STREQ(gtk_entry_get_text(Entry()), "Night");
    // Escape cancels, and its release does not cancel the dialog.
    gtk_entry_set_text(Entry(), "Evening");
    Flush();
    SendKeyStroke(Window(), GDK_KEY_Escape);
    EXPECT_EQ(item->name, L"Night");
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(tree->HasFocus());
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    // Command-Return and a plain Return keep the text and end the edit;
    // neither reaches the dialog.
    ASSERT_TRUE(tree->StartEditItem(0));
    gtk_entry_set_text(Entry(), "Evening");
    SendKey(Window(), GDK_KEY_Control_L, true);
    SendKeyStroke(Window(), GDK_KEY_Return);
    SendKey(Window(), GDK_KEY_Control_L, false);
    EXPECT_EQ(item->name, L"Evening");
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(tree->edits, (std::vector<int>{0}));
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    ASSERT_TRUE(tree->StartEditItem(0));
    gtk_entry_set_text(Entry(), "Dusk");
    SendKeyStroke(Window(), GDK_KEY_Return);
    EXPECT_EQ(item->name, L"Dusk");
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    ASSERT_TRUE(tree->StartEditItem(0));
    gtk_entry_set_text(Entry(), "Evening");
    SendKeyStroke(Window(), GDK_KEY_Return);
    EXPECT_EQ(item->name, L"Evening");
    // The description: a box 60 high, 20 below the row's top; a click
    // elsewhere keeps the text.
    ASSERT_TRUE(tree->StartEditItem(1));
    EXPECT_EQ(*box->GetRect(), MakeCDRect(20 + 20 + 20, 30 + 20 + 24, 20 + 20 + 20 + 60, 330));
    gtk_entry_set_text(Entry(), "Evening light");
    ClickAt(other, 5, 5);
    EXPECT_EQ(item->description, L"Evening light");
    EXPECT_FALSE(box->IsVisible());
    // A refused edit restores the text and leaves the box open.
    tree->acceptEdits = false;
    ASSERT_TRUE(tree->StartEditItem(0));
    gtk_entry_set_text(Entry(), "Refused");
    tree->EndEditItem(false);
    EXPECT_EQ(item->name, L"Evening");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(tree->GetEditField(), 0);
    tree->EndEditItem(true);
    EXPECT_FALSE(box->IsVisible());
    dialog.CloseDialog(1);
  });
  EXPECT_EQ(dialog.GetDialogResult(), 1);
}

}  // namespace
