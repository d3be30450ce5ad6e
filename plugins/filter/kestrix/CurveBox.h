// The tone-curve box of the Tone tab: the tone curve drawn over the image's
// luminance histogram, on a grid, with the neutral diagonal and a marker at
// the curve's mid point. Dragging in the box moves the mid point (kxGp);
// the dark and light points follow their sliders only.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CFilterSlider;
class CValue;
class CValueList;

namespace Grain {

class CCurveBox : public CGenericControl {
 public:
  static constexpr int kSide = 127;
  static constexpr int kTableSize = 256;

  // `value` is the curve's mid point (kxGp) of the session's current values.
  CCurveBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CCurveBox() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_BUTTON; }
  bool HasMouseEvents() override { return true; }
  bool OnSetCursor(CDPoint*) override { return false; }
  void UpdateControl() override;
  void OnDraw(MacControlDC* dc) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseMove(CDPoint* point) override;

  // The sliders of the three points (the mid point's takes the focus while
  // the box is dragged).
  void SetPointSliders(CFilterSlider* dark, CFilterSlider* mid, CFilterSlider* light);
  // The curve's deviation from the identity per 8-bit level (copied).
  void SetCurveTable(const int32_t* table);
  const int32_t* GetCurveTable() const { return m_table; }
  // The 256 counts of the histogram drawn behind the curve (not owned;
  // none draws none).
  void SetHistogram(const int64_t* counts) { m_histogram = counts; }
  int GetDragMode() const { return m_dragMode; }

  // The mid point a press at x of a box `width` wide gives: the middle
  // half of the box spans -100..100.
  static int MidPointAtPress(int x, int width);
  // The same while dragging: measured inside the two-pixel frame.
  static int MidPointAtDrag(int x, int width);
  // The columns of the histogram polygon in a plot `width` x `height`: the
  // tallest bar of the bins falling into each column (64-bit arithmetic; all
  // 0 when nothing was counted).
  static void HistogramColumns(const int64_t* counts, int width, int height, int* columns);

 private:
  int MidPoint();
  void SetMidPoint(int value);

  CValue* m_value;
  int m_dragMode;
  CFilterSlider* m_darkSlider;
  CFilterSlider* m_midSlider;
  CFilterSlider* m_lightSlider;
  const int64_t* m_histogram;
  int32_t m_table[kTableSize];
};

}  // namespace Grain
TARVELLO_NS_END
