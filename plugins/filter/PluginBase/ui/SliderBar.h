// The track and thumb of a slider: draws them and maps between the holder's
// value and a horizontal position in the bar.
#pragma once

#include "ui/ControlComponent.h"

TARVELLO_NS_BEGIN

class CSliderBar : public CValueComponent {
 public:
  CSliderBar(CGenericControl* control, CValueHolder* holder);
  ~CSliderBar() override;

  // The x of the value's thumb centre. Without a range (minimum = maximum)
  // or without width the thumb stands at the left end.
  virtual int GetThumbPos();
  virtual int GetThumbWidth() { return 8; }
  // The value at x, within the range; the minimum without a range or width.
  virtual int GetValueFromPos(int x);

  void OnDraw(MacControlDC* dc) override;
  void OnMouseUp(CDPoint* point) override;
  // A press within half the thumb's width of its centre grabs the thumb;
  // elsewhere (or on the exact centre) the value jumps to the press.
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  // The draw rectangle widened by half the thumb width on both sides.
  bool HitTest(CDPoint* point) override;

  // Track colours and style (0, 1 or 2), set directly by the dialogs.
  int m_dragOffset;
  CDColor m_firstColor;
  CDColor m_secondColor;
  CDColor m_middleColor;
  int m_style;

  int GetStyle() const { return m_style; }
  void SetStyle(int style) { m_style = style; }
  void SetColors(CDColor first, CDColor second, CDColor middle) {
    m_firstColor = first;
    m_secondColor = second;
    m_middleColor = middle;
  }
};

TARVELLO_NS_END
