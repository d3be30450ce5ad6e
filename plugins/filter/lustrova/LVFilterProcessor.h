// The portrait product's tile processor: the engine's processor with the
// portrait's steps. For every tile it builds the pyramid (unless a matte is
// shown instead), the tile's per-pixel settings object and the skin-tone
// mask; filters with the portrait frequency filter; and afterwards runs the
// tone and colour enhancements or shows the mask over its matte. Tiles are
// always filtered as RGB (the data provider converts Lab images).
#pragma once

#include <cstddef>

#include "LVFilterPixelSettings.h"
#include "core/FrameworkNamespace.h"
#include "engine/FilterProcessor.h"

TARVELLO_NS_BEGIN

class CLVFilterProcessor : public CGenericFilterProcessor {
 public:
  CLVFilterProcessor() = default;
  ~CLVFilterProcessor() override = default;

  // The portrait frequency filter, 8 or 16 bits.
  bool ProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile, bool flag) override;
  // The pyramid (no matte), the settings object (not while profiling) and,
  // when the mask applies, the skin-tone mask; without it the tile's
  // colour-mask plane is set aside.
  void CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* settings, ZPIMAGETILE* tile) override;
  // The enhancements (without a matte), then the matte when the mask applies.
  void OnAfterProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile) override;
  // Fills and feathers the tile's colour-mask plane from every record's
  // colour range. A single-channel tile has no colours: its plane is opaque.
  void CreateColorRangeMask(FILTERSETTINGS* all, FILTERSETTINGS* settings, ZPIMAGETILE* tile, int opacity,
                            int matte) override;
  // Level 0 from the R, G, B samples, whatever the tile's Lab flag says.
  void CreatePyramidFirstLevel(ZPIMAGETILE* tile) override;

 private:
  // Whether the enhancement step of the record would leave this tile's
  // samples exactly as they are.
  bool LeavesTileUnchanged(const ZPNOISEFILTER& record) const;

  // Where the tile's settings object lives (see CFilterPixelSettingsAv).
  alignas(CFilterPixelSettingsAv) std::byte m_SettingsStorage[sizeof(CFilterPixelSettingsAv)];
};

TARVELLO_NS_END
