// The geometry of the preview: where the before and after areas lie in the
// view, where the image lies in them at a zoom, and how view and image
// coordinates convert. Nothing here draws or needs a display.
//
// The view's origin is the position of the image's top-left pixel relative
// to the top-left corner of the image area. At 800 % a 6000-pixel-wide image
// is 48000 view pixels wide, so the origin reaches about -47000: origin, image
// extents and converted points are 32-bit, and only rectangles inside the
// control (which always fit the toolkit's 16-bit geometry) are CDRect.
#pragma once

#include <cstdint>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

// A point of the view's plane that may lie far outside the control.
struct CDLongPoint {
  int32_t v;
  int32_t h;
};

inline bool operator==(const CDLongPoint& a, const CDLongPoint& b) { return a.v == b.v && a.h == b.h; }
inline bool operator!=(const CDLongPoint& a, const CDLongPoint& b) { return !(a == b); }

// Split modes of the preview.
enum {
  SPLIT_FULL_WINDOW = 0,   // the filtered result only
  SPLIT_HORIZONTAL = 1,    // before above, after below
  SPLIT_VERTICAL = 2       // before left, after right
};

class CImageViewGeometry {
 public:
  // The zoom steps of ZoomIn and ZoomOut, in percent.
  static constexpr int kZoomSteps[] = {10, 25, 50, 100, 200, 400, 800};
  static constexpr float kMinZoom = 10.0f;
  static constexpr float kMaxZoom = 800.0f;

  // The control's drawing rectangle.
  void SetDrawRect(const CDRect& rect) { m_drawRect = rect; }
  const CDRect& GetDrawRect() const { return m_drawRect; }
  // The full-resolution image size.
  void SetImageSize(int width, int height) {
    m_imageWidth = width;
    m_imageHeight = height;
  }
  int GetImageWidth() const { return m_imageWidth; }
  int GetImageHeight() const { return m_imageHeight; }
  void SetSplitMode(int mode) { m_splitMode = mode; }
  int GetSplitMode() const { return m_splitMode; }
  // Without the full-resolution level the zoom never exceeds 50 %.
  void SetImage100Available(bool available) { m_image100Available = available; }
  bool IsImage100Available() const { return m_image100Available; }

  // The zoom as stored, and the zoom every computation uses: 50 when the
  // stored zoom is above 50 and the full-resolution level is unavailable.
  float GetStoredZoom() const { return m_zoom; }
  void SetZoom(float zoom) { m_zoom = zoom; }
  float GetZoom() const;

  CDLongPoint GetOrigin() const { return m_origin; }
  void SetOrigin(CDLongPoint origin) { m_origin = origin; }

  // The image area: the drawing rectangle less a one-pixel frame at the top
  // and left and a two-pixel one at the right and bottom.
  CDRect GetImageAreaRect() const;
  // The halves of a split view with a 4-pixel gap between them; both are
  // the image area in full-window mode.
  CDRect GetBeforeImageAreaRect() const;
  CDRect GetAfterImageAreaRect() const;

  // Keeps the image in the before area: centred on an axis where it is
  // smaller than the area, else without a gap at either edge.
  void NormalizeOrigin();

  // Zooms to `zoom` (limited to 10..800) keeping the image pixel under
  // `point` (view coordinates) where it is; without a point the centre of
  // the before area stays fixed. A point outside the before area anchors in
  // the after area. The origin is normalised afterwards.
  void ZoomTo(float zoom, const CDPoint* point);
  // The next zoom step above (below) a zoom; 800 (10) at the ends.
  static float NextZoomStep(float zoom);
  static float PreviousZoomStep(float zoom);
  // The largest zoom at which the whole image fits the before area less 5
  // pixels, limited to 10..800; 100 without an image.
  float GetBestFitZoom() const;

  // View to image coordinates and back (nearest pixel). On the after side
  // the after area is the base; on the before side the drawing rectangle
  // is, and a point in the after half is first moved into the before half.
  CDLongPoint ViewToImagePoint(CDPoint point, bool afterSide) const;
  CDLongPoint ImageToViewPoint(CDLongPoint point, bool afterSide) const;
  CDLongPoint ViewToImageSize(CDLongPoint size) const;
  CDLongPoint ImageToViewSize(CDLongPoint size) const;

  // Where a tile whose outer rectangle (in its level's pixels) is drawn at
  // `scale` view pixels per level pixel puts its outer top-left corner.
  CDPointF GetTilePosition(const _RECT& outer, float scale, bool afterArea) const;
  // Whether the padded tile at that scale reaches into the before area
  // (edges touching count as visible). Both halves show the same part of
  // the image, so one test serves both.
  bool IsTileVisible(const _RECT& outer, float scale) const;

  // The whole-pixel rounding of the conversions: x.5 and up rounds up.
  static int32_t Nearest(double x);

 private:
  CDRect m_drawRect{0, 0, 0, 0};
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  int m_splitMode = SPLIT_FULL_WINDOW;
  bool m_image100Available = true;
  float m_zoom = 100.0f;
  CDLongPoint m_origin{0, 0};
};

TARVELLO_NS_END
