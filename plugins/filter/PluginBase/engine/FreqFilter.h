// The multi-resolution, edge-preserving frequency filter of the engine, one
// object per pyramid level. CFreqFilter filters 8-bit tiles, CFreqFilter16
// 16-bit tiles; both are the same algorithm on different sample scales (see
// FreqFilterImpl.h). A product that needs its own version of some steps
// derives from TFreqFilter with itself as the first template argument and
// defines those steps; the chain then calls the product's steps.
#pragma once

#include <algorithm>

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

class CFreqFilter : public TFreqFilter<CFreqFilter, FreqDepth8> {};
class CFreqFilter16 : public TFreqFilter<CFreqFilter16, FreqDepth16> {};

extern template class TFreqFilter<CFreqFilter, FreqDepth8>;
extern template class TFreqFilter<CFreqFilter16, FreqDepth16>;

// Prepares a chain of level objects of type F (CFreqFilter, CFreqFilter16
// or a product's variant) for the tile and runs the frequency filter from
// level 0. Level 0 processes the inner rectangle with a margin of 4 pixels
// before and 8 after, kept inside the tile.
template <class F>
bool RunFreqFilterChain(ZPIMAGETILE* tile, FILTERSETTINGS* s, _SECTIONPROFILE* sections,
                        int bitsPerPixel, bool profiling) {
  s->levels = std::clamp(s->levels, 0, kEngineLevels - 1);
  F chain[kEngineLevels];
  for (int i = 0; i < s->levels; ++i) chain[i].child = &chain[i + 1];
  F& top = chain[0];
  const int w = tile->outerRect.right - tile->outerRect.left;
  const int h = tile->outerRect.bottom - tile->outerRect.top;
  top.level = 0;
  top.bytesPerPixel = bitsPerPixel / 8;
  top.pixelData = static_cast<uint8_t*>(tile->data);
  top.width = w;
  top.height = h;
  top.processRect = _RECT{std::clamp(tile->innerRect.left - 4, 0, w),
                          std::clamp(tile->innerRect.top - 4, 0, h),
                          std::clamp(tile->innerRect.right + 8, 0, w),
                          std::clamp(tile->innerRect.bottom + 8, 0, h)};
  top.selectionMask = tile->maskData;
  top.opacity = tile->transData;
  top.colorMask = tile->colorMaskData;
  top.labData = tile->labMode;
  return top.filter(s, 0, profiling, sections);
}

TARVELLO_NS_END
