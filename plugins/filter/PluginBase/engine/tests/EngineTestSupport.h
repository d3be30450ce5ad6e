// Small fixtures for the engine tests: a work-memory record that frees
// itself, a noise profile with the same thresholds in every band, filter
// records with full reduction, and a helper that runs the processor on one
// tile.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ColorTables.h"
#include "engine/EngineRecords.h"
#include "engine/FilterMemory.h"
#include "engine/FilterProcessor.h"

namespace enginetest {

TARVELLO_USING_NS

// A filter-memory record owned by the test.
struct Memory {
  ZPFILTERMEMORY record{};
  Memory(int w, int h, bool opacity) {
    ZPInitFilterMemory(&record);
    ZPAllocateFilterMemory(&record, 1, w, h, 24, opacity);
  }
  ~Memory() { ZPFreeFilterMemory(&record); }
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
};

// Noise profile of `count` levels with the thresholds (y, cr, cb) in every
// band, shifted right by the level when `perLevel` (coarser levels see less
// noise).
inline ZPNOISEPROFILE UniformProfile(int count, int y, int cr, int cb, bool perLevel = false) {
  ZPNOISEPROFILE p{};
  p.count = count;
  for (int l = 0; l < kEngineLevels; ++l) {
    p.level[l].bands = kEngineBands;
    p.level[l].index = l;
    const int shift = perLevel ? l : 0;
    for (int b = 0; b < kEngineBands; ++b) {
      p.level[l].threshold[b][0] = static_cast<int16_t>(y >> shift);
      p.level[l].threshold[b][1] = static_cast<int16_t>(cr >> shift);
      p.level[l].threshold[b][2] = static_cast<int16_t>(cb >> shift);
    }
  }
  return p;
}

// Every band of level L holds (y >> L, c >> L, c >> L).
inline ZPNOISEPROFILE FlatProfile(int count, int y, int c) { return UniformProfile(count, y, c, c, true); }

// A record asking for full luminance and colour reduction on every level,
// no detail protection, no sharpening, neutral tonal and hue ranges.
inline ZPNOISEFILTER FullReduction() {
  ZPNOISEFILTER f{};
  f.lumReduction = 128;
  f.colorReduction = 128;
  for (int i = 0; i < 8; ++i) f.freqReduction[i] = 128;
  for (int i = 0; i < 4; ++i) f.toneReduction[i] = 128;
  for (int i = 0; i < 9; ++i) f.hueReduction[i] = 128;
  f.edgeSmoothing = 1;
  return f;
}

// Full reduction with detail protection, sharpening and a few tonal and
// hue-sector settings: exercises most of the engine's paths.
inline ZPNOISEFILTER DetailedRecord(int edgeSmoothing) {
  ZPNOISEFILTER f = FullReduction();
  f.edgeSmoothing = edgeSmoothing;
  f.lumDetailProtection = 8;
  f.colorDetailProtection = 5;
  f.sharpening = 6;
  f.contrast = 4;
  f.freqReduction[0] = 124;
  f.freqReduction[5] = 85;
  f.lumLevel = 10;
  f.toneLevel[0] = -10;
  f.toneLevel[3] = 20;
  f.toneReduction[1] = 100;
  f.hueLevel[0] = 12;
  f.hueLevel[6] = -8;
  f.hueLevel[8] = 10;
  f.hueReduction[2] = 90;
  f.hueReduction[8] = 110;
  return f;
}

// One padded tile of w x h with an inner rectangle inset by `pad`.
inline ZPIMAGETILE Tile(void* data, int w, int h, int pad, int sequence) {
  ZPIMAGETILE t{};
  t.innerRect = _RECT{pad, pad, w - pad, h - pad};
  t.outerRect = _RECT{0, 0, w, h};
  t.data = data;
  t.colorSequence = sequence;
  return t;
}

// Runs the processor once over `tile` with the given records.
inline void RunProcessor(ZPIMAGETILE& tile, int bitsPerPixel, ZPNOISEPROFILE profile,
                         const std::vector<ZPNOISEFILTER>& records, ZPFILTERMEMORY* memory) {
  CGenericFilterProcessor processor;
  processor.tiles.tile = &tile;
  processor.filterMemory = memory;
  processor.profile = &profile;
  processor.bitsPerPixel = bitsPerPixel;
  for (const ZPNOISEFILTER& r : records) processor.filters.push_back(r);
  const int w = tile.outerRect.right;
  const int h = tile.outerRect.bottom;
  if (tile.transData != nullptr) {
    // The engine reads the transparency from its own level-0 plane.
    std::memcpy(memory->level[0].opacity, tile.transData, static_cast<size_t>(w) * h);
    tile.transData = memory->level[0].opacity;
  }
  processor.Process(w, h);
}

// Deterministic noise: a 32-bit linear congruential generator.
struct Lcg {
  uint32_t state;
  explicit Lcg(uint32_t seed) : state(seed) {}
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // Roughly normal with the given standard deviation (sum of uniforms).
  int Gauss(int sigma) {
    int64_t s = 0;
    for (int i = 0; i < 12; ++i) s += Next() & 0xFFFF;
    return static_cast<int>((s - 6 * 65536) * sigma / 65536);
  }
};

// Interleaved 8-bit RGB image.
struct Rgb8 {
  int w;
  int h;
  std::vector<uint8_t> px;
  Rgb8(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 3) {}
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
  void Fill(uint8_t r, uint8_t g, uint8_t b) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = at(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  }
};

// Tables are built once for the whole test program.
struct TablesEnvironment {
  TablesEnvironment() { CreateLAB2YCrCbCTables(false); }
};

}  // namespace enginetest

namespace enginetest {

// Level 0 of a tile converted into the work memory, with a frequency-filter
// object bound to it, so single steps can be driven directly.
template <class F>
struct Level0 {
  Memory memory;
  ZPIMAGETILE tile;
  ZPTILELIST list{1, nullptr};
  ZPTILETABLE table{};
  FILTERSETTINGS settings{};
  F filter;

  Level0(void* data, int w, int h, int bitsPerPixel, int sequence, bool lab = false)
      : memory(w, h, false), tile(Tile(data, w, h, 0, sequence)) {
    tile.labMode = lab;
    list.tile = &tile;
    ZPNOISEPROFILE profile = FlatProfile(1, 10, 10);
    CGenericFilterProcessor p;
    p.filterMemory = &memory.record;
    p.profile = &profile;
    p.bitsPerPixel = bitsPerPixel;
    p.CreatePyramidFirstLevel(&tile);
    settings.tiles = &list;
    settings.filterMemory = &memory.record;
    settings.tileTable = &table;
    filter.settings = &settings;
    filter.width = w;
    filter.height = h;
    filter.processRect = _RECT{0, 0, w, h};
    filter.bytesPerPixel = bitsPerPixel / 8;
    filter.singleChannel = filter.bytesPerPixel < 3;
    filter.pixelData = static_cast<uint8_t*>(data);
    filter.labData = lab;
    filter.active = true;
    filter.bindLevel(0);
  }
  ZPFILTERLEVEL& planes() { return memory.record.level[0]; }
};

}  // namespace enginetest
