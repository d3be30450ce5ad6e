// The platform half of CGenericControl: the view behind each control,
// cursors and focus, on GTK.
//
// Every view lies directly in the dialog window's content view (a GtkLayout)
// at the control's dialog-relative rectangle, so nested controls still have
// flat views; later views stack above earlier ones.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "ui/BundleResources.h"
#include "ui/CocoaUI.h"
#include "ui/GenericControl.h"
#include "ui/GenericDialog.h"
#include "ui/platform/MacKeyCodes.h"

TARVELLO_NS_BEGIN

namespace {

// The one custom cursor of the process (a cursor image of the bundle).
struct CustomCursor {
  GdkCursor* cursor = nullptr;
  int id = 0;
};
CustomCursor gCurrentGlobalCursor;

void ReleaseCustomCursor() {
  if (gCurrentGlobalCursor.cursor) g_object_unref(gCurrentGlobalCursor.cursor);
  gCurrentGlobalCursor = CustomCursor{};
}

GdkWindow* CursorWindowOf(CGenericControl* control) {
  void* window = control->GetWindowHandle();
  return window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
}

void ShowCursor(CGenericControl* control, GdkCursor* cursor) {
  if (GdkWindow* w = CursorWindowOf(control)) gdk_window_set_cursor(w, cursor);
}

void ShowNamedCursor(CGenericControl* control, const char* name) {
  GdkWindow* w = CursorWindowOf(control);
  if (!w) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(w), name);
  if (!cursor) cursor = gdk_cursor_new_for_display(gdk_window_get_display(w), GDK_LEFT_PTR);
  gdk_window_set_cursor(w, cursor);
  if (cursor) g_object_unref(cursor);
}

const char* SystemCursorName(int id) {
  switch (id) {
    case 128: return "pointer";
    case 129: return "grab";
    case 130: return "grabbing";
    case 132: return "crosshair";
    case 137: return "ew-resize";
    case 138: return "ns-resize";
    default: return nullptr;
  }
}

// The hands of the pan cursors, drawn by the bundle, point with their
// centre; every other cursor image with its top-left corner.
bool IsHandCursor(int id) { return id == 129 || id == 130; }

GdkCursor* LoadBundleCursor(int id) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  char name[32];
  snprintf(name, sizeof name, "cursor%d.png", id);
  cairo_surface_t* image = GetBundleImage(name);
  if (!image) return nullptr;
  const bool centred = IsHandCursor(id) && cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE;
  const double x = centred ? cairo_image_surface_get_width(image) / 2 : 0;
  const double y = centred ? cairo_image_surface_get_height(image) / 2 : 0;
  GdkCursor* cursor = gdk_cursor_new_from_surface(display, image, x, y);
  cairo_surface_destroy(image);
  return cursor;
}

bool BundleHasCursor(int id) {
  char name[32];
  snprintf(name, sizeof name, "cursor%d.png", id);
  cairo_surface_t* image = GetBundleImage(name);
  if (!image) return false;
  cairo_surface_destroy(image);
  return true;
}

// Entries are sized by their controls, not by the theme's minimum.
void ApplyCompactEntryStyle(GtkWidget* entry) {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, "entry { min-height: 0; padding: 1px 3px; }", -1, nullptr);
    return p;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
}

// Keys pressed in a text field that its control may want before the field:
// Return, Escape and the vertical arrows (lists and in-place editors close
// or move on them). A key the control uses is not typed, and its release does
// not confirm or cancel the dialog.
gboolean TextFieldKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* control = static_cast<CGenericControl*>(data);
  int code = MacKeyCodeFromEvent(event);
  if (code != KEY_RETURN && code != KEY_ESCAPE && code != KEY_DOWN && code != KEY_UP) return FALSE;
  CGenericDialog* dialog = control->GetDialog();
  if (dialog) dialog->ClearConsumedKeyDown(code);
  if (!control->OnKeyDown(code)) return FALSE;
  if (CGenericDialog::IsValidDialog(dialog)) dialog->NoteConsumedKeyDown(code);
  return TRUE;
}

// A text field that takes the keyboard by a click makes its control the
// dialog's focus control, as Tab does: the keys typed there reach it.
gboolean TextFieldFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* control = static_cast<CGenericControl*>(data);
  if (!control->HasFocus()) control->SetFocus();
  return FALSE;
}

// A window beneath a modal dialog shows no tool tips: the pointer resting on
// one of its controls, beside the dialog, would bring a tip back above the
// dialog. A pop-up counts as the window it belongs to.
gboolean QueryToolTipBeneathModal(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) {
  CGenericDialog* modal = CGenericDialog::GetTopModalDialog();
  GtkWidget* top = gtk_widget_get_toplevel(view);
  if (!modal || !modal->GetWindowHandle() || !top) return FALSE;
  GtkWidget* owner = top;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(top), "container")) {
    GtkWindow* container = nullptr;
    g_object_get(top, "container", &container, nullptr);
    if (container) {
      owner = GTK_WIDGET(container);
      g_object_unref(container);
    }
  }
  if (owner == GTK_WIDGET(modal->GetWindowHandle())) return FALSE;
  g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

}  // namespace

bool CGenericControl::GetViewFrame(CDRect* frame) {
  if (!m_controlHandle) return false;
  if (frame) *frame = m_viewFrame;
  return true;
}

void CGenericControl::CreatePlatformControl() {
  if (m_controlHandle) return;
  CGenericDialog* dialog = GetDialog();
  if (!dialog || !dialog->GetContentView()) return;
  const CUIClassSet& classes = CCocoaUI::GetClasses();
  GtkWidget* view = nullptr;
  int type = GetPlatformControlType();
  CDRect frame = m_rect;
  switch (type) {
    case PLATFORM_VIEW_TEXT_FIELD:
      view = GTK_WIDGET(g_object_new(classes.textField, "control", this, nullptr));
      ApplyCompactEntryStyle(view);
      g_signal_connect(view, "key-press-event", G_CALLBACK(TextFieldKeyPress), this);
      g_signal_connect(view, "focus-in-event", G_CALLBACK(TextFieldFocusIn), this);
      break;
    case PLATFORM_VIEW_PROGRESS:
      view = gtk_progress_bar_new();
      frame.bottom = static_cast<int16_t>(frame.top + 14);
      break;
    case PLATFORM_VIEW_RICH_TEXT: {
      view = gtk_scrolled_window_new(nullptr, nullptr);
      // No horizontal scrolling; the text wraps at whatever width the view has.
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(view), GTK_POLICY_EXTERNAL, GTK_POLICY_AUTOMATIC);
      GtkWidget* text = gtk_text_view_new();
      gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
      gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
      gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text), 4);
      gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text), 4);
      // Keys stay with the dialog (Return and Escape confirm and cancel); the
      // text can still be selected with the mouse and scrolled.
      gtk_widget_set_can_focus(text, FALSE);
      gtk_container_add(GTK_CONTAINER(view), text);
      gtk_widget_show(text);
      break;
    }
    default:
      view = GTK_WIDGET(g_object_new(classes.control, "control", this, nullptr));
      break;
  }
  g_object_ref_sink(view);
  m_controlHandle = view;
  m_viewEnabled = true;
  m_viewFrame = frame;
  g_signal_connect(view, "query-tooltip", G_CALLBACK(QueryToolTipBeneathModal), nullptr);
  gtk_layout_put(GTK_LAYOUT(dialog->GetContentView()), view, frame.left, frame.top);
  gtk_widget_set_size_request(view, std::max(0, RectWidth(frame)), std::max(0, RectHeight(frame)));
  gtk_widget_set_visible(view, m_visible);
  SetToolTip(m_toolTip.c_str());
  SetText(m_text.c_str());
}

void CGenericControl::DestroyControl() {
  if (!m_controlHandle) return;
  GtkWidget* view = GTK_WIDGET(m_controlHandle);
  m_controlHandle = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(view), "control")) g_object_set(view, "control", nullptr, nullptr);
  g_signal_handlers_disconnect_by_data(view, this);
  if (GtkWidget* parent = gtk_widget_get_parent(view)) gtk_container_remove(GTK_CONTAINER(parent), view);
  gtk_widget_destroy(view);
  g_object_unref(view);
}

void CGenericControl::ShowControl(bool show) {
  m_visible = show;
  if (m_controlHandle) gtk_widget_set_visible(GTK_WIDGET(m_controlHandle), show);
}

void CGenericControl::EnableControl(bool enable) {
  m_enabled = enable;
  if (!m_controlHandle) return;
  bool effective = enable && CanEnable();
  if (effective == m_viewEnabled) return;
  m_viewEnabled = effective;
  if (!effective) m_mouseOver = false;
  // Custom views keep receiving the mouse while disabled (the toolkit
  // filters on IsEnabled); only native fields are made insensitive.
  GtkWidget* view = GTK_WIDGET(m_controlHandle);
  if (GTK_IS_ENTRY(view) || GTK_IS_PROGRESS_BAR(view)) gtk_widget_set_sensitive(view, effective);
  RedrawControl(false, false);
}

void CGenericControl::RedrawControl(bool, bool now) {
  if (!m_controlHandle || IsChanging() || !IsVisible() || !CanShow()) return;
  GtkWidget* view = GTK_WIDGET(m_controlHandle);
  gtk_widget_queue_draw(view);
  if (now) {
    if (GdkWindow* window = gtk_widget_get_window(view)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_window_process_updates(window, TRUE);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }
}

void CGenericControl::SetText(const UIChar* text) {
  m_text = text ? text : UI_TEXT("");
  if (m_controlHandle && GTK_IS_ENTRY(m_controlHandle)) {
    std::string utf8 = UITextToUTF8(m_text);
    gtk_entry_set_text(GTK_ENTRY(m_controlHandle), utf8.c_str());
  }
}

void CGenericControl::SetToolTip(const UIChar* text) {
  m_toolTip = text ? text : UI_TEXT("");
  if (!m_controlHandle) return;
  std::string utf8 = UITextToUTF8(m_toolTip);
  gtk_widget_set_tooltip_text(GTK_WIDGET(m_controlHandle), utf8.empty() ? nullptr : utf8.c_str());
}

void CGenericControl::SetRect(CDRect* rect) {
  if (!rect) return;
  m_rect = *rect;
  if (IsFrozen() || !m_controlHandle) return;
  GtkWidget* view = GTK_WIDGET(m_controlHandle);
  GtkWidget* parent = gtk_widget_get_parent(view);
  CDRect frame = m_rect;
  if (GTK_IS_PROGRESS_BAR(view)) frame.bottom = static_cast<int16_t>(frame.top + 14);
  m_viewFrame = frame;
  if (parent && GTK_IS_LAYOUT(parent)) gtk_layout_move(GTK_LAYOUT(parent), view, frame.left, frame.top);
  gtk_widget_set_size_request(view, std::max(0, RectWidth(frame)), std::max(0, RectHeight(frame)));
}

void CGenericControl::GetBoundsRect(CDRect* rect) {
  if (!rect) return;
  if (!GetViewFrame(rect)) *rect = MakeCDRect(0, 0, 0, 0);
}

void CGenericControl::GetDrawRect(CDRect* rect) {
  if (!rect) return;
  *rect = m_rect;
  if (m_controlHandle) *rect = MakeCDRect(0, 0, RectHeight(m_rect), RectWidth(m_rect));
}

void CGenericControl::GetScreenRect(CDRect* rect) {
  if (!rect) return;
  *rect = m_rect;
  CGenericDialog* dialog = GetDialog();
  if (!dialog || dialog == this || !dialog->GetWindowHandle()) return;
  int x = 0, y = 0;
  GtkWidget* content = GTK_WIDGET(dialog->GetContentView());
  GdkWindow* window = content ? gtk_widget_get_window(content) : nullptr;
  if (window && gtk_widget_get_realized(content)) {
    gdk_window_get_origin(window, &x, &y);
  } else {
    CDRect bounds;
    dialog->GetBoundsRect(&bounds);
    x = bounds.left;
    y = bounds.top + dialog->GetTitleBarHeight();
  }
  rect->left = static_cast<int16_t>(rect->left + x);
  rect->right = static_cast<int16_t>(rect->right + x);
  rect->top = static_cast<int16_t>(rect->top + y);
  rect->bottom = static_cast<int16_t>(rect->bottom + y);
}

void CGenericControl::SetCursor(int cursorId) {
  m_cursorID = 0;
  // The pan and drag hands come from the bundle when it has them.
  const char* name = SystemCursorName(cursorId);
  if (name && IsHandCursor(cursorId) &&
      ((gCurrentGlobalCursor.cursor && gCurrentGlobalCursor.id == cursorId) || BundleHasCursor(cursorId)))
    name = nullptr;
  if (name) {
    ShowNamedCursor(this, name);
  } else {
    if (!gCurrentGlobalCursor.cursor || gCurrentGlobalCursor.id != cursorId) {
      if (GdkCursor* loaded = LoadBundleCursor(cursorId)) {
        ReleaseCustomCursor();
        gCurrentGlobalCursor.cursor = loaded;
        gCurrentGlobalCursor.id = cursorId;
      }
    }
    if (gCurrentGlobalCursor.cursor) {
      ShowCursor(this, gCurrentGlobalCursor.cursor);
      m_cursorID = gCurrentGlobalCursor.id;
    }
  }
  if (m_cursorID == 0) ReleaseCustomCursor();
}

void CGenericControl::SetArrowCursor() {
  ShowNamedCursor(this, "default");
  m_cursorID = 0;
}

void CGenericControl::SetWaitCursor() { SetArrowCursor(); }

void CGenericControl::SetIBeamCursor() {
  ShowNamedCursor(this, "text");
  m_cursorID = 0;
}

void CGenericControl::SetFocus() {
  CGenericDialog* dialog = GetDialog();
  if (!dialog) return;
  CGenericControl* previous = dialog->GetStoredFocusControl();
  dialog->SetStoredFocusControl(this);
  // Keys go to the dialog again, not to a text field that had them.
  if (GetPlatformControlType() != PLATFORM_VIEW_TEXT_FIELD && dialog->GetWindowHandle()) {
    GtkWindow* window = GTK_WINDOW(dialog->GetWindowHandle());
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus && GTK_IS_ENTRY(focus)) gtk_window_set_focus(window, nullptr);
  }
  OnFocus(true);
  if (previous && previous != this && previous != dialog && CGenericControl::IsAlive(previous)) {
    previous->OnFocus(false);
    previous->RedrawControl(true, false);
  }
}

TARVELLO_NS_END
