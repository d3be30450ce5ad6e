// Helpers shared by the toolkit's tests: a dialog whose content a test
// declares, controls that record the events they get, drawing into image
// surfaces, running code inside a dialog's modal loop, and a temporary plug-in
// bundle.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/BundleResources.h"
#include "ui/CocoaUI.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

namespace uitest {

TARVELLO_USING_NS

// A dialog whose DeclareDialog runs the test's builder.
class CTestDialog : public CGenericDialog {
 public:
  std::function<void(CTestDialog*)> declare;
  std::function<void()> onOK, onCancel, onShow, reAlign;
  std::function<bool(bool)> beforeCancel;
  std::function<bool()> beforeOK;
  std::function<void(bool)> onActivate;
  std::vector<std::string>* log = nullptr;
  int resetMode = 0;
  // Every action that reached the dialog, with its source.
  std::vector<int> actions;
  std::vector<CGenericControl*> actionSources;

  CTestDialog() : CGenericDialog(nullptr) {}
  void DeclareDialog() override {
    if (declare) declare(this);
    SetDialogDeclared(true);
  }
  void OnOK() override {
    if (onOK) onOK();
  }
  void OnCancel() override {
    if (onCancel) onCancel();
  }
  void OnShowDialog() override {
    if (onShow) onShow();
  }
  void ReAllign() override {
    if (reAlign) reAlign();
  }
  bool OnBeforeOK() override {
    CGenericDialog::OnBeforeOK();
    return beforeOK ? beforeOK() : true;
  }
  bool OnBeforeCancel(bool closing) override {
    CGenericDialog::OnBeforeCancel(closing);
    if (log) log->push_back(closing ? "beforeCancel(true)" : "beforeCancel(false)");
    return beforeCancel ? beforeCancel(closing) : true;
  }
  void OnActivate(bool active) override {
    CGenericDialog::OnActivate(active);
    if (onActivate) onActivate(active);
  }
  void StartResetMode() override { resetMode = 1; }
  void StopResetMode() override { resetMode = 0; }
  bool OnKeyDown(int key) override {
    if (log) log->push_back("dialog.keyDown(" + std::to_string(key) + ")");
    return false;
  }
  void OnAction(CGenericControl* source, CDPoint*, int actionId) override {
    actions.push_back(actionId);
    actionSources.push_back(source);
  }
};

// A control with mouse events that writes every event it gets to a log as
// "<name>.<event>".
class CRecordingControl : public CGenericControl {
 public:
  CRecordingControl(CGenericControl* parent, std::string name, std::vector<std::string>* log)
      : CGenericControl(parent, nullptr), m_name(std::move(name)), m_log(log) {}
  bool HasMouseEvents() override { return true; }
  bool IsParamControl() override { return param; }
  bool CanHaveFocus() override { return canHaveFocus; }
  void OnMouseMove(CDPoint* p) override { Note("move", p); }
  void OnMouseTrack(CDPoint* p) override { Note("track", p); }
  void OnMouseDown(CDPoint* p) override { Note("down", p); }
  void OnMouseUp(CDPoint* p) override { Note("up", p); }
  void OnMouseDblClick(CDPoint* p) override { Note("dblclick", p); }
  void OnMouseEnter() override { Note("enter", nullptr); }
  void OnMouseLeave() override { Note("leave", nullptr); }
  void OnMouseWheel(CDPoint*, int d) override { Note("wheel(" + std::to_string(d) + ")", nullptr); }
  void OnMouseHWheel(CDPoint*, int d) override { Note("hwheel(" + std::to_string(d) + ")", nullptr); }
  bool OnKeyDown(int key) override {
    Note("keyDown(" + std::to_string(key) + ")", nullptr);
    return keyDownHandled;
  }
  bool OnKeyUp(int key) override {
    Note("keyUp(" + std::to_string(key) + ")", nullptr);
    return false;
  }
  bool OnSetCursor(CDPoint* p) override {
    Note("cursor", p);
    return true;
  }
  void OnFocus(bool focus) override { Note(focus ? "focus" : "blur", nullptr); }

  bool param = false;
  bool canHaveFocus = false;
  bool keyDownHandled = false;
  bool logPoints = false;

 private:
  void Note(const std::string& what, CDPoint* p) {
    if (!m_log) return;
    std::string entry = m_name + "." + what;
    if (logPoints && p) entry += "@" + std::to_string(p->h) + "," + std::to_string(p->v);
    m_log->push_back(entry);
  }
  std::string m_name;
  std::vector<std::string>* m_log;
};

// Fails the test when no display can be opened (the suite runs under a
// virtual X server) and ends it there: a macro, so that the test itself
// returns instead of going on without a window.
#define REQUIRE_DISPLAY() ASSERT_TRUE(CCocoaUI::IsDisplayAvailable()) << "no display"

// Handles every event and idle callback that is pending.
inline void Flush() {
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

// Waits (running the main loop) until the condition holds or the time is up.
// It returns as soon as the condition holds: the default bound is generous,
// since a window can take seconds to be mapped or drawn on a busy machine.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs `script` once the dialog's modal loop runs, and DoModal; a watchdog
// cancels the dialog when the script leaves it open for too long (a bound
// for a script that is stuck, well beyond what a busy machine takes).
inline bool RunModal(CGenericDialog* dialog, std::function<void()> script, CGenericDialog* parent = nullptr,
                     bool resizable = false, int watchdogMs = 60000) {
  struct Job {
    std::function<void()> script;
    CGenericDialog* dialog;
  };
  auto* job = new Job{std::move(script), dialog};
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        Flush();
        if (j->script) j->script();
        delete j;
        return G_SOURCE_REMOVE;
      },
      job);
  struct Watchdog {
    CGenericDialog* dialog;
    guint id;
  };
  Watchdog watch{dialog, 0};
  watch.id = g_timeout_add(
      static_cast<guint>(watchdogMs),
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watchdog*>(data);
        w->id = 0;
        ADD_FAILURE() << "the dialog was still open when the watchdog fired";
        if (CGenericDialog::IsValidDialog(w->dialog)) w->dialog->CloseDialog(2);
        return G_SOURCE_REMOVE;
      },
      &watch);
  bool result = dialog->DoModal(parent, UI_TEXT("Test"), resizable);
  if (watch.id) g_source_remove(watch.id);
  return result;
}

// A point for the proxy.
inline CUIPoint At(double x, double y) { return CUIPoint{x, y}; }

// An ARGB image surface with a drawing target for MacControlDC.
class CCanvas {
 public:
  CCanvas(int width, int height, CDColor background = 0x00FF00FF)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), m_cr(cairo_create(m_surface)) {
    cairo_set_source_rgb(m_cr, CDColorRed(background) / 255.0, CDColorGreen(background) / 255.0,
                         CDColorBlue(background) / 255.0);
    cairo_paint(m_cr);
    m_target = new CDrawTarget(m_cr);
  }
  ~CCanvas() {
    delete m_target;
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  // The colour of a pixel as 0x00BBGGRR.
  CDColor Pixel(int x, int y) {
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return MakeCDColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  cairo_surface_t* Surface() { return m_surface; }
  cairo_t* Cairo() { return m_cr; }
  int Width() { return cairo_image_surface_get_width(m_surface); }
  int Height() { return cairo_image_surface_get_height(m_surface); }
  void Save(const std::string& name) { cairo_surface_write_to_png(m_surface, name.c_str()); }

 private:
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
  CDrawTarget* m_target;
};

// Counts the pixels of a rectangle of the surface that differ from a colour.
inline int CountDiffering(cairo_surface_t* surface, int x0, int y0, int x1, int y1, CDColor color) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      if (MakeCDColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF) != color) ++n;
    }
  return n;
}

// A plug-in bundle in a temporary folder, made the bundle the toolkit reads.
class CTempBundle {
 public:
  CTempBundle() {
    char pattern[] = "/tmp/tarvello-ui-test-XXXXXX";
    m_root = mkdtemp(pattern);
    m_bundle = m_root + "/Test.plugin";
    std::filesystem::create_directories(m_bundle + "/Contents/Resources");
    CPluginBundle::SetPath(m_bundle);
    ClearBundleImageCache();
  }
  ~CTempBundle() {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  std::string Resources() const { return m_bundle + "/Contents/Resources"; }
  const std::string& Root() const { return m_root; }
  // A PNG of one colour.
  void AddImage(const std::string& name, int width, int height, CDColor color) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, CDColorRed(color) / 255.0, CDColorGreen(color) / 255.0, CDColorBlue(color) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (Resources() + "/" + name).c_str());
    cairo_surface_destroy(s);
  }
  void AddFile(const std::string& name, const std::string& content) {
    FILE* f = fopen((Resources() + "/" + name).c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }

 private:
  std::string m_root;
  std::string m_bundle;
};

// The window a screenshot was taken of, kept with the picture.
inline const cairo_user_data_key_t* ShotWindowKey() {
  static const cairo_user_data_key_t key{};
  return &key;
}

// The window as GTK draws it, rendered into an image (other windows on the
// same display cannot cover it).
inline cairo_surface_t* Screenshot(GtkWidget* window) {
  // Any size allocation still pending is done first.
  Flush();
  if (GTK_IS_CONTAINER(window)) gtk_container_check_resize(GTK_CONTAINER(window));
  int w = gtk_widget_get_allocated_width(window), h = gtk_widget_get_allocated_height(window);
  if (w <= 1 || h <= 1) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  gtk_widget_draw(window, cr);
  cairo_destroy(cr);
  cairo_surface_set_user_data(s, ShotWindowKey(), g_object_ref(window), g_object_unref);
  return s;
}

// The window manager the test runs under (scripts/run-test.sh names it),
// or null without one.
inline const char* TestWindowManager() {
  const char* manager = std::getenv("TARVELLO_WINDOW_MANAGER");
  return manager && *manager ? manager : nullptr;
}

// Under a window manager (the test has the display to itself): the screen
// where the window is, as the user sees it (the frame the manager draws,
// and whatever stands above the window: its pop-ups, tool tips), as a PNG
// file in a folder named after the manager. False when there is none.
inline bool SaveScreenPicture(GtkWidget* window, const std::string& name) {
  const char* manager = TestWindowManager();
  GdkWindow* gw = window ? gtk_widget_get_window(window) : nullptr;
  if (!manager || !gw || !gtk_widget_get_mapped(window)) return false;
  std::filesystem::create_directories(manager);
  // Whatever was still to be drawn is on the screen first.
  RunUntil([] { return false; }, 200);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  GdkWindow* root = gdk_screen_get_root_window(gdk_window_get_screen(gw));
  GdkRectangle screen{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)}, shown;
  if (!gdk_rectangle_intersect(&frame, &screen, &shown)) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, shown.x, shown.y, shown.width, shown.height);
  if (!shot) return false;
  gdk_pixbuf_save(shot, (std::string(manager) + "/" + name).c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return true;
}

// A screenshot as a PNG file; under a window manager also the screen where
// its window is (SaveScreenPicture).
inline void SavePicture(cairo_surface_t* shot, const std::string& name) {
  if (!shot) return;
  cairo_surface_write_to_png(shot, name.c_str());
  if (auto* window = static_cast<GtkWidget*>(cairo_surface_get_user_data(shot, ShotWindowKey())))
    SaveScreenPicture(window, name);
}

// Events delivered to GTK as the windowing system would, to one window's
// own views: tests that run side by side on one display cannot take them.
// The window is also taken out of the real pointer's reach (an empty input
// shape), so the real pointer, moved by other tests, sends it nothing.
inline void IsolateFromThePointer(GtkWidget* window) {
  GdkWindow* w = gtk_widget_get_window(window);
  if (!w) return;
  cairo_region_t* none = cairo_region_create();
  gdk_window_input_shape_combine_region(w, none, 0, 0);
  cairo_region_destroy(none);
  Flush();
}

inline GdkDevice* Pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

inline void Deliver(GdkEvent* event) {
  gdk_event_set_device(event, Pointer());
  gtk_main_do_event(event);
  gdk_event_free(event);
  Flush();
}

inline GdkWindow* EventWindowOf(GtkWidget* widget) {
  return GTK_IS_LAYOUT(widget) ? gtk_layout_get_bin_window(GTK_LAYOUT(widget)) : gtk_widget_get_window(widget);
}

inline void SendButton(GtkWidget* view, GdkEventType type, int button, double x, double y, guint state = 0) {
  GdkEvent* e = gdk_event_new(type);
  e->button.window = GDK_WINDOW(g_object_ref(EventWindowOf(view)));
  e->button.button = static_cast<guint>(button);
  e->button.x = x;
  e->button.y = y;
  e->button.state = state;
  e->button.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  Deliver(e);
}

// A press and release of the left button at a point of the view.
inline void SendClick(GtkWidget* view, double x, double y) {
  SendButton(view, GDK_BUTTON_PRESS, 1, x, y);
  SendButton(view, GDK_BUTTON_RELEASE, 1, x, y, GDK_BUTTON1_MASK);
}

inline void SendMotion(GtkWidget* view, double x, double y, guint state = 0) {
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  e->motion.window = GDK_WINDOW(g_object_ref(EventWindowOf(view)));
  e->motion.x = x;
  e->motion.y = y;
  e->motion.state = state;
  e->motion.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  Deliver(e);
}

inline void SendCrossing(GtkWidget* view, GdkEventType type, double x, double y,
                         GdkNotifyType detail = GDK_NOTIFY_NONLINEAR) {
  GdkEvent* e = gdk_event_new(type);
  e->crossing.window = GDK_WINDOW(g_object_ref(EventWindowOf(view)));
  e->crossing.x = x;
  e->crossing.y = y;
  e->crossing.mode = GDK_CROSSING_NORMAL;
  e->crossing.detail = detail;
  Deliver(e);
}

inline void SendScroll(GtkWidget* view, GdkScrollDirection direction, double x, double y) {
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(EventWindowOf(view)));
  e->scroll.direction = direction;
  e->scroll.x = x;
  e->scroll.y = y;
  Deliver(e);
}

// A key press or release delivered to the window (which hands it to its
// focus widget).
// Delivered at once; nothing else pending is handled, so the caller sees
// exactly what the key did.
inline void SendKey(GtkWidget* window, guint keyval, bool press, guint state = 0) {
  GdkEvent* e = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->key.keyval = keyval;
  e->key.state = state;
  e->key.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0) {
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    e->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

inline void SendKeyStroke(GtkWidget* window, guint keyval) {
  SendKey(window, keyval, true);
  SendKey(window, keyval, false);
}

inline CDColor SurfacePixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return MakeCDColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace uitest

namespace uitest {

// Keeps the window's keyboard focus as GTK sees it for the rest of its life:
// other processes' windows on the same display take the real focus now and
// then, and the window would then lose its text field's focus and close its
// pop-ups. The window is made active once, by a focus event of its own.
inline void HoldFocus(GtkWidget* window) {
  static bool delivering = false;
  auto block = +[](GtkWidget*, GdkEventFocus*, gpointer) -> gboolean { return !delivering; };
  g_signal_connect(window, "focus-in-event", G_CALLBACK(block), nullptr);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(block), nullptr);
  delivering = true;
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->focus_change.in = TRUE;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(e);
  gdk_event_free(e);
  delivering = false;
}

// A focus change of the window as if the display's focus moved (the
// application losing or regaining activation), also while HoldFocus holds
// off the real ones: the window class handles it directly.
inline void SendFocusChange(GtkWidget* window, bool in) {
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->focus_change.in = in;
  GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(window);
  if (in)
    klass->focus_in_event(window, &e->focus_change);
  else
    klass->focus_out_event(window, &e->focus_change);
  gdk_event_free(e);
}

}  // namespace uitest
