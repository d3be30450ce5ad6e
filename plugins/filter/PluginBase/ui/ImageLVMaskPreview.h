// CImageLVMaskPreview: a thumbnail of the whole image that shows the skin
// mask of the portrait product's current mask colour. The image is reduced
// by the smallest whole factor that fits the control and filtered on the
// main thread, in the control's paint, with a value list of its own on a
// white matte without feathering; with an empty list it shows the reduced
// image as it is.
#pragma once

#include "core/ValueList.h"
#include "ui/ImageThumbnail.h"

TARVELLO_NS_BEGIN

class CImageFilter;

class CImageLVMaskPreview : public CImageThumbnail {
 public:
  // 220 x 220, an empty list, no filter yet (the owner sets one before the
  // preview is first drawn).
  CImageLVMaskPreview(CGenericControl* parent, const UIChar* text);
  // Withdraws the thumbnail's tile from the filter (waiting for a task still
  // on it) and unregisters its image, then frees the list and the image.
  ~CImageLVMaskPreview() override;

  void OnDraw(MacControlDC* dc) override;
  // The next paint renders the thumbnail again (another screen).
  void OnMonitorChanged() override { m_refresh = true; }

  virtual CImageFilter* GetImageFilter() { return m_imageFilter; }
  virtual void SetImageFilter(CImageFilter* filter) { m_imageFilter = filter; }
  virtual CValueDataList GetValueDataList() { return m_values; }
  virtual CValueDataList* GetValueDataListPtr() { return &m_values; }
  // Copies the values and the list's identifier.
  virtual void SetValueDataList(CValueDataList list);
  // The thumbnail's scaled size centred in the drawing rectangle.
  virtual void GetThumbImageRect(CDRect* rect);

  bool IsRefreshPending() const { return m_refresh; }

 private:
  // Takes the image's tiles out of the filter's lists and its registry.
  void WithdrawFromFilter();

  CImageFilter* m_imageFilter;
  CValueDataList m_values;
  bool m_refresh;
};

TARVELLO_NS_END
