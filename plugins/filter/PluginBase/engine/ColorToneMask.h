// One colour range of the portrait product's skin-tone mask: a centre colour
// (hue, saturation, lightness on the 0..65535 scale) with a radius, held as
// three tables of 256 weights, 0 (outside the range) to 65535 (the centre).
// Entry i stands for the value i x 256, so a lookup takes the value's high
// byte. The hue curve is a bump repeated one turn to either side, so the
// range wraps around red; saturation and lightness have one bump each.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "engine/GenericSpline.h"

TARVELLO_NS_BEGIN

class CColorToneMask : public CGenericSpline {
 public:
  static constexpr int kEntries = 256;
  // Positions of a full turn (and of the saturation and lightness scales).
  static constexpr int kScale = 65536;

  // Zeroed tables, kept inside the object: a mask built for every tile and
  // entry costs no allocation.
  CColorToneMask();
  ~CColorToneMask() override = default;
  CColorToneMask(const CColorToneMask&) = delete;
  CColorToneMask& operator=(const CColorToneMask&) = delete;

  virtual int GetH() { return m_Hue; }
  virtual int* GetHPtr() { return &m_Hue; }
  virtual void SetH(int hue) { m_Hue = hue; }
  virtual int GetS() { return m_Saturation; }
  virtual int* GetSPtr() { return &m_Saturation; }
  virtual void SetS(int saturation) { m_Saturation = saturation; }
  virtual int GetL() { return m_Lightness; }
  virtual int* GetLPtr() { return &m_Lightness; }
  virtual void SetL(int lightness) { m_Lightness = lightness; }
  virtual int GetRadius() { return m_Radius; }
  virtual int* GetRadiusPtr() { return &m_Radius; }
  virtual void SetRadius(int radius) { m_Radius = radius; }

  const int32_t* GetHueTable() const { return m_HueTable; }
  const int32_t* GetSaturationTable() const { return m_SaturationTable; }
  const int32_t* GetLightnessTable() const { return m_LightnessTable; }

  // Records the centre and radius and fills the tables. The hue bump is
  // HueWidth(radius, latitude) wide on either side, the saturation bump
  // 2 x radius and the lightness bump radius. Callers skip it for a radius
  // of 0 or less (the tables then stay zero).
  void Init(int hue, int saturation, int lightness, int radius, int latitude);

  // trunc((radius / 128) x (0.2 latitude + 0.02 (128 - latitude))) in single
  // precision: a fifth of the radius at latitude 128, a fiftieth at 0.
  static int HueWidth(int radius, int latitude);

  // The hue bump at x on a wheel of n positions: n - 1 at the centre and one
  // turn to either side, 0 at centre +- width (and beyond, except for the
  // spline's small swings). The spline is solved into buffer (at least
  // kMaxKnots doubles) when first is set and reused otherwise. Truncated
  // toward zero.
  static int CalcHValues(double* buffer, bool first, int n, int x, int centre, int width);
  // The single bump at x: n - 1 at the centre, held at 0 from centre +-
  // width outward. Truncated toward zero; small negative values occur.
  static int CalcSLValues(double* buffer, bool first, int n, int x, int centre, int width);

 private:
  int32_t* m_HueTable;
  int32_t* m_SaturationTable;
  int32_t* m_LightnessTable;
  int m_Hue = 0;
  int m_Saturation = 0;
  int m_Lightness = 0;
  int m_Radius = 0;
  int32_t m_Storage[3][kEntries];
};

TARVELLO_NS_END
