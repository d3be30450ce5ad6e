// The custom-drawn scroll bar: a component of its owner control bound to an
// integer through a holder (maximum, value, and the page size as the bound
// value's step; the minimum is 0). Both arrows sit at the far end; arrow and
// page steps repeat while the button is held (500 ms, then every 100 ms).
#pragma once

#include "ui/ControlComponent.h"
#include "ui/GenericButton.h"

TARVELLO_NS_BEGIN

class CScrollBar : public CValueComponent, public CTimerRepeatable {
 public:
  static constexpr int kThickness = 17;

  CScrollBar(CGenericControl* owner, CValueHolder* holder, bool horizontal);
  ~CScrollBar() override;

  // Nothing while the maximum is 0.
  void OnDraw(MacControlDC* dc) override;
  void OnMouseUp(CDPoint* point) override;
  // A press on an arrow or a page area steps once and starts repeating; on
  // the thumb it starts a drag. Without a point (a repeat tick) the step of
  // the part still pressed is applied again.
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnRepeatTimer() override;
  // A bar that is not shown (an empty rectangle) takes no point.
  bool HitTest(CDPoint* point) override;

  // The five parts in the owner's draw coordinates; empty ones are all 0.
  void GetRects(CDRect& decreaseArrow, CDRect& increaseArrow, CDRect& pageBefore, CDRect& pageAfter, CDRect& thumb);
  void DrawArrow(MacControlDC* dc, CDRect& rect, int angle, CDColor fill, CDColor outline);
  bool IsMouseTrack() const { return m_dragging || m_decreasePressed || m_increasePressed || m_pageBeforePressed ||
                                     m_pageAfterPressed; }

  bool IsHorizontal() const { return m_horizontal; }
  bool IsDragging() const { return m_dragging; }
  CRepeatTimer* GetRepeatTimer() { return &m_repeatTimer; }

 private:
  int MaxValue();
  int PageSize();
  // The start of a rectangle along the bar, and a point's coordinate there.
  int Along(const CDRect& r) const { return m_horizontal ? r.left : r.top; }
  int Along(const CDPoint& p) const { return m_horizontal ? p.h : p.v; }
  void DrawFace(MacControlDC* dc, CDRect& rect, bool pressed, CDColor normal, CDColor held);

  bool m_horizontal;
  bool m_dragging;
  int m_dragOffset;
  bool m_decreasePressed;
  bool m_increasePressed;
  bool m_pageBeforePressed;
  bool m_pageAfterPressed;
  CRepeatTimer m_repeatTimer;
};

TARVELLO_NS_END
