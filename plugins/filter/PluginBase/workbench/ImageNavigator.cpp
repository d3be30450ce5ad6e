/*
 * Draws the thumbnail with the view's visible part framed in red, and turns mouse positions on it
 * into a new origin for the view. GetThumbImageRect places the thumbnail, GetPanRect derives the
 * frame from the view's origin and zoom, and OnMouseTrack does that conversion backwards. The zoom
 * is a percentage, so s * 100 / z takes view pixels to thumbnail pixels.
 */
#include "workbench/ImageNavigator.h"

#include <algorithm>
#include <cmath>

#include "core/ImageDataProvider.h"
#include "ui/MacControlDC.h"
#include "workbench/ImageView.h"

TARVELLO_NS_BEGIN

namespace {

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

CImageNavigator::CImageNavigator(CGenericControl* parent, const UIChar* text)
    : CImageThumbnail(parent, text), m_dragging(false), m_dragOffset{0, 0}, m_imageView(nullptr),
      m_monitorChanged(false) {}

bool CImageNavigator::EnsureTiles() {
  if (m_image.GetTileCount() > 0) return true;
  return m_image.CreateTiles();
}

CDRect CImageNavigator::GetThumbImageRect() {
  CDRect d;
  GetDrawRect(&d);
  CImageCacheableDataProvider* provider = CacheableProvider();
  // Without a provider the size is 0 and the rectangle collapses to the control's centre.
  const double W = provider ? provider->GetImageWidth() : 0, H = provider ? provider->GetImageHeight() : 0;
  const double s = m_image.GetScale();
  const double x0 = (d.right - d.left - W * s) * 0.5 + d.left;
  const double y0 = (d.bottom - d.top - H * s) * 0.5 + d.top;
  return MakeCDRect(Trunc(y0), Trunc(x0), Trunc(H * s + y0), Trunc(W * s + x0));
}

CDRect CImageNavigator::GetPanRect() {
  const CDRect t = GetThumbImageRect();
  if (!m_imageView) return t;
  CDRect a;
  m_imageView->GetBeforeImageAreaRect(&a);
  const CDLongPoint o = m_imageView->GetOrigin();
  const double z = m_imageView->GetZoom();
  const double s = m_image.GetScale();
  // The origin is negative once the view is scrolled into the image. With origin.h -300, scale 0.1
  // and zoom 200 the frame starts 300 * 0.1 * 100 / 200 = 15 pixels into the thumbnail; a positive
  // origin counts as 0.
  const int32_t left = Trunc(t.left + std::max(0.0, -o.h * s * 100.0 / z));
  const int32_t top = Trunc(t.top + std::max(0.0, -o.v * s * 100.0 / z));
  int32_t right = left + static_cast<int32_t>(std::ceil((a.right - a.left) * s * 100.0 / z));
  int32_t bottom = top + static_cast<int32_t>(std::ceil((a.bottom - a.top) * s * 100.0 / z));
  right = std::min<int32_t>(right, t.right);
  bottom = std::min<int32_t>(bottom, t.bottom);
  return MakeCDRect(top, left, bottom, right);
}

void CImageNavigator::OnDraw(MacControlDC* dc) {
  CImageCacheableDataProvider* provider = CacheableProvider();
  if (provider) EnsureTiles();
  if (m_monitorChanged) {
    m_monitorChanged = false;
    if (provider)
      for (int i = 0; i < m_image.GetTileCount(); ++i) provider->UndisplayTile(dc, m_image.GetTile(i));
  }
  dc->BeginDraw();
  CDRect rect;
  GetDrawRect(&rect);
  dc->FillRect(&rect, dc->GetThumbBgColor());
  if (provider && m_image.GetTileCount() > 0) {
    const CDRect t = GetThumbImageRect();
    m_image.SetForced8Bit(true);
    CDPointF position{static_cast<float>(t.left), static_cast<float>(t.top)};
    // Only tile 0 is drawn, so the thumbnail has to fit in one tile.
    provider->DisplayTile(dc, m_image.GetTile(0), &position, 100, false, nullptr);
    if (m_imageView) {
      CDRect pan = GetPanRect();
      dc->DrawRect(&pan, dc->GetRedColor());
      CDRect inner = MakeCDRect(pan.top + 1, pan.left + 1, pan.bottom - 1, pan.right - 1);
      dc->DrawRect(&inner, dc->GetRedColor());
    }
  }
  CGenericControl* parent = GetParent();
  CDColor frameColor = parent ? parent->GetBackgroundColor(dc) : dc->GetBackgroundColor();
  dc->Draw3DFrame(&rect, true, true, &frameColor);
  dc->EndDraw();
}

void CImageNavigator::OnMouseDown(CDPoint* point) {
  if (!point) return;
  const CDRect p = GetPanRect();
  const CDRect t = GetThumbImageRect();
  // Grabbing the frame keeps the pointer's offset in it, so the frame does not jump. A press
  // elsewhere on the thumbnail takes half the frame's size as offset, which centres the frame on
  // the pointer, and moves the view at once.
  if (RectContainsInclusive(p, *point)) {
    m_dragging = true;
    m_dragOffset = MakeCDPoint(point->v - p.top, point->h - p.left);
  } else if (RectContainsInclusive(t, *point)) {
    m_dragging = true;
    m_dragOffset = MakeCDPoint((p.bottom - p.top) / 2, (p.right - p.left) / 2);
    OnMouseTrack(point);
  }
  OnSetCursor(point);
}

void CImageNavigator::OnMouseTrack(CDPoint* point) {
  if (!point) return;
  if (m_dragging && m_imageView) {
    const CDRect t = GetThumbImageRect();
    // Thumbnail edge minus the wanted frame edge, hence negative inside the image. With t.left 10,
    // offset 5 and the pointer at 30, eh is -15; at zoom 200 and scale 0.1 the origin becomes 200
    // * -15 / 10 = -300.
    const int eh = m_dragOffset.h + t.left - point->h;
    const int ev = m_dragOffset.v + t.top - point->v;
    const double z = m_imageView->GetZoom();
    const double s = m_image.GetScale();
    m_imageView->SetOrigin(CDLongPoint{Trunc(z * ev / (s * 100.0)), Trunc(z * eh / (s * 100.0))});
    m_imageView->NormalizeOrigin();
    m_imageView->RedrawImageControls();
  }
  OnSetCursor(point);
}

void CImageNavigator::OnMouseUp(CDPoint* point) {
  m_dragging = false;
  OnSetCursor(point);
  if (m_imageView) m_imageView->RedrawImageControls();
}

bool CImageNavigator::OnSetCursor(CDPoint* point) {
  if (IsTracking()) {
    SetDragCursor();
  } else if (point && RectContainsInclusive(GetPanRect(), *point)) {
    SetPanCursor();
  } else if (point && RectContainsInclusive(GetThumbImageRect(), *point)) {
    SetFingerCursor();
  } else {
    SetArrowCursor();
  }
  return true;
}

void CImageNavigator::CenterImageView() {
  CImageCacheableDataProvider* provider = CacheableProvider();
  if (!provider || !m_imageView) return;
  // No paint may have created the tiles yet, so they are made here and the first is loaded before
  // the provider is asked for the centre.
  if (m_image.GetTileCount() == 0) {
    if (!m_image.CreateTiles()) return;
    m_image.GetTile(0)->LoadData();
  }
  CDPoint c{0, 0};
  provider->GetImageCenter(&m_image, &c);
  CDRect a;
  m_imageView->GetBeforeImageAreaRect(&a);
  const double z = m_imageView->GetZoom();
  m_imageView->SetOrigin(CDLongPoint{Trunc(z * ((a.bottom - a.top) / 2 - c.v) * 0.01),
                                     Trunc(z * ((a.right - a.left) / 2 - c.h) * 0.01)});
}

TARVELLO_NS_END
