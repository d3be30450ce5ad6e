// The curves behind Kestrix's tone, colour and toning adjustments: the
// luminance tone curve (shadows, midtones and highlights brightness and
// contrast around three movable points), the per-hue hue, saturation and
// lightness curves (or, in black and white, the per-colour mixer), the split
// toning curves of shadows and highlights, and the 16-bit HSL and polar Lab
// conversions the tone pass works in. Every curve is a cubic spline computed
// once per tile into a table; the dialog draws its curves with the same
// builders.
#pragma once

#include <cstdint>

#include "GrainRecords.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN
namespace Grain {

// The points of the tone curve the dialog last drew (curve mid, dark and
// light points, -128..128). Written on the main thread only.
extern int32_t gGreyPoint;
extern int32_t gBlackPoint;
extern int32_t gWhitePoint;

// Which tables PreCalculateYContrast fills.
struct ToneTableRequest {
  bool tone = true;      // the luminance tone curve
  bool toning = true;    // the two toning curves
  bool colour = true;    // the three hue-indexed colour tables
  bool exactMid = false; // the orange saturation is the record's own in-between value
  bool eightBit = false; // the 8-bit tone and toning tables instead of the 16-bit ones
};

// Fills the tables of `tables` from the record: the tone curve and the
// toning curves on the 16-bit range 0..43982 (or the 8-bit range 0..255),
// the colour tables over 32768 hues (or 256 when bits is 8 or 24). Copies
// the curve points into the tables' points. Remembers the record the tables
// were built from.
void PreCalculateYContrast(GRAINTONETABLES* tables, int bits, const ZPNOISEFILTER* record,
                           const ToneTableRequest& request);
// True when tables built from `built` serve `record` as well.
bool ToneTablesMatch(const ZPNOISEFILTER& built, const ZPNOISEFILTER& record);

// The tone curve on 0..range into table[0..range] (offsets added to Y), from
// the three points (-128..128), the three contrasts and the three
// brightnesses (-256..256). cache holds the spline between the entries.
void PreCalculateYContrastSub(double* cache, int range, int32_t* table, int greyPoint,
                              int blackPoint, int whitePoint, int shadowsContrast,
                              int midtonesContrast, int highlightsContrast, int shadowsBrightness,
                              int midtonesBrightness, int highlightsBrightness);
// The same with the points the dialog last set (gGreyPoint, gBlackPoint,
// gWhitePoint).
void PreCalculateYContrastSub(double* cache, int range, int32_t* table, int shadowsContrast,
                              int midtonesContrast, int highlightsContrast, int shadowsBrightness,
                              int midtonesBrightness, int highlightsBrightness);

// The brightness-only offset at x: a spline through (0, shadows),
// (mid -/+ 1, mid brightness), (range, highlights), kept so that x + offset
// stays inside 0..range.
int CalcBrightness(int x, int midPoint, int range, double midBrightness, double shadowsBrightness,
                   double highlightsBrightness);

// One toning curve over 0..range: shadows value at 0, highlights value at
// range, their mean at the split point (the mid point -128..128 moves it
// between range / 4 and 3 range / 4).
void PreCalculateToningSub(double* cache, int range, int32_t* table, int shadowsValue,
                           int highlightsValue, int midPoint);
// The Cr and Cb a toner's green/red and blue/yellow values (-128..128) and
// strength (0..1024) give on the 16-bit (or 8-bit) chroma scale; yellow
// gives negative Cb.
void ToningValues(int greenRed, int blueYellow, int strength, bool eightBit, int* cr, int* cb);

// The three hue-indexed colour tables (size 256 for 8 or 24 bits, else
// 32768) from six hues, seven saturations and six brightnesses (reds,
// oranges for the saturations, yellows, greens, cyans, blues, magentas).
void PreCalcHSLSub(GRAINTONETABLES* tables, int bits, const int hues[7], const int saturations[7],
                   const int lightnesses[7], bool shiftKnots);
// One colour-table entry at hue position x of a wheel of tableSize
// positions: 64 times the spline through the colours (128 times where it is
// positive and doublePositive is set). shift moves the knots by 20 degrees
// (the upper ten by 30).
int CalcHSLValues(double* cache, bool first, int tableSize, int x, int red, int orange,
                  int yellow, int green, int cyan, int blue, int magenta, bool doublePositive,
                  bool shift);

// Pixels of four 16-bit values (element 0 spare): RGB, HSL and polar Lab,
// each channel 0..32767 (a and b of polar Lab 16383 neutral). Each converts
// `count` pixels in place.
void ConvertRGBToHSL16(uint16_t* pixels, int count);
void ConvertHSLToRGB16(uint16_t* pixels, int count);
void ConvertLabToHSL16(uint16_t* pixels, int count);
void ConvertHSLToLab16(uint16_t* pixels, int count);

// Integer square root of v by Newton steps from v / 2 (at most 26, until a
// step changes the root by less than 2).
int SquareRootNewton(int64_t v);

}  // namespace Grain
TARVELLO_NS_END
