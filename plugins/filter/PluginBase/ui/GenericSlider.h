// A plain slider with a caption, bound to a value of its own (not to a
// parameter): the filter dialog's thumbnail size slider, for one. Every value
// its bar sets reaches OnValueChanged(int).
#pragma once

#include "ui/GenericButton.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CGenericSlider;
class CSliderBar;

// The slider's holder: writes the slider's own value, then tells the slider.
class CGenericSliderValueHolder : public CValueHolder {
 public:
  CGenericSliderValueHolder(CGenericSlider* slider, CValue* value) : CValueHolder(value, VF_Plain), m_slider(slider) {}
  ~CGenericSliderValueHolder() override;
  void SetInt(int value) override;

 private:
  CGenericSlider* m_slider;
};

class CGenericSlider : public CGenericButton {
 public:
  // labelWidth 0: the caption's text width + 12; labelAbove puts the caption
  // over the bar instead of at its left.
  CGenericSlider(CGenericControl* parent, const UIChar* text, int labelWidth, bool labelAbove);
  ~CGenericSlider() override;

  void SetRect(CDRect* rect) override;
  void SetFont(CDFont font) override;
  void EnableControl(bool enable) override;
  void OnDraw(MacControlDC* dc) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;

  // Every value the bar sets; empty here.
  virtual void OnValueChanged(int) {}

  void SetLimits(int minValue, int maxValue);
  // Sets the value without calling OnValueChanged.
  void SetValue(int value);
  int GetValue() { return m_ownValue.GetInt(); }
  CValue* GetOwnValue() { return &m_ownValue; }
  CFilterLabel* GetLabel() { return m_label; }
  CSliderBar* GetBar() { return m_bar; }

 private:
  // Places the caption in the draw rectangle and notes the room it takes.
  void LayOutLabel();

  CFilterLabel* m_label;
  int m_labelWidth;
  CSliderBar* m_bar;
  int m_labelExtent;
  CDPoint m_labelOrigin;
  CValue m_ownValue;
  CGenericSliderValueHolder m_holder;
  bool m_labelAbove;
};

TARVELLO_NS_END
