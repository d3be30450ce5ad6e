// The platform half of controls and dialogs: key codes and key state,
// cursors, views (order, enabling, geometry), and window sizing.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/FilterParamGroup.h"
#include "ui/Keys.h"
#include "ui/platform/MacKeyCodes.h"

using namespace uitest;

namespace {

TEST(KeyCodes, TheTableFromKeyValues) {
  struct Case {
    guint keyval;
    int code;
  };
  for (Case c : {Case{GDK_KEY_a, 0}, Case{GDK_KEY_A, 0}, Case{GDK_KEY_s, 1}, Case{GDK_KEY_z, 6}, Case{GDK_KEY_1, 18},
                 Case{GDK_KEY_5, 23}, Case{GDK_KEY_0, 29}, Case{GDK_KEY_equal, 24}, Case{GDK_KEY_minus, 27},
                 Case{GDK_KEY_Return, 36}, Case{GDK_KEY_Tab, 48}, Case{GDK_KEY_ISO_Left_Tab, 48},
                 Case{GDK_KEY_space, 49}, Case{GDK_KEY_BackSpace, 51}, Case{GDK_KEY_Escape, 53},
                 Case{GDK_KEY_Control_L, 55}, Case{GDK_KEY_Control_R, 55}, Case{GDK_KEY_Shift_L, 56},
                 Case{GDK_KEY_Alt_L, 58}, Case{GDK_KEY_KP_Enter, 76}, Case{GDK_KEY_KP_Add, 69},
                 Case{GDK_KEY_KP_Subtract, 78}, Case{GDK_KEY_KP_0, 82}, Case{GDK_KEY_KP_9, 92},
                 Case{GDK_KEY_F1, 122}, Case{GDK_KEY_F12, 111}, Case{GDK_KEY_Home, 115}, Case{GDK_KEY_Delete, 117},
                 Case{GDK_KEY_End, 119}, Case{GDK_KEY_Left, 123}, Case{GDK_KEY_Right, 124}, Case{GDK_KEY_Down, 125},
                 Case{GDK_KEY_Up, 126}, Case{GDK_KEY_Page_Up, 116}, Case{GDK_KEY_Menu, -1}}) {
    EXPECT_EQ(MacKeyCodeFromKeyval(c.keyval), c.code) << gdk_keyval_name(c.keyval);
  }
  // Every code of the table has a key value that gives it back.
  for (int code = 0; code < 128; ++code)
    if (guint keyval = KeyvalFromMacKeyCode(code)) {
      EXPECT_EQ(MacKeyCodeFromKeyval(keyval), code) << code;
    }
  EXPECT_TRUE(IsModifierKeyval(GDK_KEY_Shift_R));
  EXPECT_FALSE(IsModifierKeyval(GDK_KEY_a));
}

TEST(KeyCodes, CharactersOfKeyCodes) {
  struct Case {
    int code;
    int character;
  };
  for (Case c : {Case{0, 'A'}, Case{1, 'S'}, Case{6, 'Z'}, Case{16, 'Y'}, Case{18, '1'}, Case{23, '5'}, Case{22, '6'},
                 Case{24, '='}, Case{27, '-'}, Case{29, '0'}, Case{47, '.'}, Case{49, ' '}, Case{69, '+'},
                 Case{78, '-'}, Case{53, 53}, Case{5, 5}, Case{32, 32}, Case{36, 36}, Case{126, 126}}) {
    EXPECT_EQ(GetCharByKeyCode(c.code), c.character) << c.code;
  }
}

TEST(KeyState, KeysSeenAreHeldUntilReleasedOrTheFocusGoes) {
  CKeyState::Reset();
  EXPECT_FALSE(IsKeyPressed(KEY_SPACE));
  CKeyState::NoteKey(KEY_SPACE, true);
  CKeyState::NoteKey(KEY_SHIFT, true);
  EXPECT_TRUE(IsKeyPressed(KEY_SPACE));
  EXPECT_TRUE(CGenericControl::IsShiftPressed());
  EXPECT_FALSE(CGenericControl::IsCtrlPressed());
  CKeyState::NoteKey(KEY_SPACE, false);
  EXPECT_FALSE(IsKeyPressed(KEY_SPACE));
  CKeyState::Reset();
  EXPECT_FALSE(CGenericControl::IsShiftPressed());
}

TEST(KeyState, KeyEventsAreSeenByTheirOwnHandlers) {
  REQUIRE_DISPLAY();
  CKeyState::Reset();
  class SpaceWatcher : public CTestDialog {
   public:
    std::vector<std::string> seen;
    bool OnKeyDown(int key) override {
      if (key == KEY_SPACE) seen.push_back(IsKeyPressed(KEY_SPACE) ? "down:held" : "down:free");
      return false;
    }
    bool OnKeyUp(int key) override {
      if (key == KEY_SPACE) seen.push_back(IsKeyPressed(KEY_SPACE) ? "up:held" : "up:free");
      return false;
    }
    void StartResetMode() override { seen.push_back("reset on"); }
    void StopResetMode() override { seen.push_back("reset off"); }
  } dialog;
  RunModal(&dialog, [&] {
    RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); });
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    // Each key is delivered at once: what it did is logged right after it.
    dialog.seen.clear();
    SendKey(window, GDK_KEY_space, true);
    SendKey(window, GDK_KEY_space, false);
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"down:held", "up:free"}));
    // Alt held switches the dialog into reset mode, its release back.
    dialog.seen.clear();
    SendKey(window, GDK_KEY_Alt_L, true);
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"reset on"}));
    SendKey(window, GDK_KEY_Alt_L, false, GDK_MOD1_MASK);
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"reset on", "reset off"}));
    dialog.CloseDialog(1);
  });
}

TEST(Cursors, SystemAndBundleCursors) {
  REQUIRE_DISPLAY();
  CTempBundle bundle;
  bundle.AddImage("cursor133.png", 32, 32, MakeCDColor(0, 0, 0));
  CGenericControl control(nullptr, nullptr);
  control.SetZoomInCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 133);
  // The cached cursor is reused; a system cursor releases it.
  control.SetCursor(133);
  EXPECT_EQ(control.GetCurrentCursorID(), 133);
  control.SetFingerCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 0);
  // An id without an image leaves the cursor as it was.
  control.SetCursor(131);
  EXPECT_EQ(control.GetCurrentCursorID(), 0);
  control.SetZoomInCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 133);
  control.SetWaitCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 0);
  control.SetCursor(134);
  // The old custom cursor stays when the new one has no image.
  EXPECT_EQ(control.GetCurrentCursorID(), 133);
}

// The pan and drag hands come from the bundle's images when it has them
// (the cursor's point at their centre), else they are the system's.
TEST(Cursors, TheHandsComeFromTheBundleWhenItHasThem) {
  REQUIRE_DISPLAY();
  CTempBundle bundle;
  CGenericControl control(nullptr, nullptr);
  control.SetPanCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 0);
  bundle.AddImage("cursor129.png", 32, 32, MakeCDColor(255, 255, 255));
  bundle.AddImage("cursor130.png", 32, 32, MakeCDColor(255, 255, 255));
  ClearBundleImageCache();
  control.SetPanCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 129);
  control.SetDragCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 130);
  control.SetArrowCursor();
  EXPECT_EQ(control.GetCurrentCursorID(), 0);
}

// A control whose view is a text field.
class CFieldControl : public CGenericControl {
 public:
  using CGenericControl::CGenericControl;
  int GetPlatformControlType() override { return PLATFORM_VIEW_TEXT_FIELD; }
};

TEST(Views, OrderEnablingTextAndGeometry) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  CFilterParamGroup* group = nullptr;
  CGenericButton* button = nullptr;
  CFieldControl* field = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    group = d->AddGroup(UI_TEXT("Group"));
    button = static_cast<CGenericButton*>(group->AddElementSafe(new CGenericButton(group, UI_TEXT("Go"))));
    field = static_cast<CFieldControl*>(group->AddElementSafe(new CFieldControl(group, UI_TEXT("start"))));
    CDRect g = MakeCDRect(20, 30, 120, 230);
    group->SetRect(&g);
  };
  RunModal(&dialog, [&] {
    // The group's frame view lies beneath the views of its controls.
    GList* children = gtk_container_get_children(GTK_CONTAINER(dialog.GetContentView()));
    int groupIndex = g_list_index(children, group->GetControlHandle());
    int buttonIndex = g_list_index(children, button->GetControlHandle());
    g_list_free(children);
    EXPECT_GE(groupIndex, 0);
    EXPECT_LT(groupIndex, buttonIndex);
    // A refused enable: the control reports itself enabled, its view is not.
    GtkWidget* entry = GTK_WIDGET(field->GetControlHandle());
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "start");
    field->SetText(UI_TEXT("changed"));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "changed");
    field->SetCanEnable(false);
    field->EnableControl(true);
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_FALSE(gtk_widget_get_sensitive(entry));
    field->SetCanEnable(true);
    field->EnableControl(true);
    EXPECT_TRUE(gtk_widget_get_sensitive(entry));
    // Geometry: bounds are the view's frame, the draw rectangle is at the
    // origin, the screen rectangle is shifted by the window's place (which a
    // window manager sets when it frames the window).
    if (TestWindowManager()) {
      ASSERT_TRUE(RunUntil([&] { return dialog.GetTitleBarHeight() > 0; }));
    }
    CDRect bounds, draw, screen;
    button->GetBoundsRect(&bounds);
    button->GetDrawRect(&draw);
    button->GetScreenRect(&screen);
    EXPECT_EQ(bounds, *button->GetRect());
    EXPECT_EQ(draw, MakeCDRect(0, 0, RectHeight(bounds), RectWidth(bounds)));
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog.GetContentView())), &ox, &oy);
    EXPECT_EQ(screen.left, bounds.left + ox);
    EXPECT_EQ(screen.top, bounds.top + oy);
    // A frozen parent keeps the view where it was.
    group->SetFreeze(true);
    CDRect moved = MakeCDRect(200, 200, 220, 260);
    button->SetRect(&moved);
    button->GetBoundsRect(&bounds);
    EXPECT_NE(bounds, moved);
    group->UnFreeze();
    button->SetRect(&moved);
    button->GetBoundsRect(&bounds);
    EXPECT_EQ(bounds, moved);
    // Hidden views.
    button->ShowControl(false);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(button->GetControlHandle())));
    dialog.CloseDialog(1);
  });
}

TEST(Sizing, ClampedToTheWorkAreaButNotBelowTheMinimum) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  RunModal(&dialog, [&] {
    // A window manager's title bar is known once it has framed the window.
    if (TestWindowManager()) {
      ASSERT_TRUE(RunUntil([&] { return dialog.GetTitleBarHeight() > 0; }));
    }
    CDRect area;
    dialog.GetMonitorWorkAreaRect(&area);
    ASSERT_GT(RectHeight(area), 0);
    dialog.Size(500, 5000, false);
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(RectHeight(local), RectHeight(area) - dialog.GetTitleBarHeight());
    EXPECT_EQ(RectWidth(local), 500);
    dialog.SetMinMaxInfo(300, RectHeight(area) + 100, 0, 0);
    dialog.Size(100, 5000, true);
    dialog.GetLocalRect(&local);
    EXPECT_EQ(RectHeight(local), RectHeight(area) + 100);
    EXPECT_EQ(RectWidth(local), 300);
    // The window follows: its size arrives and the dialog lays itself out.
    dialog.SetMinMaxInfo(0, 0, 0, 0);
    int realigns = 0;
    dialog.reAlign = [&] { ++realigns; };
    dialog.Size(400, 300, true);
    EXPECT_TRUE(RunUntil([&] {
      int w = 0, h = 0;
      gtk_window_get_size(GTK_WINDOW(dialog.GetWindowHandle()), &w, &h);
      return w == 400 && h == 300 && realigns > 0;
    })) << [&] {
      int w = 0, h = 0;
      gtk_window_get_size(GTK_WINDOW(dialog.GetWindowHandle()), &w, &h);
      return std::to_string(w) + "x" + std::to_string(h) + " realigns " + std::to_string(realigns);
    }();
    // Centred in the work area, top-down (a window manager places the
    // frame a moment later).
    CDRect frame;
    EXPECT_TRUE(RunUntil([&] {
      dialog.GetBoundsRect(&frame);
      return frame.left == area.left + (RectWidth(area) - 400) / 2 &&
             frame.top == area.top + (RectHeight(area) - 300 - dialog.GetTitleBarHeight()) / 2;
    })) << frame.left << "," << frame.top;
    // Move places the frame's top-left corner; SetRect the content.
    dialog.Move(120, 80);
    EXPECT_TRUE(RunUntil([&] {
      dialog.GetBoundsRect(&frame);
      return frame.left == 120 && frame.top == 80;
    }));
    CDRect content = MakeCDRect(200, 300, 450, 650);
    dialog.SetRect(&content);
    // The content's corner is on the screen where the rectangle puts it,
    // whatever frame a window manager draws around it.
    EXPECT_TRUE(RunUntil([&] {
      int x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog.GetWindowHandle())), &x, &y);
      int w = 0, h = 0;
      gtk_window_get_size(GTK_WINDOW(dialog.GetWindowHandle()), &w, &h);
      return x == 300 && y == 200 && w == 350 && h == 250;
    }));
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 250, 350));
    dialog.CloseDialog(1);
  });
}

// A window that the window manager gives another size than it asked for
// (opened zoomed, or fitted to a smaller screen) reports that size with its
// first configuration, and its dialog lays itself out for it; a window that
// opens at the size it asked for is not laid out again.
struct FirstConfiguration {
  CTestDialog dialog;
  bool otherSize = false;
  int realigns = 0;
  int realignsAfterIt = -1;
};

// Delivers the window's first configuration the moment it is mapped, before
// anything else of the display is handled.
void ConfigureWhenMapped(GtkWidget* window, gpointer data) {
  auto* c = static_cast<FirstConfiguration*>(data);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window), &w, &h);
  GdkEvent* e = gdk_event_new(GDK_CONFIGURE);
  e->configure.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->configure.width = c->otherSize ? w + 200 : w;
  e->configure.height = c->otherSize ? h + 100 : h;
  gtk_main_do_event(e);
  gdk_event_free(e);
  c->realignsAfterIt = c->realigns;
}

TEST(Sizing, AWindowThatOpensAtAnotherSizeIsLaidOutForIt) {
  REQUIRE_DISPLAY();
  for (bool otherSize : {true, false}) {
    FirstConfiguration c;
    c.otherSize = otherSize;
    c.dialog.reAlign = [&] { ++c.realigns; };
    c.dialog.onShow = [&] {
      g_signal_connect_after(c.dialog.GetWindowHandle(), "map", G_CALLBACK(ConfigureWhenMapped), &c);
    };
    RunModal(&c.dialog, [&] { c.dialog.CloseDialog(1); });
    EXPECT_EQ(c.realignsAfterIt, otherSize ? 1 : 0) << (otherSize ? "another size" : "the size asked for");
  }
}

// A pop-up list window attached to a dialog: deactivated when the dialog's
// window changes activation, and gone from the dialog's list when deleted.
TEST(Modeless, PopUpsAreDeactivatedWithTheirDialogAndForgottenWhenDeleted) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  std::vector<bool> popupActivations;
  RunModal(&dialog, [&] {
    auto* popup = new CTestDialog();
    popup->onActivate = [&](bool active) { popupActivations.push_back(active); };
    ASSERT_TRUE(popup->DoModeless(&dialog, nullptr, false, false));
    EXPECT_TRUE(popup->IsModeless());
    ASSERT_NE(popup->GetWindowHandle(), nullptr);
    GObject* container = nullptr;
    g_object_get(popup->GetWindowHandle(), "container", &container, nullptr);
    EXPECT_EQ(container, G_OBJECT(dialog.GetWindowHandle()));
    if (container) g_object_unref(container);
    // The pop-up is placed and shown by its owner.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(popup->GetWindowHandle())));
    CDRect r = MakeCDRect(100, 100, 300, 250);
    popup->SetRect(&r);
    popup->ShowControl(true);
    // Escape and Return do not close a pop-up.
    CUIPoint m = At(0, 0);
    CCocoaUI::proxy->Dialog_DoKeyDown(popup, &m, KEY_ESCAPE);
    EXPECT_EQ(popup->GetDialogResult(), 0);
    auto focus = [&](bool in) {
      GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
      e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(dialog.GetWindowHandle()))));
      e->focus_change.in = in;
      gtk_main_do_event(e);
      gdk_event_free(e);
    };
    focus(false);
    EXPECT_EQ(popupActivations, (std::vector<bool>{false}));
    delete popup;
    // The dialog's window no longer knows the pop-up.
    focus(true);
    EXPECT_EQ(popupActivations, (std::vector<bool>{false}));
    dialog.CloseDialog(1);
  });
}

// Every left press in a dialog's window deactivates its pop-ups first, a
// press in a text field included; so does the window going away when the
// dialog closes (a list left open must not stay on the screen).
TEST(Modeless, PressesInTextFieldsAndClosingTheDialogDeactivateThePopUps) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  CFieldControl* field = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    field = static_cast<CFieldControl*>(d->AddElementSafe(new CFieldControl(d, UI_TEXT("name"))));
    CDRect r = MakeCDRect(10, 10, 30, 110);
    field->SetRect(&r);
  };
  std::vector<bool> popupActivations;
  CTestDialog popup;
  popup.onActivate = [&](bool active) { popupActivations.push_back(active); };
  RunModal(&dialog, [&] {
    ASSERT_TRUE(popup.DoModeless(&dialog, nullptr, false, false));
    GtkWidget* entry = GTK_WIDGET(field->GetControlHandle());
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
    press->button.button = 1;
    press->button.x = press->button.y = 5;
    gboolean handled = FALSE;
    g_signal_emit_by_name(entry, "button-press-event", press, &handled);
    gdk_event_free(press);
    EXPECT_EQ(popupActivations, (std::vector<bool>{false})) << "press in a text field";
    popupActivations.clear();
    dialog.CloseDialog(1);
    EXPECT_EQ(popupActivations, (std::vector<bool>{false})) << "dialog closed";
  });
}

TEST(Sizing, OpenFileOnlyOpensFilesBesideTheBundle) {
  CTempBundle bundle;
  static std::vector<std::string> opened;
  opened.clear();
  SetDialogURILauncher([](const char* uri) {
    opened.push_back(uri);
    return true;
  });
  FILE* f = fopen((bundle.Root() + "/ZephyraPluginUsersGuide.pdf").c_str(), "w");
  fputs("%PDF", f);
  fclose(f);
  CTestDialog dialog;
  EXPECT_TRUE(dialog.OpenFile("ZephyraPluginUsersGuide.pdf"));
  EXPECT_FALSE(dialog.OpenFile("Missing.pdf"));
  EXPECT_FALSE(dialog.OpenFile("../etc/passwd"));
  EXPECT_FALSE(dialog.OpenFile("Test.plugin/Contents/Resources"));
  EXPECT_FALSE(dialog.OpenFile(""));
  dialog.OpenURL("https://www.example.com/download.aspx?v=5033");
  SetDialogURILauncher(nullptr);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "file://" + bundle.Root() + "/ZephyraPluginUsersGuide.pdf");
  EXPECT_EQ(opened[1], "https://www.example.com/download.aspx?v=5033");
}

}  // namespace
