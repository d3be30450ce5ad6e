// CSkinColorSampleBox: a small swatch of one colour, given as 8-bit hue,
// saturation and luminance and painted by the HSL colour bed, in a white
// outline. It shows black while its owner says there is no skin colour to
// show (from construction until the owner clears the flag).
#pragma once

#include "ui/HSLColorBed.h"
#include "ui/StaticBox.h"

TARVELLO_NS_BEGIN

class CSkinColorSampleBox : public CStaticBox, protected CGenericHSLColorBed {
 public:
  // 20 x 20, black; the caption is the tool tip.
  CSkinColorSampleBox(CGenericControl* parent, const UIChar* text);
  ~CSkinColorSampleBox() override;

  void OnDraw(MacControlDC* dc) override;
  // The box's colour, the same at every position: each byte x 256.
  void GetHSL(CDRect* rect, int x, int y, int& h, int& s, int& l) override;

  // The colour (0..255 each) and whether the box shows black instead; the
  // owner sets them and then redraws the box.
  int GetHue() const { return m_hue; }
  void SetHue(int hue) { m_hue = hue; }
  int GetSaturation() const { return m_saturation; }
  void SetSaturation(int saturation) { m_saturation = saturation; }
  int GetLuminance() const { return m_luminance; }
  void SetLuminance(int luminance) { m_luminance = luminance; }
  bool IsBlack() const { return m_black; }
  void SetBlack(bool black) { m_black = black; }

 private:
  int m_hue;
  int m_saturation;
  int m_luminance;
  bool m_black;
};

TARVELLO_NS_END
