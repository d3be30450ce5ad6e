// Starting the platform side of the user interface, and the UI proxy that
// turns window and view events into calls on dialogs and controls.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"
#include "ui/UITypes.h"
#include "ui/platform/CocoaClasses.h"
#include "ui/platform/CommonUIProxy.h"

TARVELLO_NS_BEGIN

class CMacImplCommonUIProxy;

// Counts the users of the user interface (open modal dialogs) and owns the
// single proxy of the process, alive from the first Begin to the last End.
//
// Where the window classes come from differs by deliverable: the filters
// compile them in and register them under their class prefix
// (ui/CocoaUIOwnClasses.cpp); the console takes them by name from the
// window-classes library PanelKit01 in its bundle, which the first Begin
// looks up and the last End forgets (ui/CocoaUIWindowBundle.cpp).
class CCocoaUI {
 public:
  static int count;
  static CMacImplCommonUIProxy* proxy;
  // The window-classes library the classes were taken from (the console's
  // build; never unloaded, since GTK keeps the classes registered): null
  // in the filters, before the first Begin and after the last End.
  static void* uiBundle;

  // Opens the display for the first user, binds the window classes and
  // makes the proxy; returns the new count.
  static int Begin();
  // Deletes the proxy and forgets the window classes when the last user
  // leaves; returns the new count.
  static int End();

  // Whether windows can be shown: opens the display connection once (GTK is
  // initialised at most once per process). False without a display.
  static bool IsDisplayAvailable();

  // The window, view, control and text-field classes windows are made of
  // (unless others were set): zero where none could be bound, and then no
  // window can be made.
  static const CUIClassSet& GetClasses();
  static void SetClasses(const CUIClassSet& classes);
  // Whether every window class is there.
  static bool HasWindowClasses();
  // Whether windows can be made: a display and the window classes. When
  // not, the user (or standard error) has been told why.
  static bool CanShowWindows();

  // The deliverable's way of binding the classes (one of the two files
  // above): on the first Begin, the last End, and the classes bound.
  static void BindWindowClasses();
  static void UnbindWindowClasses();
  static const CUIClassSet& BoundWindowClasses();
  // Why no classes are bound ("" when they are).
  static std::string WindowClassesProblem();
};

class CMacImplCommonUIProxy final : public CCommonUIProxy {
 public:
  CMacImplCommonUIProxy() = default;
  ~CMacImplCommonUIProxy() = default;

  bool Dialog_IsModeless(void* dialog) override;
  void Dialog_DoResize(void* dialog, int width, int height) override;
  void Dialog_DoActivate(void* dialog, bool active) override;
  void Dialog_DoKeyModifier(void* dialog, const CUIPoint* mouse) override;
  void Dialog_DoMouseMove(void* dialog, const CUIPoint* point) override;
  void Dialog_DoKeyDown(void* dialog, const CUIPoint* mouse, int key) override;
  void Dialog_DoKeyUp(void* dialog, const CUIPoint* mouse, int key) override;
  bool Dialog_DoMenuValidateItem(void* dialog) override;
  void Dialog_DoMenuAbout(void* dialog) override;
  void Dialog_DoMenuPreferences(void* dialog) override;
  void Dialog_DoMenuQuit(void* dialog) override;
  void Control_DoDraw(void* control) override;
  void Control_DoMouseDown(void* control, const CUIPoint* point, int clicks) override;
  void Control_DoMouseUp(void* control, const CUIPoint* point) override;
  void Control_DoMouseTrack(void* control, const CUIPoint* point) override;
  void Control_DoRMouseDown(void* control, const CUIPoint* point) override;
  void Control_DoMouseWheel(void* control, const CUIPoint* point, int dx, int dy) override;
  bool Control_DoTextKeyUp(void* control, int key) override;

  // Truncates toward zero; coordinates outside 16 bits wrap.
  static CDPoint GetCDPoint(const CUIPoint* point);
};

TARVELLO_NS_END
