/*
 * Turns presses and drags on a colour bed into changes of the four shared values and draws the
 * thumb from those same values, so no thumb position is stored. A press asks HitZone what was hit
 * and fixes the drag mode and grab offset. Tracking then writes either the position values through
 * MoveThumb or the latitude through SetLatitudeFromWidth. Mouse down, track and up each end with
 * OnValueChanged, after which the box may no longer exist. The handlers test HasParams first
 * because the code behind them uses the values without further checks.
 */
#include "ui/SkinColorBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// std::clamp needs minimum <= maximum. The wide argument lets a far-off result be limited before
// it is narrowed to int.
int Clamp(long long v, CValue* value) {
  return static_cast<int>(std::clamp<long long>(v, value->GetMinValue(), value->GetMaxValue()));
}

// Single precision, truncated toward zero, then kept in the value's range.
int ValueAt(int distance, int span, CValue* value) {
  if (!value) return 0;
  // A box too narrow for a bed leaves the value as it is, which also avoids dividing by zero.
  if (span <= 0) return value->GetInt();
  // With a range of 0..100 and a span of 174 (a box 180 wide), distance 87 gives 50 and distance
  // 57 gives 32.76, hence 32. A negative distance ends at the minimum.
  const float f = static_cast<float>(value->GetMinValue()) +
                  static_cast<float>(distance) * static_cast<float>(value->GetMaxValue() - value->GetMinValue()) /
                      static_cast<float>(span);
  return Clamp(static_cast<long long>(std::trunc(f)), value);
}

// n x (W - 6) / max in integers: where a value lies along the bed.
int Along(int n, int span, int maximum) { return maximum > 0 ? n * span / maximum : 0; }

// The frame's right and bottom are exclusive. The inner max keeps the upper limit from falling
// below the lower one in an empty frame, which std::clamp does not allow.
void ClipPoint(CDPoint& p, const CDRect& frame) {
  p.h = static_cast<int16_t>(std::clamp<int>(p.h, frame.left, std::max<int>(frame.left, frame.right - 1)));
  p.v = static_cast<int16_t>(std::clamp<int>(p.v, frame.top, std::max<int>(frame.top, frame.bottom - 1)));
}

}  // namespace

// ---------------------------------------------------------------------------
// What the two boxes share.

CSkinColorRangeBox::CSkinColorRangeBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterTrackBar(parent, text, value, VF_Plain),
      m_hue(nullptr),
      m_saturation(nullptr),
      m_luminance(nullptr),
      m_latitude(nullptr),
      m_dragMode(kMove),
      m_offsetX(0),
      m_offsetY(0),
      m_grabbed(false),
      m_grabPoint{0, 0} {}

CSkinColorRangeBox::~CSkinColorRangeBox() = default;

int CSkinColorRangeBox::RealValue(CValue* value) {
  if (!value) return 0;
  return static_cast<int>(static_cast<long long>(value->GetInt()) * value->GetValueStep() *
                          value->GetMaxRealValue() / 100);
}

CDRect CSkinColorRangeBox::Bounds() {
  CDRect r;
  GetDrawRect(&r);
  return r;
}

// In a box 180 wide, 0 stands at L + 2, half the maximum at L + 89 and the maximum at L + 176.
int CSkinColorRangeBox::GetThumbPos() {
  const CDRect r = Bounds();
  return r.left + 2 + Along(GetInt(), RectWidth(r) - 6, GetMaxValue());
}

// Reverses GetThumbPos only roughly, since both truncate: 33 of 0..100 stands at L + 2 + 57 in a
// box 180 wide, and that position reads back as 32.
int CSkinColorRangeBox::GetValueFromPos(int x) {
  const CDRect r = Bounds();
  return ValueAt(x - (r.left + 2), RectWidth(r) - 6, GetValue());
}

// An edge dragged across the centre gives a negative distance; it counts as 0, so the thumb stays
// at its smallest.
void CSkinColorRangeBox::SetLatitudeFromWidth(int distance) {
  if (m_latitude) m_latitude->SetInt(GetValueFromWidth(std::max(0, distance)));
}

// Each edge is a band three pixels wide. With x0 = 100 and w = 20, x from 79 to 81 is the left
// edge, 82 to 118 the interior and 119 to 121 the right edge. With w of 0 or 1 there is no
// interior, so such a thumb can be resized but not grabbed.
int CSkinColorRangeBox::HitZone(CDPoint* point) {
  const int x = point->h, y = point->v;
  const int x0 = GetThumbPos(), w = GetThumbWidth();
  const bool vertical = HasVerticalThumb();
  const int y0 = vertical ? GetThumbCentreY() : 0;
  const bool inX = x >= x0 - w - 1 && x <= x0 + w + 1;
  const bool inY = !vertical || (y >= y0 - w - 1 && y <= y0 + w + 1);
  if (!inX || !inY) return kOutside;
  if (x > x0 - w + 1 && x < x0 + w - 1 && (!vertical || (y > y0 - w + 1 && y < y0 + w - 1))) return kInterior;
  // Left and right are tested before top and bottom, so a corner of the square resizes by the
  // horizontal distance.
  if (x <= x0 - w + 1) return kLeftEdge;
  if (x >= x0 + w - 1) return kRightEdge;
  return y <= y0 - w + 1 ? kTopEdge : kBottomEdge;
}

// The restore is needed because a position cannot reproduce every value: with a saturation of
// 0..100 in a box 90 high, a square grabbed at 0 would get 1 from the unmoved pointer (1 x 100 /
// 85, truncated).
void CSkinColorRangeBox::MoveThumb(CDPoint* point) {
  if (m_grabbed && point->h == m_grabPoint.h && point->v == m_grabPoint.v)
    RestoreGrab();
  else
    MoveTo(point->h - m_offsetX, point->v - m_offsetY);
}

void CSkinColorRangeBox::OnValueChanged() {
  // The preview update can destroy this box, so its members may be touched afterwards only if
  // IsAlive holds. For the same reason the mouse handlers call this method last.
  if (CGenericDialog* dialog = GetDialog()) {
    dialog->PostUpdatePreview(0, true, true);
    if (!IsAlive(this)) return;
  }
  m_lastValue = GetInt();
  m_forced = false;
}

void CSkinColorRangeBox::OnDraw(MacControlDC* dc) {
  if (!dc || !IsVisible()) return;
  dc->BeginDraw();
  CDRect r = Bounds();
  CDRect frame = r;
  CDColor background = GetBackgroundColor(dc);
  dc->Draw3DFrame(&frame, IsEnabled(), true, &background);
  const CDRect inner = MakeCDRect(r.top + 1, r.left + 1, r.bottom - 1, r.right - 1);
  if (HasParams()) {
    CDRect bed = inner;
    DrawColorBed(dc, &bed);
    // Later lines override earlier ones, so a disabled box shows the inactive colour even while
    // hot.
    CDColor thumb = dc->GetWhiteColor();
    if (!IsHot()) thumb = dc->Darken3DColor(thumb);
    if (!IsEnabled()) thumb = dc->GetInactiveTextColor();
    CDRect t = ThumbFrame(inner);
    dc->DrawRect(&t, thumb);
    // A small thumb would let its cross stick out, so the ends are pulled into the thumb frame.
    CDPoint ends[4];
    CrossLines(inner, ends);
    for (CDPoint& p : ends) ClipPoint(p, t);
    dc->DrawLine(&ends[0], &ends[1], thumb);
    dc->DrawLine(&ends[2], &ends[3], thumb);
  }
  dc->EndDraw();
}

// ---------------------------------------------------------------------------
// The 2-D box.

CSkinColorBox::CSkinColorBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CSkinColorRangeBox(parent, text, value), m_grabLuminance(0), m_grabSaturation(0) {
  SetWidth(180);
  SetHeight(90);
}

CSkinColorBox::~CSkinColorBox() = default;

void CSkinColorBox::GetHSL(CDRect* rect, int x, int y, int& h, int& s, int& l) {
  CValueData* hue = m_hue;
  h = hue ? CValueConverter::GetHueValue(hue, m_hue, true, true, -1) : 0;
  const int height = RectHeight(*rect), width = RectWidth(*rect);
  // Rows count downwards, so y = 0 gets the full 61440. Multiplying before dividing keeps the
  // steps fine: x = 90 of 180 gives 30720.
  s = height > 0 ? (height - y) * 61440 / height : 0;
  l = width > 0 ? x * 61440 / width : 0;
}

// Saturation grows upwards, so its distance is taken off the bottom: in a box 90 high, half the
// maximum stands at B - 46.
int CSkinColorBox::GetThumbPosY() {
  const CDRect r = Bounds();
  const int s = m_saturation ? m_saturation->GetInt() : 0;
  const int smax = m_saturation ? m_saturation->GetMaxValue() : 0;
  return r.bottom - 4 - Along(s, RectHeight(r) - 6, smax);
}

// Latitude 100 gives half the bed, so the square spans its full width; 50 in a box 180 wide gives
// 43.5, hence 43.
int CSkinColorBox::GetThumbWidth() {
  const CDRect r = Bounds();
  const int lat = m_latitude ? m_latitude->GetInt() : 0;
  return static_cast<int>(std::floor(lat * 0.005 * (RectWidth(r) - 6)));
}

// The minimum lies at B - 2 and the maximum at T + 3; rows beyond them are clamped.
int CSkinColorBox::GetValueFromPosY(int y) {
  const CDRect r = Bounds();
  return ValueAt((r.bottom - 2) - y, RectHeight(r) - 5, m_saturation);
}

// Inverse of GetThumbWidth, as 200 is 1 / 0.005. An edge drag passes w + 1 for an unmoved pointer,
// which makes up for the floor: 44 in a box 180 wide gives 50.57, hence 50 again.
int CSkinColorBox::GetValueFromWidth(int distance) {
  const CDRect r = Bounds();
  if (!m_latitude || RectWidth(r) - 6 <= 0) return m_latitude ? m_latitude->GetInt() : 0;
  return Clamp(static_cast<long long>(std::trunc(distance * 200.0 / (RectWidth(r) - 6))), m_latitude);
}

CDRect CSkinColorBox::ThumbFrame(const CDRect& inner) {
  const int x0 = GetThumbPos(), y0 = GetThumbPosY(), w = GetThumbWidth();
  // Right and bottom are exclusive, so the + 1 keeps the frame even around the centre and leaves
  // one pixel when w is 0.
  return MakeCDRect(std::max<int>(y0 - w, inner.top), std::max<int>(x0 - w, inner.left),
                    std::min<int>(y0 + w + 1, inner.bottom), std::min<int>(x0 + w + 1, inner.right));
}

void CSkinColorBox::CrossLines(const CDRect&, CDPoint ends[4]) {
  const int x0 = GetThumbPos(), y0 = GetThumbPosY();
  ends[0] = MakeCDPoint(y0, x0 - 2);
  ends[1] = MakeCDPoint(y0, x0 + 2);
  ends[2] = MakeCDPoint(y0 - 2, x0);
  ends[3] = MakeCDPoint(y0 + 2, x0);
}

void CSkinColorBox::MoveTo(int x, int y) {
  // Both positions are read before either value changes the thumb.
  const int luminance = GetValueFromPos(x), saturation = GetValueFromPosY(y);
  // GetThumbPos reads the bound value while this writes m_luminance; the square follows the
  // pointer only when both are the same value.
  m_luminance->SetInt(luminance);
  m_saturation->SetInt(saturation);
}

void CSkinColorBox::RememberGrab(CDPoint* point) {
  m_grabbed = true;
  m_grabPoint = *point;
  m_grabLuminance = m_luminance->GetInt();
  m_grabSaturation = m_saturation->GetInt();
}

void CSkinColorBox::RestoreGrab() {
  m_luminance->SetInt(m_grabLuminance);
  m_saturation->SetInt(m_grabSaturation);
}

void CSkinColorBox::OnMouseDown(CDPoint* point) {
  if (!point || !HasParams() || !IsEnabled()) return;
  m_dragMode = kMove;
  m_offsetX = m_offsetY = 0;
  m_grabbed = false;
  const int x0 = GetThumbPos(), y0 = GetThumbPosY(), w = GetThumbWidth();
  const int zone = HitZone(point);
  switch (zone) {
    case kInterior:
      // The offset keeps the square from jumping under the pointer. The extra 1 counters
      // truncation: 33 of 0..100 stands at 57 in a box 180 wide, and 58 reads back as 33.
      m_offsetX = point->h - x0 - 1;
      m_offsetY = point->v - y0 - 1;
      RememberGrab(point);
      break;
    case kLeftEdge: m_offsetX = point->h - (x0 - w - 1); break;
    case kRightEdge: m_offsetX = point->h - (x0 + w + 1); break;
    case kTopEdge: m_offsetY = point->v - (y0 - w - 1); break;
    case kBottomEdge: m_offsetY = point->v - (y0 + w + 1); break;
    default: break;
  }
  // Edge zones equal their drag modes; interior and outside are negative and keep kMove.
  if (zone >= 0) m_dragMode = zone;
  if (m_dragMode == kMove && !m_grabbed) {
    // The square jumps to the point.
    MoveTo(point->h, point->v);
    // Remembered after the jump, so returning to the press point gives the jumped-to values and
    // not the earlier ones.
    RememberGrab(point);
  }
  OnSetCursor(point);
  OnValueChanged();
}

void CSkinColorBox::OnMouseTrack(CDPoint* point) {
  if (!point || !HasParams() || !IsEnabled()) return;
  // Edge drags leave the centre alone, so the distance from it is the new half size. At 180 wide,
  // a right edge grabbed at w = 43 and pulled out 10 pixels gives 54 and latitude 62.
  const int x0 = GetThumbPos(), y0 = GetThumbPosY();
  switch (m_dragMode) {
    case kMove: MoveThumb(point); break;
    case kLeftEdge: SetLatitudeFromWidth(x0 + m_offsetX - point->h); break;
    case kRightEdge: SetLatitudeFromWidth(point->h - m_offsetX - x0); break;
    case kTopEdge: SetLatitudeFromWidth(y0 + m_offsetY - point->v); break;
    case kBottomEdge: SetLatitudeFromWidth(point->v - m_offsetY - y0); break;
    default: break;
  }
  OnSetCursor(point);
  RedrawControl(true, false);
  OnValueChanged();
}

void CSkinColorBox::OnMouseUp(CDPoint* point) {
  if (!point || !HasParams()) return;
  // Only a move is applied again at the release point; an edge drag keeps the latitude last
  // tracked.
  if (m_dragMode == kMove && IsEnabled()) MoveThumb(point);
  OnSetCursor(point);
  RedrawControl(true, false);
  OnValueChanged();
}

bool CSkinColorBox::OnSetCursor(CDPoint* point) {
  if (!IsEnabled() || !HasParams()) {
    SetArrowCursor();
    return true;
  }
  // During a drag the cursor follows the drag mode, since the pointer may have left the thumb.
  if (IsTracking()) {
    if (m_dragMode == kMove)
      SetDragCursor();
    else if (m_dragMode == kLeftEdge || m_dragMode == kRightEdge)
      SetSizeEWCursor();
    else
      SetSizeNSCursor();
    return true;
  }
  if (!point) return true;
  const int zone = HitZone(point);
  // On an edge, a point within the interior's columns can only be at the top or bottom.
  const int x0 = GetThumbPos(), w = GetThumbWidth();
  if (zone == kOutside)
    SetFingerCursor();
  else if (zone == kInterior)
    SetPanCursor();
  else if (point->h > x0 - w + 1 && point->h < x0 + w - 1)
    SetSizeNSCursor();
  else
    SetSizeEWCursor();
  return true;
}

// ---------------------------------------------------------------------------
// The hue box.

CSkinColorHueBox::CSkinColorHueBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CSkinColorRangeBox(parent, text, value), m_grabHue(0) {
  SetWidth(180);
  SetHeight(20);
  SetFingerCursor();
}

CSkinColorHueBox::~CSkinColorHueBox() = default;

void CSkinColorHueBox::GetHSL(CDRect* rect, int x, int, int& h, int& s, int& l) {
  // Saturation and luminance are the same for the whole bed; only the hue depends on x.
  s = RealValue(m_saturation);
  l = RealValue(m_luminance);
  const int width = RectWidth(*rect);
  const int t = m_hue && width > 0 ? m_hue->GetMaxValue() * x / width : 0;
  // A value of the hue's scale that stands for no key.
  CValueData column(0, t);
  h = m_hue ? CValueConverter::GetHueValue(&column, m_hue, true, true, -1) : 0;
}

int CSkinColorHueBox::GetThumbWidth() {
  const CDRect r = Bounds();
  const int lat = m_latitude ? m_latitude->GetInt() : 0;
  return static_cast<int>(std::floor(lat * 0.002 * (RectWidth(r) - 6)));
}

// As 500 is 1 / 0.002, one pixel is worth almost three latitude steps in a box 180 wide: 34 gives
// 97 and 35 gives 100.
int CSkinColorHueBox::GetValueFromWidth(int distance) {
  const CDRect r = Bounds();
  if (!m_latitude || RectWidth(r) - 6 <= 0) return m_latitude ? m_latitude->GetInt() : 0;
  return Clamp(static_cast<long long>(std::trunc(distance * 500.0 / (RectWidth(r) - 6))), m_latitude);
}

CDRect CSkinColorHueBox::ThumbFrame(const CDRect& inner) {
  const int x0 = GetThumbPos(), w = GetThumbWidth();
  return MakeCDRect(inner.top + 1, std::max<int>(x0 - w, inner.left), inner.bottom - 1,
                    std::min<int>(x0 + w + 1, inner.right));
}

void CSkinColorHueBox::CrossLines(const CDRect& inner, CDPoint ends[4]) {
  const int x0 = GetThumbPos(), m = (inner.top + inner.bottom) / 2;
  ends[0] = MakeCDPoint(m, x0 - 1);
  ends[1] = MakeCDPoint(m, x0 + 1);
  ends[2] = MakeCDPoint(m - 2, x0);
  ends[3] = MakeCDPoint(m + 2, x0);
}

// Writes the bound value, which RememberGrab and RestoreGrab use too; the row plays no part.
void CSkinColorHueBox::MoveTo(int x, int) { SetInt(GetValueFromPos(x)); }

void CSkinColorHueBox::RememberGrab(CDPoint* point) {
  m_grabbed = true;
  m_grabPoint = *point;
  m_grabHue = GetInt();
}

void CSkinColorHueBox::RestoreGrab() { SetInt(m_grabHue); }

void CSkinColorHueBox::OnMouseDown(CDPoint* point) {
  if (!point || !HasParams() || !IsEnabled()) return;
  m_dragMode = kMove;
  m_offsetX = m_offsetY = 0;
  m_grabbed = false;
  const int x0 = GetThumbPos(), w = GetThumbWidth();
  // Without a vertical thumb HitZone looks at x alone and never returns a top or bottom edge.
  const int zone = HitZone(point);
  if (zone == kInterior) {
    m_offsetX = point->h - x0 - 1;
    RememberGrab(point);
  } else if (zone == kLeftEdge) {
    m_dragMode = kLeftEdge;
    m_offsetX = point->h - (x0 - w - 1);
  } else if (zone == kRightEdge) {
    m_dragMode = kRightEdge;
    m_offsetX = point->h - (x0 + w + 1);
  }
  StartTracking();
  if (m_dragMode == kMove && !m_grabbed) {
    MoveTo(point->h, 0);
    RememberGrab(point);
  }
  OnSetCursor(point);
  OnValueChanged();
}

void CSkinColorHueBox::OnMouseTrack(CDPoint* point) {
  if (!point || !HasParams() || !IsEnabled()) return;
  const int x0 = GetThumbPos();
  if (m_dragMode == kMove)
    MoveThumb(point);
  else if (m_dragMode == kLeftEdge)
    SetLatitudeFromWidth(x0 + m_offsetX - point->h);
  else if (m_dragMode == kRightEdge)
    SetLatitudeFromWidth(point->h - m_offsetX - x0);
  OnSetCursor(point);
  RedrawControl(true, false);
  OnValueChanged();
}

void CSkinColorHueBox::OnMouseUp(CDPoint* point) {
  if (!point || !HasParams()) return;
  if (m_dragMode == kMove && IsEnabled()) MoveThumb(point);
  RedrawControl(true, false);
  OnValueChanged();
}

bool CSkinColorHueBox::OnSetCursor(CDPoint* point) {
  if (!IsEnabled() || !HasParams()) {
    SetArrowCursor();
    return true;
  }
  if (IsTracking()) {
    if (m_dragMode == kMove)
      SetDragCursor();
    else
      SetSizeEWCursor();
    return true;
  }
  if (!point) return true;
  const int zone = HitZone(point);
  if (zone == kOutside)
    SetFingerCursor();
  else if (zone == kInterior)
    SetPanCursor();
  else
    SetSizeEWCursor();
  return true;
}

TARVELLO_NS_END
