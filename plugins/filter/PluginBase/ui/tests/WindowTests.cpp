// A dialog with push buttons, OK and Cancel, a collapsible parameter group
// and image buttons, on screen: it is drawn where its layout puts it and
// reacts to real pointer, wheel and key events arriving through GTK.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/tests/FakeApplication.h"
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
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_UI_TEST_BUNDLE);
    ClearBundleImageCache();
    CKeyState::Reset();
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }

  static GtkWidget* ViewOf(CGenericControl* c) { return GTK_WIDGET(c->GetControlHandle()); }
  static GtkWidget* WindowOfDialog(CGenericDialog& d) { return GTK_WIDGET(d.GetWindowHandle()); }
  // Waits until the window is on the screen and its controls are drawn.
  void WaitShown() {
    ASSERT_TRUE(RunUntil([&] {
      return dialog.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())) &&
             dialog.push->GetScreenNumber() != 0 && dialog.image->GetScreenNumber() != 0;
    }));
    IsolateFromThePointer(GTK_WIDGET(dialog.GetWindowHandle()));
  }

  CShowcaseDialog dialog;
};

// The showcase in the dark theme (0) and the light theme (1), from the
// application's 'prTm' preference.
class WindowThemes : public Window, public ::testing::WithParamInterface<int> {};

TEST_P(WindowThemes, DrawsTheControlsWhereTheLayoutPutsThem) {
  FakeApplication app;
  app.DeclarePreference('prTm', GetParam());
  app.DeclarePreference('prBl', 100);
  dialog.SetDialogApplication(&app);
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
    uitest::SavePicture(shot, GetParam() ? "window-light.png" : "window-dark.png");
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
    EXPECT_EQ(dc.GetColorTheme(), GetParam());
    // The image button shows its theme's bundle image: light ink on the dark
    // theme, dark ink on the light one.
    CDRect img = *dialog.image->GetRect();
    int ink = 0;
    for (int y = img.top + 2; y < img.bottom - 2; ++y)
      for (int x = img.left + 2; x < img.right - 2; ++x) {
        int red = CDColorRed(SurfacePixel(shot, x, y));
        if (GetParam() == 0 ? red > 180 : red < 60) ++ink;
      }
    EXPECT_GT(ink, 10);
    cairo_surface_destroy(shot);
    dialog.DoOK();
  });
  EXPECT_TRUE(result);
}

INSTANTIATE_TEST_SUITE_P(Themes, WindowThemes, ::testing::Values(0, 1));

TEST_F(Window, PointerWheelAndClicksReachTheControlsInOrder) {
  RunModal(&dialog, [&] {
    WaitShown();
    dialog.log.clear();
    GtkWidget* a = ViewOf(dialog.a);
    GtkWidget* b = ViewOf(dialog.b);
    // The pointer arrives on A, moves, crosses to B and leaves the window.
    SendCrossing(a, GDK_ENTER_NOTIFY, 30, 20);
    SendMotion(a, 31, 20);
    SendCrossing(a, GDK_LEAVE_NOTIFY, 60, 20);
    SendCrossing(b, GDK_ENTER_NOTIFY, 5, 20);
    SendCrossing(GTK_WIDGET(dialog.GetContentView()), GDK_LEAVE_NOTIFY, 500, 20);
    EXPECT_EQ(dialog.log, (Log{"A.cursor", "A.enter", "A.move", "A.cursor", "A.move", "B.cursor", "A.leave",
                               "B.enter", "B.move", "B.leave"}));
    // Two clicks at once make a double click; the wheel steps by one notch.
    SendCrossing(a, GDK_ENTER_NOTIFY, 30, 20);
    dialog.log.clear();
    SendClick(a, 10, 10);
    SendClick(a, 10, 10);
    SendScroll(a, GDK_SCROLL_UP, 10, 10);
    SendScroll(a, GDK_SCROLL_DOWN, 10, 10);
    SendScroll(a, GDK_SCROLL_LEFT, 10, 10);
    EXPECT_EQ(dialog.log, (Log{"A.focus", "A.down", "A.track", "A.up", "A.blur", "A.focus", "A.dblclick", "A.up",
                               "A.blur", "A.wheel(1)", "A.wheel(-1)", "A.hwheel(1)"}));
    // A drag keeps the pointer with the pressed control, in its coordinates.
    dialog.log.clear();
    RunUntil([] { return false; }, 450);  // past the double-click time
    SendButton(a, GDK_BUTTON_PRESS, 1, 5, 5);
    SendMotion(a, 90, 10, GDK_BUTTON1_MASK);
    SendButton(a, GDK_BUTTON_RELEASE, 1, 90, 10, GDK_BUTTON1_MASK);
    EXPECT_EQ(dialog.log, (Log{"A.focus", "A.down", "A.track", "A.track", "A.up", "A.blur"}));
    dialog.DoOK();
  });
}

TEST_F(Window, OKAndCancelButtonsEscapeReturnAndTheCloseBox) {
  auto key = [](guint keyval) { return [keyval](CShowcaseDialog& d) { SendKeyStroke(WindowOfDialog(d), keyval); }; };
  struct Case {
    const char* name;
    std::function<void(CShowcaseDialog&)> act;
    bool result;
  };
  std::vector<Case> cases = {
      {"OK button", [](CShowcaseDialog& d) { SendClick(ViewOf(d.GetOKButton()), 45, 11); }, true},
      {"Cancel button", [](CShowcaseDialog& d) { SendClick(ViewOf(d.GetCancelButton()), 45, 11); }, false},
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
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(WindowOfDialog(d)); }));
      IsolateFromThePointer(WindowOfDialog(d));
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
    SendClick(ViewOf(g), x, y);
    SendClick(ViewOf(g), x, y);
    RunUntil([] { return false; }, 300);
    EXPECT_TRUE(g->IsExpanded());
    // One click collapses it 200 ms later; the dialog lays itself out again.
    int realigns = dialog.realigns;
    SendClick(ViewOf(g), x, y);
    EXPECT_TRUE(g->IsExpanded());
    EXPECT_TRUE(g->HasPendingToggle());
    ASSERT_TRUE(RunUntil([&] { return !g->IsExpanded(); }, 1000));
    EXPECT_GT(dialog.realigns, realigns);
    EXPECT_FALSE(dialog.push->IsVisible());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(dialog.push->GetControlHandle())));
    EXPECT_EQ(RectHeight(*g->GetRect()), 26);
    SendClick(ViewOf(g), x, y);
    ASSERT_TRUE(RunUntil([&] { return g->IsExpanded(); }, 1000));
    EXPECT_TRUE(dialog.push->IsVisible());
    dialog.DoOK();
  });
}

}  // namespace
