/*
 * Turns a settings record into lookup tables and converts 16-bit pixels between RGB, HSL and polar
 * Lab. PreCalculateYContrast drives the table side: it derives knots and values from the record,
 * and the Sub functions run a spline through them and sample it at each table position. These
 * builders share one spline cache, which holds a single curve at a time, so each table has to be
 * filled from position 0 to its end before the next begins. ToneTablesMatch then compares the
 * settings behind existing tables with those of another record. The pixel conversions stand apart
 * from the tables and work in place on groups of four values.
 */
#include "ToneMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/ColorTables.h"
#include "engine/ColorToneFilter.h"
#include "engine/GenericSpline.h"

TARVELLO_NS_BEGIN
namespace Grain {

// Read by the PreCalculateYContrastSub overload that takes no points. PreCalculateYContrast passes
// the record's own points instead, so its tables do not depend on these.
int32_t gGreyPoint = 0;
int32_t gBlackPoint = 0;
int32_t gWhitePoint = 0;

namespace {

// Chroma ends of the toning values: the largest Cr or Cb (Q) and the most
// negative (P) on the 16-bit and the 8-bit scales.
constexpr int kToningQ16 = 22479;
constexpr int kToningP16 = -22471;
constexpr int kToningQ8 = 11196;
constexpr int kToningP8 = -11192;

// Positions of the tone curve's knots for the three points (-128..128).
struct ToneKnots {
  int mid;
  int dark;
  int light;
};

// Places mid between a quarter and three quarters of the range, then dark and light likewise
// within the sections below and above it, which keeps dark < mid < light for points of -128..128.
// With range 255 and all points 0, mid is 127, dark 63 (63.5 cut) and light 191.
ToneKnots KnotsOf(int range, int greyPoint, int blackPoint, int whitePoint) {
  const double mid = (range >> 1) / 128.0 * (greyPoint * 0.5 + 128.0);
  const double dark = (blackPoint / 512.0 + 0.5) * mid;
  const double light = mid + (whitePoint / 512.0 + 0.5) * (range - mid);
  return ToneKnots{static_cast<int>(mid), static_cast<int>(dark), static_cast<int>(light)};
}

// A zero divisor gives 0, so a section of no width yields a flat end instead of a division by
// zero.
int TruncDiv(int a, int b) { return b != 0 ? a / b : 0; }

// The settings of the record the tables depend on, in a fixed order.
constexpr int kToneInputs = 62;
// Writes 17 single settings and 9 * 5 per-colour ones, 62 in all. A setting that newly influences
// a table has to be added here and counted in kToneInputs, or ToneTablesMatch would accept stale
// tables.
void ToneInputs(const ZPNOISEFILTER& r, int32_t out[kToneInputs]) {
  int i = 0;
  for (int32_t v : {r.curveMidPoint, r.curveDarkPoint, r.curveLightPoint, r.shadowsBrightness,
                    r.shadowsContrast, r.midtonesBrightness, r.midtonesContrast,
                    r.highlightsBrightness, r.highlightsContrast, r.monochrome,
                    r.shadowsToningGreenRed, r.shadowsToningBlueYellow, r.shadowsToningStrength,
                    r.highlightsToningGreenRed, r.highlightsToningBlueYellow,
                    r.highlightsToningStrength, r.splitToningMidPoint})
    out[i++] = v;
  // Entries 3 and 8 feed none of the tables, so a change in them costs a mismatch but alters no
  // curve.
  for (int k = 0; k < 9; ++k) {
    out[i++] = r.rangeHue[k];
    out[i++] = r.rangeSaturation[k];
    out[i++] = r.rangeBrightness[k];
    out[i++] = r.monoBalance[k];
    out[i++] = r.monoResponse[k];
  }
}

}  // namespace

int CalcBrightness(int x, int midPoint, int range, double midBrightness, double shadowsBrightness,
                   double highlightsBrightness) {
  const CColorToneFilter curve;
  return curve.CalcBrightness(x, 0, 0, midPoint, range, midBrightness, shadowsBrightness,
                              highlightsBrightness);
}

void PreCalculateYContrastSub(double* cache, int range, int32_t* table, int greyPoint,
                              int blackPoint, int whitePoint, int shadowsContrast,
                              int midtonesContrast, int highlightsContrast, int shadowsBrightness,
                              int midtonesBrightness, int highlightsBrightness) {
  const ToneKnots k = KnotsOf(range, greyPoint, blackPoint, whitePoint);
  // Brightness is scaled to the range so that the 8-bit and 16-bit curves have the same shape. On
  // range 255 a setting of 256 gives about 226.7 for the midtones and 108.8 for shadows or
  // highlights.
  const double bm = midtonesBrightness * static_cast<double>(range) / 288.0;
  const double bs = shadowsBrightness * static_cast<double>(range) / 600.0;
  const double bh = highlightsBrightness * static_cast<double>(range) / 600.0;
  // Positive contrast lowers the curve at the dark knot and raises it at the light one. The
  // midtones contrast enters both and so steepens the middle. On range 255, shadows and midtones
  // contrasts that sum to 100 lower the dark value by 19 (19.92 cut).
  const int darkValue = CalcBrightness(k.dark, k.mid, range, bm, bs, bh) -
                        static_cast<int>(range * (shadowsContrast + midtonesContrast) * 0.00078125);
  const int lightValue = CalcBrightness(k.light, k.mid, range, bm, bs, bh) +
                         static_cast<int>(range * (midtonesContrast + highlightsContrast) * 0.00078125);
  // The flag x == 0 marks the first entry, and the cache carries the spline on to the later ones,
  // so the loop has to start at 0. The table needs range + 1 entries.
  for (int x = 0; x <= range; ++x)
    table[x] = CalcBrightnessContrast(cache, x == 0, x, k.dark, k.light, k.mid, range, bm, bs, bh,
                                      darkValue, lightValue);
}

void PreCalculateYContrastSub(double* cache, int range, int32_t* table, int shadowsContrast,
                              int midtonesContrast, int highlightsContrast, int shadowsBrightness,
                              int midtonesBrightness, int highlightsBrightness) {
  PreCalculateYContrastSub(cache, range, table, gGreyPoint, gBlackPoint, gWhitePoint, shadowsContrast,
                           midtonesContrast, highlightsContrast, shadowsBrightness, midtonesBrightness,
                           highlightsBrightness);
}

void PreCalculateToningSub(double* cache, int range, int32_t* table, int shadowsValue,
                           int highlightsValue, int midPoint) {
  // On range 255 a mid point of -128, 0 or 128 puts the split at 63, 127 or 191, strictly inside
  // the range, so the three knots stay in rising order.
  const int split = (range * (midPoint + 256)) >> 9;
  const int mean = (shadowsValue + highlightsValue) >> 1;
  const double kx[3] = {0.0, static_cast<double>(split), static_cast<double>(range)};
  const double ky[3] = {static_cast<double>(shadowsValue), static_cast<double>(mean),
                        static_cast<double>(highlightsValue)};
  // The quotients are whole numbers held to -1..1, so an end value stays 0 unless the curve
  // changes by at least the width of its section.
  const int start = std::clamp(TruncDiv(mean - shadowsValue, split), -1, 1);
  const int end = std::clamp(TruncDiv(mean - highlightsValue, range - split), -1, 1);
  // Solving here replaces whatever curve the cache held, so both chroma curves can use the same
  // cache one after the other.
  CGenericSpline::Solve(kx, ky, 3, start, end, cache);
  for (int x = 0; x <= range; ++x) table[x] = static_cast<int32_t>(CGenericSpline::Evaluate(kx, ky, cache, 3, x));
}

// The sign of greenRed carries over to Cr, while that of blueYellow is reversed in Cb. A strength
// of 1024 keeps the full value: on the 8-bit scale, greenRed 64 gives 11196 * 64 / 128 = 5598, and
// strength 512 halves that to 2799.
void ToningValues(int greenRed, int blueYellow, int strength, bool eightBit, int* cr, int* cb) {
  const int q = eightBit ? kToningQ8 : kToningQ16;
  const int p = eightBit ? kToningP8 : kToningP16;
  const int g = greenRed;
  const int y = blueYellow;
  // Each branch shifts a product that is not negative and applies the sign afterwards, so both
  // directions round toward zero at this step.
  const int c = g < 1 ? -((g * p) >> 7) : (q * g) >> 7;
  const int b = y < 0 ? (-y * q) >> 7 : -((-y * p) >> 7);
  *cr = (c * strength) >> 10;
  *cb = (b * strength) >> 10;
}

// The knots run from -60 to 419.9 degrees, past both ends of the wheel, so the spline bends near
// red as it does elsewhere. Red, yellow, green, cyan, blue and magenta each have a pair of knots
// 0.2 degrees apart with equal values, which holds the curve at the setting there. Calls with
// first false reuse the cached solution and need the same colours, size and shift as the call that
// solved it.
int CalcHSLValues(double* cache, bool first, int tableSize, int x, int red, int orange,
                  int yellow, int green, int cyan, int blue, int magenta, bool doublePositive,
                  bool shift) {
  static constexpr double kDegrees[24] = {-60.0,  -30.0, -0.1,  0.1,   30.0,  59.9,  60.1,  90.0,
                                          119.9,  120.1, 150.0, 179.9, 180.1, 210.0, 239.9, 240.1,
                                          270.0,  299.9, 300.1, 330.0, 359.9, 360.1, 390.0, 419.9};
  // The halving is done in whole numbers before the conversion, so 3 and 4 give 3.0.
  auto mean = [](int a, int b) { return static_cast<double>((a + b) / 2); };
  const double ky[24] = {static_cast<double>(magenta), mean(red, magenta),  static_cast<double>(red),
                         static_cast<double>(red),     static_cast<double>(orange),
                         static_cast<double>(yellow),  static_cast<double>(yellow),
                         mean(yellow, green),          static_cast<double>(green),
                         static_cast<double>(green),   mean(green, cyan),
                         static_cast<double>(cyan),    static_cast<double>(cyan),
                         mean(cyan, blue),             static_cast<double>(blue),
                         static_cast<double>(blue),    mean(blue, magenta),
                         static_cast<double>(magenta), static_cast<double>(magenta),
                         mean(red, magenta),           static_cast<double>(red),
                         static_cast<double>(red),     mean(red, yellow),
                         static_cast<double>(yellow)};
  const double scale = tableSize / 360.0;
  double kx[24];
  // Even when shifted, the first knot lies at -40 degrees and the last at 449.9, so positions 0 to
  // tableSize stay covered.
  for (int i = 0; i < 24; ++i) kx[i] = (kDegrees[i] + (shift ? (i >= 14 ? 30.0 : 20.0) : 0.0)) * scale;
  if (first) CGenericSpline::Solve(kx, ky, 24, 0.0, 0.0, cache);
  const double s = CGenericSpline::Evaluate(kx, ky, cache, 24, x);
  // With doublePositive a spline value of 50 gives 6400 but -50 gives -3200; without it they give
  // 3200 and -3200.
  if (doublePositive && s > 0.0) return static_cast<int>(128.0 * s);
  return static_cast<int>(64.0 * s);
}

void PreCalcHSLSub(GRAINTONETABLES* tables, int bits, const int hues[7], const int saturations[7],
                   const int lightnesses[7], bool shiftKnots) {
  const int size = (bits == 8 || bits == 24) ? 256 : kHueTableSize;
  std::fill(tables->splineCache, tables->splineCache + 50, 0.0);
  // Position 0 solves the spline for this table's seven values and the other positions evaluate
  // it, so the three fills cannot be interleaved on the one cache.
  auto fill = [&](int32_t* table, const int v[7], bool doublePositive) {
    for (int x = 0; x < size; ++x)
      table[x] = CalcHSLValues(tables->splineCache, x == 0, size, x, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                               doublePositive, shiftKnots);
  };
  fill(tables->hueTable, hues, false);
  fill(tables->saturationTable, saturations, true);
  fill(tables->lightnessTable, lightnesses, false);
}

void PreCalculateYContrast(GRAINTONETABLES* tables, int bits, const ZPNOISEFILTER* r,
                           const ToneTableRequest& request) {
  // Without tables or a record nothing is touched, and the built flag keeps its former state.
  if (tables == nullptr || r == nullptr) return;
  tables->greyPoint = r->curveMidPoint;
  tables->blackPoint = r->curveDarkPoint;
  tables->whitePoint = r->curveLightPoint;
  const int range = request.eightBit ? kToneRange8 : kToneRange16;
  if (request.tone) {
    PreCalculateYContrastSub(tables->splineCache, range, request.eightBit ? tables->yContrast8 : tables->yContrast16,
                             r->curveMidPoint, r->curveDarkPoint, r->curveLightPoint, r->shadowsContrast,
                             r->midtonesContrast, r->highlightsContrast, r->shadowsBrightness,
                             r->midtonesBrightness, r->highlightsBrightness);
  }
  if (request.colour) {
    // Orange hue is the whole-number mean of entries 0 and 2, so 10 and 25 give 17; entry 1 of the
    // record is not used for it.
    const int hues[7] = {r->rangeHue[0], (r->rangeHue[0] + r->rangeHue[2]) / 2, r->rangeHue[2], r->rangeHue[4],
                         r->rangeHue[5], r->rangeHue[6], r->rangeHue[7]};
    const int saturations[7] = {
        r->rangeSaturation[0],
        request.exactMid ? r->rangeSaturation[1] : (r->rangeSaturation[0] + r->rangeSaturation[2]) / 2,
        r->rangeSaturation[2], r->rangeSaturation[4], r->rangeSaturation[5], r->rangeSaturation[6],
        r->rangeSaturation[7]};
    int lightnesses[7] = {r->rangeBrightness[0], (r->rangeBrightness[0] + r->rangeBrightness[2]) / 2,
                          r->rangeBrightness[2], r->rangeBrightness[4], r->rangeBrightness[5],
                          r->rangeBrightness[6], r->rangeBrightness[7]};
    if (r->monochrome == 1) {
      // Black and white: the mixer; the balances are centred on their mean.
      static constexpr int kColour[7] = {0, 1, 2, 4, 5, 6, 7};
      // Orange (entry 1) is left out of the mean, though it is shifted by it like the others.
      // Balances that sum to 200 give k = -33, so a balance of 40 with a response of 0 becomes 7.
      const int sum = r->monoBalance[0] + r->monoBalance[2] + r->monoBalance[4] + r->monoBalance[5] +
                      r->monoBalance[6] + r->monoBalance[7];
      const int k = -sum / 6;
      for (int i = 0; i < 7; ++i) lightnesses[i] = r->monoBalance[kColour[i]] + r->monoResponse[kColour[i]] + k;
    }
    // 8 bits count as 16 and 24 as 48: the tables always span 32768 hues.
    const int tableBits = bits == 8 ? 16 : (bits == 24 ? 48 : bits);
    PreCalcHSLSub(tables, tableBits, hues, saturations, lightnesses, false);
  }
  if (request.toning) {
    int shadowsCr = 0, shadowsCb = 0, highlightsCr = 0, highlightsCb = 0;
    ToningValues(r->shadowsToningGreenRed, r->shadowsToningBlueYellow, r->shadowsToningStrength, request.eightBit,
                 &shadowsCr, &shadowsCb);
    ToningValues(r->highlightsToningGreenRed, r->highlightsToningBlueYellow, r->highlightsToningStrength,
                 request.eightBit, &highlightsCr, &highlightsCb);
    PreCalculateToningSub(tables->splineCache, range, request.eightBit ? tables->crToning8 : tables->crToning16,
                          shadowsCr, highlightsCr, r->splitToningMidPoint);
    PreCalculateToningSub(tables->splineCache, range, request.eightBit ? tables->cbToning8 : tables->cbToning16,
                          shadowsCb, highlightsCb, r->splitToningMidPoint);
  }
  // The whole record is kept and the flag set even when the request filled just some of the
  // tables. A match therefore speaks for the settings, not for which tables were filled or at
  // which depth.
  tables->builtFrom = *r;
  tables->built = true;
}

bool ToneTablesMatch(const ZPNOISEFILTER& built, const ZPNOISEFILTER& record) {
  int32_t a[kToneInputs];
  int32_t b[kToneInputs];
  ToneInputs(built, a);
  ToneInputs(record, b);
  // Comparing the extracted settings instead of the records means that settings outside the tables
  // do not force a rebuild.
  return std::memcmp(a, b, sizeof(a)) == 0;
}

// ------------------------------------------------------------ conversions

void ConvertRGBToHSL16(uint16_t* px, int count) {
  // A sixth of the wheel is 5461 steps, with red at 0, green at 10922 and blue at 21845. For r
  // 32767, g 16383, b 0 the hue is 16383 * 5461 / 32767 = 2730. Greys keep hue and saturation 0,
  // and element 0 is left alone.
  for (int i = 0; i < count; ++i, px += 4) {
    const int r = px[1], g = px[2], b = px[3];
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    const int l = (mx + mn) / 2;
    int h = 0, s = 0;
    const int delta = mx - mn;
    if (delta != 0) {
      // For 15-bit samples that differ, the denominator is at least 1 on either side; the fallback
      // to full saturation covers larger samples.
      const int denominator = l >= 16383 ? 65535 - mx - mn : mx + mn;
      s = denominator > 0 ? static_cast<int>(static_cast<int64_t>(delta) * 32767 / denominator) : 32767;
      if (mx == r) {
        h = (g - b) * 5461 / delta;
        // Reds leaning to blue come out negative and wrap to the upper end: g 0 and b equal to r
        // give -5461, which becomes 27306.
        if (h < 0) h += 32767;
      } else if (mx == g) {
        h = 10922 + (b - r) * 5461 / delta;
      } else {
        h = 21845 + (r - g) * 5461 / delta;
      }
    }
    px[1] = static_cast<uint16_t>(std::clamp(h, 0, 32767));
    px[2] = static_cast<uint16_t>(std::clamp(s, 0, 32767));
    px[3] = static_cast<uint16_t>(std::clamp(l, 0, 32767));
  }
}

namespace {

// Gives one channel between the lowest value p and the highest q at position t of the wheel, in
// turns. One wrap each way suffices because the caller stays within a third of a turn of 0..1.
double HueToChannel(double p, double q, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

uint16_t Scaled(double v) { return static_cast<uint16_t>(std::clamp(static_cast<int>(v * 32767.0 + 0.5), 0, 32767)); }

}  // namespace

void ConvertHSLToRGB16(uint16_t* px, int count) {
  constexpr double kScale = 1.0 / 32767.0;
  for (int i = 0; i < count; ++i, px += 4) {
    const double h = px[1] * kScale, s = px[2] * kScale, l = px[3] * kScale;
    if (px[2] == 0) {
      px[1] = px[2] = px[3] = Scaled(l);
      continue;
    }
    // q becomes the largest channel and p the smallest, with l as their mean. Hue 0, saturation
    // 32767 and lightness 16384 give 32767, 1, 1.
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    px[1] = Scaled(HueToChannel(p, q, h + 1.0 / 3.0));
    px[2] = Scaled(HueToChannel(p, q, h));
    px[3] = Scaled(HueToChannel(p, q, h - 1.0 / 3.0));
  }
}

// Stops as soon as a step changes the root by less than 2, so the result can lie above the
// rounded-down root: 8 goes from 4 to 3 and returns 3. The early return for v = 1 avoids dividing
// by a root of 0.
int SquareRootNewton(int64_t v) {
  if (v <= 0) return 0;
  int64_t root = v / 2;
  if (root == 0) return 1;
  for (int step = 0; step < 26; ++step) {
    const int64_t next = (root + v / root) / 2;
    const int64_t change = next > root ? next - root : root - next;
    root = next;
    if (change < 2 || root == 0) break;
  }
  return static_cast<int>(root);
}

namespace {

// Radians per hue step, 2 pi / 32766, so that 16383 is half a turn. ConvertLabToHSL16 multiplies
// by the reciprocal, 5214.87; the two have to change together or hues would drift on a round trip.
constexpr double kRadians = 0.00019175930253921748;

// cos and sin of every hue of the 15-bit wheel, as the conversion took them
// for each pixel.
struct HueCircle {
  double cosine[32768];
  double sine[32768];
  HueCircle() {
    for (int h = 0; h < 32768; ++h) {
      cosine[h] = std::cos(h * kRadians);
      sine[h] = std::sin(h * kRadians);
    }
  }
};

// Built on the first call and shared from then on; the language makes that initialisation happen
// once even with several threads. The two arrays take 512 KiB, too much to put on the stack
// lightly.
const HueCircle& TheHueCircle() {
  static const HueCircle circle;
  return circle;
}

}  // namespace

void ConvertLabToHSL16(uint16_t* px, int count) {
  for (int i = 0; i < count; ++i, px += 4) {
    const int a = px[2] - 16383;
    const int b = px[3] - 16383;
    int h;
    // Keeps the division below from meeting a zero a. Neutral pixels also land here and get hue
    // 8191, which has no effect at saturation 0.
    if (a == 0) {
      h = b < 0 ? 24574 : 8191;
    } else {
      // The angle is that of the first quadrant, 0..8191, and the signs of a and b then place it
      // on the wheel. For a = 1000, b = -1000 it is 4095, giving hue 28672; with both signs
      // reversed the hue is 12288.
      const int angle = static_cast<int>(std::atan(std::fabs(static_cast<double>(b) / a)) * 5214.870865498095);
      if (a > 0)
        h = b >= 0 ? angle : 32767 - angle;
      else
        h = b >= 0 ? 16383 - angle : 16383 + angle;
    }
    // Saturation is twice the distance from neutral, which ConvertHSLToLab16 halves again. Corners
    // of the a/b square lie farther out than 16383 and are cut to 32767, so they come back with
    // less chroma.
    const int s = std::min(2 * SquareRootNewton(static_cast<int64_t>(a) * a + static_cast<int64_t>(b) * b), 32767);
    // Lightness has to be read before px[1] is overwritten with the hue.
    const int l = px[1];
    px[1] = static_cast<uint16_t>(std::clamp(h, 0, 32767));
    px[2] = static_cast<uint16_t>(s);
    px[3] = static_cast<uint16_t>(l);
  }
}

void ConvertHSLToLab16(uint16_t* px, int count) {
  const HueCircle& circle = TheHueCircle();
  for (int i = 0; i < count; ++i, px += 4) {
    const double half = px[2] / 2.0;
    const int l = px[3];
    const int h = px[1];
    // Hues are kept inside the wheel; one beyond it is worked out.
    const double cosine = h < 32768 ? circle.cosine[h] : std::cos(h * kRadians);
    const double sine = h < 32768 ? circle.sine[h] : std::sin(h * kRadians);
    px[1] = static_cast<uint16_t>(l);
    // The offsets are cut toward zero, that is toward the neutral 16383. Hue 0 with saturation
    // 10000 gives a = 21383 and b = 16383.
    px[2] = static_cast<uint16_t>(std::clamp(static_cast<int>(cosine * half) + 16383, 0, 32767));
    px[3] = static_cast<uint16_t>(std::clamp(static_cast<int>(sine * half) + 16383, 0, 32767));
  }
}

}  // namespace Grain
TARVELLO_NS_END
