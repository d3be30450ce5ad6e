// Runs the noise engine on one tile: turns each filter-parameter record
// into the settings of the tile run, builds the tile's band table and its
// YCrCb pyramid in the engine's work memory, runs the frequency filter (8 or
// 16 bits) and calls the product hooks around it. In a profiling run the
// frequency filter measures noise instead and no pixel changes.
//
// Products replace steps by overriding the virtual operations; the portrait
// product overrides CreateTileSettings, CreateColorRangeMask,
// OnAfterProcessTile and CreatePyramidFirstLevel.
#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"
#include "engine/FilterMemory.h"

TARVELLO_NS_BEGIN

class CGenericFilterProcessor {
 public:
  // Records of a tile run that stay inside the processor; more spill to
  // the heap.
  static constexpr size_t kInlineRecords = 4;

 private:
  // Storage of `filters` (declared first so it outlives the vector).
  alignas(std::max_align_t) std::array<std::byte, kInlineRecords * sizeof(ZPNOISEFILTER) + 64>
      m_filterStorage;
  std::pmr::monotonic_buffer_resource m_filterResource;

 public:
  CGenericFilterProcessor();
  virtual ~CGenericFilterProcessor() = default;
  CGenericFilterProcessor(const CGenericFilterProcessor&) = delete;
  CGenericFilterProcessor& operator=(const CGenericFilterProcessor&) = delete;

  // Runs the whole tile; always true. The arguments are not used.
  virtual bool Process(int width, int height);
  virtual bool ProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile, bool flag);
  // Brightness, contrast, saturation and tone of the tile through the tone
  // filter; needs the portrait product's work-memory tables.
  virtual void ProcessBCS(FILTERSETTINGS* settings, ZPNOISEFILTER* record, ZPIMAGETILE* tile);
  virtual void PrepareSettings(FILTERSETTINGS* settings, ZPNOISEFILTER* record,
                               ZPNOISEPROFILE* profile);
  virtual void CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* settings,
                                  ZPIMAGETILE* tile);
  virtual void OnBeforeProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile);
  virtual void OnAfterProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile);
  virtual void CreateColorRangeMask(FILTERSETTINGS* all, FILTERSETTINGS* settings,
                                    ZPIMAGETILE* tile, int opacity, int matte);
  virtual void CreateTilePyramid(ZPIMAGETILE* tile);
  virtual void CreatePyramidFirstLevel(ZPIMAGETILE* tile);

  // Pyramid levels the tile's profile asks for, kept inside 1..8.
  int ProfileLevelCount() const;

  // Fills `table` from the settings of the first record for the first
  // `levelCount` levels: strengths keep their low byte, thresholds are
  // saturated into 0..65535 (a wrapped threshold would filter almost
  // nothing exactly where most filtering is asked for).
  static void FillTileTable(ZPTILETABLE* table, const FILTERSETTINGS& first, int levelCount);

  // The members the tile filter fills before Process.
  ZPTILELIST* tileList;
  ZPFILTERMEMORY* filterMemory = nullptr;
  ZPPROFILERMEMORY* profilerMemory = nullptr;
  _SECTIONPROFILE* sectionProfile = nullptr;
  std::pmr::vector<ZPNOISEFILTER> filters;
  ZPNOISEPROFILE* profile = nullptr;
  int bitsPerPixel = 24;
  bool profiling = false;
  bool maskSpecified = false;
  bool outputTransparency = false;
  float scale = 1.0f;
  ZPTILELIST tiles{1, nullptr};

 protected:
  // The tile run's band table; lives as long as the processor.
  ZPTILETABLE m_tileTable{};

 private:
  // One sample of pyramid level `cur` (w wide) from the opacity-weighted
  // 3 x 3 window of the finer level (pw x ph) around (2x, 2y), into the
  // source and (work) the working planes.
  static void pyramidSample(const ZPFILTERLEVEL& prev, ZPFILTERLEVEL& cur,
                            const uint8_t* prevOpacity, uint8_t* curOpacity, int pw, int ph,
                            int w, int x, int y, bool work);
};

// The 16-bit counterpart of the frequency-filter half of ProcessTile.
bool ProcessFreqFilter16(int width, int height, void* data, ZPIMAGETILE* tile,
                         FILTERSETTINGS* settings, _SECTIONPROFILE* sectionProfile,
                         int bitsPerPixel, bool profiling, bool labMode);

TARVELLO_NS_END
