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
// virtual X server). Synthetic button and key events (gdk_test_simulate_*)
// are core X events, which GDK only reads with its core device manager.
inline void RequireDisplay() {
  if (!gdk_display_get_default()) setenv("GDK_CORE_DEVICE_EVENTS", "1", 0);
  ASSERT_TRUE(CCocoaUI::IsDisplayAvailable()) << "no display";
}

// Handles every event and idle callback that is pending.
inline void Flush() {
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

// Waits (running the main loop) until the condition holds or the time is up.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs `script` once the dialog's modal loop runs, and DoModal; a watchdog
// cancels the dialog when the script leaves it open for too long.
inline bool RunModal(CGenericDialog* dialog, std::function<void()> script, CGenericDialog* parent = nullptr,
                     bool resizable = false, int watchdogMs = 10000) {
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

// The window as it is on the screen.
inline cairo_surface_t* Screenshot(GtkWidget* window) {
  GdkWindow* gw = gtk_widget_get_window(window);
  if (!gw) return nullptr;
  int w = gdk_window_get_width(gw), h = gdk_window_get_height(gw);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gw, 0, 0, w, h);
  if (!pixbuf) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  g_object_unref(pixbuf);
  return s;
}

inline CDColor SurfacePixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return MakeCDColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace uitest
