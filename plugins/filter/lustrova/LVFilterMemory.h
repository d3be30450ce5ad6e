// The portrait product's engine work memory: what the engine allocates for
// every tile, always with the opacity pyramid (a pooled record may be lent
// to a tile with transparency later), and on level 0 the buffers of the
// portrait's own steps, so that they allocate nothing per tile: three
// 32-bit scratch planes for the glamour blur, a byte scratch plane for the
// mask feathering, two lines of doubles for both blurs and the four tone
// tables of the enhancements. Every buffer is freed by ZPFreeFilterMemory.
#pragma once

#include <cstddef>

#include "core/FrameworkNamespace.h"
#include "engine/FilterMemory.h"

TARVELLO_NS_BEGIN

// Doubles of each blur line for tiles up to width x height: the recursive
// blur of a sigma up to its limit needs the longer side plus 16 x (trunc(sigma)
// / 2) values, and never fewer than four times the longer side are kept.
size_t LVBlurLineElements(int width, int height);

// Entries of each tone table.
constexpr size_t kLVToneTableEntries = 65536;

// Allocates the record for tiles up to width x height, whatever the depth.
// Throws std::bad_alloc when the memory is not available.
void LVAllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel, bool withOpacity);

TARVELLO_NS_END
