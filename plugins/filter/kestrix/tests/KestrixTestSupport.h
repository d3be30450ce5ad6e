// Fixtures of the Kestrix tests: an application with Kestrix's product
// object and no host image, the values of a built-in preset, grain records
// and settings as the image filter makes them, and a tile of synthetic
// samples with the work memory the grain engine borrows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "GrainFilterProcessor.h"
#include "GrainImageFilter.h"
#include "GrainRecords.h"
#include "GrainSynthesis.h"
#include "KestrixApplication.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Preset.h"
#include "engine/ColorTables.h"
#include "engine/FilterMemory.h"
#include "ui/Translator.h"

namespace kxtest {

TARVELLO_USING_NS

// The engine's conversion tables, built once for the whole test program.
struct TablesEnvironment : testing::Environment {
  void SetUp() override { CreateLAB2YCrCbCTables(true); }
};

// Kestrix's application without a host image: its tables declared, its
// built-in presets filled.
struct KestrixApp {
  CPSPluginApplication app;
  KestrixApp() {
    gFilterRecord = nullptr;
    app.Init(NewApplicationFunction(&app));
    app.FillProductPresets(TRANSLATOR::_GenericPresets);
  }
  CValueList* Current() { return app.GetSession()->GetCurrent(); }
  CValue* Value(long key) { return Current()->GetByKey(key); }
  void Set(long key, int v) { Value(key)->SetInt(v); }
  // Applies a built-in preset to the current values.
  void Select(long id) { EXPECT_TRUE(app.GetSession()->SelectPreset(id)) << id; }
  CPreset* Preset(long id) {
    for (CPreset& p : *app.GetPresets())
      if (p.GetId() == id) return &p;
    return nullptr;
  }
  // A copy of the current values, as a tile's parameter list.
  CValueDataList Values() {
    CValueDataList list;
    list.FillFrom(Current());
    return list;
  }
};

// A work-memory record as the grain filter's pool fills it.
struct GrainMemory {
  ZPFILTERMEMORY record{};
  GrainMemory(int w, int h, bool opacity) {
    ZPInitFilterMemory(&record);
    ZPAllocateFilterMemory(&record, 1, w, h, 24, opacity);
    const size_t n = ZPFilterLevelElements(w, h, 0);
    for (int32_t** slot : {&record.level[0].tempY, &record.level[0].tempCr, &record.level[0].tempCb})
      *slot = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
    record.productTables = ZPAllocBuffer(1, sizeof(Grain::GRAINTONETABLES));
    std::memset(record.productTables, 0, sizeof(Grain::GRAINTONETABLES));
  }
  ~GrainMemory() { ZPFreeFilterMemory(&record); }
  GrainMemory(const GrainMemory&) = delete;
  GrainMemory& operator=(const GrainMemory&) = delete;
};

// One planar tile of w x h samples (8 or 16 bits, 3 planes) with an inner
// rectangle inset by `pad`.
template <typename Sample>
struct PlanarTile {
  int w, h;
  std::vector<Sample> px;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> alpha;
  ZPIMAGETILE record{};
  PlanarTile(int width, int height, int pad = 0) : w(width), h(height), px(static_cast<size_t>(width) * height * 3) {
    record.innerRect = _RECT{pad, pad, w - pad, h - pad};
    record.outerRect = _RECT{0, 0, w, h};
    record.data = px.data();
    record.colorSequence = kColorSequencePlanar;
  }
  Sample& at(int c, int x, int y) { return px[static_cast<size_t>(c) * w * h + static_cast<size_t>(y) * w + x]; }
  void Fill(int r, int g, int b) {
    const size_t n = static_cast<size_t>(w) * h;
    std::fill(px.begin(), px.begin() + n, static_cast<Sample>(r));
    std::fill(px.begin() + n, px.begin() + 2 * n, static_cast<Sample>(g));
    std::fill(px.begin() + 2 * n, px.end(), static_cast<Sample>(b));
  }
  void SetMask(std::vector<uint8_t> m) {
    mask = std::move(m);
    record.maskData = mask.data();
  }
};

// The grain record the image filter makes for the values (a tile of an
// image at full size with the given size for the automatic resolution).
Grain::ZPNOISEFILTER RecordOf(KestrixApp& k, CValueDataList values, int imageWidth = 600, int imageHeight = 400,
                              float scale = 1.0f);

// Runs the grain processor on a tile with the record, the texture and the
// work memory: what the filter's OnFilter does for a loaded tile.
void RunGrainProcessor(ZPIMAGETILE& tile, int bitsPerPixel, const Grain::ZPNOISEFILTER& record,
                       const Grain::CGrainTexture* texture, ZPFILTERMEMORY* memory, bool final = true);

// The settings of the record for the texture's synthesis.
Grain::FILTERSETTINGS SettingsOf(Grain::ZPNOISEFILTER* record, int bitsPerPixel);

// 64-bit FNV-1a of a range of values.
template <typename T>
uint64_t Fnv(const T* values, size_t count) {
  uint64_t h = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  for (size_t i = 0; i < count * sizeof(T); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The grain's strength on a flat image of width x height: the root mean
// square deviation of the samples sampleAt(x, y) from their local 15 x 15
// mean (the high-pass part of the plane), on every third row and column.
template <class SampleAt>
double HighPassEnergy(int width, int height, SampleAt sampleAt) {
  constexpr int r = 7;
  double sum = 0;
  int n = 0;
  for (int y = r; y + r < height; y += 3)
    for (int x = r; x + r < width; x += 3) {
      double mean = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) mean += sampleAt(x + dx, y + dy);
      mean /= (2 * r + 1) * (2 * r + 1);
      const double d = sampleAt(x, y) - mean;
      sum += d * d;
      ++n;
    }
  return std::sqrt(sum / n);
}

}  // namespace kxtest
