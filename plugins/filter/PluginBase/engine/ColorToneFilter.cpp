/*
 * Adjusts 16-bit RGB pixels through lookup tables indexed by lightness and hue. InitArrays or
 * BindArrays points the object at four tables in level 0 of the work memory; InitTone and
 * InitColor then fill them by sampling curves and averaging between samples.
 * BrightnessContrastSaturationPixel converts a pixel to HSL, applies the luminance, saturation and
 * hue entries and converts back. The tables are borrowed, so the object must be bound again once
 * that memory is freed.
 */
#include "engine/ColorToneFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/ColorTables.h"

TARVELLO_NS_BEGIN

bool CColorToneFilter::BindArrays(ZPFILTERMEMORY* memory) {
  if (memory == nullptr) return false;
  ZPFILTERLEVEL& level = memory->level[0];
  // All four tables are checked before the first is bound, so a failed call leaves earlier
  // bindings as they were.
  if (level.hueTable == nullptr || level.saturationTable == nullptr ||
      level.lightnessTable == nullptr || level.luminanceTable == nullptr) {
    return false;
  }
  SetHTable(level.hueTable);
  SetSTable(level.saturationTable);
  SetLTable(level.lightnessTable);
  SetYContrast(level.luminanceTable);
  return true;
}

bool CColorToneFilter::InitArrays(ZPFILTERMEMORY* memory) {
  if (!BindArrays(memory)) return false;
  for (int32_t* table : {m_hue, m_saturation, m_lightness, m_luminance}) {
    // Zeros are neutral: a luminance or hue offset of 0 and a saturation factor of 1024/1024.
    std::memset(table, 0, kTableSize * sizeof(int32_t));
  }
  return true;
}

// InitTone uses this to place its dark and light knots. grey must lie strictly between 0 and max,
// as grey and max - grey are divisors, and x within 0..max, or the clamp bounds would cross.
int CColorToneFilter::CalcBrightness(int x, int /*dark*/, int /*light*/, int grey, int max,
                                     double midtone, double shadow, double highlight) const {
  const double kx[4] = {0.0, static_cast<double>(grey - 1), static_cast<double>(grey + 1),
                        static_cast<double>(max)};
  const double ky[4] = {shadow, midtone, midtone, highlight};
  double y2[4];
  Solve(kx, ky, 4, midtone / grey, -midtone / (max - grey), y2);
  const double y = Evaluate(kx, ky, y2, 4, x);
  // Limits the offset to the distance to the nearer end, so x plus the offset stays in 0..max: at
  // x 100, -500 becomes -100.
  const double m = std::min(x, max - x);
  return static_cast<int>(std::clamp(y, -m, m));
}

int CColorToneFilter::CalcBrightnessContrast(double* buffer, bool first, int x, int dark,
                                             int light, int grey, int max, double midtone,
                                             double shadow, double highlight, int darkValue,
                                             int lightValue) const {
  // The qualified name reaches the namespace function; unqualified, this member would call itself
  // without end.
  return TARVELLO_NS::CalcBrightnessContrast(buffer, first, x, dark, light, grey, max, midtone,
                                             shadow, highlight, darkValue, lightValue);
}

int CColorToneFilter::CalcHSLValues(double* buffer, bool first, int n, int x, int red,
                                    int orange, int yellow, int green, int cyan, int blue,
                                    int magenta, bool doublePositive) const {
  return TARVELLO_NS::CalcHSLValues(buffer, first, n, x, red, orange, yellow, green, cyan, blue,
                                    magenta, doublePositive);
}

void CColorToneFilter::ToneKnots(int lightPoint, int greyPoint, int darkPoint, int& dark,
                                 int& grey, int& light) {
  // With all three points at 0, grey is 32767, dark 16383 and light 49151.
  grey = static_cast<int>(greyPoint * 127.99609375 + 32767.0);
  // Points at the ends of their ranges would put two knots on one position;
  // keep every knot at least one step from its neighbours.
  grey = std::clamp(grey, 2, 65533);
  dark = static_cast<int>((darkPoint * 0.001953125 + 0.5) * grey);
  dark = std::clamp(dark, 1, grey - 1);
  light = grey + static_cast<int>((lightPoint * 0.001953125 + 0.5) * (65535 - grey));
  light = std::clamp(light, grey + 1, 65534);
}

void CColorToneFilter::InitTone(int lightPoint, int greyPoint, int darkPoint,
                                int shadowContrast, int contrast, int highlightContrast,
                                int shadowBrightness, int brightness,
                                int highlightBrightness) {
  if (m_luminance == nullptr) return;
  int dark;
  int grey;
  int light;
  ToneKnots(lightPoint, greyPoint, darkPoint, dark, grey, light);
  // The factors are about 1/288 and 1/600: a brightness of 10 gives about 2275, a shadow or
  // highlight brightness of 10 about 1092.
  const double midtone = static_cast<float>(brightness * 65535) * 0.0034722222f;
  const double shadow = static_cast<float>(shadowBrightness * 65535) * 0.0016666667f;
  const double highlight = static_cast<float>(highlightBrightness * 65535) * 0.0016666667f;
  const int darkBase = CalcBrightness(dark, dark, light, grey, 65535, midtone, shadow, highlight);
  const int lightBase =
      CalcBrightness(light, dark, light, grey, 65535, midtone, shadow, highlight);
  // Positive contrast lowers the dark value and raises the light one, starting from the brightness
  // curve. Contrasts summing to 10 give 655350 x 0.00078125, cut to 511.
  const int darkValue =
      darkBase - static_cast<int>((shadowContrast + contrast) * 65535 * 0.00078125);
  const int lightValue =
      lightBase + static_cast<int>((contrast + highlightContrast) * 65535 * 0.00078125);
  double buffer[kMaxKnots];
  int32_t* table = m_luminance;
  for (int x = 0; x <= 65534; x += 2) {
    // Only the call at x 0 passes first as true, and buffer holds nothing before it, so the loop
    // has to start there.
    table[x] = CalcBrightnessContrast(buffer, x == 0, x, dark, light, grey, 65535, midtone,
                                      shadow, highlight, darkValue, lightValue);
    // Odd entries take the mean of their even neighbours, rounded down: 5 and 8 give 6.
    if (x >= 2) table[x - 1] = (table[x] + table[x - 2]) >> 1;
  }
}

// Evaluates the curve at every fourth hue to save calls; the three entries between two samples
// share their mean. With 100 at entry 0 and 200 at entry 4, entries 1 to 3 become 150.
void CColorToneFilter::FillHueTable(int32_t* table, const int v[7], bool doublePositive) const {
  double buffer[kMaxKnots];
  for (int x = 0; x <= 65532; x += 4) {
    table[x] = CalcHSLValues(buffer, x == 0, kTableSize, x, v[0], v[1], v[2], v[3], v[4], v[5],
                             v[6], doublePositive);
    if (x >= 4) {
      const int32_t mid = (table[x] + table[x - 4]) >> 1;
      table[x - 3] = table[x - 2] = table[x - 1] = mid;
    }
  }
  // The last three entries have no sample to their right, so they copy the final one.
  table[65533] = table[65534] = table[65535] = table[65532];
}

void CColorToneFilter::InitColor(int hueRed, int hueOrange, int hueYellow, int hueGreen,
                                 int hueCyan, int hueBlue, int hueMagenta, int satRed,
                                 int satOrange, int satYellow, int satGreen, int satCyan,
                                 int satBlue, int satMagenta, int lightRed, int lightYellow,
                                 int lightGreen, int lightCyan, int lightBlue, int lightMagenta,
                                 int hueShift) {
  if (m_hue != nullptr) {
    const int hues[7] = {hueRed, hueOrange, hueYellow, hueGreen, hueCyan, hueBlue, hueMagenta};
    FillHueTable(m_hue, hues, false);
  }
  if (m_saturation != nullptr) {
    const int sats[7] = {satRed, satOrange, satYellow, satGreen, satCyan, satBlue, satMagenta};
    FillHueTable(m_saturation, sats, true);
  }
  if (m_lightness != nullptr) {
    // Orange has no lightness setting of its own; its slot takes the midpoint of red and yellow,
    // such as 15 for 10 and 21.
    const int lights[7] = {lightRed,  (lightRed + lightYellow) / 2, lightYellow, lightGreen,
                           lightCyan, lightBlue,                    lightMagenta};
    FillHueTable(m_lightness, lights, false);
  }
  SetHueShift(hueShift);
}

// Samples must already lie in 0..65535, because the lightness derived from them indexes a table
// unchecked. A table that is not bound counts as neutral.
void CColorToneFilter::BrightnessContrastSaturationPixel(int& r, int& g, int& b,
                                                         bool monochrome) const {
  const int max = std::max(r, std::max(g, b));
  const int min = std::min(r, std::min(g, b));
  const int l = (max + min) >> 1;
  int64_t s = 0;
  // A max of 1 with a min of 0 gives l 0, hence the separate test. When max and min differ, l is
  // at most 65534, so 65535 - l is never 0.
  if (l != 0 && max != min) {
    const int64_t spread = static_cast<int64_t>(max - min) * 32768;
    s = (l <= 32767) ? spread / l : spread / (65535 - l);
  }
  int64_t h = 0;
  if (max != min) {
    const int d = max - min;
    if (max == r) {
      // A sixth of the wheel is 10922 steps, with red at 0, green at 21845 and blue at 43690. Hues
      // just below red come out negative and move up a turn.
      h = static_cast<int64_t>(g - b) * 10922 / d;
      if (g < b) h += 65535;
    } else if (max == g) {
      h = static_cast<int64_t>(b - r) * 10922 / d + 21845;
    } else {
      h = static_cast<int64_t>(r - g) * 10922 / d + 43690;
    }
  }
  if (h > 65535) h = 65535;
  if (s > 65535) s = 65535;
  const int hi = static_cast<int>(h);

  int lum = l + (m_luminance != nullptr ? m_luminance[l] : 0);
  lum = std::clamp(lum, 0, 65535);
  const int32_t satTerm = m_saturation != nullptr ? m_saturation[hi] : 0;
  // Fixed point with 1024 as one: a table entry of 8192 doubles the saturation, -8192 removes it.
  int64_t sat = (s * ((satTerm >> 3) + 1024)) >> 10;
  sat = std::clamp<int64_t>(sat, 0, 65535);
  int hue = hi + (m_hue != nullptr ? m_hue[hi] : 0);
  // 0 and 65535 are the same red, so a turn is 65535 steps: 65536 becomes 1 and -1 becomes 65534.
  if (hue >= 65536) hue -= 65535;
  if (hue < 0) hue += 65535;

  constexpr double k = 1.5259021896696422e-05;
  const double lf = lum * k;
  double rf;
  double gf;
  double bf;
  if (sat == 0) {
    rf = gf = bf = lf;
  } else {
    const double hf = hue * k;
    const double sf = static_cast<double>(sat) * k;
    const double q = (lf < 0.5) ? lf * (1.0 + sf) : (static_cast<double>(sat) + lum) * k - sf * lf;
    const double p = lum * (2.0 / 65535.0) - q;
    auto channel = [p, q](double t) {
      if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
      if (t < 0.5) return q;
      if (t < 2.0 / 3.0) return p + (q - p) * 6.0 * (2.0 / 3.0 - t);
      return p;
    };
    double tr = hf + 1.0 / 3.0;
    if (tr > 1.0) tr -= 1.0;
    double tb = hf - 1.0 / 3.0;
    if (tb < 0.0) tb += 1.0;
    rf = channel(tr);
    gf = channel(hf);
    bf = channel(tb);
  }
  r = static_cast<int>(rf * 65535.0);
  g = static_cast<int>(gf * 65535.0);
  b = static_cast<int>(bf * 65535.0);
  if (monochrome) r = g = b = (r + g + b) / 3;
}

TARVELLO_NS_END
