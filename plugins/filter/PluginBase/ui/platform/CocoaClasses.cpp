#include "ui/platform/CocoaClasses.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/platform/MacKeyCodes.h"
#include "ui/platform/ViewDrawContext.h"

TARVELLO_NS_BEGIN

namespace {

// ---------------------------------------------------------------------------
// Calls of the proxy.
//
// The window classes are registered once per process under their names: a
// window made by one library may be served by the class code of another
// library loaded before it (every product's build registers the same names),
// and the proxy it calls then belongs to that other build. The proxy's table
// of virtual operations is the contract between the binaries
// (CommonUIProxy.h); the class's run-time type is each library's own, so the
// call is made here, where the sanitizer's check of the object's dynamic
// type does not apply.
template <class R, class... Params, class... Args>
__attribute__((no_sanitize("vptr"))) R CallProxy(CCommonUIProxy* proxy, R (CCommonUIProxy::*operation)(Params...),
                                                 Args&&... args) {
  return (proxy->*operation)(std::forward<Args>(args)...);
}

// ---------------------------------------------------------------------------
// Instance and class records.

struct CocoaWindow {
  GtkWindow parent;
  CCommonUIProxy* proxy;
  void* dialog;
  GMainLoop* modalLoop;
  GtkWindow* container;
  std::vector<GtkWindow*>* sheets;
  int reportedWidth;
  int reportedHeight;
  // A pop-up hidden because its application lost activation, to be shown
  // again when the application is activated again.
  gboolean hiddenWithApplication;
  // The keyboard went from this dialog to one of its own pop-ups (the focus
  // follows the pointer, and the pointer went into the pop-up): the dialog
  // stays the active one while the pop-up has the keyboard.
  gboolean focusInPopup;
};
struct CocoaWindowClass {
  GtkWindowClass parent_class;
};

struct CocoaWindowView {
  GtkLayout parent;
  GdkRGBA background;
};
struct CocoaWindowViewClass {
  GtkLayoutClass parent_class;
};

struct CocoaControl {
  GtkDrawingArea parent;
  void* control;
};
struct CocoaControlClass {
  GtkDrawingAreaClass parent_class;
};

struct CocoaTextField {
  GtkEntry parent;
  void* control;
};
struct CocoaTextFieldClass {
  GtkEntryClass parent_class;
};

CUIClassSet gClasses = {0, 0, 0, 0};
GtkWindowClass* gWindowParent = nullptr;
GtkLayoutClass* gViewParent = nullptr;
GtkDrawingAreaClass* gControlParent = nullptr;
GtkEntryClass* gTextFieldParent = nullptr;

enum {
  PROP_0,
  PROP_PROXY,
  PROP_DIALOG,
  PROP_MODAL_LOOP,
  PROP_CONTAINER,
  PROP_HIDDEN_WITH_APPLICATION,
  PROP_BACKGROUND,
  PROP_CONTROL
};

CocoaWindow* AsWindow(gpointer p) { return reinterpret_cast<CocoaWindow*>(p); }

bool IsCocoaWindow(GtkWidget* w) { return w && gClasses.window && G_TYPE_CHECK_INSTANCE_TYPE(w, gClasses.window); }

// The toolkit window holding a widget, or null.
CocoaWindow* WindowOf(GtkWidget* widget) {
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return IsCocoaWindow(top) ? AsWindow(top) : nullptr;
}

// ---------------------------------------------------------------------------
// Window.

void DeactivateSheets(CocoaWindow* self) {
  if (!self->sheets) return;
  // A copy: an activation handler may close a pop-up (which leaves the list).
  std::vector<GtkWindow*> sheets = *self->sheets;
  for (GtkWindow* sheet : sheets) {
    CocoaWindow* s = AsWindow(sheet);
    if (s->proxy) CallProxy(s->proxy, &CCommonUIProxy::Dialog_DoActivate, s->dialog, false);
  }
}

void DetachSheet(CocoaWindow* sheet) {
  if (!sheet->container) return;
  CocoaWindow* c = AsWindow(sheet->container);
  if (c->sheets) {
    auto& v = *c->sheets;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == reinterpret_cast<GtkWindow*>(sheet)) {
        v.erase(v.begin() + static_cast<long>(i));
        break;
      }
  }
  sheet->container = nullptr;
}

void AttachSheet(CocoaWindow* sheet, GtkWindow* container) {
  DetachSheet(sheet);
  if (!container || !IsCocoaWindow(GTK_WIDGET(container))) return;
  sheet->container = container;
  AsWindow(container)->sheets->push_back(reinterpret_cast<GtkWindow*>(sheet));
}

bool IsModelessWindow(CocoaWindow* self) {
  return self->proxy && CallProxy(self->proxy, &CCommonUIProxy::Dialog_IsModeless, self->dialog);
}

// Every toolkit window alive, in creation order.
std::vector<CocoaWindow*>& LiveWindows() {
  static std::vector<CocoaWindow*> windows;
  return windows;
}

bool IsLiveWindow(CocoaWindow* window) {
  const auto& all = LiveWindows();
  return std::find(all.begin(), all.end(), window) != all.end();
}

guint gActivationCheck = 0;

// The application has lost activation when none of its dialog windows is
// active any more: its pop-ups are deactivated and hidden, as pop-up panels
// hide when their application is left. Those that stay open (a drop-down
// whose lock holds its list open) come back when the application does.
gboolean CheckApplicationActive(gpointer) {
  gActivationCheck = 0;
  std::vector<CocoaWindow*> popups;
  for (CocoaWindow* w : LiveWindows()) {
    if (!IsModelessWindow(w)) {
      if (gtk_window_is_active(GTK_WINDOW(w)) || w->focusInPopup) return G_SOURCE_REMOVE;
    } else if (gtk_widget_get_visible(GTK_WIDGET(w))) {
      popups.push_back(w);
    }
  }
  for (CocoaWindow* popup : popups) {
    // A deactivation handler may close or destroy other pop-ups.
    if (!IsLiveWindow(popup)) continue;
    if (popup->proxy) CallProxy(popup->proxy, &CCommonUIProxy::Dialog_DoActivate, popup->dialog, false);
    if (IsLiveWindow(popup) && gtk_widget_get_visible(GTK_WIDGET(popup))) {
      gtk_widget_hide(GTK_WIDGET(popup));
      popup->hiddenWithApplication = TRUE;
    }
  }
  return G_SOURCE_REMOVE;
}

// The application is active again: the pop-ups hidden with it reappear
// (before the window that became active deactivates its own, as a panel
// that hid on deactivation is back before its owner becomes key).
void ShowPopupsHiddenWithApplication() {
  std::vector<CocoaWindow*> hidden;
  for (CocoaWindow* w : LiveWindows())
    if (w->hiddenWithApplication) hidden.push_back(w);
  for (CocoaWindow* popup : hidden) {
    if (!IsLiveWindow(popup) || !popup->hiddenWithApplication) continue;
    popup->hiddenWithApplication = FALSE;
    if (popup->proxy) gtk_widget_show(GTK_WIDGET(popup));
  }
}

// A dialog window lost the focus: whether the application is still active
// is known once the focus has settled.
void ScheduleActivationCheck() {
  if (!gActivationCheck) gActivationCheck = g_idle_add(CheckApplicationActive, nullptr);
}

void WindowInit(GTypeInstance* instance, gpointer) {
  CocoaWindow* self = AsWindow(instance);
  self->proxy = nullptr;
  self->dialog = nullptr;
  self->modalLoop = nullptr;
  self->container = nullptr;
  self->sheets = new std::vector<GtkWindow*>();
  self->reportedWidth = -1;
  self->reportedHeight = -1;
  self->hiddenWithApplication = FALSE;
  self->focusInPopup = FALSE;
  LiveWindows().push_back(self);
  GtkWidget* view = GTK_WIDGET(g_object_new(gClasses.windowView, nullptr));
  gtk_container_add(GTK_CONTAINER(self), view);
  gtk_widget_show(view);
  gtk_widget_add_events(GTK_WIDGET(self), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK |
                                              GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
}

void WindowDestroy(GtkWidget* widget) {
  CocoaWindow* self = AsWindow(widget);
  std::erase(LiveWindows(), self);
  DetachSheet(self);
  if (self->sheets) {
    for (GtkWindow* sheet : *self->sheets) AsWindow(sheet)->container = nullptr;
    self->sheets->clear();
  }
  self->proxy = nullptr;
  self->dialog = nullptr;
  self->modalLoop = nullptr;
  GTK_WIDGET_CLASS(gWindowParent)->destroy(widget);
}

void WindowFinalize(GObject* object) {
  CocoaWindow* self = AsWindow(object);
  std::erase(LiveWindows(), self);
  delete self->sheets;
  self->sheets = nullptr;
  G_OBJECT_CLASS(gWindowParent)->finalize(object);
}

void WindowSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  CocoaWindow* self = AsWindow(object);
  switch (id) {
    case PROP_PROXY: self->proxy = static_cast<CCommonUIProxy*>(g_value_get_pointer(value)); break;
    case PROP_DIALOG: self->dialog = g_value_get_pointer(value); break;
    case PROP_MODAL_LOOP: self->modalLoop = static_cast<GMainLoop*>(g_value_get_pointer(value)); break;
    case PROP_CONTAINER: AttachSheet(self, GTK_WINDOW(g_value_get_object(value))); break;
    case PROP_HIDDEN_WITH_APPLICATION: self->hiddenWithApplication = g_value_get_boolean(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

void WindowGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  CocoaWindow* self = AsWindow(object);
  switch (id) {
    case PROP_PROXY: g_value_set_pointer(value, self->proxy); break;
    case PROP_DIALOG: g_value_set_pointer(value, self->dialog); break;
    case PROP_MODAL_LOOP: g_value_set_pointer(value, self->modalLoop); break;
    case PROP_CONTAINER: g_value_set_object(value, self->container); break;
    case PROP_HIDDEN_WITH_APPLICATION: g_value_set_boolean(value, self->hiddenWithApplication); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

// The close box ends the modal loop; the window itself stays open until the
// one who ran the loop closes it.
gboolean WindowDelete(GtkWidget* widget, GdkEventAny*) {
  CocoaWindow* self = AsWindow(widget);
  if (self->modalLoop && g_main_loop_is_running(self->modalLoop)) g_main_loop_quit(self->modalLoop);
  return TRUE;
}

gboolean WindowConfigure(GtkWidget* widget, GdkEventConfigure* event) {
  // The size the window was laid out for until now.
  GtkAllocation laidOut;
  gtk_widget_get_allocation(widget, &laidOut);
  gboolean result = GTK_WIDGET_CLASS(gWindowParent)->configure_event(widget, event);
  CocoaWindow* self = AsWindow(widget);
  int w = event->width, h = event->height;
  if (self->reportedWidth < 0) {
    // The first configuration after mapping is the size the window opened
    // with: a resize only when the window manager gave it another size than
    // it asked for (a window opened zoomed, or fitted to the screen).
    self->reportedWidth = w;
    self->reportedHeight = h;
    if (w == laidOut.width && h == laidOut.height) return result;
  } else if (w == self->reportedWidth && h == self->reportedHeight) {
    return result;
  }
  self->reportedWidth = w;
  self->reportedHeight = h;
  if (self->proxy) {
    int fw = w, fh = h;
    if (GdkWindow* gw = gtk_widget_get_window(widget)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gw, &frame);
      fw = std::max(frame.width, w);
      fh = std::max(frame.height, h);
    }
    CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoResize, self->dialog, fw, fh);
  }
  return result;
}

void WindowUnmap(GtkWidget* widget) {
  CocoaWindow* self = AsWindow(widget);
  self->reportedWidth = -1;
  // A window that goes away (its dialog closed) leaves no pop-up of its own
  // open: they are told before the proxy is taken from the window.
  if (!IsModelessWindow(self)) DeactivateSheets(self);
  GTK_WIDGET_CLASS(gWindowParent)->unmap(widget);
}

// The visible pop-up of the window that the pointer is in, if any.
CocoaWindow* SheetUnderPointer(CocoaWindow* self) {
  if (!self->sheets || self->sheets->empty()) return nullptr;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(self));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return nullptr;
  GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  if (!under) return nullptr;
  gpointer widget = nullptr;
  gdk_window_get_user_data(gdk_window_get_toplevel(under), &widget);
  for (GtkWindow* sheet : *self->sheets)
    if (widget == sheet && gtk_widget_get_visible(GTK_WIDGET(sheet))) return AsWindow(sheet);
  return nullptr;
}

// Whether the X server sends the keyboard to the window under the pointer
// (no window manager sets the focus), or to the pop-up itself.
bool KeyboardFollowsPointerInto(CocoaWindow* sheet) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(sheet));
  if (!GDK_IS_X11_DISPLAY(display)) return true;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(gdk_x11_display_get_xdisplay(display), &focus, &revert);
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(sheet));
  return focus == PointerRoot || (gw && focus == gdk_x11_window_get_xid(gw));
}

// The dialog whose keyboard a pop-up holds lost it for good: the pointer,
// which the keyboard follows, went from the pop-up elsewhere than back to the
// dialog. Known once the focus has settled.
gboolean CheckFocusLentToPopup(gpointer data) {
  CocoaWindow* self = AsWindow(data);
  if (IsLiveWindow(self) && self->focusInPopup && !gtk_window_is_active(GTK_WINDOW(self))) {
    bool sheetActive = false;
    for (GtkWindow* sheet : *self->sheets) sheetActive = sheetActive || gtk_window_is_active(sheet);
    if (!sheetActive) {
      self->focusInPopup = FALSE;
      DeactivateSheets(self);
      if (self->proxy) CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoActivate, self->dialog, false);
      ScheduleActivationCheck();
    }
  }
  g_object_unref(self);
  return G_SOURCE_REMOVE;
}

gboolean WindowFocus(GtkWidget* widget, GdkEventFocus* event) {
  CocoaWindow* self = AsWindow(widget);
  gboolean result = event->in ? GTK_WIDGET_CLASS(gWindowParent)->focus_in_event(widget, event)
                              : GTK_WIDGET_CLASS(gWindowParent)->focus_out_event(widget, event);
  if (!self->proxy) return result;
  if (IsModelessWindow(self)) {
    // A pop-up never takes the keyboard (its keys go to its owner): the
    // focus it seems to get and lose, where the focus follows the pointer,
    // is no activation. Its owner's focus changes and presses deactivate it.
    // When it had its owner's keyboard, whether the keyboard came back to
    // the owner is known once the focus has settled.
    CocoaWindow* owner = self->container ? AsWindow(self->container) : nullptr;
    if (!event->in && owner && owner->focusInPopup) g_idle_add(CheckFocusLentToPopup, g_object_ref(owner));
    return result;
  }
  if (CocoaWindow* sheet = event->in ? nullptr : SheetUnderPointer(self); sheet && KeyboardFollowsPointerInto(sheet)) {
    // The keyboard follows the pointer into one of the dialog's own pop-ups:
    // the dialog is still the one the user works in.
    self->focusInPopup = TRUE;
    return result;
  }
  if (event->in && self->focusInPopup) {
    // Back from its own pop-up.
    self->focusInPopup = FALSE;
    return result;
  }
  self->focusInPopup = FALSE;
  if (event->in) ShowPopupsHiddenWithApplication();
  DeactivateSheets(self);
  if (self->proxy) CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoActivate, self->dialog, event->in != 0);
  if (!event->in) ScheduleActivationCheck();
  return result;
}

// Whether the window's keys go to its text field: the field has the focus
// in the window, and the window has the keyboard (itself, or through the
// pop-up the pointer took it to).
bool FocusIsTextInput(CocoaWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  return focus && GTK_IS_ENTRY(focus) &&
         (gtk_widget_has_focus(focus) || (window->focusInPopup && gtk_widget_is_focus(focus)));
}

// The keys with Ctrl or Alt a text field uses itself: the clipboard, select
// all, and moving and deleting by words. Every other shortcut goes to the
// dialog, wherever the keyboard is.
bool IsTextFieldShortcut(const GdkEventKey* event) {
  if (event->state & GDK_MOD1_MASK) return false;
  if (!(event->state & GDK_CONTROL_MASK)) return true;
  switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_a:
    case GDK_KEY_c:
    case GDK_KEY_v:
    case GDK_KEY_x:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Home:
    case GDK_KEY_End:
    case GDK_KEY_BackSpace:
    case GDK_KEY_Delete:
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
    case GDK_KEY_KP_Home:
    case GDK_KEY_KP_End:
    case GDK_KEY_KP_Delete:
    case GDK_KEY_KP_Insert:
      return true;
    default:
      return false;
  }
}

gboolean WindowKey(GtkWidget* widget, GdkEventKey* event) {
  CocoaWindow* self = AsWindow(widget);
  // Where the keyboard follows the pointer, a pop-up under it gets the keys
  // typed into its owner's text field (the filtered list of an editable
  // drop-down): they go on to the field.
  if (self->container && IsModelessWindow(self)) {
    CocoaWindow* owner = AsWindow(self->container);
    if (owner->proxy && FocusIsTextInput(owner))
      return gtk_widget_event(GTK_WIDGET(owner), reinterpret_cast<GdkEvent*>(event));
  }
  bool press = event->type == GDK_KEY_PRESS;
  if (IsModifierKeyval(event->keyval)) {
    // Modifier changes go to the dialog only; the event is not passed on.
    if (self->proxy) {
      CUIPoint mouse = CocoaWindowMousePoint(widget);
      CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoKeyModifier, self->dialog, &mouse);
    }
    return TRUE;
  }
  // The application's Preferences command, Command-comma (Control here),
  // wherever the keyboard is, while the menu offers it (the main dialog is
  // the active window).
  if (press && (event->state & GDK_CONTROL_MASK) && event->keyval == GDK_KEY_comma) {
    if (self->proxy && CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoMenuValidateItem, self->dialog))
      CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoMenuPreferences, self->dialog);
    return TRUE;
  }
  if (FocusIsTextInput(self) && IsTextFieldShortcut(event))
    return press ? GTK_WIDGET_CLASS(gWindowParent)->key_press_event(widget, event)
                 : GTK_WIDGET_CLASS(gWindowParent)->key_release_event(widget, event);
  int code = MacKeyCodeFromEvent(event);
  if (self->proxy && code >= 0) {
    CUIPoint mouse = CocoaWindowMousePoint(widget);
    if (press)
      CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoKeyDown, self->dialog, &mouse, code);
    else
      CallProxy(self->proxy, &CCommonUIProxy::Dialog_DoKeyUp, self->dialog, &mouse, code);
  }
  return TRUE;
}

gboolean WindowButtonPress(GtkWidget* widget, GdkEventButton* event) {
  CocoaWindow* self = AsWindow(widget);
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS && !IsModelessWindow(self)) DeactivateSheets(self);
  return GTK_WIDGET_CLASS(gWindowParent)->button_press_event(widget, event);
}

void WindowClassInit(gpointer klass, gpointer) {
  gWindowParent = GTK_WINDOW_CLASS(g_type_class_peek_parent(klass));
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = WindowSetProperty;
  object->get_property = WindowGetProperty;
  object->finalize = WindowFinalize;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->destroy = WindowDestroy;
  widget->delete_event = WindowDelete;
  widget->configure_event = WindowConfigure;
  widget->unmap = WindowUnmap;
  widget->focus_in_event = WindowFocus;
  widget->focus_out_event = WindowFocus;
  widget->key_press_event = WindowKey;
  widget->key_release_event = WindowKey;
  widget->button_press_event = WindowButtonPress;
  g_object_class_install_property(
      object, PROP_PROXY,
      g_param_spec_pointer("proxy", "proxy", "The UI proxy events go to", G_PARAM_READWRITE));
  g_object_class_install_property(
      object, PROP_DIALOG, g_param_spec_pointer("dialog", "dialog", "The dialog shown", G_PARAM_READWRITE));
  g_object_class_install_property(
      object, PROP_MODAL_LOOP,
      g_param_spec_pointer("modal-loop", "modal loop", "The loop the close box ends", G_PARAM_READWRITE));
  g_object_class_install_property(object, PROP_CONTAINER,
                                  g_param_spec_object("container", "container", "The window this pop-up belongs to",
                                                      GTK_TYPE_WINDOW, G_PARAM_READWRITE));
  g_object_class_install_property(
      object, PROP_HIDDEN_WITH_APPLICATION,
      g_param_spec_boolean("hidden-with-application", "hidden with the application",
                           "Hidden while its application is inactive, shown again when it is active", FALSE,
                           G_PARAM_READWRITE));
}

// ---------------------------------------------------------------------------
// Content view.

CocoaWindowView* AsView(gpointer p) { return reinterpret_cast<CocoaWindowView*>(p); }

void ViewInit(GTypeInstance* instance, gpointer) {
  CocoaWindowView* self = AsView(instance);
  self->background = GdkRGBA{0, 0, 0, 1};
  gtk_widget_add_events(GTK_WIDGET(self), GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK |
                                              GDK_BUTTON_PRESS_MASK);
  gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
}

// The X server fills the window and the content's own windows with the
// content colour the moment they are mapped or exposed, before the toolkit
// has drawn them: a window never shows black or what lay beneath it, also
// while its application is busy or before a first drawing comes.
void PaintBackgroundWhenMapped(CocoaWindowView* self) {
  GtkWidget* view = GTK_WIDGET(self);
  if (!gtk_widget_get_realized(view)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The windows' background is no longer drawn through them in GTK's
  // model, but the server's fill at mapping is what this wants.
  if (GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(view))) gdk_window_set_background_rgba(bin, &self->background);
  if (GdkWindow* own = gtk_widget_get_window(view)) gdk_window_set_background_rgba(own, &self->background);
  if (GtkWidget* top = gtk_widget_get_toplevel(view); top && gtk_widget_get_realized(top))
    gdk_window_set_background_rgba(gtk_widget_get_window(top), &self->background);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void ViewRealize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(gViewParent)->realize(widget);
  PaintBackgroundWhenMapped(AsView(widget));
}

// GTK sets its windows' backgrounds from the theme whenever the style
// changes: the content colour is set again just before they are mapped.
void ViewMap(GtkWidget* widget) {
  PaintBackgroundWhenMapped(AsView(widget));
  GTK_WIDGET_CLASS(gViewParent)->map(widget);
}

void ViewSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  if (id == PROP_BACKGROUND) {
    if (const GdkRGBA* c = static_cast<const GdkRGBA*>(g_value_get_boxed(value))) AsView(object)->background = *c;
    PaintBackgroundWhenMapped(AsView(object));
    gtk_widget_queue_draw(GTK_WIDGET(object));
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

void ViewGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  if (id == PROP_BACKGROUND)
    g_value_set_boxed(value, &AsView(object)->background);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

gboolean ViewDraw(GtkWidget* widget, cairo_t* cr) {
  CocoaWindowView* self = AsView(widget);
  cairo_save(cr);
  gdk_cairo_set_source_rgba(cr, &self->background);
  cairo_paint(cr);
  cairo_restore(cr);
  return GTK_WIDGET_CLASS(gViewParent)->draw(widget, cr);
}

gboolean ViewMotion(GtkWidget* widget, GdkEventMotion* event) {
  CocoaWindow* window = WindowOf(widget);
  if (window && window->proxy) {
    CUIPoint p{event->x, event->y};
    CallProxy(window->proxy, &CCommonUIProxy::Dialog_DoMouseMove, window->dialog, &p);
  }
  return TRUE;
}

// The pointer left the content (not into one of its views): the point, now
// outside every control, ends the hot control's hover.
gboolean ViewLeave(GtkWidget* widget, GdkEventCrossing* event) {
  if (event->detail == GDK_NOTIFY_INFERIOR || event->mode != GDK_CROSSING_NORMAL) return FALSE;
  if (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) return FALSE;
  CocoaWindow* window = WindowOf(widget);
  if (window && window->proxy) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    CUIPoint p{event->x, event->y};
    // A leave through a child's edge can report a point still on the
    // content; move it outside.
    if (p.x >= 0 && p.y >= 0 && p.x < a.width && p.y < a.height) p = CUIPoint{-1, -1};
    CallProxy(window->proxy, &CCommonUIProxy::Dialog_DoMouseMove, window->dialog, &p);
  }
  return FALSE;
}

void ViewClassInit(gpointer klass, gpointer) {
  gViewParent = GTK_LAYOUT_CLASS(g_type_class_peek_parent(klass));
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = ViewSetProperty;
  object->get_property = ViewGetProperty;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->realize = ViewRealize;
  widget->map = ViewMap;
  widget->draw = ViewDraw;
  widget->motion_notify_event = ViewMotion;
  widget->leave_notify_event = ViewLeave;
  g_object_class_install_property(object, PROP_BACKGROUND,
                                  g_param_spec_boxed("background-rgba", "background", "The content colour",
                                                     GDK_TYPE_RGBA, G_PARAM_READWRITE));
}

// ---------------------------------------------------------------------------
// Control view.

CocoaControl* AsControl(gpointer p) { return reinterpret_cast<CocoaControl*>(p); }

// Presses are counted here: GDK's own double-click events are ignored.
struct ClickCounter {
  GtkWidget* widget = nullptr;
  guint32 time = 0;
  double x = 0, y = 0;
  int count = 0;
};
ClickCounter gClicks;

int CountClick(GtkWidget* widget, GdkEventButton* event) {
  int interval = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &interval, "gtk-double-click-distance",
               &distance, nullptr);
  bool again = gClicks.widget == widget && gClicks.count > 0 &&
               event->time - gClicks.time <= static_cast<guint32>(interval) &&
               std::fabs(event->x - gClicks.x) <= distance && std::fabs(event->y - gClicks.y) <= distance;
  gClicks.count = again ? gClicks.count + 1 : 1;
  gClicks.widget = widget;
  gClicks.time = event->time;
  gClicks.x = event->x;
  gClicks.y = event->y;
  return gClicks.count;
}

// The "control" property of the control view and the text field.
template <class View>
void SetControlProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  if (id == PROP_CONTROL)
    reinterpret_cast<View*>(object)->control = g_value_get_pointer(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

template <class View>
void GetControlProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  if (id == PROP_CONTROL)
    g_value_set_pointer(value, reinterpret_cast<View*>(object)->control);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// The control a view stands for and the toolkit window it is in, when both
// are there and the window has a proxy.
template <class View>
bool EventTarget(GtkWidget* widget, View*& self, CocoaWindow*& window) {
  self = reinterpret_cast<View*>(widget);
  window = WindowOf(widget);
  return self->control && window && window->proxy;
}

void ControlInit(GTypeInstance* instance, gpointer) {
  CocoaControl* self = AsControl(instance);
  self->control = nullptr;
  gtk_widget_add_events(GTK_WIDGET(self), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                              GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                                              GDK_LEAVE_NOTIFY_MASK);
  gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
}

void ControlDispose(GObject* object) {
  if (gClicks.widget == GTK_WIDGET(object)) gClicks = ClickCounter{};
  G_OBJECT_CLASS(gControlParent)->dispose(object);
}

gboolean ControlDraw(GtkWidget* widget, cairo_t* cr) {
  CocoaControl* self;
  CocoaWindow* window;
  if (!EventTarget(widget, self, window)) return TRUE;
  g_object_set_data(G_OBJECT(widget), TARVELLO_VIEW_CAIRO_KEY, cr);
  CallProxy(window->proxy, &CCommonUIProxy::Control_DoDraw, self->control);
  g_object_set_data(G_OBJECT(widget), TARVELLO_VIEW_CAIRO_KEY, nullptr);
  return TRUE;
}

gboolean ControlButtonPress(GtkWidget* widget, GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS) return TRUE;  // GDK's own double and triple clicks
  CocoaControl* self;
  CocoaWindow* window;
  if (!EventTarget(widget, self, window)) return TRUE;
  CUIPoint p{event->x, event->y};
  if (event->button == 1) {
    int clicks = CountClick(widget, event);
    if (!IsModelessWindow(window)) DeactivateSheets(window);
    if (window->proxy) CallProxy(window->proxy, &CCommonUIProxy::Control_DoMouseDown, self->control, &p, clicks);
  } else if (event->button == 3) {
    CallProxy(window->proxy, &CCommonUIProxy::Control_DoRMouseDown, self->control, &p);
  }
  return TRUE;
}

gboolean ControlButtonRelease(GtkWidget* widget, GdkEventButton* event) {
  CocoaControl* self;
  CocoaWindow* window;
  if (event->button == 1 && EventTarget(widget, self, window)) {
    CUIPoint p{event->x, event->y};
    CallProxy(window->proxy, &CCommonUIProxy::Control_DoMouseUp, self->control, &p);
  }
  return TRUE;
}

gboolean ControlMotion(GtkWidget* widget, GdkEventMotion* event) {
  CocoaControl* self;
  CocoaWindow* window;
  if (!EventTarget(widget, self, window)) return TRUE;
  if (event->state & GDK_BUTTON1_MASK) {
    CUIPoint p{event->x, event->y};
    CallProxy(window->proxy, &CCommonUIProxy::Control_DoMouseTrack, self->control, &p);
  } else {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    CUIPoint p{event->x + a.x, event->y + a.y};
    CallProxy(window->proxy, &CCommonUIProxy::Dialog_DoMouseMove, window->dialog, &p);
  }
  return TRUE;
}

// A pointer that arrives on a view by a jump (a window opened under it, a
// warp) reports only the crossing: it is a move as well.
gboolean ControlEnter(GtkWidget* widget, GdkEventCrossing* event) {
  if (event->mode != GDK_CROSSING_NORMAL) return FALSE;
  if (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) return FALSE;
  CocoaControl* self;
  CocoaWindow* window;
  if (!EventTarget(widget, self, window)) return FALSE;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  CUIPoint p{event->x + a.x, event->y + a.y};
  CallProxy(window->proxy, &CCommonUIProxy::Dialog_DoMouseMove, window->dialog, &p);
  return FALSE;
}

gboolean ControlScroll(GtkWidget* widget, GdkEventScroll* event) {
  CocoaControl* self;
  CocoaWindow* window;
  if (!EventTarget(widget, self, window)) return TRUE;
  int dx = 0, dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: dy = 1; break;
    case GDK_SCROLL_DOWN: dy = -1; break;
    case GDK_SCROLL_LEFT: dx = 1; break;
    case GDK_SCROLL_RIGHT: dx = -1; break;
    case GDK_SCROLL_SMOOTH:
      // Deltas are truncated toward zero: less than one unit does nothing.
      dx = static_cast<int>(-event->delta_x);
      dy = static_cast<int>(-event->delta_y);
      break;
  }
  if (event->direction != GDK_SCROLL_SMOOTH && gdk_event_get_pointer_emulated(reinterpret_cast<GdkEvent*>(event)))
    return TRUE;
  CUIPoint p{event->x, event->y};
  CallProxy(window->proxy, &CCommonUIProxy::Control_DoMouseWheel, self->control, &p, dx, dy);
  return TRUE;
}

void ControlClassInit(gpointer klass, gpointer) {
  gControlParent = GTK_DRAWING_AREA_CLASS(g_type_class_peek_parent(klass));
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetControlProperty<CocoaControl>;
  object->get_property = GetControlProperty<CocoaControl>;
  object->dispose = ControlDispose;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->draw = ControlDraw;
  widget->button_press_event = ControlButtonPress;
  widget->button_release_event = ControlButtonRelease;
  widget->motion_notify_event = ControlMotion;
  widget->enter_notify_event = ControlEnter;
  widget->scroll_event = ControlScroll;
  g_object_class_install_property(
      object, PROP_CONTROL, g_param_spec_pointer("control", "control", "The control drawn", G_PARAM_READWRITE));
}

// ---------------------------------------------------------------------------
// Text field.

CocoaTextField* AsTextField(gpointer p) { return reinterpret_cast<CocoaTextField*>(p); }

void TextFieldInit(GTypeInstance* instance, gpointer) { AsTextField(instance)->control = nullptr; }

// A left press in a text field, as anywhere in a dialog's window, first
// deactivates the window's pop-ups.
gboolean TextFieldButtonPress(GtkWidget* widget, GdkEventButton* event) {
  CocoaWindow* window = WindowOf(widget);
  if (window && event->button == 1 && event->type == GDK_BUTTON_PRESS && !IsModelessWindow(window))
    DeactivateSheets(window);
  return GTK_WIDGET_CLASS(gTextFieldParent)->button_press_event(widget, event);
}

gboolean TextFieldKeyPress(GtkWidget* widget, GdkEventKey* event) {
  // Tab acts on its release (the next text field takes the focus).
  if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab || event->keyval == GDK_KEY_KP_Tab)
    return TRUE;
  return GTK_WIDGET_CLASS(gTextFieldParent)->key_press_event(widget, event);
}

gboolean TextFieldKeyRelease(GtkWidget* widget, GdkEventKey* event) {
  GTK_WIDGET_CLASS(gTextFieldParent)->key_release_event(widget, event);
  CocoaTextField* self;
  CocoaWindow* window;
  int code = MacKeyCodeFromEvent(event);
  if (!EventTarget(widget, self, window) || code < 0) return TRUE;
  if (!CallProxy(window->proxy, &CCommonUIProxy::Control_DoTextKeyUp, self->control, code) && window->proxy) {
    // Keys the field does not act on still reach the focus control's key-up.
    CUIPoint mouse = CocoaWindowMousePoint(GTK_WIDGET(window));
    CallProxy(window->proxy, &CCommonUIProxy::Dialog_DoKeyUp, window->dialog, &mouse, code);
  }
  return TRUE;
}

void TextFieldClassInit(gpointer klass, gpointer) {
  gTextFieldParent = GTK_ENTRY_CLASS(g_type_class_peek_parent(klass));
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetControlProperty<CocoaTextField>;
  object->get_property = GetControlProperty<CocoaTextField>;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->button_press_event = TextFieldButtonPress;
  widget->key_press_event = TextFieldKeyPress;
  widget->key_release_event = TextFieldKeyRelease;
  g_object_class_install_property(
      object, PROP_CONTROL,
      g_param_spec_pointer("control", "control", "The text box control", G_PARAM_READWRITE));
}

GType RegisterOne(const std::string& name, GType parent, guint classSize, GClassInitFunc classInit, guint instanceSize,
                  GInstanceInitFunc instanceInit) {
  GType existing = g_type_from_name(name.c_str());
  if (existing) return existing;
  return g_type_register_static_simple(parent, g_intern_string(name.c_str()), classSize, classInit, instanceSize,
                                       instanceInit, static_cast<GTypeFlags>(0));
}

}  // namespace

CUIClassSet RegisterCocoaClasses(const char* prefix) {
  if (gClasses.window) return gClasses;
  std::string p = prefix ? prefix : "";
  CUIClassSet set;
  set.windowView = RegisterOne(p + "MacCocoaWindowView", GTK_TYPE_LAYOUT, sizeof(CocoaWindowViewClass), ViewClassInit,
                               sizeof(CocoaWindowView), ViewInit);
  set.control = RegisterOne(p + "MacCocoaControl", GTK_TYPE_DRAWING_AREA, sizeof(CocoaControlClass),
                            ControlClassInit, sizeof(CocoaControl), ControlInit);
  set.textField = RegisterOne(p + "MacCocoaTextField", GTK_TYPE_ENTRY, sizeof(CocoaTextFieldClass),
                              TextFieldClassInit, sizeof(CocoaTextField), TextFieldInit);
  // The window's instances make their content view: its type must be known
  // before the first window is made.
  gClasses.windowView = set.windowView;
  set.window = RegisterOne(p + "MacCocoaWindow", GTK_TYPE_WINDOW, sizeof(CocoaWindowClass), WindowClassInit,
                           sizeof(CocoaWindow), WindowInit);
  gClasses = set;
  return set;
}

CCommonUIProxy* CocoaWindowProxy(GtkWidget* widget) {
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!top || !g_object_class_find_property(G_OBJECT_GET_CLASS(top), "proxy")) return nullptr;
  gpointer proxy = nullptr;
  g_object_get(top, "proxy", &proxy, nullptr);
  return static_cast<CCommonUIProxy*>(proxy);
}

void* CocoaWindowDialog(GtkWidget* widget) {
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!top || !g_object_class_find_property(G_OBJECT_GET_CLASS(top), "dialog")) return nullptr;
  gpointer dialog = nullptr;
  g_object_get(top, "dialog", &dialog, nullptr);
  return dialog;
}

bool CocoaWindowIsActive(GtkWidget* window) {
  if (!window || !GTK_IS_WINDOW(window)) return false;
  if (gtk_window_is_active(GTK_WINDOW(window))) return true;
  return IsCocoaWindow(window) && AsWindow(window)->focusInPopup;
}

void CocoaWindowRaisePopups(GtkWidget* window) {
  if (!IsCocoaWindow(window) || !AsWindow(window)->sheets) return;
  for (GtkWindow* sheet : *AsWindow(window)->sheets) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(sheet));
    if (gw && gtk_widget_get_visible(GTK_WIDGET(sheet))) gdk_window_raise(gw);
  }
}

CUIPoint CocoaWindowMousePoint(GtkWidget* window) {
  CUIPoint p{-1, -1};
  if (!window || !GTK_IS_BIN(window)) return p;
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  GdkWindow* gw = content && GTK_IS_LAYOUT(content) ? gtk_layout_get_bin_window(GTK_LAYOUT(content)) : nullptr;
  if (!gw) gw = gtk_widget_get_window(window);
  if (!gw) return p;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gw));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return p;
  gdk_window_get_device_position_double(gw, pointer, &p.x, &p.y, nullptr);
  return p;
}

TARVELLO_NS_END
