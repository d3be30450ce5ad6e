// The two colour strips of Kestrix's dialog. CLensFilterBox shows the hue
// circle of the black-and-white lens filter with a marker at the filter's
// hue (kxFc, 0..360); CToningBox shows the split toning as the colour it
// gives each lightness, dark to light, with a marker at the balance point
// between shadows and highlights toner (kxSm, -100..100). A press or a drag
// in a strip sets its value; the linked slider takes the focus.
#pragma once

#include <cstdint>
#include <vector>

#include "FilterParameterControl.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CFilterSlider;

namespace Grain {

// What both strips share: the linked slider, the value field, the tracking
// span from press to release and the cursor over the marker.
class CColorStripBox : public CFilterParameterControl {
 public:
  CColorStripBox(CGenericControl* parent, const UIChar* text, CValue* value, int width, int height);
  ~CColorStripBox() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_BUTTON; }
  bool HasMouseEvents() override { return true; }
  void UpdateControl() override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseMove(CDPoint* point) override;

  // The box's own value field (the bound value is written as it changes).
  int GetBoxValue() const { return m_boxValue; }
  void SetBoxValue(int value) { m_boxValue = value; }
  void SetSlider(CFilterSlider* slider) { m_slider = slider; }
  CFilterSlider* GetSlider() { return m_slider; }

  // The value a press or a drag at x of a box `width` wide gives.
  virtual int ValueAt(int x, int width) = 0;
  // The marker's column in a box `width` wide (in the box's coordinates).
  virtual double MarkerAt(int width) = 0;

 protected:
  // Draws the frame, the strip (by FillStrip) and the marker.
  void DrawStrip(MacControlDC* dc, int shadowOutlines, double markerFraction);
  // Three planes of w x h bytes for the host's display in `hostMode`.
  virtual void FillStrip(int w, int h, std::vector<uint8_t>& planes, int& hostMode) = 0;
  void ApplyPosition(CDPoint* point);

  int m_boxValue;
  CFilterSlider* m_slider;
};

class CLensFilterBox : public CColorStripBox {
 public:
  static constexpr int kWidth = 264;
  static constexpr int kHeight = 20;
  CLensFilterBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CLensFilterBox() override;

  void OnDraw(MacControlDC* dc) override;
  // 0 at the inner left edge (x = 2), 360 at the inner right edge.
  int ValueAt(int x, int width) override;
  double MarkerAt(int width) override;
  // The strip's colours, hue x * 255 / w at saturation 219, lightness 127,
  // converted to RGB by the host: three planes of w bytes (one row).
  static bool StripRow(int w, std::vector<uint8_t>& rgb);

 protected:
  void FillStrip(int w, int h, std::vector<uint8_t>& planes, int& hostMode) override;
};

class CToningBox : public CColorStripBox {
 public:
  static constexpr int kWidth = 137;
  static constexpr int kHeight = 30;
  static constexpr int kTableSize = 256;
  CToningBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CToningBox() override;

  void OnDraw(MacControlDC* dc) override;
  // The middle half of the box spans -100..100, measured inside the frame.
  int ValueAt(int x, int width) override;
  double MarkerAt(int width) override;

  // The toning offsets (8-bit Cr and Cb) per 8-bit lightness (copied).
  void SetToningTables(const int32_t* greenRed, const int32_t* blueYellow);
  const int32_t* GetGreenRedTable() const { return m_greenRed; }
  const int32_t* GetBlueYellowTable() const { return m_blueYellow; }
  // The Lab colour (8-bit, a and b 128 neutral) the strip shows at column x
  // of w columns.
  void LabAt(int x, int w, uint8_t* lab);

 protected:
  void FillStrip(int w, int h, std::vector<uint8_t>& planes, int& hostMode) override;

 private:
  int32_t m_greenRed[kTableSize];
  int32_t m_blueYellow[kTableSize];
};

}  // namespace Grain
TARVELLO_NS_END
