// Buttons: clicks and actions, redraws on state changes, the repeat timer,
// OK and Cancel, the menu button of drop-downs, spacers, and the face and
// foreground drawn into image surfaces.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UITestSupport.h"
#include "ui/FilterParamGroup.h"

using namespace uitest;

namespace {


// Counts its redraw requests and its presses (with the time of each).
class CountingButton : public CGenericButton {
 public:
  CountingButton(CGenericControl* parent, const UIChar* text) : CGenericButton(parent, text) {}
  void RedrawControl(bool all, bool now) override {
    ++redraws;
    CGenericButton::RedrawControl(all, now);
  }
  void OnMouseDown(CDPoint* point) override {
    presses.push_back(g_get_monotonic_time());
    if (!point) ++timerPresses;
    CGenericButton::OnMouseDown(point);
  }
  bool IsChecked() override { return checked; }
  int redraws = 0;
  int timerPresses = 0;
  bool checked = false;
  std::vector<gint64> presses;
};

TEST(Buttons, ClickSendsTheActionOnlyWhenReleasedInside) {
  CTestDialog dialog;
  auto* button = static_cast<CountingButton*>(dialog.AddElementSafe(new CountingButton(&dialog, UI_TEXT("Go"))));
  CDRect r = MakeCDRect(0, 0, 23, 90);
  button->SetRect(&r);
  button->SetActionID(140);
  CDPoint inside = MakeCDPoint(23, 90), outside = MakeCDPoint(24, 10);
  button->OnMouseUp(&outside);
  EXPECT_TRUE(dialog.actions.empty());
  button->OnMouseUp(&inside);
  EXPECT_EQ(dialog.actions, (std::vector<int>{140}));
  button->SetActionID(0);
  button->OnMouseUp(&inside);
  EXPECT_EQ(dialog.actions.size(), 1u);
  // The tool tip is the text.
  EXPECT_EQ(UIString(button->GetToolTip(nullptr)), UI_TEXT("Go"));
}

TEST(Buttons, RedrawsWhenItsLookChangesOnly) {
  CTestDialog dialog;
  auto* button = static_cast<CountingButton*>(dialog.AddElementSafe(new CountingButton(&dialog, UI_TEXT("Go"))));
  CDPoint p = MakeCDPoint(3, 3);
  button->OnMouseEnter();
  EXPECT_EQ(button->redraws, 1);
  button->SetMouseOver(true);
  button->OnMouseMove(&p);  // the state changed (hot) since the last decision
  EXPECT_EQ(button->redraws, 2);
  button->OnMouseMove(&p);
  button->OnMouseMove(&p);
  EXPECT_EQ(button->redraws, 2);
  button->OnMouseLeave();
  EXPECT_EQ(button->redraws, 3);
  EXPECT_EQ(button->GetButtonState(), BUTTON_STATE_HOT | BUTTON_STATE_ENABLED);
  button->checked = true;
  button->EnableControl(false);
  button->SetMouseOver(false);
  EXPECT_EQ(button->GetButtonState(), BUTTON_STATE_CHECKED);
}

TEST(Buttons, ARepeatingButtonPressesAgainAfter500MsThenEvery100Ms) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  CountingButton* button = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    button = static_cast<CountingButton*>(d->AddElementSafe(new CountingButton(d, UI_TEXT("+"))));
    button->SetTimerRepeatable(true);
  };
  RunModal(&dialog, [&] {
    CUIPoint p = At(2, 2);
    CCocoaUI::proxy->Control_DoMouseDown(button, &p, 1);
    ASSERT_TRUE(RunUntil([&] { return button->timerPresses >= 3; }, 5000));
    CCocoaUI::proxy->Control_DoMouseUp(button, &p);
    // Timers never fire early: the first repeat comes no sooner than 500 ms
    // after the press, the next ones no sooner than 100 ms apart.
    ASSERT_GE(button->presses.size(), 4u);
    EXPECT_GE(button->presses[1] - button->presses[0], 499 * 1000);
    EXPECT_GE(button->presses[2] - button->presses[1], 99 * 1000);
    EXPECT_GE(button->presses[3] - button->presses[2], 99 * 1000);
    EXPECT_FALSE(button->GetRepeatTimer()->IsRunning());
    // A button that becomes disabled stops its own repeat at the next tick.
    CCocoaUI::proxy->Control_DoMouseDown(button, &p, 1);
    button->EnableControl(false);
    int before = button->timerPresses;
    RunUntil([&] { return !button->GetRepeatTimer()->IsRunning(); }, 2000);
    EXPECT_FALSE(button->GetRepeatTimer()->IsRunning());
    EXPECT_EQ(button->timerPresses, before);
    dialog.CloseDialog(1);
  });
}

// Cancel never runs the dialog's OK check (a dialog that stores something
// there, a preset or a preference, must store nothing on Cancel).
TEST(Buttons, OKAsksBeforeClosingAndCancelAsksTwice) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  std::vector<std::string> log;
  dialog.log = &log;
  bool allowOK = false;
  dialog.beforeOK = [&] {
    log.push_back("beforeOK");
    return allowOK;
  };
  dialog.declare = [](CTestDialog* d) {
    d->AddOKButton();
    d->AddCancelButton();
  };
  bool result = RunModal(&dialog, [&] {
    CDPoint p = MakeCDPoint(1, 1);
    dialog.GetOKButton()->OnClicked(&p);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    dialog.GetCancelButton()->OnClicked(&p);
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(log, (std::vector<std::string>{"beforeOK", "beforeCancel(false)", "beforeCancel(true)"}));
  // The buttons: OK is the default; their texts come from the text table.
  auto* ok = static_cast<CPushButton*>(dialog.GetOKButton());
  EXPECT_TRUE(ok->IsDefault());
  EXPECT_EQ(UIString(ok->GetText()), UI_TEXT("OK"));
  EXPECT_EQ(UIString(dialog.GetCancelButton()->GetText()), UI_TEXT("Cancel"));
  EXPECT_EQ(ok->GetTextAlign(), TEXT_ALIGN_CENTER);
}

TEST(Buttons, ActionButtonsSitInTheBottomRowOKRightmost) {
  CTestDialog dialog;
  dialog.AddMainGroup();
  CGenericControl* ok = dialog.AddOKButton();
  CGenericControl* cancel = dialog.AddCancelButton();
  auto* reset = dialog.AddFunctionButton<CPushButton>(UI_TEXT("Reset"));
  dialog.Size(500, 400, false);
  dialog.AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
  EXPECT_EQ(*ok->GetRect(), MakeCDRect(367, 390, 390, 480));
  EXPECT_EQ(*cancel->GetRect(), MakeCDRect(367, 295, 390, 385));
  EXPECT_EQ(*reset->GetRect(), MakeCDRect(367, 20, 390, 110));
  // Without a main group the buttons belong to the dialog itself.
  CTestDialog bare;
  CGenericControl* bareOK = bare.AddOKButton();
  EXPECT_EQ(bareOK->GetOwner(), &bare);
  bare.Size(300, 200, false);
  bare.ArrangeActionButtons(nullptr, true);
  EXPECT_EQ(*bareOK->GetRect(), MakeCDRect(157, 105, 180, 195));
}

TEST(Buttons, MenuButtonHandsItsInputToTheDropDown) {
  std::vector<std::string> log;
  CTestDialog dialog;
  auto* dropDown = static_cast<CRecordingControl*>(dialog.AddElementSafe(new CRecordingControl(&dialog, "D", &log)));
  CDRect r = MakeCDRect(10, 20, 33, 220);
  dropDown->SetRect(&r);
  auto* menu = static_cast<CMenuButton*>(dialog.AddElementSafe(new CMenuButton(&dialog, UI_TEXT(""), dropDown)));
  CDRect ignored = MakeCDRect(0, 0, 5, 5);
  menu->SetRect(&ignored);
  EXPECT_EQ(*menu->GetRect(), MakeCDRect(0, 0, 0, 0));
  menu->Align();
  EXPECT_EQ(*menu->GetRect(), MakeCDRect(10, 201, 33, 220));
  EXPECT_TRUE(menu->CanHaveFocus());
  CDPoint p = MakeCDPoint(2, 2);
  menu->OnMouseDown(&p);
  menu->OnMouseWheel(&p, -1);
  menu->OnKeyDown(KEY_DOWN);
  menu->OnKeyUp(KEY_DOWN);
  menu->OnMouseUp(&p);
  EXPECT_EQ(log, (std::vector<std::string>{"D.down", "D.wheel(-1)", "D.keyDown(125)", "D.keyUp(125)", "D.up"}));

  // Drawn: the face and a small down triangle centred in the button.
  CCanvas canvas(220, 40, 0x00FF00FF);
  menu->OnDraw(nullptr);
  MacControlDC dc(menu);
  menu->OnDraw(&dc);
  int cx = (201 + 220) / 2, cy = (10 + 33) / 2;
  EXPECT_EQ(canvas.Pixel(cx, cy + 1), dc.GetTextColor());
  EXPECT_EQ(canvas.Pixel(cx - 3, cy - 2), dc.GetTextColor());
  EXPECT_NE(canvas.Pixel(cx - 3, cy + 1), dc.GetTextColor());
}

TEST(Buttons, ABlankControlTakesRoomButNeverGetsAView) {
  CTestDialog dialog;
  CFilterParamGroup* group = dialog.AddGroup(UI_TEXT(""));
  auto* a = group->AddElementSafe(new CGenericControl(group, nullptr));
  a->SetHeight(10);
  auto* spacer = static_cast<CBlankControl*>(group->AddElementSafe(new CBlankControl(group, 20, 20)));
  auto* b = group->AddElementSafe(new CGenericControl(group, nullptr));
  b->SetHeight(10);
  dialog.Init();
  CDRect r = MakeCDRect(0, 0, 100, 100);
  group->SetRect(&r);
  EXPECT_EQ(b->GetRect()->top, 10 + 2 + 20 + 2);
  EXPECT_FALSE(spacer->IsControlCreated());
  EXPECT_FALSE(dialog.GetControlRegistry()->Contains(spacer));
  EXPECT_TRUE(dialog.GetControlRegistry()->Contains(a));
}

// The foreground: text colours by state, and images by state.
// Pixels of the text area (away from the face's rings) near a colour.
int PixelsNear(CCanvas& c, CDColor color) {
  int n = 0;
  for (int y = 4; y < 19; ++y)
    for (int x = 3; x < 60; ++x) {
      CDColor p = c.Pixel(x, y);
      if (std::abs(CDColorRed(p) - CDColorRed(color)) < 24 && std::abs(CDColorGreen(p) - CDColorGreen(color)) < 24 &&
          std::abs(CDColorBlue(p) - CDColorBlue(color)) < 24)
        ++n;
    }
  return n;
}

TEST(ButtonDrawing, ACheckedEnabledButtonHasBlackTextInBothThemes) {
  for (int theme : {0, 1}) {
    CountingButton button(nullptr, UI_TEXT("MMMM"));
    CDRect r = MakeCDRect(0, 0, 23, 90);
    button.SetRect(&r);
    button.checked = true;
    MacControlDC dc(&button);
    dc.SetColorTheme(theme);
    CCanvas checked(100, 30, 0x00FF00FF);
    button.OnDraw(&dc);
    EXPECT_GT(PixelsNear(checked, 0), 10) << theme;
    if (theme == 0) {
      // Unchecked on the dark theme: light text, nothing black.
      CCanvas plain(100, 30, 0x00FF00FF);
      button.checked = false;
      button.OnDraw(&dc);
      EXPECT_EQ(PixelsNear(plain, 0), 0);
      EXPECT_GT(PixelsNear(plain, dc.GetTextColor()), 10);
    }
  }
}

TEST(ButtonDrawing, ImagesByStateAndPlacementBesideTheText) {
  CTempBundle bundle;
  bundle.AddImage("image501.png", 8, 8, MakeCDColor(255, 0, 0));
  bundle.AddImage("image502.png", 8, 8, MakeCDColor(0, 0, 255));
  struct Case {
    bool enabled;
    int disabledImage;
    CDColor expected;
  };
  for (Case c : {Case{true, 502, MakeCDColor(255, 0, 0)}, Case{false, 0, MakeCDColor(255, 0, 0)},
                 Case{false, 502, MakeCDColor(0, 0, 255)}}) {
    CCanvas canvas(30, 30, 0x00FF00FF);
    CImagePushButton button(nullptr, UI_TEXT(""));
    CDRect r = MakeCDRect(0, 0, 25, 25);
    button.SetRect(&r);
    button.SetImageID(501);
    button.SetDisabledImageID(c.disabledImage);
    button.EnableControl(c.enabled);
    MacControlDC dc(&button);
    button.OnDraw(&dc);
    // Centred in the content (the rectangle inset by 2).
    EXPECT_EQ(canvas.Pixel(12, 12), c.expected);
    EXPECT_EQ(canvas.Pixel(8, 8), c.expected);
    EXPECT_NE(canvas.Pixel(7, 7), c.expected);
  }
  // With a text: the image is a square at the left of the content, the
  // text 2 pixels right of it.
  CCanvas canvas(120, 30, 0x00FF00FF);
  CGenericButton button(nullptr, UI_TEXT("Redo"));
  CDRect r = MakeCDRect(0, 0, 24, 120);
  button.SetRect(&r);
  button.SetImageID(501);
  MacControlDC dc(&button);
  button.OnDraw(&dc);
  // Content 2..22 x 2..118; the image square 2..22 x 2..22 holds the 8 x 8
  // image centred at 8..16.
  EXPECT_EQ(canvas.Pixel(8, 8), MakeCDColor(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(15, 15), MakeCDColor(255, 0, 0));
  EXPECT_NE(canvas.Pixel(17, 12), MakeCDColor(255, 0, 0));
}

}  // namespace
