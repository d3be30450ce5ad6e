/*
 * Sizes and allocates the work memory of a portrait tile: the engine's allocation comes first,
 * then the portrait's own buffers are hung on level 0 of the same record.
 */
#include "LVFilterMemory.h"

#include <algorithm>

#include "engine/GaussianBlur.h"

TARVELLO_NS_BEGIN

size_t LVBlurLineElements(int width, int height) {
  // Clamped to 0 before use, since a negative size cast to size_t would become enormous.
  const size_t longer = static_cast<size_t>(std::max(std::max(width, height), 0));
  // The largest sigma a blur accepts, as the recursive form's warm-up needs it.
  const size_t warmUp = 16 * (static_cast<size_t>(TGaussianBlur<CGaussianBlurGenericHandler>::kMaxSigma) / 2);
  // The warm-up decides for short lines and the factor of four for long ones; they meet where the
  // longer side is a third of the warm-up. An empty tile still gets the warm-up's length.
  return std::max(4 * longer, longer + warmUp);
}

void LVAllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel, bool /*withOpacity*/) {
  // The depth selects nothing: 8- and 16-bit tiles get the same buffers.
  ZPAllocateFilterMemory(memory, 1, width, height, bitsPerPixel, true);
  ZPFILTERLEVEL& level0 = memory->level[0];
  const size_t n = ZPFilterLevelElements(std::max(width, 0), std::max(height, 0), 0);
  const size_t line = LVBlurLineElements(width, height);
  level0.tempY = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  level0.tempCr = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  level0.tempCb = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  level0.maskTemp = static_cast<uint8_t*>(ZPAllocBuffer(n, sizeof(uint8_t)));
  level0.blurBufferA = static_cast<double*>(ZPAllocBuffer(line, sizeof(double)));
  level0.blurBufferB = static_cast<double*>(ZPAllocBuffer(line, sizeof(double)));
  level0.hueTable = static_cast<int32_t*>(ZPAllocBuffer(kLVToneTableEntries, sizeof(int32_t)));
  level0.saturationTable = static_cast<int32_t*>(ZPAllocBuffer(kLVToneTableEntries, sizeof(int32_t)));
  level0.lightnessTable = static_cast<int32_t*>(ZPAllocBuffer(kLVToneTableEntries, sizeof(int32_t)));
  level0.luminanceTable = static_cast<int32_t*>(ZPAllocBuffer(kLVToneTableEntries, sizeof(int32_t)));
  // The new tables hold no curves yet, so they must not pass for filled ones.
  memory->toneTablesValid = false;
}

TARVELLO_NS_END
