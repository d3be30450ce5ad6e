// Parameter sliders: mapping between value and position, the thumb grab,
// wheel, arrow keys and double click, the component layout, and the whole
// slider driven through the proxy in a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/Label.h"
#include "ui/SliderBar.h"
#include "ui/TextBox.h"
#include "ui/ValueEditBox.h"

using namespace uitest;

namespace {

// A bar from x = 10 to x = 210 in an owner without a view.
struct BarFixture {
  CTestDialog dialog;
  CGenericButton owner{&dialog, nullptr};
  CValue value;
  CValueHolder holder;
  CSliderBar bar;
  BarFixture(int minValue, int maxValue, int v, int left = 10, int right = 210)
      : value(MakeRangeValue('tstA', minValue, maxValue, v)), holder(&value, VF_Plain), bar(&owner, &holder) {
    CDRect r = MakeCDRect(0, left, 20, right);
    bar.SetRect(&r);
  }
};

TEST(SliderBar, MapsValuesToPositionsAndBackRoundingHalvesUp) {
  BarFixture f(0, 100, 50);
  EXPECT_EQ(f.bar.GetThumbPos(), 110);
  struct Case {
    int x, value;
  };
  for (Case c : {Case{111, 51}, Case{110, 50}, Case{5, 0}, Case{300, 100}, Case{10, 0}, Case{210, 100}})
    EXPECT_EQ(f.bar.GetValueFromPos(c.x), c.value) << c.x;
  BarFixture negative(-100, 100, -100);
  EXPECT_EQ(negative.bar.GetThumbPos(), 10);
  EXPECT_EQ(negative.bar.GetValueFromPos(110), 0);
}

TEST(SliderBar, WithoutARangeOrWidthTheThumbStaysLeftAndTheValueAtTheMinimum) {
  BarFixture flat(7, 7, 7);
  EXPECT_EQ(flat.bar.GetThumbPos(), 10);
  EXPECT_EQ(flat.bar.GetValueFromPos(150), 7);
  BarFixture narrow(0, 100, 40, 30, 30);
  EXPECT_EQ(narrow.bar.GetThumbPos(), 30);
  EXPECT_EQ(narrow.bar.GetValueFromPos(31), 0);
}

TEST(SliderBar, APressNearTheThumbGrabsItElsewhereTheValueJumps) {
  BarFixture f(0, 100, 50);
  CDPoint near = MakeCDPoint(10, 113);
  f.bar.OnMouseDown(&near);
  EXPECT_EQ(f.value.GetInt(), 50);
  EXPECT_EQ(f.bar.m_dragOffset, 3);
  // Dragging keeps the grabbed point under the pointer.
  CDPoint moved = MakeCDPoint(10, 123);
  f.bar.OnMouseTrack(&moved);
  EXPECT_EQ(f.value.GetInt(), 55);
  f.bar.OnMouseUp(&moved);
  EXPECT_EQ(f.bar.m_dragOffset, 0);
  // The exact centre and points beyond half the thumb recompute the value.
  f.value.SetInt(50);
  CDPoint centre = MakeCDPoint(10, 110);
  f.bar.OnMouseDown(&centre);
  EXPECT_EQ(f.value.GetInt(), 50);
  CDPoint far = MakeCDPoint(10, 116);
  f.bar.OnMouseDown(&far);
  EXPECT_EQ(f.value.GetInt(), 53);
  // The bar takes presses up to half a thumb beyond its ends.
  for (int x : {6, 214}) {
    CDPoint p = MakeCDPoint(10, x);
    EXPECT_TRUE(f.bar.HitTest(&p)) << x;
  }
  CDPoint outside = MakeCDPoint(10, 215);
  EXPECT_FALSE(f.bar.HitTest(&outside));
}

TEST(TrackBar, StepsResetsAndStaysInItsRange) {
  CAnnounceDialog dialog;
  CValue value = MakeRangeValue('tstA', -100, 100, 95);
  CFilterTrackBar bar(&dialog, UI_TEXT("Amount"), &value, VF_Signed);
  EXPECT_EQ(bar.GetHeight(), 21);
  CDPoint p = MakeCDPoint(0, 0);
  bar.OnMouseWheel(&p, 3);
  EXPECT_EQ(value.GetInt(), 96);
  {
    CHeldKeys shift({KEY_SHIFT});
    bar.OnMouseWheel(&p, 1);
    EXPECT_EQ(value.GetInt(), 100);
    bar.OnMouseWheel(&p, -120);
    EXPECT_EQ(value.GetInt(), 90);
    // The horizontal wheel steps by 10 with or without Shift.
    bar.OnMouseHWheel(&p, -1);
    EXPECT_EQ(value.GetInt(), 80);
  }
  bar.OnMouseHWheel(&p, 2);
  EXPECT_EQ(value.GetInt(), 90);
  bar.OnMouseWheel(&p, 0);
  EXPECT_EQ(value.GetInt(), 90);
  int announced = dialog.Count();
  EXPECT_TRUE(bar.OnKeyDown(KEY_UP));
  EXPECT_TRUE(bar.OnKeyDown(KEY_DOWN));
  EXPECT_TRUE(bar.OnKeyDown(KEY_DOWN));
  EXPECT_EQ(value.GetInt(), 89);
  EXPECT_FALSE(bar.OnKeyDown(KEY_LEFT));
  EXPECT_EQ(dialog.Count(), announced + 3);
  // A reset gives 0, or the minimum when that is above 0.
  bar.ResetValue();
  EXPECT_EQ(value.GetInt(), 0);
  CValue positive = MakeRangeValue('tstB', 20, 80, 50);
  CFilterTrackBar other(&dialog, UI_TEXT("Other"), &positive, VF_Plain);
  other.OnMouseDblClick(&p);
  EXPECT_EQ(positive.GetInt(), 20);
  EXPECT_EQ(dialog.Count(), announced + 4);
}

TEST(TrackBar, UndoAndRedoItemsFollowTheDialog) {
  class CHistoryDialog : public CTestDialog {
   public:
    bool CanUndo() override { return false; }
    bool CanRedo() override { return true; }
  } dialog;
  CValue value = MakeRangeValue('tstA', 0, 100, 0);
  CFilterTrackBar bar(&dialog, UI_TEXT("Amount"), &value, VF_Plain);
  EXPECT_FALSE(bar.GetPopupMenuItemEnabled(MENU_ITEM_UNDO));
  EXPECT_TRUE(bar.GetPopupMenuItemEnabled(MENU_ITEM_REDO));
  EXPECT_TRUE(bar.GetPopupMenuItemEnabled(40080));
}

TEST(FilterSlider, ComponentsTakeTheirPlacesInTheRow) {
  CTestDialog dialog;
  CValue plain = MakeRangeValue('tstA', 0, 100, 0), signedPercent = MakeRangeValue('tstB', -50, 50, 0);
  CFilterSlider a(&dialog, UI_TEXT("Detail"), &plain);
  CFilterSlider b(&dialog, UI_TEXT("Shift"), &signedPercent, VF_SignedPercent);
  EXPECT_EQ(a.GetHeight(), 20);
  EXPECT_EQ(a.GetPercentLabel(), nullptr);
  ASSERT_NE(b.GetPercentLabel(), nullptr);
  EXPECT_EQ(std::wstring(b.GetPercentLabel()->GetText()), L"%");
  b.SetLabelWidth(100);
  CDRect r = MakeCDRect(0, 0, 20, 300);
  a.SetRect(&r);
  b.SetRect(&r);
  EXPECT_EQ(*a.GetNameLabel()->GetRect(), MakeCDRect(0, 0, 20, 80));
  EXPECT_EQ(*a.GetBar()->GetRect(), MakeCDRect(0, 80, 20, 234));
  EXPECT_EQ(*a.GetEditBox()->GetRect(), MakeCDRect(0, 241, 20, 281));
  EXPECT_EQ(*b.GetBar()->GetRect(), MakeCDRect(0, 100, 20, 234));
  EXPECT_EQ(*b.GetPercentLabel()->GetRect(), MakeCDRect(0, 288, 20, 300));
  // The name label shows the slider's own text.
  EXPECT_EQ(std::wstring(a.GetNameLabel()->GetText()), L"Detail");
}

TEST(FilterSlider, AddParamPicksTheFormatFromTheValue) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  CValueList list;
  list.Add(MakeRangeValue('tstA', 0, 100, 0));
  list.Add(MakeRangeValue('tstB', -10, 10, 0));
  struct Case {
    long key;
    bool percent;
    ValueFormat format;
  };
  for (Case c : {Case{'tstA', false, VF_Plain}, Case{'tstA', true, VF_Percent}, Case{'tstB', false, VF_Signed},
                 Case{'tstB', true, VF_SignedPercent}}) {
    CFilterSlider* s = group->AddParam<CFilterSlider>(nullptr, c.key, c.percent, &list);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFormat(), c.format);
    EXPECT_EQ(std::wstring(s->GetText()), L"Value");
    EXPECT_EQ(s->GetOwner(), group);
  }
  EXPECT_EQ(group->AddParam<CFilterSlider>(UI_TEXT("None"), 'none', false, &list), nullptr);
}

// A slider in a window, driven through the proxy.
class SliderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CKeyState::Reset();
    dialog.declare = [this](CTestDialog* d) {
      slider = static_cast<CFilterSlider*>(d->AddElementSafe(new CFilterSlider(d, UI_TEXT("Detail"), &value, VF_Percent)));
      CDRect r = MakeCDRect(20, 20, 40, 320);
      slider->SetRect(&r);
    };
  }
  void TearDown() override { CKeyState::Reset(); }
  // x of a value on the bar (bar from 80 to 234 in the slider).
  int XOf(int v) { return 80 + (v * 154 + 50) / 100; }

  CValue value = MakeRangeValue('tstA', 0, 100, 50, VF_Percent);
  CAnnounceDialog dialog;
  CFilterSlider* slider = nullptr;
};

TEST_F(SliderWindow, PressDragWheelKeysAndDoubleClickWriteAndAnnounce) {
  RunModal(&dialog, [&] {
    // A press on the bar away from the thumb sets the value there; a drag
    // follows the pointer; a release ends the drag.
    DragFromTo(slider, XOf(20), 10, XOf(75), 10);
    EXPECT_EQ(value.GetInt(), 75);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_TRUE(slider->HasFocus());
    EXPECT_EQ(dialog.Count(), 2);
    // Dragging beyond the ends pins the value.
    DragFromTo(slider, XOf(75), 10, 500, 10);
    EXPECT_EQ(value.GetInt(), 100);
    DragFromTo(slider, XOf(100), 10, -40, 10);
    EXPECT_EQ(value.GetInt(), 0);
    int announced = dialog.Count();
    // The wheel and the arrow keys step by 1, or 10 with Shift.
    Wheel(slider, 0, 1);
    Wheel(slider, 0, 1);
    PressKey(&dialog, KEY_UP);
    {
      CHeldKeys shift({KEY_SHIFT});
      PressKey(&dialog, KEY_UP);
      Wheel(slider, 0, 2);
    }
    PressKey(&dialog, KEY_DOWN);
    EXPECT_EQ(value.GetInt(), 22);
    EXPECT_EQ(dialog.Count(), announced + 6);
    // A double click resets to 0 and announces.
    ClickAt(slider, XOf(60), 10, 2);
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_EQ(dialog.Count(), announced + 7);
    dialog.CloseDialog(1);
  });
}

TEST_F(SliderWindow, TypedNumbersGoToTheEditBoxWithinTheRange) {
  RunModal(&dialog, [&] {
    // A click in the number box takes the focus; End puts the caret after
    // the text.
    ClickAt(slider, 300 - 30, 10);
    ASSERT_TRUE(slider->HasFocus());
    PressKeys(&dialog, {KEY_END, KEY_DELETE, KEY_DELETE});
    EXPECT_EQ(value.GetInt(), 0);
    // The text is "0" again: End, then 7 and 5 give 7, then 75; a third
    // digit would make 750, above 100.
    PressKeys(&dialog, {KEY_END, 26, 23, 29});
    EXPECT_EQ(value.GetInt(), 75);
    int announced = dialog.Count();
    // Keys the box does not take reach the dialog.
    PressKey(&dialog, 0);
    EXPECT_EQ(dialog.Count(), announced);
    // Escape still cancels the dialog: the box does not use it.
    PressKey(&dialog, KEY_ESCAPE);
  });
  EXPECT_EQ(dialog.GetDialogResult(), 2);
}

// Shortcuts with Ctrl or Alt reach the dialog whatever has the keyboard: the
// slider, its number box, a text field. Only the keys an edit box uses
// (Ctrl+C, X, V; in a text field also Ctrl+A and the moves) stay with it.
TEST_F(SliderWindow, ShortcutsWithCtrlOrAltReachTheDialogFromAnyControl) {
  std::vector<std::string> log;
  CTextBox* field = nullptr;
  auto declareSlider = dialog.declare;
  dialog.declare = [&](CTestDialog* d) {
    declareSlider(d);
    field = static_cast<CTextBox*>(d->AddElementSafe(new CTextBox(d, UI_TEXT(""))));
    CDRect r = MakeCDRect(60, 20, 80, 200);
    field->SetRect(&r);
  };
  RunModal(&dialog, [&] {
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    HoldFocus(window);
    dialog.log = &log;
    // A key with modifiers held, as the keyboard sends it.
    auto chord = [&](std::vector<guint> modifiers, guint key) {
      guint state = 0;
      for (guint m : modifiers) {
        SendKey(window, m, true, state);
        state |= m == GDK_KEY_Control_L ? GDK_CONTROL_MASK : m == GDK_KEY_Alt_L ? GDK_MOD1_MASK : GDK_SHIFT_MASK;
      }
      SendKey(window, key, true, state);
      SendKey(window, key, false, state);
      for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) SendKey(window, *m, false, state);
      Flush();
    };
    auto reached = [&](int code) {
      return std::find(log.begin(), log.end(), "dialog.keyDown(" + std::to_string(code) + ")") != log.end();
    };
    struct Case {
      const char* where;
      std::function<void()> focus;
    };
    for (const Case& c : {Case{"the slider", [&] { ClickAt(slider, XOf(40), 10); }},
                          Case{"the number box", [&] { ClickAt(slider, 300 - 30, 10); }}}) {
      c.focus();
      ASSERT_TRUE(slider->HasFocus()) << c.where;
      int before = value.GetInt();
      log.clear();
      chord({GDK_KEY_Control_L}, GDK_KEY_0);  // best fit
      EXPECT_TRUE(reached(29)) << c.where;
      chord({GDK_KEY_Control_L}, GDK_KEY_n);  // a new preview
      EXPECT_TRUE(reached(45)) << c.where;
      chord({GDK_KEY_Alt_L}, GDK_KEY_bracketright);  // the next preview
      EXPECT_TRUE(reached(30)) << c.where;
      EXPECT_EQ(value.GetInt(), before) << c.where << ": the box took a shortcut as a digit";
    }
    // The text field keeps its own shortcuts and passes the dialog's on.
    field->SetFocus();
    Flush();
    gtk_entry_set_text(GTK_ENTRY(field->GetControlHandle()), "abc");
    log.clear();
    chord({GDK_KEY_Control_L}, GDK_KEY_n);
    EXPECT_TRUE(reached(45));
    chord({GDK_KEY_Control_L}, GDK_KEY_a);
    EXPECT_FALSE(reached(0)) << "Ctrl+A selects the field's text";
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field->GetControlHandle())), "abc");
    dialog.log = nullptr;
    dialog.CloseDialog(1);
  });
}

}  // namespace
