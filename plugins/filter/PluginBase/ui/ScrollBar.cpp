/*
 * Lays out, draws and operates a scroll bar whose position, maximum and page size live in a value
 * reached through the holder. GetRects works out the parts afresh from that value, and pressing,
 * dragging and drawing all use its result, so hit areas match the pixels. OnMouseDown marks a
 * pressed part or starts a drag, OnMouseTrack turns the pointer's place into a value, and
 * OnRepeatTimer steps again from the same marks. OnMouseUp must end a press, as it clears the
 * marks and stops the timer.
 */
#include "ui/ScrollBar.h"

#include <algorithm>

#include "ui/GenericControl.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

const CDRect kEmpty = {0, 0, 0, 0};

// Half-open: a part is pressed where its pixels are.
bool PartContains(const CDRect& r, const CDPoint& p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

bool IsEmpty(const CDRect& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

CScrollBar::CScrollBar(CGenericControl* owner, CValueHolder* holder, bool horizontal)
    : CValueComponent(owner, holder),
      m_horizontal(horizontal),
      m_dragging(false),
      m_dragOffset(0),
      m_decreasePressed(false),
      m_increasePressed(false),
      m_pageBeforePressed(false),
      m_pageAfterPressed(false),
      m_repeatTimer(this) {}

CScrollBar::~CScrollBar() = default;

int CScrollBar::MaxValue() { return m_holder ? m_holder->GetMaxValue() : 0; }

int CScrollBar::PageSize() {
  CValue* value = m_holder ? m_holder->GetValue() : nullptr;
  return value ? value->GetValueStep() : 0;
}

void CScrollBar::GetRects(CDRect& decreaseArrow, CDRect& increaseArrow, CDRect& pageBefore, CDRect& pageAfter,
                          CDRect& thumb) {
  decreaseArrow = increaseArrow = pageBefore = pageAfter = thumb = kEmpty;
  CDRect d;
  GetDrawRect(&d);
  int start = m_horizontal ? d.left : d.top, end = m_horizontal ? d.right : d.bottom;
  int length = end - start;
  if (length <= 0) return;
  auto span = [&](int from, int to) {
    return m_horizontal ? MakeCDRect(d.top, from, d.bottom, to) : MakeCDRect(from, d.left, to, d.right);
  };
  // An arrow takes 17 pixels, or half of a shorter bar: a length of 20 gives two arrows of 10 and
  // no track.
  int a = length / 2 < 18 ? length / 2 : 17;
  increaseArrow = span(end - a, end);
  decreaseArrow = span(end - 2 * a, end - a);
  int track = length - 2 * a;
  if (track < 18) return;
  int maximum = MaxValue();
  if (maximum <= 0) return;
  // The thumb's share of the track is length / (maximum + length), the visible part of the content
  // when the bar is as long as the visible extent. Length 200 and maximum 300 give a track of 166
  // and a thumb of 66. The thumb stays shorter than the track because maximum is above 0. The
  // products can exceed int, hence long long.
  int t = std::max(8, static_cast<int>(static_cast<long long>(track) * length / (maximum + static_cast<long long>(length))));
  // The travel left is spread over the values: with 100 pixels and maximum 300, value 150 puts the
  // thumb at offset 50.
  int o = static_cast<int>(static_cast<long long>(std::clamp(GetInt(), 0, maximum)) * (track - t) / maximum);
  // At value 0 this rectangle has no length but still holds the track's start, from which
  // OnMouseTrack measures.
  pageBefore = span(start, start + o);
  thumb = span(start + o, start + o + t);
  pageAfter = span(start + o + t, end - 2 * a);
}

bool CScrollBar::HitTest(CDPoint* point) { return !IsEmpty(m_rect) && CValueComponent::HitTest(point); }

// The marks set by the first press, not the pointer's present place, decide the step on a repeat
// tick, so stepping goes on when the pointer slides off the part.
void CScrollBar::OnMouseDown(CDPoint* point) {
  int maximum = MaxValue();
  if (maximum == 0) return;
  if (point) {
    CDRect dec, inc, before, after, thumb;
    GetRects(dec, inc, before, after, thumb);
    if (PartContains(dec, *point)) m_decreasePressed = true;
    if (PartContains(inc, *point)) m_increasePressed = true;
    if (PartContains(before, *point)) m_pageBeforePressed = true;
    if (PartContains(after, *point)) m_pageAfterPressed = true;
    if (PartContains(thumb, *point)) {
      m_dragging = true;
      // The pointer's distance from the thumb's start, kept so that the thumb does not jump when
      // the drag begins.
      m_dragOffset = Along(*point) - Along(thumb);
    } else if (m_dragging) {
      m_dragOffset = Along(*point) - Along(thumb);
    } else {
      m_repeatTimer.Start();
    }
  }
  int page = PageSize();
  // An arrow moves a quarter page, 25 for a page of 100, but at least 1 so that tiny pages still
  // scroll.
  int small = page / 4 != 0 ? page / 4 : 1;
  int change = m_decreasePressed ? -small : m_increasePressed ? small : m_pageBeforePressed ? -page
                                                                  : m_pageAfterPressed ? page : 0;
  if (change != 0)
    SetInt(static_cast<int>(std::clamp(static_cast<long long>(GetInt()) + change, 0LL, static_cast<long long>(maximum))));
}

void CScrollBar::OnMouseTrack(CDPoint* point) {
  if (!m_dragging || !point) return;
  int maximum = MaxValue();
  CDRect dec, inc, before, after, thumb;
  GetRects(dec, inc, before, after, thumb);
  // The content shrank under the drag until nothing scrolls, or the bar
  // became too short for a thumb: the value stays.
  int range = (Along(after) + (m_horizontal ? RectWidth(after) : RectHeight(after))) - Along(before) -
              (m_horizontal ? RectWidth(thumb) : RectHeight(thumb));
  if (maximum <= 0 || IsEmpty(thumb) || range <= 0) return;
  // Inverts the placing in GetRects. The range is the track less the thumb, so with range 100 and
  // maximum 300 a thumb start at 50 gives 150. The clamp holds the value at 0 or maximum when the
  // pointer passes the ends.
  int s = std::clamp(Along(*point) - Along(before) - m_dragOffset, 0, range);
  SetInt(static_cast<int>(static_cast<long long>(s) * maximum / range));
}

void CScrollBar::OnMouseUp(CDPoint*) {
  m_dragging = false;
  m_decreasePressed = m_increasePressed = m_pageBeforePressed = m_pageAfterPressed = false;
  m_repeatTimer.Stop();
}

void CScrollBar::OnRepeatTimer() {
  OnMouseDown(nullptr);
  // A tick does not come through the owner's mouse handlers, so the redraw has to be asked for
  // here.
  if (m_control) m_control->RedrawControl(true, false);
}

void CScrollBar::DrawFace(MacControlDC* dc, CDRect& rect, bool pressed, CDColor normal, CDColor held) {
  // Pressing swaps the face and frame colours. A pressed face has the same colour at both ends and
  // looks flat; otherwise one end is lightened twice.
  CDColor own = pressed ? held : normal, other = pressed ? normal : held;
  CDColor f = dc->Lighten3DColor(own);
  CDColor g = pressed ? f : dc->Lighten3DColor(f);
  if (m_horizontal)
    dc->FillRectGradient(&rect, g, f, true);
  else
    dc->FillRectGradient(&rect, f, g, false);
  dc->DrawRect(&rect, other);
}

void CScrollBar::OnDraw(MacControlDC* dc) {
  if (!dc || !m_control || MaxValue() == 0) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  // A bar too short for a thumb leaves its track empty: it shows the
  // owner's background.
  dc->FillRect(&d, m_control->GetBackgroundColor(dc));
  CDRect dec, inc, before, after, thumb;
  GetRects(dec, inc, before, after, thumb);
  CDColor c0 = dc->Darken3DColor(dc->GetScrollBgColor());
  CDColor c1 = dc->GetRGBColor(0x3FFF, 0x3FFF, 0x3FFF);
  struct Arrow {
    CDRect* rect;
    bool pressed;
    int angle;
  };
  const Arrow arrows[] = {{&dec, m_decreasePressed, m_horizontal ? 180 : 270},
                          {&inc, m_increasePressed, m_horizontal ? 0 : 90}};
  for (const Arrow& a : arrows) {
    if (IsEmpty(*a.rect)) continue;
    DrawFace(dc, *a.rect, a.pressed, c0, c1);
    DrawArrow(dc, *a.rect, a.angle, a.pressed ? c0 : dc->GetBlackColor(), a.pressed ? c0 : c1);
  }
  if (!IsEmpty(before)) dc->FillRect(&before, m_pageBeforePressed ? c1 : c0);
  if (!IsEmpty(after)) dc->FillRect(&after, m_pageAfterPressed ? c1 : c0);
  if (!IsEmpty(thumb)) {
    DrawFace(dc, thumb, m_dragging, c0, c1);
    CDColor grip = m_dragging ? c0 : c1;
    if (m_horizontal) {
      int centre = (thumb.left + thumb.right) / 2;
      for (int x : {centre - 4, centre, centre + 4}) {
        // An outer line that would touch the thumb's edge pixels is dropped: a thumb from 10 to 18
        // keeps just the line at 14.
        if (x != centre && (x <= thumb.left || x >= thumb.right - 1)) continue;
        CDPoint p1 = MakeCDPoint(thumb.top + 4, x), p2 = MakeCDPoint(thumb.bottom - 5, x);
        dc->DrawLine(&p1, &p2, grip);
      }
    } else {
      int centre = (thumb.top + thumb.bottom) / 2;
      for (int y : {centre - 4, centre, centre + 4}) {
        if (y != centre && (y <= thumb.top || y >= thumb.bottom - 1)) continue;
        CDPoint p1 = MakeCDPoint(y, thumb.left + 4), p2 = MakeCDPoint(y, thumb.right - 5);
        dc->DrawLine(&p1, &p2, grip);
      }
    }
  }
  dc->EndDraw();
}

void CScrollBar::DrawArrow(MacControlDC* dc, CDRect& rect, int angle, CDColor fill, CDColor outline) {
  int w = RectWidth(rect), h = RectHeight(rect);
  int x[3], y[3];
  bool across = angle == 0 || angle == 180;
  if (w == 17 && h == 17) {
    if (across) {
      x[0] = 6, y[0] = 4, x[1] = 6, y[1] = 12, x[2] = 10, y[2] = 8;
    } else {
      x[0] = 4, y[0] = 6, x[1] = 12, y[1] = 6, x[2] = 8, y[2] = 10;
    }
  } else if (across) {
    x[0] = w / 3, y[0] = h / 4, x[1] = w / 3, y[1] = h - 1 - h / 4, x[2] = w - 1 - w / 3, y[2] = h / 2;
  } else {
    x[0] = w / 4, y[0] = h / 3, x[1] = w - 1 - w / 4, y[1] = h / 3, x[2] = w / 2, y[2] = h - 1 - h / 3;
  }
  CDPoint points[4];
  for (int i = 0; i < 3; ++i) {
    // The triangle is laid out pointing right or down and mirrored for left or up; pixels run from
    // 0 to w - 1, so a tip at 10 of 17 moves to 6.
    int px = angle == 180 ? w - 1 - x[i] : x[i];
    int py = angle == 270 ? h - 1 - y[i] : y[i];
    points[i] = MakeCDPoint(rect.top + py, rect.left + px);
  }
  points[3] = points[0];
  dc->FillPolygon(points, 4, fill);
  dc->DrawPolygon(points, 4, outline);
}

TARVELLO_NS_END
