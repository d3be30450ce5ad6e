// The records of Kestrix's grain engine: the parameters of one grain pass
// as the image filter translates them from the tile's values (the grain
// layout of ZPNOISEFILTER), the settings of one tile run (the grain layout of
// FILTERSETTINGS) and the tone, colour and toning tables a tile's work
// memory keeps for the tone pass.
//
// The grain engine lives in the namespace Grain inside the build's own: the
// framework's noise engine keeps its records of the same names beside it.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"

TARVELLO_NS_BEGIN
namespace Grain {

// Pyramid levels of the grain engine (levels 0, 1, 2) and luminance bands of
// each level.
constexpr int kGrainLevels = 3;
constexpr int kGrainBands = 11;

// One grain pass. Every field is a 32-bit integer on the engine's scale (the
// value times its step times its maximum real value / 100, see the image
// filter); fields the grain engine does not read stay 0.
struct ZPNOISEFILTER {
  int32_t reserved0;
  int32_t lumaNoiseStrength;   // always -100: no noise reduction
  int32_t colorNoiseStrength;  // copy of lumaNoiseStrength
  int32_t lumaGrainAmount;     // stvK, 0..128
  int32_t colorGrainAmount;    // stvL, 0..128
  int32_t engineParamA;
  int32_t engineParamB;
  int32_t levelParamLow;   // 5
  int32_t levelParamHigh;  // 5
  int32_t bandMode;
  int32_t grainDensity;    // kxGd 0..3
  int32_t autoResolution;  // kxAr
  int32_t filmFormat;      // kxFf 0..8
  int32_t resolution;      // kxRs 1800..7200, or the automatic value
  int32_t imageBlur;       // kxBl 0..400, or the automatic value
  int32_t curveType;       // kxTc
  int32_t shadowsBrightness;     // kxBs -256..256
  int32_t shadowsContrast;       // kxCs
  int32_t highlightsBrightness;  // kxBh
  int32_t highlightsContrast;    // kxCh
  int32_t lumaColorsBalance;     // kxLt + 256 (0..512); 0 in black and white
  int32_t masterSaturation;      // kxMs -128..128
  int32_t masterHue;             // kxMh -1024..1024
  // Per colour: reds, (oranges), yellows, (yellow-greens), greens, cyans,
  // blues, magentas, and a spare ninth entry.
  int32_t rangeHue[9];
  int32_t rangeSaturation[9];
  int32_t rangeBrightness[9];
  int32_t lensFilterOn;       // kxFa
  int32_t lensFilterPreset;   // kxFp
  int32_t lensFilterHue;      // kxFc 0..360
  int32_t lensFilterDensity;  // kxFt 0..128
  int32_t monoBalance[9];     // black-and-white mixer balances
  int32_t monoResponse[9];    // black-and-white mixer responses
  int32_t shadowsToner;
  int32_t shadowsToningBlueYellow;
  int32_t shadowsToningGreenRed;
  int32_t shadowsToningStrength;  // 0..1024
  int32_t highlightsToner;
  int32_t highlightsToningBlueYellow;
  int32_t highlightsToningGreenRed;
  int32_t highlightsToningStrength;
  int32_t splitToningMidPoint;  // kxSm -128..128
  int32_t sameToner;            // kxSt
  int32_t reserved83;
  int32_t flags;  // 15: bit 0 level weights, bit 1 tonal grain amounts
  int32_t midtonesContrast;    // st4W
  int32_t midtonesBrightness;  // st4X
  int32_t grainStyle;          // kxGs: 0 Film Grain, 1 Digital Noise
  int32_t monochrome;          // kxFs: black-and-white conversion
  int32_t curveMidPoint;       // kxGp -128..128
  int32_t curveDarkPoint;      // kxDp
  int32_t curveLightPoint;     // kxLp
  int32_t reserved92;
  int32_t levelWeight[6];  // grain weight (0..128) of pyramid levels 0..5
  int32_t reserved99;
  int32_t reserved100;
  int32_t darkLightPositive;   // 128 + D, D = stvQ on -128..128
  int32_t darkLightNegative;   // 128 - D
  int32_t darkLightNegative2;  // 128 - D
  int32_t reserved104;
  int32_t shadowsGrainAmount;     // from st4B, 0..128, 64 neutral
  int32_t midtonesGrainAmount;    // from st4C
  int32_t midtonesGrainAmount2;   // copy of midtonesGrainAmount
  int32_t highlightsGrainAmount;  // from st4E
  int32_t greenRedPositive;        // 128 + G, G = st4F on -128..128
  int32_t colorBalanceSum;         // (G + B + 256) / 2, B = st4L on -128..128
  int32_t blueYellowPositive;      // 128 + B
  int32_t greenRedNegative;        // 128 - G
  int32_t greenRedNegative2;       // 128 - G
  int32_t colorBalanceNegativeSum; // (256 - G - B) / 2
  int32_t blueYellowNegative;      // 128 - B
  int32_t colorBalanceDifference;  // (G - B + 256) / 2
  int32_t colorBalanceExtra[10];
  int32_t levelAux[7];  // per-level corrections, moved with levelWeight
  int32_t reserved134;
  // [0] handed on to the settings (always 0); [1] the tile's filter-changed
  // flag.
  uint8_t entryFlags[32];
  int32_t engineParamC;
};

// The settings of one grain record for one tile run.
struct FILTERSETTINGS {
  int32_t settingsState;
  int32_t levelCount;  // index of the coarsest pyramid level: 2
  // Per level: luminance, Cr and Cb grain amounts.
  int16_t grainAmount[kGrainLevels][3];
  ZPNOISEPROFILELEVEL* profileLevels;
  // Grain response (0..128) per level, channel and luminance band; the grain
  // pass reads level 0, channel Y.
  int32_t bandResponse[kGrainLevels][3][kGrainBands];
  int32_t bandThreshold[kGrainLevels][3][kGrainBands];  // 0: no noise reduction
  ZPNOISEFILTER* noiseFilter;  // the grain record, null without one
  ZPNOISEPROFILE* noiseProfile;
  bool greyscale;  // one channel
  int32_t tileIndex;
  ZPTILELIST* tileList;
  ZPFILTERMEMORY* filterMemory;
  bool sixteenBit;
};

// Range of the tone tables on the 16-bit engine scale (entries 0..43982) and
// of the 8-bit tables the dialog draws its curves with (0..255).
constexpr int kToneRange16 = 43982;
constexpr int kToneRange8 = 255;
// Entries of the hue-indexed colour tables (hue 0..32767).
constexpr int kHueTableSize = 32768;

// The tone, colour and toning tables of one tile (in the tile's work memory,
// see CImageZPFilter), and the settings they were built from: a tile whose
// record asks for the same tables reuses them.
struct GRAINTONETABLES {
  int32_t hueTable[kHueTableSize];
  int32_t saturationTable[kHueTableSize];
  int32_t lightnessTable[kHueTableSize];
  int32_t yContrast16[kToneRange16 + 1];
  int32_t yContrast8[kToneRange8 + 1];
  int32_t crToning16[kToneRange16 + 1];
  int32_t cbToning16[kToneRange16 + 1];
  int32_t crToning8[kToneRange8 + 1];
  int32_t cbToning8[kToneRange8 + 1];
  int32_t greyPoint;
  int32_t blackPoint;
  int32_t whitePoint;
  // Second derivatives of the last curve, reused while one table is filled.
  double splineCache[50];
  // The record the tables were built from (valid only when built).
  ZPNOISEFILTER builtFrom;
  bool built;
};

}  // namespace Grain
TARVELLO_NS_END
