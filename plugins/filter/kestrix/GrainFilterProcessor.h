// The grain engine's run of one tile: the settings of the tile's grain
// record, the tone and colour pass over its pixels, the YCrCb pyramid (the
// framework's, three levels) and the grain pass of the per-level filter.
// It takes the framework processor's place through the tile filter's
// FilterTile and reuses its pyramid steps; the noise engine's records and
// steps stay unused.
#pragma once

#include <vector>

#include "GrainRecords.h"
#include "GrainSynthesis.h"
#include "core/FrameworkNamespace.h"
#include "engine/FilterProcessor.h"

TARVELLO_NS_BEGIN
namespace Grain {

// The part of a tile the grain pass works on: the inner rectangle widened by
// as many pixels as its values reach (the blur's taps, the half-size level,
// the Lab write-back), within the tile. Only the inner rectangle is saved
// and shown, and nothing outside the window reaches it, so the pixels
// beyond are left as they were loaded. A profiling run takes the whole
// tile.
_RECT ProcessingWindow(const ZPIMAGETILE& tile, const ZPNOISEFILTER* record, bool profiling);

class CGenericFilterProcessor : public TARVELLO_NS::CGenericFilterProcessor {
 public:
  CGenericFilterProcessor() = default;
  ~CGenericFilterProcessor() override = default;

  // Filters the tile; always true.
  bool Process(int width, int height) override;
  // The settings of one grain record (null: the settings without grain).
  virtual void PrepareSettings(FILTERSETTINGS* settings, ZPNOISEFILTER* record, ZPNOISEPROFILE* profile);
  // The pyramid of the tile, and the tile's colour-mask pointer cleared.
  virtual void CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* settings, ZPIMAGETILE* tile);
  // The tone and colour pass, when the settings hold a grain record.
  virtual void OnBeforeProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile);
  virtual void OnAfterProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile);
  // The grain pass (8 or 16 bits).
  virtual bool ProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile);

  // Builds the tile's tone tables for the first record unless the work
  // memory holds tables built for the same settings.
  void PrepareToneTables();

  // The tile's grain records (the grain product makes exactly one).
  std::vector<ZPNOISEFILTER> grainRecords;
  // The texture the tile reads (read only while tiles run).
  const CGrainTexture* texture = nullptr;
  // The tile belongs to the final apply, not to a preview.
  bool finalRender = false;

 private:
  // The settings prepared for the first record, and the window of the tile.
  FILTERSETTINGS m_Settings{};
  _RECT m_Window{0, 0, 0, 0};
};

}  // namespace Grain
TARVELLO_NS_END
