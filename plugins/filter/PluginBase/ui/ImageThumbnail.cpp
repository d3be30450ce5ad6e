/*
 * Keeps a reduced image fitted to the control. SetRect works out the scale from the provider's
 * image size and the drawing rectangle, then has the provider cache the image; the setters drop
 * the tiles because those were cut for the old geometry.
 */
#include "ui/ImageThumbnail.h"

#include <cmath>

#include "core/ImageDataProvider.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CImageThumbnail::CImageThumbnail(CGenericControl* parent, const UIChar* text) : CGenericButton(parent, text) {
  m_image.SetForced8Bit(true);
  SetWidth(220);
  SetHeight(220);
}

CImageThumbnail::~CImageThumbnail() { m_image.DeleteTiles(); }

CDColor CImageThumbnail::GetBackgroundColor(MacControlDC* dc) { return dc ? dc->GetShadowColor() : 0; }

CImageCacheableDataProvider* CImageThumbnail::CacheableProvider() {
  // The cast gives null both for no provider and for one that cannot cache.
  return dynamic_cast<CImageCacheableDataProvider*>(m_image.GetDataProvider());
}

void CImageThumbnail::SetImageSize(int width, int height) {
  m_image.DeleteTiles();
  m_image.SetSize(width, height);
}

void CImageThumbnail::SetImageScale(double scale) {
  m_image.DeleteTiles();
  m_image.SetScale(static_cast<float>(scale));
}

void CImageThumbnail::SetImageTileSize(int size, int padding) {
  m_image.DeleteTiles();
  m_image.SetTileSize(size, padding);
}

void CImageThumbnail::SetImageDataProvider(CImageDataProvider* provider) {
  m_image.DeleteTiles();
  m_image.SetDataProvider(provider);
}

void CImageThumbnail::SetRect(CDRect* rect) {
  CGenericButton::SetRect(rect);
  CImageCacheableDataProvider* provider = CacheableProvider();
  if (!provider) return;
  CDRect d;
  GetDrawRect(&d);
  const int W = provider->GetImageWidth(), H = provider->GetImageHeight();
  // The image's longer side picks the side of the control to fit, less 4 pixels.
  const int extent = (W > H ? RectWidth(d) : RectHeight(d)) - 4;
  // Without room, or without an image, nothing is divided by it.
  if (extent <= 0 || W <= 0 || H <= 0) return;
  // An image 1000 wide with an extent of 216 gives 4.63, rounded up to 5, so scale 0.2 and 200
  // pixels. A smaller image gets factor 1 and is not enlarged.
  const int factor = static_cast<int>(std::ceil(static_cast<double>(W > H ? W : H) / extent));
  const float scale = factor == 0 ? 1.0f : 1.0f / static_cast<float>(factor);
  // An unchanged scale keeps the tiles.
  if (scale != m_image.GetScale()) SetImageScale(scale);
  provider->CacheImage(&m_image, false);
}

TARVELLO_NS_END
