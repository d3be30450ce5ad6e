#include "ui/CocoaUI.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/ProductIdentity.h"
#include "ui/ApplicationLink.h"
#include "ui/GenericDialog.h"
#include "ui/Keys.h"
#include "ui/MacControlDC.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

int CCocoaUI::count = 0;
CMacImplCommonUIProxy* CCocoaUI::proxy = nullptr;
void* CCocoaUI::uiBundle = nullptr;

namespace {

CUIClassSet gExternalClasses = {0, 0, 0, 0};

CGenericDialog* AsDialog(void* dialog) { return static_cast<CGenericDialog*>(dialog); }
CGenericControl* AsControl(void* control) { return static_cast<CGenericControl*>(control); }

// A point of the dialog's content made local to a control with a view.
CDPoint LocalTo(CGenericControl* control, CDPoint point) {
  if (control->IsControlCreated()) {
    CDRect frame;
    control->GetBoundsRect(&frame);
    point.h = static_cast<int16_t>(point.h - frame.left);
    point.v = static_cast<int16_t>(point.v - frame.top);
  }
  return point;
}

#if TARVELLO_PRODUCT != TARVELLO_PRODUCT_CONSOLE
// The number of the display a view is on: its monitor's index + 1 (0 when
// the view is in no window).
uint32_t ScreenNumberOf(void* view) {
  if (!view || !GTK_IS_WIDGET(view)) return 0;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  if (!window) return 0;
  GdkDisplay* display = gdk_window_get_display(window);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_display_get_monitor(display, i) == monitor) return static_cast<uint32_t>(i + 1);
  return 0;
}

#endif

// A mouse event on a control's view: the control becomes its dialog's hot
// control (no enter or leave on this road).
void MakeHot(CGenericControl* control) {
  if (CGenericDialog* dialog = control->GetDialog()) dialog->SetHotControl(control);
  control->SetMouseOver(true);
}

// The focus goes back to the dialog when a control that cannot keep it has it.
void GiveFocusBack(CGenericControl* control) {
  if (!CGenericControl::IsAlive(control) || !control->HasFocus() || control->CanHaveFocus()) return;
  if (CGenericDialog* dialog = control->GetDialog()) dialog->SetFocus();
}

// The control a press, drag or right press on its view goes to. A disabled
// control takes none: its view still receives the window's events, but a
// greyed-out button must not act.
CGenericControl* PressedControl(void* control, const CUIPoint* point, CDPoint& local) {
  if (!control) return nullptr;
  CGenericControl* c = AsControl(control);
  if (!c->IsEnabled()) return nullptr;
  local = CMacImplCommonUIProxy::GetCDPoint(point);
  MakeHot(c);
  return c;
}

void SetCursorFor(CGenericControl* control, CDPoint* point) {
  if (!CGenericControl::IsAlive(control)) return;
  if (control->OnSetCursor(point)) return;
  if (CGenericDialog* dialog = control->GetDialog()) dialog->OnSetCursor(point);
}

// A key event on a dialog: the cursor is brought up to date with the mouse
// position, and a fresh press or release of the key starts clean. Null when
// the dialog went away meanwhile.
CGenericDialog* KeyDialog(void* dialog, const CUIPoint* mouse, int key) {
  if (!dialog) return nullptr;
  CGenericDialog* d = AsDialog(dialog);
  CDPoint p = CMacImplCommonUIProxy::GetCDPoint(mouse);
  d->OnSetCursor(&p);
  if (!CGenericDialog::IsValidDialog(d)) return nullptr;
  d->ClearConsumedKeyDown(key);
  return d;
}

}  // namespace

bool CCocoaUI::IsDisplayAvailable() { return IsPlatformDisplayAvailable(); }

int CCocoaUI::Begin() {
  if (count == 0) {
    // The classes are bound only where windows can be shown at all.
    if (IsDisplayAvailable()) BindWindowClasses();
    proxy = new CMacImplCommonUIProxy();
  }
  return ++count;
}

int CCocoaUI::End() {
  if (count <= 0) return count;
  if (count == 1) {
    UnbindWindowClasses();
    delete proxy;
    proxy = nullptr;
  }
  return --count;
}

const CUIClassSet& CCocoaUI::GetClasses() {
  if (gExternalClasses.window) return gExternalClasses;
  return BoundWindowClasses();
}

void CCocoaUI::SetClasses(const CUIClassSet& classes) { gExternalClasses = classes; }

bool CCocoaUI::HasWindowClasses() {
  const CUIClassSet& classes = GetClasses();
  return classes.window && classes.windowView && classes.control && classes.textField;
}

bool CCocoaUI::CanShowWindows() {
  if (!IsDisplayAvailable()) {
    fprintf(stderr, "The dialog cannot be shown: no display can be opened.\n");
    return false;
  }
  if (HasWindowClasses()) return true;
  RunPlatformAlert("The window cannot be shown: " + WindowClassesProblem(), false, nullptr);
  return false;
}

CDPoint CMacImplCommonUIProxy::GetCDPoint(const CUIPoint* point) {
  if (!point) return CDPoint{0, 0};
  auto wrap = [](double c) -> int16_t {
    if (!std::isfinite(c)) return 0;
    double t = std::trunc(c);
    // Keep the value in range for the integer conversion; the low 16 bits
    // are what is kept anyway.
    t = std::fmod(t, 65536.0);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(t) & 0xFFFF));
  };
  return CDPoint{wrap(point->y), wrap(point->x)};
}

bool CMacImplCommonUIProxy::Dialog_IsModeless(void* dialog) { return dialog && AsDialog(dialog)->IsModeless(); }

void CMacImplCommonUIProxy::Dialog_DoResize(void* dialog, int width, int height) {
  if (!dialog) return;
  AsDialog(dialog)->NoteWindowResized();
  AsDialog(dialog)->OnSize(width, height);
}

void CMacImplCommonUIProxy::Dialog_DoActivate(void* dialog, bool active) {
  if (dialog) AsDialog(dialog)->OnActivate(active);
}

void CMacImplCommonUIProxy::Dialog_DoKeyModifier(void* dialog, const CUIPoint* mouse) {
  if (!dialog) return;
  CGenericDialog* d = AsDialog(dialog);
  CDPoint p = GetCDPoint(mouse);
  d->OnSetCursor(&p);
  if (IsKeyPressed(KEY_OPTION))
    d->StartResetMode();
  else
    d->StopResetMode();
}

void CMacImplCommonUIProxy::Dialog_DoMouseMove(void* dialog, const CUIPoint* point) {
  if (!dialog) return;
  CGenericDialog* d = AsDialog(dialog);
  CDPoint p = GetCDPoint(point);
  CGenericControl* target = d->GetTrackControl();
  if (!target) target = d->GetControlUnderMouse(&p);
  if (!target) {
    if (CGenericControl* hot = d->GetHotControl()) {
      d->SetHotControl(nullptr);
      hot->SetMouseOver(false);
      hot->OnMouseLeave();
    }
    return;
  }
  CDPoint local = LocalTo(target, p);
  SetCursorFor(target, &local);
  if (!CGenericControl::IsAlive(target) || !CGenericDialog::IsValidDialog(d)) return;
  CGenericControl* hot = d->GetHotControl();
  if (target != hot) {
    if (hot) {
      hot->SetMouseOver(false);
      hot->OnMouseLeave();
    }
    if (!CGenericControl::IsAlive(target) || !CGenericDialog::IsValidDialog(d)) return;
    target->SetMouseOver(true);
    target->OnMouseEnter();
    if (!CGenericControl::IsAlive(target) || !CGenericDialog::IsValidDialog(d)) return;
  }
  d->SetHotControl(target);
  target->OnMouseMove(&local);
}

void CMacImplCommonUIProxy::Dialog_DoKeyDown(void* dialog, const CUIPoint* mouse, int key) {
  CGenericDialog* d = KeyDialog(dialog, mouse, key);
  if (!d) return;
  // Only a visible, enabled focus control takes keys.
  bool handled = false;
  if (CGenericControl* focus = d->GetFocusControl(); focus && focus != d) handled = focus->OnKeyDown(key);
  if (!CGenericDialog::IsValidDialog(d)) return;
  if (!handled) handled = d->OnKeyDown(key);
  if (!handled && CGenericDialog::IsValidDialog(d))
    handled = d->ProcessKeyDown(IsKeyPressed(KEY_COMMAND), IsKeyPressed(KEY_SHIFT), IsKeyPressed(KEY_OPTION),
                                GetCharByKeyCode(key));
  if (!CGenericDialog::IsValidDialog(d)) return;
  if (handled) {
    d->NoteConsumedKeyDown(key);
    return;
  }
  if (d->IsModeless() || d->GetOpenDropDown()) return;
  if (key == KEY_ESCAPE)
    d->DoCancel();
  else if (key == KEY_RETURN)
    d->DoOK();
}

void CMacImplCommonUIProxy::Dialog_DoKeyUp(void* dialog, const CUIPoint* mouse, int key) {
  CGenericDialog* d = KeyDialog(dialog, mouse, key);
  if (!d) return;
  bool handled = false;
  if (CGenericControl* focus = d->GetFocusControl(); focus && focus != d) handled = focus->OnKeyUp(key);
  if (!handled && CGenericDialog::IsValidDialog(d)) d->OnKeyUp(key);
}

bool CMacImplCommonUIProxy::Dialog_DoMenuValidateItem(void*) {
  CGenericDialog* main = UIMainWindow(UIRunningApplication());
  if (!main || !main->GetWindowHandle()) return false;
  return gtk_window_is_active(GTK_WINDOW(main->GetWindowHandle()));
}

void CMacImplCommonUIProxy::Dialog_DoMenuAbout(void*) { UIShowAbout(UIRunningApplication()); }

void CMacImplCommonUIProxy::Dialog_DoMenuPreferences(void*) { UIShowPreferences(UIRunningApplication()); }

void CMacImplCommonUIProxy::Dialog_DoMenuQuit(void*) {
  CGenericDialog* main = UIMainWindow(UIRunningApplication());
  if (!main || !main->GetWindowHandle()) return;
  // As if the close box were pressed: the modal loop ends without a result.
  gpointer loop = nullptr;
  g_object_get(main->GetWindowHandle(), "modal-loop", &loop, nullptr);
  if (loop && g_main_loop_is_running(static_cast<GMainLoop*>(loop))) g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

void CMacImplCommonUIProxy::Control_DoDraw(void* control) {
  if (!control) return;
  CGenericControl* c = AsControl(control);
  if (c->IsTransparent()) return;
  MacControlDC dc(c);
  dc.BeginDraw();
#if TARVELLO_PRODUCT != TARVELLO_PRODUCT_CONSOLE
  // A control moved to another screen is told before it draws there. The
  // console's build never reads the screen and never tells its controls.
  if (uint32_t screen = ScreenNumberOf(c->GetControlHandle()); screen != 0 && screen != c->GetScreenNumber()) {
    c->SetScreenNumber(screen);
    c->OnMonitorChanged();
  }
#endif
  c->OnDraw(&dc);
  dc.EndDraw();
}

void CMacImplCommonUIProxy::Control_DoMouseDown(void* control, const CUIPoint* point, int clicks) {
  CDPoint p;
  CGenericControl* c = PressedControl(control, point, p);
  if (!c) return;
  c->SetFocus();
  if (!CGenericControl::IsAlive(c)) return;
  if (clicks == 2) {
    c->OnMouseDblClick(&p);
    return;
  }
  c->OnMouseDown(&p);
  if (!CGenericControl::IsAlive(c)) return;
  MakeHot(c);
  c->StartTracking();
  c->OnMouseTrack(&p);
}

void CMacImplCommonUIProxy::Control_DoMouseUp(void* control, const CUIPoint* point) {
  CDPoint p;
  CGenericControl* c = PressedControl(control, point, p);
  if (!c) {
    // A control disabled while it was held lets go of the mouse without
    // acting on the release.
    if (control && AsControl(control)->IsTracking()) {
      AsControl(control)->StopTracking();
      AsControl(control)->RedrawControl(true, false);
    }
    return;
  }
  c->StopTracking();
  c->OnMouseUp(&p);
  GiveFocusBack(c);
}

void CMacImplCommonUIProxy::Control_DoMouseTrack(void* control, const CUIPoint* point) {
  CDPoint p;
  CGenericControl* c = PressedControl(control, point, p);
  if (!c) return;
  c->StartTracking();
  c->OnMouseTrack(&p);
}

void CMacImplCommonUIProxy::Control_DoRMouseDown(void* control, const CUIPoint* point) {
  CDPoint p;
  CGenericControl* c = PressedControl(control, point, p);
  if (!c) return;
  c->SetFocus();
  if (!CGenericControl::IsAlive(c)) return;
  c->OnRMouseDown(&p);
  GiveFocusBack(c);
  SetCursorFor(c, &p);
}

void CMacImplCommonUIProxy::Control_DoMouseWheel(void* control, const CUIPoint* point, int dx, int dy) {
  if (!control) return;
  CGenericControl* target = AsControl(control);
  CDPoint p = GetCDPoint(point);
  if (!target->HasMouseEvents() || target->IsParamControl()) {
    CGenericDialog* dialog = target->GetDialog();
    CGenericControl* focus = dialog ? dialog->GetFocusControl() : nullptr;
    if (focus && focus->IsParamControl()) target = focus;
  }
  if (!target->IsEnabled()) return;
  if (dx != 0) target->OnMouseHWheel(&p, dx);
  if (dy != 0 && CGenericControl::IsAlive(target)) target->OnMouseWheel(&p, dy);
}

bool CMacImplCommonUIProxy::Control_DoTextKeyUp(void* control, int key) {
  if (!control) return false;
  CGenericControl* c = AsControl(control);
  CGenericDialog* dialog = c->GetDialog();
  if (!dialog) return false;
  // The key-down of this key was already used (it closed a list or ended an
  // in-place edit): its release does nothing more.
  if ((key == KEY_ESCAPE || key == KEY_RETURN || key == KEY_TAB) && dialog->TakeConsumedKeyDown(key)) return true;
  switch (key) {
    case KEY_ESCAPE:
      dialog->DoCancel();
      return true;
    case KEY_TAB: {
      CGenericControl* next = IsKeyPressed(KEY_SHIFT) ? GetPrevVisibleEditBox(c) : GetNextVisibleEditBox(c);
      if (next) next->SetFocus();
      return true;
    }
    case KEY_RETURN:
      dialog->DoOK();
      return true;
    default:
      return false;
  }
}

TARVELLO_NS_END
