// The engine's work memory: per pyramid level the YCrCb planes, working and
// scratch planes, edge and direction maps and the opacity pyramid of one
// tile (ZPFILTERMEMORY), and the noise profiler's per-block statistics
// (ZPPROFILERMEMORY). Records are allocated once for the largest tile of a
// run and lent to one tile at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"

TARVELLO_NS_BEGIN

class CValueList;

struct ZPFILTERLEVEL {
  int32_t* srcY;
  int32_t* srcCr;
  int32_t* srcCb;
  int32_t* workY;
  int32_t* scratchY;
  int32_t* workCr;
  int32_t* workCb;
  int32_t* tempY;  // the slots from here to luminanceTable, except the maps
  int32_t* tempCr; // and opacity, are filled only by the portrait product
  int32_t* tempCb;
  uint8_t* edgeY;
  uint8_t* direction;
  uint8_t* votedDirection;
  uint8_t* edgeCr;
  uint8_t* edgeCb;
  uint8_t* opacity;  // only when allocated with opacity
  uint8_t* maskTemp;
  double* blurBufferA;
  double* blurBufferB;
  int32_t* hueTable;
  int32_t* saturationTable;
  int32_t* lightnessTable;
  int32_t* luminanceTable;
};

struct ZPFILTERMEMORY {
  int32_t pixelCount;   // width x height it was allocated for
  int32_t allocWidth;   // the width and height themselves, so that a pool
  int32_t allocHeight;  // can tell whether a tile fits
  ZPFILTERLEVEL level[kEngineLevels];
  // Row buffers of the frequency filter's vectorised steps:
  // kRowScratchRows x (allocWidth + kRowScratchPad) elements.
  int32_t* rowScratch;
  // Bit rows of the edge maps for the frequency filter's cluster removal:
  // ZPMapBitsWords(allocWidth, allocHeight) words.
  // The processor filters only in records that have both; steps driven on
  // their own without them (tests) run sample by sample where they can.
  uint64_t* mapBits;
  // The settings the tone tables of level 0 were last built from; a tile
  // with the same settings reuses them. Whoever writes the tables by other
  // means clears toneTablesValid.
  int32_t toneTableKey[13];
  bool toneTablesValid;
  // Tables of a product's own engine (one buffer from ZPAllocBuffer, or
  // null), kept with the record from tile to tile and freed with it.
  void* productTables;
  // The value definitions the borrowing tile's parameters are translated
  // with, copied on the main thread when the record is lent (owned by the
  // pool; not touched by the operations below).
  CValueList* definitions;
};

// Size of ZPFILTERMEMORY::rowScratch.
constexpr int kRowScratchRows = 18;
constexpr int kRowScratchPad = 32;
// Elements of ZPFILTERMEMORY::rowScratch for a record `width` wide.
size_t ZPRowScratchElements(int width);

// Size of ZPFILTERMEMORY::mapBits for a record of width x height: for every
// row (and kMapBitsMargin empty rows above and below) one bit per sample in
// kMapBitsPlanes planes, and kMapBitsRows spare rows.
constexpr int kMapBitsPlanes = 8;
constexpr int kMapBitsMargin = 7;
constexpr int kMapBitsRows = 2;
size_t ZPMapBitsWords(int width, int height);

// Elements per plane of level `index` for a record of width x height.
size_t ZPFilterLevelElements(int width, int height, int index);

void ZPInitFilterMemory(ZPFILTERMEMORY* memory);
// Allocates every level's planes and maps (and the opacity pyramid when
// withOpacity). Throws std::bad_alloc when the memory is not available.
void ZPAllocateFilterMemory(ZPFILTERMEMORY* memory, int unused, int width, int height,
                            int bitsPerPixel, bool withOpacity);
// Releases every filled slot (whoever filled it) and empties it.
void ZPFreeFilterMemory(ZPFILTERMEMORY* memory);

// True when a tile of width x height (and, when needOpacity, with a
// transparency plane) can be filtered in this record: the record was
// allocated at least that large, with its row buffers.
bool ZPFilterMemoryFits(const ZPFILTERMEMORY* memory, int width, int height, bool needOpacity);

// Allocation used for every slot of the work records: count elements of
// elementSize bytes; throws std::bad_alloc on overflow or exhaustion.
// Products that fill slots of their own use it so ZPFreeFilterMemory can
// release them.
void* ZPAllocBuffer(size_t count, size_t elementSize);
void ZPFreeBuffer(void* buffer);

struct ZPPROFILERLEVEL {
  int32_t* blockValueY;
  int32_t* blockValueCr;
  int32_t* blockValueCb;
  int32_t* blockBandY;
  int32_t* blockBandCr;
  int32_t* blockBandCb;
  int32_t* blockWeightY;
  int32_t* blockWeightCr;
  int32_t* blockWeightCb;
  _RECT* blockRects;
  // Sort keys of the blocks' values and weights, one per block.
  uint64_t* blockKeys;
};

struct ZPPROFILERMEMORY {
  ZPPROFILERLEVEL level[kEngineLevels];
  int32_t blockCapacity[kEngineLevels];  // entries allocated per level
};

// The profiler level record is what the frequency filter's profiling
// operations receive as their profile record.
using ZPFREQPROFILE = ZPPROFILERLEVEL;

// Blocks per level for a maximum tile of width x height.
size_t ZPProfilerLevelBlocks(int width, int height, int index);

void ZPInitProfilerMemory(ZPPROFILERMEMORY* memory);
void ZPAllocateProfilerMemory(ZPPROFILERMEMORY* memory, int unused, int maxTileWidth,
                              int maxTileHeight);
void ZPFreeProfilerMemory(ZPPROFILERMEMORY* memory);

TARVELLO_NS_END
