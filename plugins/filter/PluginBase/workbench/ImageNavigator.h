// CImageNavigator: the thumbnail of the whole image beside the preview. It
// draws the image reduced by the smallest whole factor that fits the
// control, frames in red the part the image view shows in its before area,
// and moves the view when that frame is dragged or the thumbnail clicked.
#pragma once

#include "core/Image.h"
#include "ui/GenericButton.h"

TARVELLO_NS_BEGIN

class CImageDataProvider;
class CImageView;

class CImageNavigator : public CGenericButton {
 public:
  CImageNavigator(CGenericControl* parent, const UIChar* text);
  ~CImageNavigator() override;

  // Fits the thumbnail's reduction to the new size and caches it.
  void SetRect(CDRect* rect) override;
  int CalculateControlHeight() override { return GetHeight(); }
  int CalculateControlWidth() override { return GetWidth(); }
  bool GetPopupMenuItemEnabled(int) override { return true; }
  bool GetPopupMenuItemChecked(int) override { return false; }
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  void OnMouseMove(CDPoint*) override {}
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseLeave() override {}
  void OnMouseEnter() override {}
  void OnClicked(CDPoint*) override {}
  void OnMouseWheel(CDPoint*, int) override {}
  void OnMouseHWheel(CDPoint*, int) override {}
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;
  void OnMonitorChanged() override { m_monitorChanged = true; }
  bool IsColorManaged() override { return true; }

  virtual CImageView* GetImageView() { return m_imageView; }
  virtual void SetImageView(CImageView* view) { m_imageView = view; }
  virtual CImage* GetImage() { return &m_image; }
  // Each setter first deletes the thumbnail's tiles.
  virtual void SetImageSize(int width, int height);
  virtual void SetImageScale(double scale);
  virtual void SetImageTileSize(int size, int padding);
  virtual void SetImageDataProvider(CImageDataProvider* provider);

  // The part of the image the view's before area shows, in control pixels.
  CDRect GetPanRect();
  // The thumbnail, centred in the control.
  CDRect GetThumbImageRect();
  // Puts the centre of the host's selection (of the image without one) in
  // the middle of the view's before area.
  void CenterImageView();

  bool IsDragging() const { return m_dragging; }

 private:
  bool EnsureTiles();

  CImage m_image;
  bool m_dragging;
  CDPoint m_dragOffset;
  CImageView* m_imageView;
  bool m_monitorChanged;
};

TARVELLO_NS_END
