// A dialog with push buttons, OK and Cancel, a collapsible parameter group
// and image buttons, on screen: it is drawn where its layout puts it and
// reacts to real pointer, wheel and key events arriving through GTK.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/FilterParamGroup.h"
#include "ui/Keys.h"

using namespace uitest;

namespace {

using Log = std::vector<std::string>;

// The showcase: a titled, collapsible group holding a push button and an
// image button (a caption button in its title bar), two recording controls,
// and OK and Cancel.
class CShowcaseDialog : public CTestDialog {
 public:
  CFilterParamGroup* group = nullptr;
  CPushButton* push = nullptr;
  CImagePushButton* image = nullptr;
  CImagePushButton* captionButton = nullptr;
  CRecordingControl* a = nullptr;
  CRecordingControl* b = nullptr;
  Log log;
  int realigns = 0;

  void DeclareDialog() override {
    CFilterParamGroup* main = AddMainGroup();
    group = AddGroup(UI_TEXT("Details"));
    group->SetExpandable(true);
    group->SetWidth(220);
    push = static_cast<CPushButton*>(group->AddElementSafe(new CPushButton(group, UI_TEXT("Preview"))));
    push->SetHeight(23);
    image = static_cast<CImagePushButton*>(group->AddElementSafe(new CImagePushButton(group, UI_TEXT(""))));
    image->SetImageID(2007);
    image->SetWidth(25);
    image->SetHAlign(CONTROL_ALIGN_START);
    captionButton = group->AddButton(900, 2008, 2018, UI_TEXT("Redo"));
    a = static_cast<CRecordingControl*>(main->AddElementSafe(new CRecordingControl(main, "A", &log)));
    b = static_cast<CRecordingControl*>(main->AddElementSafe(new CRecordingControl(main, "B", &log)));
    for (CRecordingControl* r : {a, b}) {
      r->SetHAlign(CONTROL_ALIGN_NONE);
      r->SetVAlign(CONTROL_ALIGN_NONE);
    }
    CDRect ra = MakeCDRect(40, 260, 80, 320), rb = MakeCDRect(40, 330, 80, 390);
    a->SetRect(&ra);
    b->SetRect(&rb);
    AddOKButton();
    AddCancelButton();
    Size(420, 300, true);
    ReAllign();
  }
  void ReAllign() override {
    ++realigns;
    AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
  }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireDisplay();
    CPluginBundle::SetPath(TARVELLO_UI_TEST_BUNDLE);
    ClearBundleImageCache();
    CKeyState::Reset();
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }

  static GdkWindow* TopOf(CGenericDialog& d) { return gtk_widget_get_window(GTK_WIDGET(d.GetWindowHandle())); }
  GdkWindow* Top() { return TopOf(dialog); }
  // Waits until the window is on the screen and its controls are drawn.
  void WaitShown() {
    ASSERT_TRUE(RunUntil([&] {
      return dialog.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())) &&
             dialog.push->GetScreenNumber() != 0 && dialog.image->GetScreenNumber() != 0;
    }));
    RunUntil([] { return false; }, 150);
  }
  // A press and release of the button at a point of the control, sent to
  // the dialog's window.
  static void ClickIn(CGenericDialog& d, CGenericControl* c, int dx, int dy, int button = 1) {
    CDRect r = *c->GetRect();
    gdk_test_simulate_button(TopOf(d), r.left + dx, r.top + dy, button, static_cast<GdkModifierType>(0),
                             GDK_BUTTON_PRESS);
    gdk_test_simulate_button(TopOf(d), r.left + dx, r.top + dy, button, static_cast<GdkModifierType>(0),
                             GDK_BUTTON_RELEASE);
    Flush();
  }
  void Click(CGenericControl* c, int dx, int dy) { ClickIn(dialog, c, dx, dy); }
  void PointAt(int x, int y) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(Top(), &ox, &oy);
    GdkDisplay* display = gdk_window_get_display(Top());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_window_get_screen(Top()), ox + x, oy + y);
    gdk_display_sync(display);
  }

  CShowcaseDialog dialog;
};

TEST_F(Window, DrawsTheControlsWhereTheLayoutPutsThem) {
  bool result = RunModal(&dialog, [&] {
    WaitShown();
    CDRect content;
    dialog.GetLocalRect(&content);
    EXPECT_EQ(content, MakeCDRect(0, 0, 300, 420));
    // The layout: the group at its paddings, OK at the right of the button
    // row and Cancel to its left, both 90 x 23 centred in the bottom 43 pixels.
    CDRect g = *dialog.group->GetRect();
    EXPECT_EQ(g.left, 10);
    EXPECT_EQ(g.top, 10);
    EXPECT_EQ(RectWidth(g), 220);
    CDRect ok = *dialog.GetOKButton()->GetRect(), cancel = *dialog.GetCancelButton()->GetRect();
    EXPECT_EQ(ok, MakeCDRect(267, 310, 290, 400));
    EXPECT_EQ(cancel, MakeCDRect(267, 215, 290, 305));
    CDRect push = *dialog.push->GetRect();
    EXPECT_EQ(push.left, g.left + 5);
    EXPECT_EQ(push.right, g.right - 5);
    EXPECT_EQ(push.top, g.top + 26);

    cairo_surface_t* shot = Screenshot(GTK_WIDGET(dialog.GetWindowHandle()));
    ASSERT_NE(shot, nullptr);
    cairo_surface_write_to_png(shot, "window-dark.png");
    MacControlDC dc(&dialog);
    // The dialog's background where no control lies, the group's title bar
    // and body, and the outer ring of the default button's face.
    EXPECT_EQ(SurfacePixel(shot, 410, 5), dc.GetDialogColor());
    EXPECT_EQ(SurfacePixel(shot, g.left + 150, g.top + 3), dc.Get3DDarkColor());
    EXPECT_EQ(SurfacePixel(shot, g.left + 150, g.bottom - 4), dc.Get3DFaceColor());
    EXPECT_EQ(SurfacePixel(shot, ok.left + 45, ok.bottom - 1), dc.Lighten3DColor(dc.GetDialogColor()));
    int face = CDColorRed(SurfacePixel(shot, ok.left + 4, ok.top + 11));
    EXPECT_GE(face, CDColorRed(dc.Get3DDarkFaceColor()));
    EXPECT_LE(face, CDColorRed(dc.Lighten3DColor(dc.Get3DLightFaceColor())));
    // The image button shows its bundle image: light ink on the dark theme.
    CDRect img = *dialog.image->GetRect();
    int bright = 0;
    for (int y = img.top + 2; y < img.bottom - 2; ++y)
      for (int x = img.left + 2; x < img.right - 2; ++x)
        if (CDColorRed(SurfacePixel(shot, x, y)) > 180) ++bright;
    EXPECT_GT(bright, 10);
    cairo_surface_destroy(shot);
    dialog.DoOK();
  });
  EXPECT_TRUE(result);
}

TEST_F(Window, RealPointerWheelAndClicksReachTheControlsInOrder) {
  RunModal(&dialog, [&] {
    WaitShown();
    dialog.log.clear();
    PointAt(290, 60);
    ASSERT_TRUE(RunUntil([&] { return !dialog.log.empty() && dialog.log.back() == "A.move"; }))
        << ::testing::PrintToString(dialog.log);
    PointAt(360, 60);
    ASSERT_TRUE(RunUntil([&] { return !dialog.log.empty() && dialog.log.back() == "B.move"; }));
    PointAt(600, 600);
    ASSERT_TRUE(RunUntil([&] { return !dialog.log.empty() && dialog.log.back() == "B.leave"; }));
    Log hover = dialog.log;
    // The hover: enter before the first move, leave before the next enter.
    auto firstOf = [&](const std::string& e) { return std::find(hover.begin(), hover.end(), e) - hover.begin(); };
    EXPECT_LT(firstOf("A.enter"), firstOf("A.move"));
    EXPECT_LT(firstOf("A.leave"), firstOf("B.enter"));
    EXPECT_LT(firstOf("B.enter"), firstOf("B.move"));
    EXPECT_EQ(std::count(hover.begin(), hover.end(), "A.enter"), 1);

    dialog.log.clear();
    PointAt(290, 60);
    RunUntil([&] { return !dialog.log.empty() && dialog.log.back() == "A.move"; });
    dialog.log.clear();
    Click(dialog.a, 10, 10);
    Click(dialog.a, 10, 10);  // the second press, at once, is a double click
    gdk_test_simulate_button(Top(), 270, 50, 4, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(Top(), 270, 50, 5, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
    Flush();
    Log expected{"A.focus", "A.down", "A.track", "A.up", "A.blur", "A.focus", "A.dblclick", "A.up", "A.blur",
                 "A.wheel(1)", "A.wheel(-1)"};
    Log got;
    for (const std::string& e : dialog.log)
      if (e != "A.cursor" && e != "A.move") got.push_back(e);
    EXPECT_EQ(got, expected);
    dialog.DoOK();
  });
}

TEST_F(Window, OKAndCancelButtonsEscapeReturnAndTheCloseBox) {
  auto key = [](guint keyval) {
    return [keyval](CShowcaseDialog& d) {
      gdk_test_simulate_key(TopOf(d), -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
      gdk_test_simulate_key(TopOf(d), -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
    };
  };
  struct Case {
    const char* name;
    std::function<void(CShowcaseDialog&)> act;
    bool result;
  };
  std::vector<Case> cases = {
      {"OK button", [](CShowcaseDialog& d) { ClickIn(d, d.GetOKButton(), 45, 11); }, true},
      {"Cancel button", [](CShowcaseDialog& d) { ClickIn(d, d.GetCancelButton(), 45, 11); }, false},
      {"Return key", key(GDK_KEY_Return), true},
      {"Escape key", key(GDK_KEY_Escape), false},
      {"close box", [](CShowcaseDialog& d) { gtk_window_close(GTK_WINDOW(d.GetWindowHandle())); }, false},
  };
  for (const Case& c : cases) {
    CShowcaseDialog d;
    bool okCalled = false, cancelCalled = false;
    d.onOK = [&] { okCalled = true; };
    d.onCancel = [&] { cancelCalled = true; };
    bool result = RunModal(&d, [&] {
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(d.GetWindowHandle())); }));
      RunUntil([] { return false; }, 100);
      c.act(d);
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(okCalled, c.result) << c.name;
    EXPECT_EQ(cancelCalled, !c.result) << c.name;
  }
}

TEST_F(Window, TheExpanderCollapsesAfter200MsAndASecondClickCancels) {
  RunModal(&dialog, [&] {
    WaitShown();
    CFilterParamGroup* g = dialog.group;
    const CDRect& expander = g->GetExpanderRect();
    ASSERT_GT(RectWidth(expander), 0);
    int x = (expander.left + expander.right) / 2, y = (expander.top + expander.bottom) / 2;
    // Two clicks within 200 ms leave the group as it was.
    Click(g, x, y);
    Click(g, x, y);
    RunUntil([] { return false; }, 300);
    EXPECT_TRUE(g->IsExpanded());
    // One click collapses it 200 ms later; the dialog lays itself out again.
    int realigns = dialog.realigns;
    Click(g, x, y);
    EXPECT_TRUE(g->IsExpanded());
    EXPECT_TRUE(g->HasPendingToggle());
    ASSERT_TRUE(RunUntil([&] { return !g->IsExpanded(); }, 1000));
    EXPECT_GT(dialog.realigns, realigns);
    EXPECT_FALSE(dialog.push->IsVisible());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(dialog.push->GetControlHandle())));
    EXPECT_EQ(RectHeight(*g->GetRect()), 26);
    Click(g, x, y);
    ASSERT_TRUE(RunUntil([&] { return g->IsExpanded(); }, 1000));
    EXPECT_TRUE(dialog.push->IsVisible());
    dialog.DoOK();
  });
}

}  // namespace
