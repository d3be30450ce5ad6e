// CImageThumbnail: a control that shows the whole host image reduced by the
// smallest whole factor that fits it (the navigator beside the preview, the
// portrait product's mask thumbnail). It owns the reduced image, keeps its
// scale fitted to the control's size and caches the image at that scale.
#pragma once

#include "core/Image.h"
#include "ui/GenericButton.h"

TARVELLO_NS_BEGIN

class CImageDataProvider;
class CImageCacheableDataProvider;

class CImageThumbnail : public CGenericButton {
 public:
  // 220 x 220, drawn at 8 bits.
  CImageThumbnail(CGenericControl* parent, const UIChar* text);
  ~CImageThumbnail() override;

  // Fits the reduction to the new size and caches the image at that scale;
  // a control without room yet (not laid out, or collapsed) keeps the scale
  // it had.
  void SetRect(CDRect* rect) override;
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  bool IsColorManaged() override { return true; }

  virtual CImage* GetImage() { return &m_image; }
  // Each setter first deletes the thumbnail's tiles.
  virtual void SetImageSize(int width, int height);
  virtual void SetImageScale(double scale);
  virtual void SetImageTileSize(int size, int padding);
  virtual void SetImageDataProvider(CImageDataProvider* provider);

 protected:
  // The image's provider when it caches images, else null.
  CImageCacheableDataProvider* CacheableProvider();

  CImage m_image;
};

TARVELLO_NS_END
