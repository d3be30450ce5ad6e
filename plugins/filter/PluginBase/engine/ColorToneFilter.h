// Per-pixel tone and colour adjustment: a luminance tone curve from nine
// tone settings and per-hue hue, saturation and lightness tables from the
// seven colour settings, applied in 16-bit HSL. The four 65,536-entry tables
// are lent by the engine's work memory.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "engine/FilterMemory.h"
#include "engine/GenericSpline.h"

TARVELLO_NS_BEGIN

class CColorToneFilter : public CGenericSpline {
 public:
  static constexpr int kTableSize = 65536;

  CColorToneFilter() = default;
  ~CColorToneFilter() override = default;

  virtual int32_t* GetHTable() { return m_hue; }
  virtual void SetHTable(int32_t* table) { m_hue = table; }
  virtual int32_t* GetSTable() { return m_saturation; }
  virtual void SetSTable(int32_t* table) { m_saturation = table; }
  virtual int32_t* GetLTable() { return m_lightness; }
  virtual void SetLTable(int32_t* table) { m_lightness = table; }
  virtual int32_t* GetYContrast() { return m_luminance; }
  virtual void SetYContrast(int32_t* table) { m_luminance = table; }
  virtual int GetHueShift() { return m_hueShift; }
  virtual int* GetHueShiftPtr() { return &m_hueShift; }
  virtual void SetHueShift(int shift) { m_hueShift = shift; }

  // Binds the four tables of level 0 of the work memory and zeroes them.
  // Returns false (and binds nothing) when the memory has no tone tables.
  bool InitArrays(ZPFILTERMEMORY* memory);
  // Binds the tables as they are (already built for the same settings).
  bool BindArrays(ZPFILTERMEMORY* memory);

  // Fills the luminance table. The three points run -256..256 (0 puts the
  // knot in the middle of its range); the six other values are signed with
  // 0 neutral.
  void InitTone(int lightPoint, int greyPoint, int darkPoint, int shadowContrast, int contrast,
                int highlightContrast, int shadowBrightness, int brightness,
                int highlightBrightness);

  // Fills the hue, saturation and lightness tables and records the hue
  // shift. Hues and saturations of red, orange, yellow, green, cyan, blue,
  // magenta; lightness of red, yellow, green, cyan, blue, magenta.
  void InitColor(int hueRed, int hueOrange, int hueYellow, int hueGreen, int hueCyan,
                 int hueBlue, int hueMagenta, int satRed, int satOrange, int satYellow,
                 int satGreen, int satCyan, int satBlue, int satMagenta, int lightRed,
                 int lightYellow, int lightGreen, int lightCyan, int lightBlue,
                 int lightMagenta, int hueShift);

  // Adjusts one pixel of 0..65535 samples in place.
  void BrightnessContrastSaturationPixel(int& r, int& g, int& b, bool monochrome) const;

  // Brightness offset at x through (0, shadow), (grey -/+ 1, midtone),
  // (max, highlight); dark and light are not used.
  int CalcBrightness(int x, int dark, int light, int grey, int max, double midtone,
                     double shadow, double highlight) const;
  int CalcBrightnessContrast(double* buffer, bool first, int x, int dark, int light, int grey,
                             int max, double midtone, double shadow, double highlight,
                             int darkValue, int lightValue) const;
  int CalcHSLValues(double* buffer, bool first, int n, int x, int red, int orange, int yellow,
                    int green, int cyan, int blue, int magenta, bool doublePositive) const;

  // Knot positions of the tone curve for the three points, kept strictly
  // inside 0 < dark < grey < light < 65535 so the spline is well defined.
  static void ToneKnots(int lightPoint, int greyPoint, int darkPoint, int& dark, int& grey,
                        int& light);

 private:
  void FillHueTable(int32_t* table, const int values[7], bool doublePositive) const;

  int32_t* m_hue = nullptr;
  int32_t* m_saturation = nullptr;
  int32_t* m_lightness = nullptr;
  int32_t* m_luminance = nullptr;
  int m_hueShift = 0;
};

TARVELLO_NS_END
