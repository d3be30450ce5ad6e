// Zephyra's dialog run by plughost and driven from outside, as a user on a
// desktop drives it: the pointer and the keys go through the X server's test
// extension, and what is on the screen (which windows are mapped, which is
// above which) is read back from the server. Each test has a virtual display
// of its own; the same cases also run under a window manager of either focus
// model.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

// X's headers last: their macros (None, Status) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using namespace plughost::test;
using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A top-level window of the dialog's process as the server knows it.
struct ShownWindow {
  Window id = 0;       // the application's window
  Window topLevel = 0;  // the root's child holding it (a window manager's frame)
  std::string name;
  bool popUp = false;  // not managed by a window manager (lists, tool tips)
  int x = 0, y = 0, width = 0, height = 0;
};

class DesktopDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no display";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor));
    std::filesystem::create_directories(dir_.file("data"));
    std::filesystem::copy_file(std::string(SAMPLES_DIR) + "/building.jpg", dir_.file("in.jpg"));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
  }

  // Starts plughost with Zephyra's dialog on this display, in settings
  // folders of the test's own.
  void StartDialog() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + dir_.file("data"));
    env.push_back("XDG_CONFIG_HOME=" + dir_.file("config"));
    env.push_back("TARVELLO_ACCEPT_LICENSE=yes");
    std::vector<std::string> args = {PlughostExecutable(), "--plugins", REAL_PLUGINS_DIR, "run", "Zephyra",
                                     dir_.file("in.jpg"), dir_.file("out.png"), "--dialog"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    ASSERT_TRUE(WaitFor([&] { return Find("Zephyra").id != 0; }, 60000)) << "the dialog did not open";
    // Drawn and ready for the pointer.
    Pause(1500);
    main_ = Find("Zephyra");
  }

  bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() > end) return false;
      Pause(20);
    }
    return true;
  }

  std::string NameOf(Window w) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display_, w, &name) && name) result = name;
    if (name) XFree(name);
    return result;
  }

  bool IsPlughostWindow(Window w) {
    XClassHint hint{};
    bool ours = false;
    if (XGetClassHint(display_, w, &hint)) {
      ours = hint.res_name && std::string(hint.res_name) == "plughost";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    return ours;
  }

  // The viewable windows of plughost from the bottom of the stack to the
  // top: each root child, or the application's window inside a frame.
  std::vector<ShownWindow> Shown() {
    std::vector<ShownWindow> shown;
    Window root = DefaultRootWindow(display_), r, p, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display_, root, &r, &p, &children, &n)) return shown;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      Window app = ApplicationWindowIn(children[i]);
      if (!app) continue;
      ShownWindow s;
      s.id = app;
      s.topLevel = children[i];
      s.name = NameOf(app);
      s.popUp = a.override_redirect;
      Window child;
      XTranslateCoordinates(display_, app, root, 0, 0, &s.x, &s.y, &child);
      XWindowAttributes aa;
      XGetWindowAttributes(display_, app, &aa);
      s.width = aa.width;
      s.height = aa.height;
      shown.push_back(s);
    }
    if (children) XFree(children);
    return shown;
  }

  // The plughost window that is, or is inside, a root child.
  Window ApplicationWindowIn(Window w) {
    if (IsPlughostWindow(w)) return w;
    Window r, p, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display_, w, &r, &p, &children, &n))
      for (unsigned int i = 0; i < n && !found; ++i) found = ApplicationWindowIn(children[i]);
    if (children) XFree(children);
    return found;
  }

  // What is on the screen, from the top, for a failure's message.
  std::string Describe() {
    std::string text = "\nsettings:";
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.file("data"), ec))
      text += " " + e.path().filename().string();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    text += "\nkeyboard focus: " + (focus == PointerRoot ? std::string("pointer root") : NameOf(focus) + " " + std::to_string(focus));
    text += "\nshown, from the top:";
    std::vector<ShownWindow> shown = Shown();
    for (auto s = shown.rbegin(); s != shown.rend(); ++s)
      text += "\n  \"" + s->name + "\"" + (s->popUp ? " (pop-up) " : " ") + std::to_string(s->width) + "x" +
              std::to_string(s->height) + "+" + std::to_string(s->x) + "+" + std::to_string(s->y);
    return text;
  }

  ShownWindow Find(const std::string& name) {
    for (const ShownWindow& s : Shown())
      if (s.name == name && !s.popUp) return s;
    return {};
  }

  // The shown list windows (pop-ups without a name; tool tips have one).
  std::vector<ShownWindow> Lists() {
    std::vector<ShownWindow> lists;
    for (const ShownWindow& s : Shown())
      if (s.popUp && s.name.empty()) lists.push_back(s);
    return lists;
  }

  // Whether `upper` is stacked above `lower`.
  bool StackedAbove(const ShownWindow& upper, const ShownWindow& lower) {
    int iu = -1, il = -1, i = 0;
    for (const ShownWindow& s : Shown()) {
      if (s.topLevel == upper.topLevel) iu = i;
      if (s.topLevel == lower.topLevel) il = i;
      ++i;
    }
    return iu >= 0 && il >= 0 && iu > il;
  }

  void MoveTo(int x, int y) {
    Window root = DefaultRootWindow(display_), child;
    int fx = 0, fy = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(display_, root, &root, &child, &fx, &fy, &wx, &wy, &mask);
    for (int i = 1; i <= 8; ++i) {
      XTestFakeMotionEvent(display_, -1, fx + (x - fx) * i / 8, fy + (y - fy) * i / 8, CurrentTime);
      XSync(display_, False);
      Pause(20);
    }
    Pause(250);
  }
  void MoveTo(const ShownWindow& w, int x, int y) { MoveTo(w.x + x, w.y + y); }
  void Click(const ShownWindow& w, int x, int y) {
    MoveTo(w, x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    Pause(60);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    Pause(400);
  }
  void Key(KeySym key, bool shift = false, bool control = false) {
    KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L), code = XKeysymToKeycode(display_, key),
            controlCode = XKeysymToKeycode(display_, XK_Control_L);
    if (control) XTestFakeKeyEvent(display_, controlCode, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display_, controlCode, False, CurrentTime);
    XSync(display_, False);
    Pause(250);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      if (c == ' ')
        Key(XK_space);
      else
        Key(static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c))), std::isupper(static_cast<unsigned char>(c)));
    }
  }

  // Where the dialog's controls are, in its content.
  static constexpr int kPresetArrowX = 285, kPresetArrowY = 50;
  static constexpr int kSaveButtonX = 137, kSaveButtonY = 22;
  static constexpr int kGroupBoxX = 210, kGroupBoxY = 49;
  static constexpr int kSaveOkX = 314, kSaveOkY = 452;
  static constexpr int kSaveCancelX = 220, kSaveCancelY = 452;

  TempDir dir_;
  Display* display_ = nullptr;
  pid_t pid_ = -1;
  ShownWindow main_;
};

// The preset list stays open while the pointer goes into it and over its
// items, whatever the focus model; a click there chooses and closes it, and
// the arrow opens it again at the next click.
TEST_F(DesktopDialog, ThePresetListStaysOpenUnderThePointerAndAClickChooses) {
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  // A click on an empty part of the dialog gives it the keyboard.
  Click(main_, 150, 600);
  Click(main_, kPresetArrowX, kPresetArrowY);
  ASSERT_TRUE(WaitFor([&] { return Lists().size() == 1; })) << "the arrow did not open the list";
  ShownWindow list = Lists()[0];
  EXPECT_TRUE(StackedAbove(list, main_));
  // Into the list and down over a few of its items.
  MoveTo(list, 60, 30);
  MoveTo(list, 60, 110);
  MoveTo(list, 60, 150);
  EXPECT_EQ(Lists().size(), 1u) << "the list closed when the pointer entered it";
  Click(list, 60, 150);
  EXPECT_TRUE(WaitFor([&] { return Lists().empty(); })) << "a click in the list did not choose";
  EXPECT_NE(Find("Zephyra").id, 0u);
  Click(main_, kPresetArrowX, kPresetArrowY);
  EXPECT_TRUE(WaitFor([&] { return Lists().size() == 1; })) << "the next click on the arrow was swallowed";
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return Lists().empty(); }));
  EXPECT_NE(Find("Zephyra").id, 0u) << "Escape closed the dialog along with its list";
}

// Typing in Save Settings' Preset Group shows the groups that match, in a
// list above the dialog, key after key.
TEST_F(DesktopDialog, TheFilteredGroupListStaysAboveTheSaveSettingsDialog) {
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  Click(main_, 150, 600);
  // A preset of the group first, saved through the same dialog.
  Click(main_, kSaveButtonX, kSaveButtonY);
  ASSERT_TRUE(WaitFor([&] { return Find("Save Settings").id != 0; }));
  ShownWindow save = Find("Save Settings");
  Click(save, kGroupBoxX, kGroupBoxY);
  Type("Looks");
  Click(save, kSaveOkX, kSaveOkY);
  ASSERT_TRUE(WaitFor([&] { return Find("Save Settings").id == 0; })) << Describe();

  Click(main_, kSaveButtonX, kSaveButtonY);
  ASSERT_TRUE(WaitFor([&] { return Find("Save Settings").id != 0; }));
  save = Find("Save Settings");
  // The box holds the group last saved to: emptied first.
  Click(save, kGroupBoxX, kGroupBoxY);
  Key(XK_End);
  for (int i = 0; i < 8; ++i) Key(XK_BackSpace);
  for (const char* typed : {"L", "o", "o"}) {
    Type(typed);
    ASSERT_TRUE(WaitFor([&] { return Lists().size() == 1; }, 3000)) << "no list after typing " << typed << Describe();
    ShownWindow list = Lists()[0];
    EXPECT_TRUE(StackedAbove(list, save)) << "the list is beneath the dialog after typing " << typed;
    // Under the group box.
    EXPECT_NEAR(list.y, save.y + kGroupBoxY + 12, 8);
  }
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return Lists().empty(); }));
  EXPECT_NE(Find("Save Settings").id, 0u) << "Escape in the list closed the dialog";
  Click(save, kSaveCancelX, kSaveCancelY);
  EXPECT_TRUE(WaitFor([&] { return Find("Save Settings").id == 0; }));
}

// A tool tip shown when Ctrl+S opens Save Settings goes, and does not come
// back above the new dialog while the pointer rests where it was.
TEST_F(DesktopDialog, NoToolTipStaysOverTheDialogAShortcutOpened) {
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  Click(main_, 150, 600);
  auto toolTips = [&] {
    int n = 0;
    for (const ShownWindow& s : Shown())
      if (s.popUp && !s.name.empty()) ++n;
    return n;
  };
  // The pointer rests on the Noise Reduction Luminance slider.
  MoveTo(main_, 65, 111);
  MoveTo(main_, 125, 111);
  ASSERT_TRUE(WaitFor([&] { return toolTips() > 0; })) << "no tool tip" << Describe();
  Key(XK_s, false, true);
  ASSERT_TRUE(WaitFor([&] { return Find("Save Settings").id != 0; }));
  // Longer than a tool tip takes to show under a resting pointer.
  Pause(2000);
  EXPECT_EQ(toolTips(), 0) << "a tool tip stays while Save Settings is open" << Describe();
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return Find("Save Settings").id == 0; }));
}

}  // namespace
