/*
 * Derives the two image areas from the drawing rectangle and split mode on every call, and places
 * the image in them with one shared zoom and origin. The origin is counted in view pixels at the
 * current zoom, so it goes stale when the zoom, rectangle, split mode or image size changes. The
 * plain setters don't correct it, so NormalizeOrigin has to follow them; ZoomTo calls it itself.
 * Point conversion, tile placement and the visibility test all read that same origin.
 */
#include "workbench/ImageViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

TARVELLO_NS_BEGIN

namespace {

// A float sum to a 32-bit integer, truncated toward zero and kept within
// the type (a value that cannot be drawn is still ordered right).
int32_t Truncate32(double v) {
  // NaN would pass through the clamp, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

}  // namespace

int32_t CImageViewGeometry::Nearest(double x) {
  // Floor makes halves go up for negative values too: -2.5 becomes -2, where std::round would give
  // -3.
  const double f = std::floor(x);
  return Truncate32(x - f >= 0.5 ? f + 1 : f);
}

float CImageViewGeometry::GetZoom() const {
  // The stored zoom is left alone, so it takes effect again once the full-resolution level is
  // available.
  if (m_zoom > 50.0f && !m_image100Available) return 50.0f;
  return m_zoom;
}

CDRect CImageViewGeometry::GetImageAreaRect() const {
  return MakeCDRect(m_drawRect.top + 1, m_drawRect.left + 1, m_drawRect.bottom - 2, m_drawRect.right - 2);
}

CDRect CImageViewGeometry::GetBeforeImageAreaRect() const {
  CDRect r = GetImageAreaRect();
  // With left 1 and right 201 the before area ends at 99 and the after area starts at 103, each 98
  // wide. An odd width leaves the before area one pixel wider.
  if (m_splitMode == SPLIT_VERTICAL) r.right = static_cast<int16_t>(r.right - (r.right - r.left) / 2 - 2);
  if (m_splitMode == SPLIT_HORIZONTAL) r.bottom = static_cast<int16_t>(r.bottom - (r.bottom - r.top) / 2 - 2);
  return r;
}

CDRect CImageViewGeometry::GetAfterImageAreaRect() const {
  CDRect r = GetImageAreaRect();
  const CDRect before = GetBeforeImageAreaRect();
  if (m_splitMode == SPLIT_VERTICAL) r.left = static_cast<int16_t>(before.right + 4);
  if (m_splitMode == SPLIT_HORIZONTAL) r.top = static_cast<int16_t>(before.bottom + 4);
  return r;
}

void CImageViewGeometry::NormalizeOrigin() {
  const CDRect b = GetBeforeImageAreaRect();
  const double zoom = GetZoom();
  auto axis = [zoom](int32_t origin, int area, int length) -> int32_t {
    // The extent is the offset of the last image pixel, hence the minus one. An area of 400 and an
    // image of 100 at 100 % give extent 99 and a centred origin of 150.
    const int64_t extent = static_cast<int64_t>(std::floor(zoom * length * 0.01)) - 1;
    if (area - extent > 0) return static_cast<int32_t>((area - extent) / 2);
    int64_t o = std::min<int64_t>(origin, 0);
    // Here the extent is at least the area, so the new origin stays at or below zero and opens no
    // gap at the near edge.
    if (area - o > extent) o = area - extent;
    return static_cast<int32_t>(o);
  };
  m_origin.h = axis(m_origin.h, b.right - b.left, m_imageWidth);
  m_origin.v = axis(m_origin.v, b.bottom - b.top, m_imageHeight);
}

void CImageViewGeometry::ZoomTo(float zoom, const CDPoint* point) {
  CDRect r = GetBeforeImageAreaRect();
  if (point && !RectContainsInclusive(r, *point)) r = GetAfterImageAreaRect();
  double ah, av;
  if (point) {
    ah = point->h - r.left;
    av = point->v - r.top;
  } else {
    ah = (r.right - r.left) / 2;
    av = (r.bottom - r.top) / 2;
  }
  // The effective zoom must be read before m_zoom is overwritten, because the present origin
  // belongs to it.
  const double oldZoom = GetZoom();
  m_zoom = zoom;
  if (GetZoom() > kMaxZoom) m_zoom = kMaxZoom;
  if (GetZoom() < kMinZoom) m_zoom = kMinZoom;
  const double newZoom = GetZoom();
  if (oldZoom > 0) {
    // Origin -100 with the anchor at 50, going from 100 to 200 %, gives -200 + 50 - 100 = -250;
    // image pixel 150 is under the anchor before and after.
    m_origin.h = Truncate32(m_origin.h * newZoom / oldZoom + ah - newZoom * ah / oldZoom);
    m_origin.v = Truncate32(m_origin.v * newZoom / oldZoom + av - newZoom * av / oldZoom);
  }
  // This may shift the anchored pixel, as when the image becomes smaller than the area and is
  // centred.
  NormalizeOrigin();
}

float CImageViewGeometry::NextZoomStep(float zoom) {
  constexpr int n = sizeof(kZoomSteps) / sizeof(kZoomSteps[0]);
  // The lower bound is inclusive, so a zoom exactly on a step moves on: 50 gives 100, and 30 gives
  // 50.
  for (int i = 0; i + 1 < n; ++i)
    if (kZoomSteps[i] <= zoom && zoom < kZoomSteps[i + 1]) return static_cast<float>(kZoomSteps[i + 1]);
  return kMaxZoom;
}

float CImageViewGeometry::PreviousZoomStep(float zoom) {
  constexpr int n = sizeof(kZoomSteps) / sizeof(kZoomSteps[0]);
  // Here the upper bound is inclusive instead: 50 gives 25, and 60 gives 50.
  for (int i = 0; i + 1 < n; ++i)
    if (kZoomSteps[i] < zoom && zoom <= kZoomSteps[i + 1]) return static_cast<float>(kZoomSteps[i]);
  return kMinZoom;
}

float CImageViewGeometry::GetBestFitZoom() const {
  if (m_imageWidth <= 0 || m_imageHeight <= 0) return 100.0f;
  const CDRect r = GetBeforeImageAreaRect();
  const float fitWidth = static_cast<float>(r.right - 5 - r.left) * 100.0f / static_cast<float>(m_imageWidth);
  const float fitHeight = static_cast<float>(r.bottom - 5 - r.top) * 100.0f / static_cast<float>(m_imageHeight);
  // The smaller ratio lets both sides fit, unless the lower limit takes over: 8000 pixels in 400
  // need 5 % but get 10 %.
  return std::clamp(std::min(fitWidth, fitHeight), kMinZoom, kMaxZoom);
}

CDLongPoint CImageViewGeometry::ViewToImagePoint(CDPoint point, bool afterSide) const {
  const CDRect after = GetAfterImageAreaRect();
  CDRect base = after;
  int32_t ph = point.h, pv = point.v;
  if (!afterSide) {
    if (RectContainsInclusive(after, point)) {
      const CDRect before = GetBeforeImageAreaRect();
      ph += before.left - after.left;
      pv += before.top - after.top;
    }
    base = m_drawRect;
  }
  const double z = GetZoom() * 0.01;
  // CDLongPoint holds v before h, so the vertical value comes first.
  return CDLongPoint{Nearest((pv - base.top - static_cast<double>(m_origin.v)) / z),
                     Nearest((ph - base.left - static_cast<double>(m_origin.h)) / z)};
}

CDLongPoint CImageViewGeometry::ImageToViewPoint(CDLongPoint point, bool afterSide) const {
  const double z = GetZoom() * 0.01;
  const int32_t sh = Nearest(point.h * z), sv = Nearest(point.v * z);
  const CDRect after = GetAfterImageAreaRect();
  CDRect base = after;
  int32_t dh = 0, dv = 0;
  if (!afterSide) {
    base = m_drawRect;
    if (sh >= after.left && sh <= after.right && sv >= after.top && sv <= after.bottom) {
      const CDRect before = GetBeforeImageAreaRect();
      dh = after.left - before.left;
      dv = after.top - before.top;
    }
  }
  // The leading cast makes the whole sum a double, so large terms can't overflow before Truncate32
  // limits them.
  return CDLongPoint{Truncate32(static_cast<double>(base.top) + sv + m_origin.v + dv),
                     Truncate32(static_cast<double>(base.left) + sh + m_origin.h + dh)};
}

CDLongPoint CImageViewGeometry::ViewToImageSize(CDLongPoint size) const {
  const double z = GetZoom() * 0.01;
  return CDLongPoint{Nearest(size.v / z), Nearest(size.h / z)};
}

CDLongPoint CImageViewGeometry::ImageToViewSize(CDLongPoint size) const {
  const double z = GetZoom() * 0.01;
  // Rounding means sizes need not survive a round trip: at 50 %, 3 becomes 2, which converts back
  // to 4.
  return CDLongPoint{Nearest(size.v * z), Nearest(size.h * z)};
}

CDPointF CImageViewGeometry::GetTilePosition(const _RECT& outer, float scale, bool afterArea) const {
  const CDRect area = afterArea ? GetAfterImageAreaRect() : GetBeforeImageAreaRect();
  // Only the tile offset is scaled, since the origin is already in view pixels. The result keeps
  // its fraction.
  return CDPointF{static_cast<float>(m_origin.h) + area.left + outer.left * scale,
                  static_cast<float>(m_origin.v) + area.top + outer.top * scale};
}

bool CImageViewGeometry::IsTileVisible(const _RECT& outer, float scale) const {
  const CDRect b = GetBeforeImageAreaRect();
  // Edges are cut to whole pixels before the comparison, so a tile starting at 400.7 still counts
  // as visible when the area ends at 400.
  const int32_t left = Truncate32(static_cast<double>(outer.left * scale) + b.left + m_origin.h);
  const int32_t top = Truncate32(static_cast<double>(outer.top * scale) + b.top + m_origin.v);
  const int32_t right = Truncate32(static_cast<double>(outer.right * scale) + b.left + m_origin.h);
  const int32_t bottom = Truncate32(static_cast<double>(outer.bottom * scale) + b.top + m_origin.v);
  return !(left > b.right || top > b.bottom || right < b.left || bottom < b.top);
}

TARVELLO_NS_END
