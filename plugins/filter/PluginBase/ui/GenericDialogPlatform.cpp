// The platform half of CGenericDialog on GTK: the window, its nested modal
// loop, sizing and placing on the screen, and opening URLs and files.
//
// Screen geometry is top-down, in the coordinates of the whole screen area
// GDK reports (the primary monitor's top-left is its origin on X11).
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ui/ApplicationLink.h"
#include "ui/BundleResources.h"
#include "ui/CocoaUI.h"
#include "ui/GenericDialog.h"
#include "ui/Keys.h"
#include "ui/MacControlDC.h"
#include "ui/PlatformAlert.h"
#include "ui/platform/CocoaClasses.h"
#include "ui/platform/MacKeyCodes.h"

TARVELLO_NS_BEGIN

namespace {

// The dialogs whose modal loops run, innermost last.
std::vector<CGenericDialog*>& ModalStack() {
  static std::vector<CGenericDialog*> stack;
  return stack;
}

GtkWindow* WindowOf(CGenericDialog* dialog) {
  return dialog && dialog->GetWindowHandle() ? GTK_WINDOW(dialog->GetWindowHandle()) : nullptr;
}

// The toolkit's view of the keyboard is kept up to date before any window
// class sees a key, so every handler already finds its own key held.
gboolean TrackKeys(GtkWidget*, GdkEventKey* event, gpointer) {
  int code = MacKeyCodeFromEvent(event);
  CKeyState::NoteKey(code, event->type == GDK_KEY_PRESS);
  return FALSE;
}

gboolean ForgetKeys(GtkWidget*, GdkEventFocus*, gpointer) {
  CKeyState::Reset();
  return FALSE;
}

// A modal dialog takes the keyboard once it is on the screen. A window
// manager gives it to a new window itself; without one the first showing of
// a window cannot (the server refuses the focus to a window not yet mapped),
// and the keyboard would stay with the window that had it last.
gboolean FocusWhenMapped(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(FocusWhenMapped), nullptr);
  // A dialog closed before its mapping arrived stays closed: presenting it
  // would show it again.
  if (gtk_widget_get_visible(widget) && gtk_widget_get_mapped(widget)) gtk_window_present(GTK_WINDOW(widget));
  return FALSE;
}

// The tool tips on the screen go when a modal dialog opens: the one under
// the pointer would stay above the new dialog until the pointer moved (GTK
// takes it down only after the event that opened the dialog, a key or a
// click, is handled, which is when the dialog has closed again).
void HideToolTips() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_visible(GTK_WIDGET(w)))
      gtk_widget_hide(GTK_WIDGET(w));
  }
  g_list_free(windows);
}

GdkMonitor* MonitorOf(GtkWindow* window) {
  GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
  if (!display) return nullptr;
  if (window) {
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window)))
      if (GdkMonitor* m = gdk_display_get_monitor_at_window(display, gw)) return m;
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    if (GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y)) return m;
  }
  if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

CDRect WorkAreaOf(GtkWindow* window) {
  GdkMonitor* monitor = MonitorOf(window);
  if (!monitor) return MakeCDRect(0, 0, 0, 0);
  GdkRectangle a;
  gdk_monitor_get_workarea(monitor, &a);
  return MakeCDRect(a.y, a.x, a.y + a.height, a.x + a.width);
}

bool (*gLaunchURI)(const char* uri) = nullptr;

bool LaunchURI(const char* uri) {
  if (gLaunchURI) return gLaunchURI(uri);
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}

}  // namespace

CGenericDialog* CGenericDialog::GetTopModalDialog() {
  return ModalStack().empty() ? nullptr : ModalStack().back();
}

void SetDialogURILauncher(bool (*launcher)(const char* uri)) { gLaunchURI = launcher; }

void CGenericDialog::CreateDialogWindow(CGenericDialog* parent, const UIChar* title, bool modeless) {
  if (m_windowHandle) ReleaseDialogWindow();
  const CUIClassSet& classes = CCocoaUI::GetClasses();
  GtkWidget* window = GTK_WIDGET(g_object_new(classes.window, "type", modeless ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL,
                                              "proxy", static_cast<CCommonUIProxy*>(CCocoaUI::proxy), "dialog",
                                              this, nullptr));
  g_object_ref_sink(window);
  std::string utf8 = UITextToUTF8(title ? title : UI_TEXT(""));
  gtk_window_set_title(GTK_WINDOW(window), utf8.c_str());
  // GTK does not let the program resize a window the user may not resize:
  // every window is resizable for GTK, and a fixed dialog gets a minimum and
  // maximum size equal to its size instead.
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  g_signal_connect(window, "key-press-event", G_CALLBACK(TrackKeys), nullptr);
  g_signal_connect(window, "key-release-event", G_CALLBACK(TrackKeys), nullptr);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(ForgetKeys), nullptr);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(ForgetKeys), nullptr);
  GtkWindow* owner = WindowOf(parent);
  if (modeless) {
    m_contentWidth = 1000;
    m_contentHeight = 800;
    gtk_window_move(GTK_WINDOW(window), 100, 100);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
    // Its own group: the grab of a modal window does not block the pop-up.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(window));
    g_object_unref(group);
    if (owner) g_object_set(window, "container", owner, nullptr);
  } else {
    m_contentWidth = 500;
    m_contentHeight = 500;
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    if (!owner && !ModalStack().empty()) owner = WindowOf(ModalStack().back());
  }
  if (owner) gtk_window_set_transient_for(GTK_WINDOW(window), owner);
  gtk_window_set_default_size(GTK_WINDOW(window), m_contentWidth, m_contentHeight);
  gtk_window_resize(GTK_WINDOW(window), m_contentWidth, m_contentHeight);
  m_windowHandle = window;
  m_contentView = gtk_bin_get_child(GTK_BIN(window));
  ApplySizeLimits();
  // The content shows the theme's dialog colour where no view lies.
  MacControlDC dc(this);
  CDColor c = dc.GetDialogColor();
  GdkRGBA rgba{CDColorRed(c) * 256 / 65535.0, CDColorGreen(c) * 256 / 65535.0, CDColorBlue(c) * 256 / 65535.0, 1};
  g_object_set(m_contentView, "background-rgba", &rgba, nullptr);
}

void CGenericDialog::ReleaseDialogWindow() {
  if (!m_windowHandle) return;
  GtkWidget* window = GTK_WIDGET(m_windowHandle);
  m_windowHandle = nullptr;
  m_contentView = nullptr;
  g_object_set(window, "proxy", nullptr, "dialog", nullptr, "modal-loop", nullptr, nullptr);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(TrackKeys), nullptr);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(ForgetKeys), nullptr);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(FocusWhenMapped), nullptr);
  gtk_widget_destroy(window);
  g_object_unref(window);
}

bool CGenericDialog::DoModal(CGenericDialog* parent, const UIChar* title, bool resizable) {
  CCocoaUI::Begin();
  if (!CCocoaUI::CanShowWindows()) {
    CCocoaUI::End();
    return false;
  }
  m_resizable = resizable;
  m_closedBeforeLoop = false;
  HideToolTips();
  if (parent) parent->OnActivate(false);
  CreateDialogWindow(parent, title, false);
  // The platform's own windows it opens (alerts, menus, file choosers) in
  // the look of its theme.
  {
    MacControlDC dc(this);
    SetPlatformWindowsDark(dc.GetColorTheme() != 1);
  }
  m_modeless = false;
  GtkWindow* window = WindowOf(this);
  g_object_ref(window);
  Init();
  if (resizable) SetMinMaxInfo(m_minWidth, m_minHeight, m_maxWidth, m_maxHeight);
  if (m_zoomed) ZoomDialog();
  OnShowDialog();

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  m_modalLoop = loop;
  g_object_set(window, "modal-loop", loop, nullptr);
  // Centred in the work area of its screen, then shown in front as the key
  // window.
  CDRect area = WorkAreaOf(window);
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  gtk_window_move(window, area.left + (RectWidth(area) - w) / 2, area.top + (RectHeight(area) - h) / 2);
  g_signal_connect(window, "map-event", G_CALLBACK(FocusWhenMapped), nullptr);
  gtk_window_present(window);
  m_visible = true;
  ModalStack().push_back(this);
  // A dialog closed while it was being built and shown needs no loop.
  if (!m_closedBeforeLoop) g_main_loop_run(loop);
  ModalStack().pop_back();
  g_object_set(window, "modal-loop", nullptr, nullptr);
  m_modalLoop = nullptr;
  g_main_loop_unref(loop);

  // The window is closed; it is released with the dialog.
  gtk_widget_hide(GTK_WIDGET(window));
  g_object_set(window, "proxy", nullptr, nullptr);
  g_object_unref(window);
  m_visible = false;
  m_hotControl = nullptr;
  m_trackControl = nullptr;
  if (m_dialogResult == 1)
    OnOK();
  else
    OnCancel();
  if (parent && IsValidDialog(parent)) {
    parent->EnableElements(true);
    parent->OnActivate(true);
  }
  if (!ModalStack().empty())
    if (GtkWindow* outer = WindowOf(ModalStack().back())) gtk_window_present(outer);
  CCocoaUI::End();
  return m_dialogResult == 1;
}

bool CGenericDialog::DoModeless(CGenericDialog* parent, const UIChar* title, bool resizable, bool) {
  CCocoaUI::Begin();
  bool available = CCocoaUI::IsDisplayAvailable() && CCocoaUI::HasWindowClasses();
  CCocoaUI::End();
  m_resizable = resizable;
  if (available) CreateDialogWindow(parent, title, true);
  m_modeless = true;
  Init();
  EnableElements(true);
  return true;
}

void CGenericDialog::CloseDialog(int result) {
  if (result != 1 && !(result == 2 && OnBeforeCancel(true))) return;
  m_dialogResult = result;
  GMainLoop* loop = static_cast<GMainLoop*>(m_modalLoop);
  if (loop && g_main_loop_is_running(loop))
    g_main_loop_quit(loop);
  else
    m_closedBeforeLoop = true;
  if (GtkWindow* window = WindowOf(this)) {
    g_object_set(window, "hidden-with-application", FALSE, nullptr);
    gtk_widget_hide(GTK_WIDGET(window));
  }
}

void CGenericDialog::DestroyControl() { ReleaseDialogWindow(); }

void CGenericDialog::ShowControl(bool show) {
  m_visible = show;
  GtkWindow* window = WindowOf(this);
  if (!window) return;
  // Shown or hidden on purpose: no longer waiting for the application to
  // come back.
  g_object_set(window, "hidden-with-application", FALSE, nullptr);
  if (show)
    gtk_window_present(window);
  else
    gtk_widget_hide(GTK_WIDGET(window));
}

namespace {

// The window in front with the keyboard, its pop-ups still above it.
void PresentWithPopups(GtkWindow* window) {
  if (!window) return;
  gtk_window_present(window);
  CocoaWindowRaisePopups(GTK_WIDGET(window));
}

}  // namespace

// A window that is already the active one is left as it is: presenting it
// again would raise it over its own pop-ups and, without a window manager,
// take the keyboard from the pointer.
void CGenericDialog::Activate() {
  GtkWindow* window = WindowOf(this);
  if (window && !CocoaWindowIsActive(GTK_WIDGET(window))) PresentWithPopups(window);
}

void CGenericDialog::BringToForeground() { PresentWithPopups(WindowOf(this)); }

bool CGenericDialog::IsDialogZoomed() {
  GtkWindow* window = WindowOf(this);
  return window && gtk_window_is_maximized(window);
}

void CGenericDialog::ZoomDialog() {
  GtkWindow* window = WindowOf(this);
  if (!window) return;
  if (gtk_window_is_maximized(window))
    gtk_window_unmaximize(window);
  else
    gtk_window_maximize(window);
}

namespace {

// How far the content's top-left corner lies inside the window frame's (the
// window manager's border and title bar); nothing without a window manager
// or before the window is on screen.
void FrameInsets(GtkWindow* window, int* left, int* top) {
  *left = *top = 0;
  GdkWindow* gw = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gw || !gtk_widget_get_mapped(GTK_WIDGET(window))) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  *left = std::max(0, x - frame.x);
  *top = std::max(0, y - frame.y);
}

}  // namespace

int CGenericDialog::GetTitleBarHeight() {
  GtkWindow* window = WindowOf(this);
  GdkWindow* gw = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gw || !gtk_widget_get_mapped(GTK_WIDGET(window))) return 0;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  return std::max(0, frame.height - h);
}

void CGenericDialog::NoteWindowResized() {
  GtkWindow* window = WindowOf(this);
  if (!window) return;
  gtk_window_get_size(window, &m_contentWidth, &m_contentHeight);
}

void CGenericDialog::GetLocalRect(CDRect* rect) {
  if (rect) *rect = MakeCDRect(0, 0, m_contentHeight, m_contentWidth);
}

void CGenericDialog::GetBoundsRect(CDRect* rect) {
  if (!rect) return;
  GtkWindow* window = WindowOf(this);
  if (!window) {
    *rect = MakeCDRect(0, 0, m_contentHeight, m_contentWidth);
    return;
  }
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  int w = m_contentWidth, h = m_contentHeight + GetTitleBarHeight();
  if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window)); gw && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    x = frame.x;
    y = frame.y;
    w = frame.width;
    h = frame.height;
  }
  *rect = MakeCDRect(y, x, y + h, x + w);
}

void CGenericDialog::SetRect(CDRect* rect) {
  if (!rect) return;
  m_rect = *rect;
  GtkWindow* window = WindowOf(this);
  int w = std::max(1, RectWidth(*rect)), h = std::max(1, RectHeight(*rect));
  bool resized = w != m_contentWidth || h != m_contentHeight;
  m_contentWidth = w;
  m_contentHeight = h;
  if (!window) return;
  // The content goes to the rectangle: the frame around it lies outside.
  int left = 0, top = 0;
  FrameInsets(window, &left, &top);
  gtk_window_move(window, rect->left - left, rect->top - top);
  ApplySizeLimits();
  gtk_window_resize(window, w, h);
  if (resized && !gtk_widget_get_mapped(GTK_WIDGET(window))) OnSize(w, h);
}

void CGenericDialog::Move(int x, int y) {
  // The window frame's top-left corner goes to (x, y).
  if (GtkWindow* window = WindowOf(this)) gtk_window_move(window, x, y);
}

void CGenericDialog::Size(int width, int height, bool centre) {
  GtkWindow* window = WindowOf(this);
  int titleBar = GetTitleBarHeight();
  CDRect area;
  CGenericDialog* mainDialog = UIMainWindow(UIRunningApplication());
  if (IsMainDialog() || !mainDialog) {
    if (m_hasLastScreenRect)
      area = m_lastScreenRect;
    else
      area = WorkAreaOf(window);
  } else {
    area = WorkAreaOf(WindowOf(mainDialog));
  }
  int newWidth = width, newOuterHeight = height + titleBar;
  if (RectWidth(area) > 0 && RectHeight(area) > 0) {
    newWidth = std::min(newWidth, RectWidth(area));
    newOuterHeight = std::min(newOuterHeight, static_cast<int>(RectHeight(area)));
  }
  newWidth = std::max(newWidth, m_minWidth);
  int newHeight = std::max(newOuterHeight - titleBar, m_minHeight);
  newWidth = std::max(newWidth, 1);
  newHeight = std::max(newHeight, 1);
  bool resized = newWidth != m_contentWidth || newHeight != m_contentHeight;
  m_contentWidth = newWidth;
  m_contentHeight = newHeight;
  if (!window) return;
  ApplySizeLimits();
  gtk_window_resize(window, newWidth, newHeight);
  if (centre && RectWidth(area) > 0)
    gtk_window_move(window, area.left + (RectWidth(area) - newWidth) / 2,
                    area.top + (RectHeight(area) - (newHeight + titleBar)) / 2);
  // A window not on screen reports no configuration: its dialog is told of
  // the new size at once, as a shown window tells it when the size arrives.
  if (resized && !gtk_widget_get_mapped(GTK_WIDGET(window))) OnSize(newWidth, newHeight);
}

void CGenericDialog::SetMinMaxInfo(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  m_minWidth = minWidth;
  m_minHeight = minHeight;
  m_maxWidth = maxWidth;
  m_maxHeight = maxHeight;
  ApplySizeLimits();
}

void CGenericDialog::ApplySizeLimits() {
  GtkWindow* window = WindowOf(this);
  if (!window) return;
  GdkGeometry geometry{};
  int hints = 0;
  if (!m_resizable) {
    geometry.min_width = geometry.max_width = m_contentWidth;
    geometry.min_height = geometry.max_height = m_contentHeight;
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else {
    if (m_minWidth > 0 || m_minHeight > 0) {
      geometry.min_width = std::max(0, m_minWidth);
      geometry.min_height = std::max(0, m_minHeight);
      hints |= GDK_HINT_MIN_SIZE;
    }
    // A maximum of 0 (never set), or one below the minimum, is no maximum.
    if (m_maxWidth > 0 && m_maxHeight > 0 && m_maxWidth >= m_minWidth && m_maxHeight >= m_minHeight) {
      geometry.max_width = m_maxWidth;
      geometry.max_height = m_maxHeight;
      hints |= GDK_HINT_MAX_SIZE;
    }
  }
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void CGenericDialog::GetMonitorWorkAreaRect(CDRect* rect) {
  if (!rect) return;
  GtkWindow* window = WindowOf(this);
  *rect = window ? WorkAreaOf(window) : MakeCDRect(0, 0, 0, 0);
}

void CGenericDialog::OpenURL(const char* url) {
  if (!url || !*url) return;
  std::string text = url;
  if (!g_utf8_validate(url, -1, nullptr)) {
    if (gchar* converted = g_convert(url, -1, "UTF-8", "MACINTOSH", nullptr, nullptr, nullptr)) {
      text = converted;
      g_free(converted);
    }
  }
  LaunchURI(text.c_str());
}

bool CGenericDialog::OpenFile(const char* name) {
  // A file in the bundle's folder, not a path into other folders.
  if (!name || !*name || strchr(name, '/') || strcmp(name, "..") == 0 || strcmp(name, ".") == 0) return false;
  std::string folder = CPluginBundle::GetParentFolder();
  if (folder.empty()) return false;
  std::string path = folder + "/" + name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  bool ok = LaunchURI(uri);
  g_free(uri);
  return ok;
}

TARVELLO_NS_END
