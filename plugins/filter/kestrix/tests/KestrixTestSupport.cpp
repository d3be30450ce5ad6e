/*
 * Drives the grain engine from test code without a host image. RecordOf turns parameter values
 * into a grain record, using an image that has a size but no pixels. SettingsOf prepares such a
 * record for the texture's synthesis, and RunGrainProcessor hands it with a tile and work memory
 * to the processor.
 */
#include "KestrixTestSupport.h"

#include "core/Image.h"
#include "core/tests/InMemoryProvider.h"

namespace kxtest {

// The tables every test of the program reads.
testing::Environment* const kTables = testing::AddGlobalTestEnvironment(new TablesEnvironment);

namespace {

// A provider that only reports an image size (for the automatic resolution).
class SizeOnlyProvider : public CInMemoryProvider {
 public:
  using CInMemoryProvider::CInMemoryProvider;
  bool LoadSourceTile(CImageTile*) override { return false; }
  bool SaveTile(CImageTile*) override { return false; }
};

}  // namespace

Grain::ZPNOISEFILTER RecordOf(KestrixApp& k, CValueDataList values, int imageWidth, int imageHeight, float scale) {
  SizeOnlyProvider provider(imageWidth, imageHeight, false);
  CImage image;
  image.SetSize(imageWidth, imageHeight);
  image.SetScale(scale);
  image.SetTileSize(600, 92);
  image.SetDataProvider(&provider);
  EXPECT_TRUE(image.CreateTiles());
  Grain::CImageZPFilter filter;
  filter.SetValueProvider(&k.app);
  std::vector<Grain::ZPNOISEFILTER> records;
  filter.CreateFilterParams(image.GetTile(0), &records, &values);
  // front() needs at least one record, so the values passed in must make the filter produce one.
  return records.front();
}

Grain::FILTERSETTINGS SettingsOf(Grain::ZPNOISEFILTER* record, int bitsPerPixel) {
  Grain::CGenericFilterProcessor processor;
  processor.bitsPerPixel = bitsPerPixel;
  ZPNOISEPROFILE profile{};
  profile.count = Grain::kGrainLevels;
  for (int L = 0; L < Grain::kGrainLevels; ++L) profile.level[L].bands = Grain::kGrainBands;
  Grain::FILTERSETTINGS settings{};
  processor.PrepareSettings(&settings, record, &profile);
  // The profile and the processor end with this call, so pointers that could lead into them are
  // cleared before the settings are returned.
  settings.noiseProfile = nullptr;
  settings.profileLevels = nullptr;
  settings.tileList = nullptr;
  return settings;
}

void RunGrainProcessor(ZPIMAGETILE& tile, int bitsPerPixel, const Grain::ZPNOISEFILTER& record,
                       const Grain::CGrainTexture* texture, ZPFILTERMEMORY* memory, bool final) {
  Grain::CGenericFilterProcessor processor;
  ZPNOISEPROFILE profile{};
  profile.count = Grain::kGrainLevels;
  for (int L = 0; L < Grain::kGrainLevels; ++L) {
    profile.level[L].bands = Grain::kGrainBands;
    profile.level[L].index = L;
  }
  processor.tiles.tile = &tile;
  processor.filterMemory = memory;
  processor.profile = &profile;
  processor.bitsPerPixel = bitsPerPixel;
  processor.texture = texture;
  processor.finalRender = final;
  processor.grainRecords.push_back(record);
  // The edges serve as width and height, which holds only for an outer rectangle that starts at 0,
  // 0.
  const int w = tile.outerRect.right;
  const int h = tile.outerRect.bottom;
  // Opacity is one byte per pixel, and the memory must have been allocated with room for it. The
  // tile points into that memory afterwards, so the memory must outlive the tile's use of it.
  if (tile.transData != nullptr) {
    std::memcpy(memory->level[0].opacity, tile.transData, static_cast<size_t>(w) * h);
    tile.transData = memory->level[0].opacity;
  }
  processor.Process(w, h);
}

}  // namespace kxtest
