/*
 * Sizes, allocates and frees the work buffers of the filter and the profiler. A record goes
 * through its Init function first, then Allocate, then Free. Allocate overwrites the pointers
 * without releasing them, so a record in use must be freed before it is allocated again. Running
 * out of memory throws std::bad_alloc and can leave a record partly filled; since Init cleared the
 * other slots, Free can then release what was obtained.
 */
#include "engine/FilterMemory.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

TARVELLO_NS_BEGIN

void* ZPAllocBuffer(size_t count, size_t elementSize) {
  // Dividing tests for overflow without computing the product, which would wrap and yield a buffer
  // that is too small.
  if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize) {
    throw std::bad_alloc();
  }
  const size_t bytes = count * elementSize;
  // malloc(0) may return null, which the next line would take for a failure, so an empty request
  // gets one byte.
  void* buffer = std::malloc(bytes == 0 ? 1 : bytes);
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

void ZPFreeBuffer(void* buffer) { std::free(buffer); }

namespace {

template <typename T>
void Allocate(T*& slot, size_t count) {
  // The contents start out undefined. If the allocation throws, slot keeps its previous value.
  slot = static_cast<T*>(ZPAllocBuffer(count, sizeof(T)));
}

template <typename T>
void Release(T*& slot) {
  ZPFreeBuffer(slot);
  slot = nullptr;
}

size_t LevelSide(int size, int index) {
  // Each level halves the side and adds a margin of 2^index + 10: a size of 1000 gives 1011 at
  // level 0 and 125 + 8 + 10 = 143 at level 3.
  const int64_t side = static_cast<int64_t>(size >> index) + (int64_t{1} << index) + 10;
  return side > 0 ? static_cast<size_t>(side) : 0;
}

}  // namespace

size_t ZPFilterLevelElements(int width, int height, int index) {
  const size_t w = LevelSide(width, index);
  const size_t h = LevelSide(height, index);
  if (w != 0 && h > std::numeric_limits<size_t>::max() / w) throw std::bad_alloc();
  return w * h;
}

size_t ZPRowScratchElements(int width) {
  return static_cast<size_t>(kRowScratchRows) * (static_cast<size_t>(std::max(width, 0)) + kRowScratchPad);
}

size_t ZPMapBitsWords(int width, int height) {
  // Rounds up to whole 64-bit words: a width of 64 needs 1 word, 100 needs 2.
  const size_t words = (static_cast<size_t>(std::max(width, 0)) + 63) / 64;
  const size_t rows = static_cast<size_t>(std::max(height, 0)) + 2 * kMapBitsMargin;
  return (rows * kMapBitsPlanes + kMapBitsRows) * words;
}

void ZPInitFilterMemory(ZPFILTERMEMORY* memory) {
  for (ZPFILTERLEVEL& level : memory->level) level = ZPFILTERLEVEL{};
  memory->rowScratch = nullptr;
  memory->mapBits = nullptr;
  memory->productTables = nullptr;
  memory->toneTablesValid = false;
}

void ZPAllocateFilterMemory(ZPFILTERMEMORY* memory, int /*unused*/, int width, int height,
                            int /*bitsPerPixel*/, bool withOpacity) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  memory->pixelCount = width * height;
  memory->allocWidth = width;
  memory->allocHeight = height;
  for (int i = 0; i < kEngineLevels; ++i) {
    ZPFILTERLEVEL& level = memory->level[i];
    const size_t n = ZPFilterLevelElements(width, height, i);
    Allocate(level.srcY, n);
    Allocate(level.srcCr, n);
    Allocate(level.srcCb, n);
    Allocate(level.workY, n);
    Allocate(level.scratchY, n);
    Allocate(level.workCr, n);
    Allocate(level.workCb, n);
    Allocate(level.edgeY, n);
    Allocate(level.direction, n);
    Allocate(level.votedDirection, n);
    Allocate(level.edgeCr, n);
    Allocate(level.edgeCb, n);
    // Without this the slot stays null after Init, which is how ZPFilterMemoryFits tells that
    // there is no opacity plane.
    if (withOpacity) Allocate(level.opacity, n);
  }
  Allocate(memory->rowScratch, ZPRowScratchElements(width));
  Allocate(memory->mapBits, ZPMapBitsWords(width, height));
}

// Also releases slots that ZPAllocateFilterMemory does not fill, such as the tone tables; their
// buffers must come from ZPAllocBuffer or malloc. A second call does no harm, as each slot is set
// to null.
void ZPFreeFilterMemory(ZPFILTERMEMORY* memory) {
  if (memory == nullptr) return;
  Release(memory->rowScratch);
  Release(memory->mapBits);
  Release(memory->productTables);
  memory->toneTablesValid = false;
  for (ZPFILTERLEVEL& level : memory->level) {
    Release(level.srcY);
    Release(level.srcCr);
    Release(level.srcCb);
    Release(level.workY);
    Release(level.scratchY);
    Release(level.workCr);
    Release(level.workCb);
    Release(level.tempY);
    Release(level.tempCr);
    Release(level.tempCb);
    Release(level.edgeY);
    Release(level.direction);
    Release(level.votedDirection);
    Release(level.edgeCr);
    Release(level.edgeCb);
    Release(level.opacity);
    Release(level.maskTemp);
    Release(level.blurBufferA);
    Release(level.blurBufferB);
    Release(level.hueTable);
    Release(level.saturationTable);
    Release(level.lightnessTable);
    Release(level.luminanceTable);
  }
}

bool ZPFilterMemoryFits(const ZPFILTERMEMORY* memory, int width, int height, bool needOpacity) {
  // This test comes first because ZPInitFilterMemory does not set allocWidth and allocHeight; they
  // are valid only after an allocation.
  if (memory == nullptr || memory->level[0].srcY == nullptr) return false;
  if (memory->rowScratch == nullptr || memory->mapBits == nullptr) return false;
  // Each side is compared, not the area: 2000 x 500 does not fit memory allocated for 1000 x 1000.
  if (width > memory->allocWidth || height > memory->allocHeight) return false;
  return !needOpacity || memory->level[0].opacity != nullptr;
}

size_t ZPProfilerLevelBlocks(int width, int height, int index) {
  // Counts blocks of 8 per side plus one: 1000 at level 0 gives 1011 >> 3 = 126, so 127. The added
  // one also keeps the divisor below above 0.
  const size_t w = (LevelSide(width, index) >> 3) + 1;
  const size_t h = (LevelSide(height, index) >> 3) + 1;
  if (h > std::numeric_limits<size_t>::max() / w) throw std::bad_alloc();
  return w * h;
}

void ZPInitProfilerMemory(ZPPROFILERMEMORY* memory) {
  for (int i = 0; i < kEngineLevels; ++i) {
    memory->level[i] = ZPPROFILERLEVEL{};
    memory->blockCapacity[i] = 0;
  }
}

void ZPAllocateProfilerMemory(ZPPROFILERMEMORY* memory, int /*unused*/, int maxTileWidth,
                              int maxTileHeight) {
  if (maxTileWidth < 0) maxTileWidth = 0;
  if (maxTileHeight < 0) maxTileHeight = 0;
  for (int i = 0; i < kEngineLevels; ++i) {
    ZPPROFILERLEVEL& level = memory->level[i];
    const size_t n = ZPProfilerLevelBlocks(maxTileWidth, maxTileHeight, i);
    // blockCapacity is a 32-bit signed field, so a larger count is refused before anything is
    // allocated for the level.
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
    Allocate(level.blockValueY, n);
    Allocate(level.blockValueCr, n);
    Allocate(level.blockValueCb, n);
    Allocate(level.blockBandY, n);
    Allocate(level.blockBandCr, n);
    Allocate(level.blockBandCb, n);
    Allocate(level.blockWeightY, n);
    Allocate(level.blockWeightCr, n);
    Allocate(level.blockWeightCb, n);
    Allocate(level.blockRects, n);
    Allocate(level.blockKeys, n);
    // Set only after every array of the level exists, so a throw midway leaves the capacity at the
    // 0 from Init.
    memory->blockCapacity[i] = static_cast<int32_t>(n);
  }
}

void ZPFreeProfilerMemory(ZPPROFILERMEMORY* memory) {
  if (memory == nullptr) return;
  for (int i = 0; i < kEngineLevels; ++i) {
    ZPPROFILERLEVEL& level = memory->level[i];
    Release(level.blockValueY);
    Release(level.blockValueCr);
    Release(level.blockValueCb);
    Release(level.blockBandY);
    Release(level.blockBandCr);
    Release(level.blockBandCb);
    Release(level.blockWeightY);
    Release(level.blockWeightCr);
    Release(level.blockWeightCb);
    Release(level.blockRects);
    Release(level.blockKeys);
    // The capacity is cleared with the arrays, so it never promises room behind null pointers.
    memory->blockCapacity[i] = 0;
  }
}

TARVELLO_NS_END
