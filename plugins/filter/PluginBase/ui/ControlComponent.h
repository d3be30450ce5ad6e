// The parts composite controls are made of: rectangles inside a control
// that draw and take mouse and key events through their owner, without a
// platform view of their own. Their rectangles are relative to the owner's
// draw rectangle. The composite that creates a component deletes it.
#pragma once

#include "ui/UITypes.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CGenericControl;
class MacControlDC;

class CControlComponent {
 public:
  explicit CControlComponent(CGenericControl* control);
  // Virtual: a composite may delete its parts through this base.
  virtual ~CControlComponent();

  virtual CDRect* GetRect() { return &m_rect; }
  virtual void SetRect(CDRect* rect);
  // The rectangle moved by the owner's draw rectangle's top and left.
  virtual void GetDrawRect(CDRect* rect);
  virtual void OnDraw(MacControlDC*) {}
  virtual void OnEraseBackground(MacControlDC*) {}
  virtual void OnMouseMove(CDPoint*) {}
  virtual void OnMouseUp(CDPoint*) {}
  virtual void OnMouseDown(CDPoint*) {}
  virtual void OnMouseTrack(CDPoint*) {}
  virtual void OnRMouseDown(CDPoint*) {}
  virtual void OnRMouseUp(CDPoint*) {}
  virtual void OnMouseDblClick(CDPoint*) {}
  virtual bool OnSetCursor(CDPoint*) { return false; }
  virtual bool OnKeyDown(int) { return false; }
  virtual bool OnKeyUp(int) { return false; }
  // Inclusive on all four edges of the draw rectangle.
  virtual bool HitTest(CDPoint* point);
  virtual bool IsMouseOver() { return m_mouseOver; }
  virtual void SetMouseOver(bool over) { m_mouseOver = over; }
  // The owner's text, alignment and font (null or 0 without an owner).
  virtual const UIChar* GetText();
  virtual CDTextAlign GetTextAlign();
  virtual CDFont GetFont();
  virtual CGenericControl* GetControl() { return m_control; }

 protected:
  bool m_mouseOver;
  CDRect m_rect;
  CGenericControl* m_control;
};

// A component that edits the value of a holder.
class CValueComponent : public CControlComponent {
 public:
  CValueComponent(CGenericControl* control, CValueHolder* holder);
  ~CValueComponent() override;

  virtual CValueHolder* GetValueHolder() { return m_holder; }
  virtual void SetValueHolder(CValueHolder* holder) { m_holder = holder; }
  // The holder's integer (0 without a holder).
  virtual int GetInt();
  // Through the holder, so the owner control's own SetInt is reached.
  virtual void SetInt(int value);

 protected:
  CValueHolder* m_holder;
};

TARVELLO_NS_END
