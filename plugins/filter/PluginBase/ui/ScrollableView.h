// A control that shows content larger than itself through two scroll bars.
// It keeps the content size and the scroll position (two values whose steps
// are the visible extents), works out which bars are needed, routes the
// mouse either to a bar or, in content coordinates, to hooks a subclass
// implements, and lets the subclass draw the content at the scroll position.
#pragma once

#include "core/Value.h"
#include "core/BaseTypes.h"
#include "ui/GenericButton.h"
#include "ui/ScrollBar.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CScrollableView : public CGenericButton {
 public:
  CScrollableView(CGenericControl* parent, const UIChar* text);
  ~CScrollableView() override;

  // The control's rectangle, then the bars and the position again.
  void SetRect(CDRect* rect) override;
  void OnMouseMove(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseLeave() override;
  void OnMouseEnter() override;
  void OnMouseDblClick(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;

  // Draws the content whose point (x, y) falls on the client area's top-left
  // corner; width and height are the client size.
  virtual void DrawScrolled(MacControlDC*, int, int, int, int) {}
  // Mouse hooks: the point in control coordinates and in content coordinates.
  virtual void MouseDown(CDPoint*, _POINT*) {}
  virtual void MouseUp(CDPoint*, _POINT*) {}
  virtual void MouseMove(CDPoint*, _POINT*) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseTrack(CDPoint*, _POINT*) {}
  virtual void MouseDblClick(CDPoint*, _POINT*) {}
  virtual void PreDraw(MacControlDC*) {}

  // Stores the content size, then recalculates.
  void SetFullSize(int width, int height);
  // The maxima and pages of both positions, the bars' places, and the
  // position held within the new maxima.
  void Recalculate();
  _POINT GetPos();
  // Each coordinate held within 0 .. its maximum; no redraw.
  void SetPos(int x, int y);
  // The visible size: the draw rectangle less the bars that are needed.
  _POINT GetClientSize();
  // The content point of a control point (kept by the view).
  _POINT* GetScrollPoint(CDPoint* point);

  int GetFullWidth() const { return m_fullWidth; }
  int GetFullHeight() const { return m_fullHeight; }
  CScrollBar* GetHorizontalBar() { return &m_horizontalBar; }
  CScrollBar* GetVerticalBar() { return &m_verticalBar; }
  CValue* GetHorizontalPosition() { return &m_horizontalPosition; }
  CValue* GetVerticalPosition() { return &m_verticalPosition; }

 protected:
  // A press goes to the bar under it, else to the content's hook.
  void PressBarOrContent(CDPoint* point, void (CScrollableView::*content)(CDPoint*, _POINT*));

  int m_fullWidth;
  int m_fullHeight;
  CValue m_horizontalPosition;
  CValue m_verticalPosition;
  CValueHolder m_horizontalHolder;
  CValueHolder m_verticalHolder;
  CScrollBar m_horizontalBar;
  CScrollBar m_verticalBar;
  _POINT m_scrollPoint;
};

TARVELLO_NS_END
