// CImageNavigator: the thumbnail of the whole image beside the preview. It
// draws the image reduced by the smallest whole factor that fits the
// control, frames in red the part the image view shows in its before area,
// and moves the view when that frame is dragged or the thumbnail clicked.
#pragma once

#include "ui/ImageThumbnail.h"

TARVELLO_NS_BEGIN

class CImageView;

class CImageNavigator : public CImageThumbnail {
 public:
  CImageNavigator(CGenericControl* parent, const UIChar* text);

  int CalculateControlHeight() override { return GetHeight(); }
  int CalculateControlWidth() override { return GetWidth(); }
  bool GetPopupMenuItemEnabled(int) override { return true; }
  bool GetPopupMenuItemChecked(int) override { return false; }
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

  virtual CImageView* GetImageView() { return m_imageView; }
  virtual void SetImageView(CImageView* view) { m_imageView = view; }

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

  bool m_dragging;
  CDPoint m_dragOffset;
  CImageView* m_imageView;
  bool m_monitorChanged;
};

TARVELLO_NS_END
