// The tone and colour pass Kestrix runs over a tile's pixels before the
// grain: an optional coloured lens filter, the luminance tone curve (per
// channel and on the luminance, shared by the Luma/Colors balance), the
// per-hue hue, saturation and lightness changes or the black-and-white mix,
// and split toning; the host's selection mask blends the result with the
// original. The tables come from the tile's work memory (GRAINTONETABLES).
#pragma once

#include <cstdint>

#include "GrainRecords.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN
namespace Grain {

// The pass over `rows` rows of `width` pixels (rowLength pixels apart) of the
// tile's samples; bits per pixel 8 or 16 for one channel, 24 or 48 for
// three. Does nothing without a grain record or without built tables.
void ProcessBCS2(int bits, FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width, int height,
                 int rowLength, int rows);

// The 8-bit and 16-bit bodies. saturation is the master saturation on the
// pass's scale, the lens values those of the record, balance the Luma/Colors
// balance (0..512).
void BrightnessContrastSaturation2Lab8s(FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width,
                                        int height, int rowLength, int rows, bool greyscale,
                                        int saturation, int masterHue, int lensHue,
                                        int lensDensity, bool lensOn, int balance, bool monochrome);
void BrightnessContrastSaturation2Lab16s(FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width,
                                         int height, int rowLength, int rows, bool greyscale,
                                         int saturation, int masterHue, int lensHue,
                                         int lensDensity, bool lensOn, int balance,
                                         bool monochrome);

}  // namespace Grain
TARVELLO_NS_END
