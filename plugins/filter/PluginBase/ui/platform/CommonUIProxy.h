// The interface through which the window, view and control classes deliver
// events to dialogs and controls.
//
// Its 18 operations, in this slot order, with these arguments, are a
// contract between binaries: the window classes may live in another shared
// library (PanelKit01) and call the proxy only through its table of virtual
// operations, passing back the dialog and control pointers they were given.
// Never reorder, insert or remove an operation; the class has no virtual
// destructor (the proxy is deleted through its own class).
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// A point in flipped view coordinates (origin top-left, y downward): of the
// control's own view for control events, of the window's content for window
// events.
struct CUIPoint {
  double x;
  double y;
};

class CCommonUIProxy {
 public:
  virtual bool Dialog_IsModeless(void* dialog) = 0;
  // Width and height of the window's outer frame.
  virtual void Dialog_DoResize(void* dialog, int width, int height) = 0;
  virtual void Dialog_DoActivate(void* dialog, bool active) = 0;
  virtual void Dialog_DoKeyModifier(void* dialog, const CUIPoint* mouse) = 0;
  virtual void Dialog_DoMouseMove(void* dialog, const CUIPoint* point) = 0;
  virtual void Dialog_DoKeyDown(void* dialog, const CUIPoint* mouse, int key) = 0;
  virtual void Dialog_DoKeyUp(void* dialog, const CUIPoint* mouse, int key) = 0;
  virtual bool Dialog_DoMenuValidateItem(void* dialog) = 0;
  virtual void Dialog_DoMenuAbout(void* dialog) = 0;
  virtual void Dialog_DoMenuPreferences(void* dialog) = 0;
  virtual void Dialog_DoMenuQuit(void* dialog) = 0;
  virtual void Control_DoDraw(void* control) = 0;
  virtual void Control_DoMouseDown(void* control, const CUIPoint* point, int clicks) = 0;
  virtual void Control_DoMouseUp(void* control, const CUIPoint* point) = 0;
  virtual void Control_DoMouseTrack(void* control, const CUIPoint* point) = 0;
  virtual void Control_DoRMouseDown(void* control, const CUIPoint* point) = 0;
  virtual void Control_DoMouseWheel(void* control, const CUIPoint* point, int dx, int dy) = 0;
  virtual bool Control_DoTextKeyUp(void* control, int key) = 0;

 protected:
  ~CCommonUIProxy() = default;
};

TARVELLO_NS_END
