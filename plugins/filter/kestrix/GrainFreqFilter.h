// The per-level filter of the grain engine: level 0 of a tile's YCrCb
// pyramid is optionally softened by a separable Gaussian (Film Grain style),
// receives the grain texture scaled by a luminance response taken from the
// half-size level and damped near white, and is converted back into the
// tile's samples, blended with the selection mask and the transparency.
// CFreqFilter works on 8-bit tiles, CFreqFilter16 on 16-bit tiles (samples
// on the host's 0..32768, halved on the way in and doubled on the way out).
#pragma once

#include <cstdint>

#include "GrainRecords.h"
#include "GrainSynthesis.h"
#include "core/FrameworkNamespace.h"
#include "engine/FreqFilter.h"

TARVELLO_NS_BEGIN
namespace Grain {

// The 16-bit write-back stores twice the converted value, and never more
// than the host's largest sample.
struct GrainDepth16 : FreqDepth16 {
  static int Store(int v) { return v < 0 ? 0 : (v > 16384 ? 32768 : 2 * v); }
};

template <class Depth, class Noise>
class TGrainFreqFilter {
 public:
  using Sample = typename Depth::Sample;

  int32_t level = 0;
  FILTERSETTINGS* settings = nullptr;
  TGrainFreqFilter* parent = nullptr;
  TGrainFreqFilter* child = nullptr;
  int32_t bytesPerPixel = 0;
  bool greyscale = false;
  bool labMode = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t grainOriginX = 0;  // the tile's top-left corner in image coordinates,
  int32_t grainOriginY = 0;  // where it samples the texture from
  _RECT writeBack{0, 0, 0, 0};  // x0, y0, x1, y1 (exclusive) of the Lab write-back
  // The part of level 0 the pass filters and writes back (tile-local,
  // exclusive ends): the pixels the tile's inner rectangle is made from.
  _RECT window{0, 0, 0, 0};
  int32_t* Y = nullptr;         // input planes of the level
  int32_t* Cr = nullptr;
  int32_t* Cb = nullptr;
  int32_t* Yf = nullptr;  // output planes
  int32_t* Crf = nullptr;
  int32_t* Cbf = nullptr;
  uint8_t* pixels = nullptr;
  uint8_t* selectionMask = nullptr;
  uint8_t* alpha = nullptr;
  int32_t colorSequence = kColorSequencePlanar;
  const CGrainTexture* texture = nullptr;

  // One level's pass (level 0 adds the grain and, unless skipWriteBack,
  // writes the tile back); the child is set up for the luminance response.
  bool filter(FILTERSETTINGS* s, int L, bool skipWriteBack, bool finalRender);
  void addGrain(bool finalRender);
  void updateMaster(int r, int g, int b, int stride);
  void updateLABMaster(int l, int a, int b, int stride);

 private:
  void bindLevel(int L);
  void blur(const int32_t* const in[3], int planes);
  // The blur's two passes with sums of type Sum (int32_t or double).
  template <typename Sum>
  void BlurRows(const GaussianKernel& kernel, int taps, double weight, double weightDown, const int32_t* const in[3],
                int32_t* const temp[3], int32_t* const out[3], int planes);
  int response(int luminance) const;
};

using CFreqFilter = TGrainFreqFilter<FreqDepth8, TARVELLO_NS::CFreqFilter>;
using CFreqFilter16 = TGrainFreqFilter<GrainDepth16, TARVELLO_NS::CFreqFilter16>;

extern template class TGrainFreqFilter<FreqDepth8, TARVELLO_NS::CFreqFilter>;
extern template class TGrainFreqFilter<GrainDepth16, TARVELLO_NS::CFreqFilter16>;

// Sets up level 0 of a grain filter chain for the tile (its outer size, the
// Lab write-back window of the inner rectangle widened by 4 pixels before
// and 8 after) and runs it over `window` (tile-local; see ProcessingWindow).
template <class F>
void RunGrainFilterChain(ZPIMAGETILE* tile, FILTERSETTINGS* settings, int bitsPerPixel,
                         const CGrainTexture* texture, bool finalRender, const _RECT& window);

// The 16-bit tile's pass: the chain of CFreqFilter16 on the tile.
void ProcessFreqFilter16(int width, int height, void* pixels, ZPIMAGETILE* tile,
                         FILTERSETTINGS* settings, int bitsPerPixel, bool labMode,
                         const CGrainTexture* texture, bool finalRender, const _RECT& window);

}  // namespace Grain
TARVELLO_NS_END
