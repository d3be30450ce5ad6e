/*
 * Keeps a scroll position over content larger than the control and shares the mouse and the
 * drawing between two bars and a subclass's hooks. A change of control or content size goes
 * through Recalculate, which sets the limits that SetPos and the bars rely on and places the bars.
 * The bars write straight into the position values, and the mouse handlers and OnDraw read them
 * back through GetPos, so a redraw is enough to show a scroll.
 */
#include "ui/ScrollableView.h"

#include <algorithm>

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CScrollableView::CScrollableView(CGenericControl* parent, const UIChar* text)
    : CGenericButton(parent, text),
      m_fullWidth(0),
      m_fullHeight(0),
      m_horizontalPosition(0, 0, 0, 0, 100),
      m_verticalPosition(0, 0, 0, 0, 100),
      m_horizontalHolder(&m_horizontalPosition, VF_Plain),
      m_verticalHolder(&m_verticalPosition, VF_Plain),
      m_horizontalBar(this, &m_horizontalHolder, true),
      m_verticalBar(this, &m_verticalHolder, false),
      m_scrollPoint{0, 0} {
  m_horizontalPosition.SetInt(0);
  m_verticalPosition.SetInt(0);
}

// The bars stop their repeat timers as they go; the values and holders
// follow.
CScrollableView::~CScrollableView() = default;

void CScrollableView::SetRect(CDRect* rect) {
  // The base class takes the rectangle first, because Recalculate measures the control.
  CGenericButton::SetRect(rect);
  Recalculate();
}

void CScrollableView::SetFullSize(int width, int height) {
  m_fullWidth = width;
  m_fullHeight = height;
  Recalculate();
}

_POINT CScrollableView::GetClientSize() {
  CDRect d;
  GetDrawRect(&d);
  int w = RectWidth(d), h = RectHeight(d);
  // Each bar can make the other necessary. A 200 by 100 control with 190 by 150 content fits
  // across at first, but the vertical bar leaves 183, so a horizontal bar is needed too and the
  // client area becomes 183 by 83.
  int ch = w < m_fullWidth ? h - CScrollBar::kThickness : h;
  int cw = w;
  if (ch < m_fullHeight) {
    cw = w - CScrollBar::kThickness;
    // The vertical bar narrows the client area: now the content may not fit
    // across either.
    if (w >= m_fullWidth && cw < m_fullWidth) ch -= CScrollBar::kThickness;
  }
  return _POINT{std::max(0, cw), std::max(0, ch)};
}

void CScrollableView::Recalculate() {
  _POINT client = GetClientSize();
  int maxX = std::max(0, m_fullWidth - client.x), maxY = std::max(0, m_fullHeight - client.y);
  m_horizontalPosition.SetMaxValue(maxX);
  // The bars use this step as their page, so a page step moves by one visible extent.
  m_horizontalPosition.SetValueStep(client.x);
  m_verticalPosition.SetMaxValue(maxY);
  m_verticalPosition.SetValueStep(client.y);
  if (m_horizontalPosition.GetInt() > maxX) m_horizontalPosition.SetInt(maxX);
  if (m_verticalPosition.GetInt() > maxY) m_verticalPosition.SetInt(maxY);
  CDRect d;
  GetDrawRect(&d);
  int w = RectWidth(d), h = RectHeight(d);
  CDRect none = MakeCDRect(0, 0, 0, 0);
  // A bar runs along the client area only, leaving the corner free when both are shown. An
  // unneeded bar gets an empty rectangle, which makes its HitTest refuse points.
  CDRect horizontal = maxX != 0 ? MakeCDRect(client.y, 0, h, client.x) : none;
  CDRect vertical = maxY != 0 ? MakeCDRect(0, client.x, client.y, w) : none;
  m_horizontalBar.SetRect(&horizontal);
  m_verticalBar.SetRect(&vertical);
}

_POINT CScrollableView::GetPos() { return _POINT{m_horizontalPosition.GetInt(), m_verticalPosition.GetInt()}; }

void CScrollableView::SetPos(int x, int y) {
  m_horizontalPosition.SetInt(std::clamp(x, 0, std::max(0, m_horizontalPosition.GetMaxValue())));
  m_verticalPosition.SetInt(std::clamp(y, 0, std::max(0, m_verticalPosition.GetMaxValue())));
}

_POINT* CScrollableView::GetScrollPoint(CDPoint* point) {
  CDRect d;
  GetDrawRect(&d);
  _POINT pos = GetPos();
  // A control point at 30 with the content scrolled by 50 is content point 80 when the draw
  // rectangle starts at 0. A null point returns the last result, and the next call overwrites it.
  if (point) m_scrollPoint = _POINT{point->h + pos.x - d.left, point->v + pos.y - d.top};
  return &m_scrollPoint;
}

void CScrollableView::PressBarOrContent(CDPoint* point, void (CScrollableView::*content)(CDPoint*, _POINT*)) {
  if (m_horizontalBar.HitTest(point))
    m_horizontalBar.OnMouseDown(point);
  else if (m_verticalBar.HitTest(point))
    m_verticalBar.OnMouseDown(point);
  else
    (this->*content)(point, GetScrollPoint(point));
  // A hook may destroy the view, so it is checked before it is touched again.
  if (IsAlive(this)) RedrawControl(true, false);
}

void CScrollableView::OnMouseDown(CDPoint* point) { PressBarOrContent(point, &CScrollableView::MouseDown); }

void CScrollableView::OnMouseUp(CDPoint* point) {
  // A release outside both bars still goes to the one being tracked; otherwise its drag or repeat
  // would outlast the button.
  if (m_horizontalBar.HitTest(point) || m_horizontalBar.IsMouseTrack())
    m_horizontalBar.OnMouseUp(point);
  else if (m_verticalBar.HitTest(point) || m_verticalBar.IsMouseTrack())
    m_verticalBar.OnMouseUp(point);
  else
    MouseUp(point, GetScrollPoint(point));
  if (IsAlive(this)) RedrawControl(true, false);
}

void CScrollableView::OnMouseMove(CDPoint* point) {
  if (m_horizontalBar.HitTest(point)) {
    // Runs on each move over a bar, not just the first, so a subclass's MouseLeave must bear
    // repeated calls.
    MouseLeave();
    m_horizontalBar.OnMouseMove(point);
  } else if (m_verticalBar.HitTest(point)) {
    MouseLeave();
    m_verticalBar.OnMouseMove(point);
  } else {
    MouseMove(point, GetScrollPoint(point));
  }
  if (IsAlive(this)) RedrawControl(true, false);
}

void CScrollableView::OnMouseTrack(CDPoint* point) {
  if (m_horizontalBar.IsMouseTrack())
    m_horizontalBar.OnMouseTrack(point);
  else if (m_verticalBar.IsMouseTrack())
    m_verticalBar.OnMouseTrack(point);
  else
    MouseTrack(point, GetScrollPoint(point));
  if (IsAlive(this)) RedrawControl(true, false);
}

// A double click on a bar is a second press on it.
void CScrollableView::OnMouseDblClick(CDPoint* point) { PressBarOrContent(point, &CScrollableView::MouseDblClick); }

void CScrollableView::OnMouseEnter() {
  MouseEnter();
  RedrawControl(true, false);
}

void CScrollableView::OnMouseLeave() {
  MouseLeave();
  RedrawControl(true, false);
}

void CScrollableView::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  // Comes before the position and client size are read, so changes PreDraw makes to them show in
  // this same pass.
  PreDraw(dc);
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  dc->SetClipRect(&r);
  _POINT pos = GetPos(), client = GetClientSize();
  // The clip covers the whole control, not just the client area, so the bars are drawn afterwards
  // to cover content that runs under them.
  DrawScrolled(dc, pos.x, pos.y, client.x, client.y);
  m_horizontalBar.OnDraw(dc);
  m_verticalBar.OnDraw(dc);
  if (m_horizontalPosition.GetMaxValue() != 0 && m_verticalPosition.GetMaxValue() != 0) {
    CDRect corner = MakeCDRect(r.top + client.y, r.left + client.x, r.bottom, r.right);
    dc->FillRect(&corner, dc->Get3DDarkColor());
  }
  dc->EndDraw();
}

TARVELLO_NS_END
