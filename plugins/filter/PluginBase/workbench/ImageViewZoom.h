// The zoom bar under the preview: a "-" button, a zoom slider, a "+" button
// and a combo with the zoom as a percentage, fixed zooms and Best Fit. All
// four act on the image view's zoom and redraw the view, the navigator and
// the bar together; the bar keeps no zoom of its own, the slider and the
// combo show the view's whenever they are drawn.
#pragma once

#include "core/Value.h"
#include "ui/FilterDropDown.h"
#include "ui/GenericButton.h"
#include "ui/GenericContainer.h"
#include "ui/SliderBar.h"
#include "ui/ValueDropDownBox.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CImageView;

// The slider: -100 .. 100, 0 at 100 %, the negative half 10 .. 100 % and the
// positive half 100 .. 800 %, each linearly.
class CImageViewZoomSlider : public CGenericButton {
 public:
  CImageViewZoomSlider(CGenericControl* parent, const UIChar* text);
  ~CImageViewZoomSlider() override;

  void SetRect(CDRect* rect) override;
  void OnMouseMove(CDPoint*) override {}
  void OnMouseLeave() override {}
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseDblClick(CDPoint* point) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnMouseHWheel(CDPoint* point, int delta) override;
  void OnClicked(CDPoint*) override {}
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;

  virtual CImageView* GetImageView() { return m_imageView; }
  virtual void SetImageView(CImageView* view) { m_imageView = view; }
  // The slider's value from the view's zoom, and the view's zoom from the
  // slider's value (centre of the view fixed); nothing without a view.
  virtual void ConvertZoomToValue();
  virtual void ConvertValueToZoom();

  int GetValue() { return m_value.GetInt(); }
  void SetValue(int value) { m_value.SetInt(value); }
  CSliderBar* GetBar() { return m_bar; }

 private:
  void RedrawView();

  CImageView* m_imageView;
  bool m_tracking;
  CValue m_value;
  CValueHolder m_holder;
  CSliderBar* m_bar;
};

// The combo's box: it shows the view's zoom and checks the entry that
// matches it, and choosing an entry zooms the view.
class CImageViewZoomDropDownBox : public CValueDropDownBox {
 public:
  CImageViewZoomDropDownBox(CGenericControl* owner, CValueHolder* holder);
  ~CImageViewZoomDropDownBox() override;
  // The entry value the zoom equals (10 .. 800), 1 at the best-fit zoom,
  // else 0 (no entry).
  int GetInt() override;
  // 1 zooms to best fit, any other value to that zoom.
  void SetInt(int value) override;
  // The zoom truncated to a whole percentage, "37%".
  const UIChar* GetSelectionText() override;
  CImageView* GetImageView();

 private:
  wchar_t m_text[16];
};

class CImageViewZoomCombo : public CFilterDropDown {
 public:
  CImageViewZoomCombo(CGenericControl* parent, const UIChar* text);
  ~CImageViewZoomCombo() override;
  virtual CImageView* GetImageView() { return m_imageView; }
  virtual void SetImageView(CImageView* view) { m_imageView = view; }

 private:
  CImageView* m_imageView;
};

class CImageViewZoom : public CGenericContainer {
 public:
  CImageViewZoom(CGenericControl* parent, const UIChar* text);
  ~CImageViewZoom() override;

  void SetDrawRectOffset(CDPoint offset) override;
  // The bar is 260 wide, centred on the rectangle; "-", the slider, "+" and
  // the combo are laid out over the rectangle itself.
  void SetRect(CDRect* rect) override;
  bool HasMouseEvents() override { return false; }
  // "+" and "-" zoom the view by a step; other actions go to the parent.
  void OnAction(CGenericControl* source, CDPoint* point, int actionId) override;
  void OnDraw(MacControlDC* dc) override;
  void OnEraseBackground(MacControlDC* dc) override;

  void SetImageView(CImageView* view);
  CImageView* GetImageView();

  CImageViewZoomSlider* GetSlider() { return m_slider; }
  CPushButton* GetPlusButton() { return m_plusButton; }
  CPushButton* GetMinusButton() { return m_minusButton; }
  CImageViewZoomCombo* GetCombo() { return m_combo; }

 private:
  CImageViewZoomSlider* m_slider;
  CPushButton* m_plusButton;
  CPushButton* m_minusButton;
  CImageViewZoomCombo* m_combo;
};

TARVELLO_NS_END
