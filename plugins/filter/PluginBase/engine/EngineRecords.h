// The records the noise engine passes between the tile filter, the filter
// processor and the frequency filters: the tile as the engine sees it, one
// set of filter parameters, the image's noise profile, the settings of one
// tile run with its packed band table, and the per-tile noise measurements.
#pragma once

#include <cstdint>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

struct ZPFILTERMEMORY;
struct ZPPROFILERMEMORY;

// Number of pyramid levels the engine's records have room for, and the
// number of luminance bands of every level.
constexpr int kEngineLevels = 8;
constexpr int kEngineBands = 11;

// Sample layouts of ZPIMAGETILE::colorSequence.
enum : int32_t {
  kColorSequencePlanar = 0,       // all first samples, then all second, then all third
  kColorSequenceInterleaved = 1,  // R, G, B per pixel
  kColorSequenceInterleavedBGR = 2
};

// One padded tile handed to the engine. Rectangles are relative to the
// padded tile's top-left corner (outerRect is 0, 0, width, height).
struct ZPIMAGETILE {
  _RECT innerRect;
  _RECT outerRect;
  int32_t imageX;
  int32_t imageY;
  void* data;              // 8-bit samples, or 16-bit samples on 0..65535
  uint8_t* transData;      // transparency plane (width x height) or null
  uint8_t* maskData;       // selection mask plane or null
  uint8_t* colorMaskData;  // colour-range mask / output transparency or null
  void* hslData;           // HSL planes or null
  int32_t colorSequence;
  bool labMode;
};

// The processor's list of tiles (always one).
struct ZPTILELIST {
  int32_t count;
  ZPIMAGETILE* tile;
};

// One record of filter parameters; the tile filter zeroes it and fills it
// from the tile's parameter values.
struct ZPNOISEFILTER {
  int32_t lumLevel;
  int32_t colorLevel;
  int32_t lumReduction;
  int32_t colorReduction;
  int32_t lumDetailProtection;
  int32_t colorDetailProtection;
  int32_t sharpening;
  int32_t contrast;
  int32_t edgeSmoothing;
  int32_t freqLevel[8];
  int32_t freqReduction[8];
  int32_t toneLevel[4];
  int32_t toneReduction[4];
  int32_t hueLevel[9];
  int32_t hueReduction[9];
  int32_t warmth;
  int32_t tint;
  int32_t toneContrast;
  int32_t toneBrightness;
  int32_t portraitSize;
  int32_t softness;
  int32_t warmthCurve[5];
  int32_t tintCurve[5];
  int32_t maskLuminance;
  int32_t maskHue;
  int32_t maskLatitude;
  int32_t maskSaturation;
  int32_t maskOpacity;
  int32_t maskFuzziness;
  int32_t maskToTransparency;
  int32_t maskFeathering;
  int32_t maskRegionOn;
  int32_t maskRegion[4];
  int32_t applyMask;
  int32_t maskMatte;
  int32_t enhance;
  int32_t enhanceOnMaskOnly;
  bool skipNoise;
};

// One pyramid level of the noise profile. threshold[0..10] hold the noise
// amplitude per band (Y, Cr, Cb) on the 8-bit engine scale; threshold[11..21]
// hold the profiler's weights for the same bands.
struct ZPNOISEPROFILELEVEL {
  int32_t bands;
  int32_t index;
  int16_t threshold[2 * kEngineBands][3];
};

struct ZPNOISEPROFILE {
  int32_t count;          // pyramid levels in use
  uint8_t luminanceOnly;  // only the luminance channel was measured
  ZPNOISEPROFILELEVEL level[kEngineLevels];
};

// The per-tile band table the frequency filters read in their inner loops:
// strengths and thresholds per level and luminance band, and the final
// reductions per band (level 0).
struct ZPTILETABLE {
  uint8_t strengthY[kEngineLevels][kEngineBands];
  uint8_t strengthCr[kEngineLevels][kEngineBands];
  uint8_t strengthCb[kEngineLevels][kEngineBands];
  uint16_t thresholdY[kEngineLevels][kEngineBands];
  uint16_t thresholdCr[kEngineLevels][kEngineBands];
  uint16_t thresholdCb[kEngineLevels][kEngineBands];
  uint8_t reductionY[kEngineBands];
  uint8_t reductionCr[kEngineBands];
  uint8_t reductionCb[kEngineBands];
};

// Per-position settings a product's frequency filter can ask for instead of
// the uniform band table. Row start is row x level width; the framework's
// own filter never calls these.
class CFilterPixelSettings {
 public:
  virtual ~CFilterPixelSettings() = default;
  virtual uint8_t GetLevel0(int level, int rowStart, int column, int band) = 0;
  virtual uint8_t GetLevel1(int level, int rowStart, int column, int band) = 0;
  virtual uint8_t GetLevel2(int level, int rowStart, int column, int band) = 0;
  virtual uint16_t GetThres0(int level, int rowStart, int column, int band) = 0;
  virtual uint16_t GetThres1(int level, int rowStart, int column, int band) = 0;
  virtual uint16_t GetThres2(int level, int rowStart, int column, int band) = 0;
  virtual uint8_t GetBlend0(int rowStart, int column, int band) = 0;
  virtual uint8_t GetBlend1(int rowStart, int column, int band) = 0;
  virtual uint8_t GetBlend2(int rowStart, int column, int band) = 0;
};

// The settings of one parameter record for one tile.
struct FILTERSETTINGS {
  int32_t levels;  // index of the deepest pyramid level
  int16_t reduction[kEngineLevels][3];
  ZPNOISEPROFILELEVEL* profileLevels;
  int32_t bandReduction[kEngineLevels][3][kEngineBands];
  int32_t bandThreshold[kEngineLevels][3][kEngineBands];
  int32_t sharpening[kEngineLevels];
  int32_t lumDetailProtection;
  int32_t colorDetailProtection;
  int32_t hueLevel[9];
  int32_t hueReduction[9];
  int32_t edgeMode[kEngineLevels];
  int32_t tileIndex;
  bool singleChannel;
  int32_t softness;
  ZPTILELIST* tiles;
  ZPPROFILERMEMORY* profilerMemory;
  ZPFILTERMEMORY* filterMemory;
  ZPTILETABLE* tileTable;               // owned by the tile run
  CFilterPixelSettings* pixelSettings;  // optional, deleted by the processor
};

// Noise measurements of one pyramid level of one tile, indexed
// [band][channel] with channel 0 Y, 1 Cr, 2 Cb.
struct _SECTIONFREQPROFILE {
  int32_t medianSum[kEngineBands][3];
  int32_t weightSum[kEngineBands][3];
  int32_t blockCount[kEngineBands][3];
};

// All levels of one tile's measurements.
struct _SECTIONPROFILE {
  _SECTIONFREQPROFILE level[kEngineLevels];
};

// Sample band of a luminance value: Y >> shift, kept inside the 11 bands
// (filtered and merged values may run past the nominal scale).
inline int EngineBand(int y, int shift) {
  const int band = y >> shift;
  return band < 0 ? 0 : (band > kEngineBands - 1 ? kEngineBands - 1 : band);
}

TARVELLO_NS_END
