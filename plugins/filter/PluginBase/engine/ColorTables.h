// Process-wide conversion tables between Lab samples and the engine's
// YCrCb scales, built once per filter run before any tile task starts and
// only read while tiles are filtered; the free tone-curve evaluations the
// grain product builds its tables with; and the grain-plane resampler.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"

TARVELLO_NS_BEGIN

// The engine's sample scales.
constexpr int kEngineY8Max = 21906;
constexpr int kEngineC8Min = -11192;
constexpr int kEngineC8Max = 11196;
constexpr int kEngineY16Max = 43982;
constexpr int kEngineC16Min = -22471;
constexpr int kEngineC16Max = 22479;

// Forward tables (Lab sample -> engine scale). Null while not built.
extern uint16_t* LAB2YCrCb8_L;   // 256 entries
extern int16_t* LAB2YCrCb8_a;    // 256
extern int16_t* LAB2YCrCb8_b;    // 256
extern uint16_t* LAB2YCrCb16_L;  // 65536, indexed by the host's 0..32768 scale
extern int16_t* LAB2YCrCb16_a;   // 65536
extern int16_t* LAB2YCrCb16_b;   // 65536

// Inverse tables (engine scale -> Lab), 65536 entries each. The a and b
// tables are indexed by chroma + 11192 (8-bit) or + 22471 (16-bit); the b
// tables also answer indices -4..-1 (8-bit) and -8..-1 (16-bit).
extern uint8_t* YCrCb2LAB8_L;
extern uint8_t* YCrCb2LAB8_a;
extern uint8_t* YCrCb2LAB8_b;
extern uint16_t* YCrCb2LAB16_L;
extern int32_t* YCrCb2LAB16_a;
extern int32_t* YCrCb2LAB16_b;

// Index domains of the inverse tables.
constexpr int kInverseTableSize = 65536;
constexpr int kInverseB8Headroom = 4;
constexpr int kInverseB16Headroom = 8;

// Colour work buffers, allocated only when asked for.
extern uint8_t* gColor8Buffer;    // 40,000 bytes
extern uint8_t* gColor16Buffer;   // 80,000 bytes each
extern uint8_t* gColor16Buffer2;
extern uint8_t* gColor16Buffer3;

// Builds the twelve tables (and the colour buffers when withColorBuffers).
// Tables already built are kept.
void CreateLAB2YCrCbCTables(bool withColorBuffers);
// Frees every table and buffer and sets its pointer to null; harmless when
// nothing is built.
void DeleteLAB2YCrCbCTables();

// Engine-scale chroma to inverse-table index, kept inside the table's
// domain (filtered chroma can leave the forward tables' range).
inline int InverseLIndex(int y) { return y < 0 ? 0 : (y > kInverseTableSize - 1 ? kInverseTableSize - 1 : y); }
inline int InverseAIndex(int c, int offset) {
  const int i = c + offset;
  return i < 0 ? 0 : (i > kInverseTableSize - 1 ? kInverseTableSize - 1 : i);
}
inline int InverseBIndex(int c, int offset, int headroom) {
  const int i = c + offset;
  return i < -headroom ? -headroom : (i > kInverseTableSize - 1 ? kInverseTableSize - 1 : i);
}

// Tone-curve offset at x through five knots (0, shadow), (dark, darkValue),
// (grey, midtone), (light, lightValue), (max, highlight); the spline is
// solved into buffer (at least CGenericSpline::kMaxKnots doubles) when first
// is set and reused otherwise. The result keeps x + offset inside 0..max.
int CalcBrightnessContrast(double* buffer, bool first, int x, int dark, int light, int grey,
                           int max, double midtone, double shadow, double highlight,
                           int darkValue, int lightValue);

// Per-hue value at hue x on a wheel of n positions, from the seven colour
// values; 64 x the spline value (128 x when doublePositive and positive).
int CalcHSLValues(double* buffer, bool first, int n, int x, int red, int orange, int yellow,
                  int green, int cyan, int blue, int magenta, bool doublePositive);

// Resamples three n x n grain planes by a/b (a <= b) into the destination
// planes, wrapping the last row and column to row and column 0. Only Y when
// the settings are single-channel.
void ScaleGrain(int n, const FILTERSETTINGS* settings, int a, int b, const int* srcY,
                const int* srcCr, const int* srcCb, int* dstY, int* dstCr, int* dstCb);

TARVELLO_NS_END
