// A dialog's drop-down list driven as a user drives it on a desktop: the
// real pointer moves into the list and clicks, and the X server says what is
// on the screen. The same cases run without a window manager (the keyboard
// follows the pointer), under one that focuses on a click, and under one
// whose focus follows the pointer.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "DesktopTestSupport.h"

using namespace uitest;

namespace {

class DesktopDropDown : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CKeyState::Reset();
    dialog.declare = [&](CTestDialog* d) {
      dropDown = static_cast<CTestDropDown*>(d->AddElementSafe(new CTestDropDown(d, UI_TEXT(""))));
      CDRect r = MakeCDRect(10, 10, 33, 210);
      dropDown->SetRect(&r);
      // A control behind the place where the list opens: a click meant for
      // the list must never reach it.
      behind = static_cast<CRecordingControl*>(d->AddElementSafe(new CRecordingControl(d, "behind", &log)));
      r = MakeCDRect(40, 10, 240, 210);
      behind->SetRect(&r);
    };
  }
  void TearDown() override { CKeyState::Reset(); }

  // Runs the script once the dialog is on the screen and has the keyboard,
  // as a user gives it: the pointer moves onto it and clicks an empty part.
  void Run(const std::function<void()>& script) {
    RunModal(&dialog, [&] {
      ASSERT_TRUE(RunUntil([&] { return XViewable(Window()); }));
      Settle();
      // Without a window manager the server's own focus model: the keyboard
      // goes to the window under the pointer, also to a pop-up.
      if (!WindowManagerRuns()) XSetInputFocus(XDisplayOfTest(), PointerRoot, RevertToPointerRoot, CurrentTime);
      ClickToFocus(Window(), 380, 280);
      script();
      if (CGenericDialog::IsValidDialog(&dialog) && dialog.GetDialogResult() == 0) dialog.CloseDialog(1);
    });
  }
  GtkWidget* Window() { return GTK_WIDGET(dialog.GetWindowHandle()); }
  GtkWidget* List() { return GTK_WIDGET(dropDown->GetListWindow()->GetWindowHandle()); }
  GtkWidget* Arrow() { return GTK_WIDGET(dropDown->GetArrowButton()->GetControlHandle()); }
  void ClickArrow() {
    ClickOnto(Arrow(), 9, 11);
    RunUntil([&] { return XViewable(List()); }, 3000);
  }
  // A point of the list's row `index`, in the list window's content.
  CDPoint ItemPoint(size_t index) {
    CTreeControl* tree = dropDown->GetTree();
    const auto& rows = tree->GetRows();
    EXPECT_LT(index, rows.size());
    if (index >= rows.size()) return CDPoint{0, 0};
    const CDRect* r = tree->GetRect();
    return CDPoint{static_cast<int16_t>(r->top + (rows[index].top + rows[index].bottom) / 2),
                   static_cast<int16_t>(r->left + 20)};
  }
  bool BehindPressed() {
    for (const std::string& e : log)
      if (e == "behind.down") return true;
    return false;
  }

  CTestDialog dialog;
  CTestDropDown* dropDown = nullptr;
  CRecordingControl* behind = nullptr;
  std::vector<std::string> log;
};

// The list stays open while the pointer goes into it and over its items, a
// click there chooses, and the next click on the arrow opens it again.
TEST_F(DesktopDropDown, TheListStaysOpenUnderThePointerUntilAClickChooses) {
  Run([&] {
    ClickArrow();
    ASSERT_TRUE(XViewable(List())) << "the arrow did not open the list";
    EXPECT_TRUE(StackedAbove(List(), Window()));
    // Into the list, over two of its items.
    CDPoint two = ItemPoint(2), three = ItemPoint(3);
    MovePointerOnto(List(), two.h, two.v);
    Settle();
    MovePointerOnto(List(), three.h, three.v);
    Settle();
    EXPECT_TRUE(XViewable(List())) << "the list closed when the pointer entered it";
    EXPECT_FALSE(dropDown->IsClosed());
    EXPECT_TRUE(StackedAbove(List(), Window()));
    PressButton(1);
    EXPECT_TRUE(RunUntil([&] { return !XViewable(List()); }, 3000));
    EXPECT_TRUE(dropDown->IsClosed());
    ASSERT_FALSE(dropDown->chosen.empty());
    EXPECT_EQ(dropDown->chosen.back(), 3);
    EXPECT_TRUE(dropDown->finals.back());
    EXPECT_FALSE(BehindPressed()) << "the click went through to the control behind the list";
    // No click is swallowed: the arrow opens the list at once.
    ClickArrow();
    EXPECT_TRUE(XViewable(List())) << "the second click on the arrow did not open the list";
    TypeKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunUntil([&] { return !XViewable(List()); }, 3000));
    EXPECT_EQ(dialog.GetDialogResult(), 0) << "Escape closed the dialog along with its list";
  });
}

// The pointer going back from the list to the dialog leaves it open; a click
// in the dialog outside the list closes it without a choice.
TEST_F(DesktopDropDown, TheListClosesOnAClickOutsideItNotOnThePointerLeavingIt) {
  Run([&] {
    ClickArrow();
    ASSERT_TRUE(XViewable(List()));
    CDPoint two = ItemPoint(2);
    MovePointerOnto(List(), two.h, two.v);
    Settle();
    MovePointerOnto(Window(), 300, 100);
    Settle();
    EXPECT_TRUE(XViewable(List())) << "the list closed when the pointer left it";
    size_t choices = dropDown->chosen.size();
    ClickOnto(Window(), 300, 100);
    EXPECT_TRUE(RunUntil([&] { return !XViewable(List()); }, 3000));
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_EQ(dropDown->chosen.size(), choices);
  });
}

}  // namespace
