/*
 * Follows the work-memory records of the filter and the profiler through their life: initialise,
 * allocate, test for fit, free. A record starts with empty slots, allocation fills the standard
 * planes, and a product may hang further buffers on slots left null. One free call releases both
 * kinds and nulls the pointers, which is why a second call on the same record does no harm.
 */
#include <gtest/gtest.h>

#include "engine/FilterMemory.h"

TARVELLO_USING_NS

namespace {

// One side of a plane takes (size >> level) + (1 << level) + 10 elements: 692 + 1 + 10 = 703 at
// level 0 and 5 + 128 + 10 = 143 at level 7.
TEST(FilterMemory, LevelPlanesHaveAGrowingMargin) {
  EXPECT_EQ(ZPFilterLevelElements(692, 692, 0), 703u * 703u);
  EXPECT_EQ(ZPFilterLevelElements(692, 692, 7), (5u + 128u + 10u) * (5u + 128u + 10u));
  EXPECT_EQ(ZPProfilerLevelBlocks(692, 692, 0), ((703u >> 3) + 1) * ((703u >> 3) + 1));
}

TEST(FilterMemory, AllocateFillsThePlanesAndFreeEmptiesThemTwice) {
  for (const bool withOpacity : {false, true}) {
    ZPFILTERMEMORY m{};
    ZPInitFilterMemory(&m);
    ZPAllocateFilterMemory(&m, 1, 100, 60, 24, withOpacity);
    EXPECT_EQ(m.pixelCount, 6000);
    for (const ZPFILTERLEVEL& l : m.level) {
      EXPECT_NE(l.srcY, nullptr);
      EXPECT_NE(l.edgeCb, nullptr);
      EXPECT_EQ(l.opacity != nullptr, withOpacity);
      // Allocation leaves the product slots null; code that needs them has to fill them itself.
      EXPECT_EQ(l.tempY, nullptr);
      EXPECT_EQ(l.hueTable, nullptr);
    }
    ZPFreeFilterMemory(&m);
    ZPFreeFilterMemory(&m);
    for (const ZPFILTERLEVEL& l : m.level) {
      EXPECT_EQ(l.srcY, nullptr);
      EXPECT_EQ(l.opacity, nullptr);
    }
  }
}

TEST(FilterMemory, FreeReleasesSlotsFilledByAProduct) {
  ZPFILTERMEMORY m{};
  ZPInitFilterMemory(&m);
  ZPAllocateFilterMemory(&m, 1, 16, 16, 24, false);
  m.level[0].hueTable = static_cast<int32_t*>(ZPAllocBuffer(65536, sizeof(int32_t)));
  m.level[0].blurBufferA = static_cast<double*>(ZPAllocBuffer(64, sizeof(double)));
  m.productTables = ZPAllocBuffer(1000, 1);
  ZPFreeFilterMemory(&m);
  EXPECT_EQ(m.level[0].hueTable, nullptr);
  EXPECT_EQ(m.level[0].blurBufferA, nullptr);
  EXPECT_EQ(m.productTables, nullptr);
}

// A pooled record is reused only when the tile fits in both directions and
// has the opacity pyramid a transparent tile needs.
TEST(FilterMemory, FitsChecksWidthHeightAndOpacity) {
  ZPFILTERMEMORY m{};
  ZPInitFilterMemory(&m);
  EXPECT_FALSE(ZPFilterMemoryFits(&m, 1, 1, false));
  ZPAllocateFilterMemory(&m, 1, 200, 100, 24, false);
  const struct {
    int w, h;
    bool opacity;
    bool fits;
  } cases[] = {{200, 100, false, true}, {100, 50, false, true}, {201, 10, false, false},
               {10, 101, false, false}, {200, 100, true, false}};
  // Each side is compared on its own: 201 x 10 has only 2010 pixels against the 20000 allocated,
  // yet it is refused.
  for (const auto& c : cases) {
    EXPECT_EQ(ZPFilterMemoryFits(&m, c.w, c.h, c.opacity), c.fits) << c.w << "x" << c.h;
  }
  EXPECT_FALSE(ZPFilterMemoryFits(nullptr, 1, 1, false));
  ZPFreeFilterMemory(&m);
}

// The byte count passes SIZE_MAX, so the call must throw instead of returning a block of the
// wrapped size.
TEST(FilterMemory, OverflowingSizesFailAsOutOfMemory) {
  EXPECT_THROW(ZPAllocBuffer(SIZE_MAX / 2, 4), std::bad_alloc);
}

TEST(ProfilerMemory, AllocateAndFreeEveryLevel) {
  ZPPROFILERMEMORY m{};
  ZPInitProfilerMemory(&m);
  ZPAllocateProfilerMemory(&m, 1, 692, 692);
  for (int i = 0; i < kEngineLevels; ++i) {
    EXPECT_NE(m.level[i].blockRects, nullptr);
    EXPECT_NE(m.level[i].blockKeys, nullptr);
    EXPECT_EQ(static_cast<size_t>(m.blockCapacity[i]), ZPProfilerLevelBlocks(692, 692, i));
  }
  ZPFreeProfilerMemory(&m);
  ZPFreeProfilerMemory(&m);
  ZPFreeProfilerMemory(nullptr);
  EXPECT_EQ(m.level[3].blockValueY, nullptr);
}

}  // namespace
