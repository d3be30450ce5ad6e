/*
 * Maps the holder's value to a thumb position and back, and draws the track with the thumb on it.
 * A press either grabs the thumb, storing the pointer's distance from its centre in m_dragOffset,
 * or sets the value at once. Tracking subtracts that offset before converting the position, and
 * release clears it.
 */
#include "ui/SliderBar.h"

#include <cmath>

#include "ui/GenericControl.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// floor(p), one more when the fraction is at least one half.
int NearestInteger(float p) {
  // floor and not a cast, so negative numbers round the same way: -2.7 gives -3 and -2.5 gives -2.
  float f = std::floor(p);
  return static_cast<int>(f) + (p - f >= 0.5f ? 1 : 0);
}

}  // namespace

CSliderBar::CSliderBar(CGenericControl* control, CValueHolder* holder)
    : CValueComponent(control, holder),
      m_dragOffset(0),
      m_firstColor(0xFFFFFF),
      m_secondColor(0x404040),
      m_middleColor(0xFFFFFF),
      m_style(0) {}

CSliderBar::~CSliderBar() = default;

// With a range of -100..100 on a bar from 10 to 110, value 25 gives 10 + 125 x 100 / 200 = 72.5,
// hence 73. The differences are taken in 64 bits so that a very wide range cannot overflow.
int CSliderBar::GetThumbPos() {
  CDRect d;
  GetDrawRect(&d);
  if (!m_holder) return d.left;
  int lo = m_holder->GetMinValue(), hi = m_holder->GetMaxValue();
  if (hi == lo || d.right == d.left) return d.left;
  float p = static_cast<float>(d.left) + static_cast<float>(static_cast<long long>(m_holder->GetInt()) - lo) *
                                             static_cast<float>(d.right - d.left) /
                                             static_cast<float>(static_cast<long long>(hi) - lo);
  return NearestInteger(p);
}

// Where the range has more values than the bar has pixels, not every value can be reached: in the
// example of GetThumbPos, 73 reads back as 26, not 25.
int CSliderBar::GetValueFromPos(int x) {
  CDRect d;
  GetDrawRect(&d);
  if (!m_holder) return 0;
  int lo = m_holder->GetMinValue(), hi = m_holder->GetMaxValue();
  if (hi == lo || d.right == d.left) return lo;
  float p = static_cast<float>(lo) + static_cast<float>(x - d.left) *
                                         static_cast<float>(static_cast<long long>(hi) - lo) /
                                         static_cast<float>(d.right - d.left);
  // Kept inside the range before the conversion to an integer.
  if (p < static_cast<float>(lo)) return lo;
  if (p > static_cast<float>(hi)) return hi;
  // A float holds every integer only up to 16777216, so with larger limits the rounded result can
  // still pass lo or hi.
  int v = NearestInteger(p);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

bool CSliderBar::HitTest(CDPoint* point) {
  if (!point) return false;
  CDRect d;
  GetDrawRect(&d);
  // At either end of the range half the thumb lies outside the bar and must still take a press.
  int half = GetThumbWidth() / 2;
  d.left = static_cast<int16_t>(d.left - half);
  d.right = static_cast<int16_t>(d.right + half);
  return RectContainsInclusive(d, *point);
}

void CSliderBar::OnMouseDown(CDPoint* point) {
  if (!point) return;
  int d = point->h - GetThumbPos();
  int half = GetThumbWidth() / 2;
  // With the thumb at 60, a press at 63 stores 3 and leaves the value alone; dragging on to 83
  // then gives the value at 80.
  if (d >= -half && d <= half && d != 0) {
    m_dragOffset = d;
    return;
  }
  m_dragOffset = 0;
  SetInt(GetValueFromPos(point->h));
}

void CSliderBar::OnMouseTrack(CDPoint* point) {
  if (point) SetInt(GetValueFromPos(point->h - m_dragOffset));
}

void CSliderBar::OnMouseUp(CDPoint*) { m_dragOffset = 0; }

void CSliderBar::OnDraw(MacControlDC* dc) {
  if (!dc || !m_control) return;
  dc->BeginDraw();
  bool enabled = m_control->IsEnabled();
  CDRect d;
  GetDrawRect(&d);
  int m = (d.top + d.bottom) / 2;
  CDRect frame = MakeCDRect(m - 1, d.left + 1, m + 3, d.right);
  CDColor bg = m_control->GetBackgroundColor(dc);
  CDRect ring = frame;
  dc->Draw3DFrame(&ring, enabled, false, &bg);
  CDRect track = MakeCDRect(frame.top + 1, frame.left + 1, frame.bottom - 1, frame.right - 1);
  if (!enabled) {
    dc->FillRect(&track, dc->Get3DDarkColor());
  } else {
    // The gradients stop 10 pixels short of the centre on each side, leaving a flat band of the
    // fill painted before them.
    int c = (track.left + track.right) / 2;
    CDRect left = track, right = track;
    left.right = static_cast<int16_t>(std::min<int>(track.right, c - 10));
    right.left = static_cast<int16_t>(std::max<int>(track.left, c + 10));
    // Style 0 chooses by the range: a minimum of 0 gets one gradient across the track, another
    // minimum the two-sided one.
    bool plain = m_style == 1 || (m_style == 0 && (!m_holder || m_holder->GetMinValue() == 0));
    if (plain) {
      dc->FillRectGradient(&track, m_firstColor, m_secondColor, false);
    } else if (m_style == 2) {
      dc->FillRect(&track, m_middleColor);
      dc->FillRectGradient(&left, m_middleColor, m_secondColor, false);
      dc->FillRectGradient(&right, m_firstColor, m_middleColor, false);
    } else {
      dc->FillRect(&track, m_firstColor);
      dc->FillRectGradient(&left, m_firstColor, m_secondColor, false);
      dc->FillRectGradient(&right, m_secondColor, m_firstColor, false);
    }
  }
  // A five-sided thumb pointing up, its first point repeated to close it. With k = 4 the tip is at
  // y - 5, the shoulders at y - 1 and the base at y + 5.
  int x = GetThumbPos(), k = GetThumbWidth() / 2, y = (track.top + track.bottom) / 2;
  CDPoint thumb[6] = {MakeCDPoint(y - 1 - k, x),     MakeCDPoint(y - 1, x + k), MakeCDPoint(y + k + 1, x + k),
                      MakeCDPoint(y + k + 1, x - k), MakeCDPoint(y - 1, x - k), MakeCDPoint(y - 1 - k, x)};
  dc->FillPolygon(thumb, 6, enabled ? dc->GetWhiteColor() : dc->Get3DLightColor());
  if (enabled) {
    CDRect shine = MakeCDRect(y, x - k + 1, y + k + 1, x + k);
    dc->FillRectGradient(&shine, dc->GetWhiteColor(), dc->Get3DLightColor(), true);
  }
  dc->DrawPolygon(thumb, 6, dc->Get3DDarkBorderColor());
  dc->EndDraw();
}

TARVELLO_NS_END
