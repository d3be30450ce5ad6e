/*
 * Joins a caption and a bar into one control that keeps its own value. Mouse events go to the bar,
 * which writes through m_holder; the holder stores the number in m_ownValue and then calls
 * OnValueChanged. Layout runs caption first, because the bar starts where the caption's extent
 * ends.
 */
#include "ui/GenericSlider.h"

#include "ui/FilterLabel.h"
#include "ui/MacControlDC.h"
#include "ui/SliderBar.h"

TARVELLO_NS_BEGIN

CGenericSliderValueHolder::~CGenericSliderValueHolder() = default;

void CGenericSliderValueHolder::SetInt(int value) {
  CValueHolder::SetInt(value);
  // Called after the base has stored the value. It passes on the number it was given, not one read
  // back.
  if (m_slider) m_slider->OnValueChanged(value);
}

CGenericSlider::CGenericSlider(CGenericControl* parent, const UIChar* text, int labelWidth, bool labelAbove)
    : CGenericButton(parent, UI_TEXT("")),
      m_label(nullptr),
      m_labelWidth(labelWidth),
      m_bar(nullptr),
      m_labelExtent(0),
      m_labelOrigin{0, 0},
      m_ownValue(),
      m_holder(this, &m_ownValue),
      m_labelAbove(labelAbove) {
  m_label = new CFilterLabel(this, text);
  // Made in the body, when m_holder is complete; the destructor deletes the bar before the holder
  // it points to goes away.
  m_bar = new CSliderBar(this, &m_holder);
}

CGenericSlider::~CGenericSlider() {
  delete m_label;
  m_label = nullptr;
  delete m_bar;
  m_bar = nullptr;
}

void CGenericSlider::SetLimits(int minValue, int maxValue) {
  m_ownValue.SetMinValue(minValue);
  m_ownValue.SetMaxValue(maxValue);
  RedrawControl(true, false);
}

void CGenericSlider::SetValue(int value) {
  // Writes to m_ownValue directly, past m_holder, so no notification follows.
  m_ownValue.SetInt(value);
  RedrawControl(true, false);
}

void CGenericSlider::SetRect(CDRect* rect) {
  if (!rect) return;
  CGenericButton::SetRect(rect);
  LayOutLabel();
  int width = RectWidth(*rect), height = RectHeight(*rect);
  // The bar's rectangle is relative to the control's corner. For a 200 by 24 control with a
  // caption extent of 60 at the left, it runs from 60 to 192 across and 0 to 24 down.
  CDRect bar = m_labelAbove ? MakeCDRect(m_labelExtent, 8, height, width - 8)
                            : MakeCDRect(0, m_labelExtent, height, width - 8);
  m_bar->SetRect(&bar);
}

void CGenericSlider::LayOutLabel() {
  CDRect d;
  GetDrawRect(&d);
  int tw = 0, th = 0;
  MacControlDC::GetTextSize(this, m_label->GetText(), GetFont(), tw, th, false);
  CDRect label;
  if (!m_labelAbove) {
    // Text 50 wide gives an extent of 62 when no width was set. In the branch below, the same
    // m_labelWidth serves as a height.
    m_labelExtent = m_labelWidth != 0 ? m_labelWidth : tw + 12;
    label = MakeCDRect((d.top + d.bottom - th) / 2, d.left, d.bottom, d.left + m_labelExtent);
  } else {
    m_labelExtent = m_labelWidth != 0 ? m_labelWidth : th + 12;
    label = MakeCDRect(d.top, d.left + 8, d.top + m_labelExtent, d.right);
  }
  m_label->SetRect(&label);
  // Remembers the corner used for this layout, so OnDraw can tell when the draw rectangle has
  // moved.
  m_labelOrigin = MakeCDPoint(d.top, d.left);
}

void CGenericSlider::SetFont(CDFont font) {
  CGenericButton::SetFont(font);
  m_label->SetFont(font);
}

void CGenericSlider::EnableControl(bool enable) {
  CGenericButton::EnableControl(enable);
  m_label->EnableControl(enable);
}

void CGenericSlider::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  dc->FillRect(&d, GetBackgroundColor(dc));
  // The caption is a control placed in the draw rectangle: laid out again
  // when that moved (the view was made after the layout).
  if (m_labelOrigin.v != d.top || m_labelOrigin.h != d.left) LayOutLabel();
  m_label->OnDraw(dc);
  m_bar->OnDraw(dc);
  dc->EndDraw();
}

void CGenericSlider::OnMouseDown(CDPoint* point) {
  m_bar->OnMouseDown(point);
  RedrawControl(true, false);
}

void CGenericSlider::OnMouseTrack(CDPoint* point) {
  m_bar->OnMouseTrack(point);
  RedrawControl(true, false);
}

void CGenericSlider::OnMouseUp(CDPoint* point) {
  m_bar->OnMouseUp(point);
  RedrawControl(true, false);
}

TARVELLO_NS_END
