// CGenericHSLColorBed: a rectangle painted pixel by pixel from colours a
// derived control gives as hue, saturation and lightness. The bed converts
// each colour to RGB into an 8-bit image of its own and shows that image
// through the application's image data provider, so that it is drawn with
// the same colour handling as the preview. The skin colour boxes and the
// skin colour sample box paint on it.
#pragma once

#include <cstdint>

#include "core/Image.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class MacControlDC;

class CGenericHSLColorBed {
 public:
  CGenericHSLColorBed();
  CGenericHSLColorBed(const CGenericHSLColorBed&) = delete;
  CGenericHSLColorBed& operator=(const CGenericHSLColorBed&) = delete;

  // The image the bed draws into.
  virtual CImage* GetImage() { return &m_image; }
  // Takes the geometry of another image (its tiles are not shared).
  virtual void SetImage(CImage& image) { m_image = image; }
  // Deletes the image's tiles.
  virtual ~CGenericHSLColorBed();

  // Paints the bed in the rectangle (drawing-rectangle coordinates of the
  // context's control): every pixel gets the colour GetHSL gives for it.
  // Nothing is drawn without the application's image data provider.
  virtual void DrawColorBed(MacControlDC* dc, CDRect* rect);
  // The colour of the pixel at column x, row y of a bed of the rectangle's
  // size; each component 0..65535 (hue: a full turn).
  virtual void GetHSL(CDRect* rect, int x, int y, int& h, int& s, int& l) = 0;

  // The standard HSL model, in doubles: each channel as the byte the bed
  // stores, (int)(channel x 65535) >> 8.
  static void HSLToRGB(int h, int s, int l, uint8_t& red, uint8_t& green, uint8_t& blue);

 protected:
  CImage m_image;
};

TARVELLO_NS_END
