// The skin-tone mask of a portrait tile: one byte per pixel of the padded
// tile, 255 where the pixel's colour lies inside one of the mask entries'
// colour ranges, 0 outside all of them, graded in between, then feathered.
// It is computed into the tile's colour-mask plane; the frequency filter
// mixes its result in by it, and it can be shown over a White or Black
// matte or become the layer's transparency.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"
#include "engine/FilterMemory.h"
#include "engine/GaussianBlur.h"

TARVELLO_NS_BEGIN

// Hue, saturation and lightness of a colour on the 16-bit scale (8-bit
// samples shifted left by 8): lightness (max + min) / 2; saturation
// (max - min) << 15 over the lightness (or its distance from 65535 in the
// upper half), 0 for greys and black; hue by sextants of 10922, negative
// red hues wrapped by adding 65535. Saturation and hue are not capped.
struct SkinHsl {
  int h;
  int s;
  int l;
};
SkinHsl ToSkinHsl(int r, int g, int b);

// Feathering spreads the mask outward at full strength and pulls it in by
// three quarters.
class CMaskFeatheringHandler : public CGaussianBlurGenericHandler {
 public:
  int OnBlend(int old, int blurred) override { return blurred > old ? blurred : (old + 3 * blurred) >> 2; }
};

// Membership of the pixels of a three-channel tile (w x h, 8-bit samples
// when !sixteen) in the colour ranges of `count` mask entries, each record
// holding its hue, saturation, luminance, latitude and fuzziness; opacity
// 0..128. Writes every byte of `plane`.
void ComputeColorRangeMask(const ZPNOISEFILTER* records, size_t count, const void* pixels,
                           int colorSequence, bool sixteen, int w, int h, int opacity,
                           uint8_t* plane);

// Blur radius of a feathering of 0..100 at the image scale: x / 4, and above
// 2 divided by 0.5 ln(x / 8) + 1, with x = feathering x scale. 0 or less
// means no feathering.
float FeatheringSigma(int feathering, float scale);

// Feathers the w x h plane in place, with the scratch buffers of the work
// memory when it has them.
void FeatherColorRangeMask(uint8_t* plane, int w, int h, float sigma, const ZPFILTERMEMORY* memory);

// Replaces the pixels by the mask shown over the matte: White (matte 1)
// mixes towards the sample maximum, any other non-zero choice towards 0;
// matte 0 and single-channel tiles are left alone. Pixels whose
// transparency is below 255 keep that share of their colour. colorSequence 1
// is interleaved R, G, B (2: B, G, R), else three planes of stride x rows
// samples; mask and transparency are stride bytes a row.
void ShowColorRangeMask8(int colorSequence, const uint8_t* mask, uint8_t* pixels, const uint8_t* transparency,
                         int width, int height, int stride, int rows, int matte, bool singleChannel);
void ShowColorRangeMask16(int colorSequence, const uint8_t* mask, uint16_t* pixels,
                          const uint8_t* transparency, int width, int height, int stride, int rows, int matte,
                          bool singleChannel);

TARVELLO_NS_END
