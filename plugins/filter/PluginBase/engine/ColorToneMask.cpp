/*
 * Builds the three weight tables of one colour range by sampling spline curves that peak at the
 * centre value. Init stores the settings, derives the hue width and fills the tables in turn
 * through one shared spline buffer. Each loop solves its own curve at entry 0 and reuses that
 * solution for its other entries, so the loops must not be interleaved.
 */
#include "engine/ColorToneMask.h"

#include <algorithm>
#include <cstring>

TARVELLO_NS_BEGIN

CColorToneMask::CColorToneMask()
    : m_HueTable(m_Storage[0]), m_SaturationTable(m_Storage[1]), m_LightnessTable(m_Storage[2]) {
  std::memset(m_Storage, 0, sizeof(m_Storage));
}

int CColorToneMask::HueWidth(int radius, int latitude) {
  // The result is cut to a whole number: radius 1003 at latitude 128 gives 200.6, so 200. Radius 4
  // gives at most 0.8, so 0, and Init then writes a hue table of zeros.
  const float w = (static_cast<float>(radius) * 0.0078125f) *
                  (static_cast<float>(latitude) * 0.2f + static_cast<float>(128 - latitude) * 0.02f);
  return static_cast<int>(w);
}

int CColorToneMask::CalcHValues(double* buffer, bool first, int n, int x, int centre, int width) {
  const double c = centre;
  const double w = width;
  const double half = n / 2;
  const double top = n - 1;
  const double kx[13] = {-3.0 * n + 1, c - w - n, c - n, c + w - n, c - half, c - w, c,
                         c + w,        c + half,  c - w + n, c + n, c + w + n, 3.0 * n - 1};
  // The peaks stand at c - n, c and c + n, so a centre near 0 also raises the weights just below a
  // full turn.
  const double ky[13] = {0, 0, top, 0, 0, 0, top, 0, 0, 0, top, 0, 0};
  if (first) Solve(kx, ky, 13, 0.0, 0.0, buffer);
  return static_cast<int>(Evaluate(kx, ky, buffer, 13, x));
}

int CColorToneMask::CalcSLValues(double* buffer, bool first, int n, int x, int centre, int width) {
  const double c = centre;
  const double w = width;
  const double kx[7] = {-3.0 * n + 1, c - w - 1, c - w, c, c + w, c + w + 1, 3.0 * n - 1};
  const double ky[7] = {0, 0, 0, static_cast<double>(n - 1), 0, 0, 0};
  if (first) Solve(kx, ky, 7, 0.0, 0.0, buffer);
  return static_cast<int>(Evaluate(kx, ky, buffer, 7, x));
}

void CColorToneMask::Init(int hue, int saturation, int lightness, int radius, int latitude) {
  SetH(hue);
  SetS(saturation);
  SetL(lightness);
  SetRadius(radius);
  double buffer[kMaxKnots];
  // The hue knots stay in order only while 0 < width < half a turn; a width
  // of 0 would put knots on one another (and the curve is then 0 anyway).
  const int hueWidth = std::min(HueWidth(GetRadius(), latitude), kScale / 2 - 1);
  if (hueWidth > 0) {
    for (int i = 0; i < kEntries; ++i) {
      m_HueTable[i] = std::max(CalcHValues(buffer, i == 0, kScale, i * 256, GetH(), hueWidth), 0);
    }
  } else {
    std::fill(m_HueTable, m_HueTable + kEntries, 0);
  }
  const int r = GetRadius();
  if (r <= 0) return;  // the saturation and lightness knots would coincide
  for (int i = 0; i < kEntries; ++i) {
    m_SaturationTable[i] = CalcSLValues(buffer, i == 0, kScale, i * 256, GetS(), 2 * r);
  }
  for (int i = 0; i < kEntries; ++i) {
    m_LightnessTable[i] = CalcSLValues(buffer, i == 0, kScale, i * 256, GetL(), r);
  }
}

TARVELLO_NS_END
