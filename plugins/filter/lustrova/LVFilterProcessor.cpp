#include "LVFilterProcessor.h"

#include <cstring>

#include "LVFreqFilter.h"
#include "LVSkinToneMask.h"

TARVELLO_NS_BEGIN

namespace {

bool IsSixteenBit(int bitsPerPixel) { return bitsPerPixel == 16 || bitsPerPixel == 48; }
bool IsSingleChannel(int bitsPerPixel) { return bitsPerPixel == 8 || bitsPerPixel == 16; }

// The tile as the portrait engine sees it: RGB, whatever its Lab flag.
ZPIMAGETILE AsRgb(const ZPIMAGETILE* tile) {
  ZPIMAGETILE rgb = *tile;
  rgb.labMode = false;
  return rgb;
}

}  // namespace

bool CLVFilterProcessor::LeavesTileUnchanged(const ZPNOISEFILTER& record) const {
  // Without warmth, tint, brightness and contrast the enhancement step gives
  // every 8-bit colour back as it was; its per-pixel work is skipped. 16-bit
  // samples pass through the rounding of its colour conversions: they still
  // take it.
  return !IsSixteenBit(bitsPerPixel) && record.warmth == 0 && record.tint == 0 && record.toneBrightness == 0 &&
         record.toneContrast == 0;
}

bool CLVFilterProcessor::ProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile, bool /*flag*/) {
  ZPIMAGETILE rgb = AsRgb(tile);
  if (!profiling && IsSixteenBit(bitsPerPixel)) {
    return RunFreqFilterChain<CLVFreqFilter16>(&rgb, settings, sectionProfile, bitsPerPixel, false);
  }
  return RunFreqFilterChain<CLVFreqFilter>(&rgb, settings, sectionProfile, bitsPerPixel, profiling);
}

void CLVFilterProcessor::CreatePyramidFirstLevel(ZPIMAGETILE* tile) {
  ZPIMAGETILE rgb = AsRgb(tile);
  CGenericFilterProcessor::CreatePyramidFirstLevel(&rgb);
}

void CLVFilterProcessor::CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* S, ZPIMAGETILE* tile) {
  const ZPNOISEFILTER* first = filters.empty() ? nullptr : &filters[0];
  // With a White or Black matte the tile is shown as its mask, not filtered.
  if (first == nullptr || first->maskMatte == 0) CreateTilePyramid(tile);
  if (profiling) return;
  auto* pixelSettings = new (m_SettingsStorage) CFilterPixelSettingsAv();
  pixelSettings->Fill(all[0], ProfileLevelCount());
  S->pixelSettings = pixelSettings;
  S->tileTable = pixelSettings->GetTable();
  if (first != nullptr && first->applyMask != 0) {
    CreateColorRangeMask(all, S, tile, first->maskOpacity, first->maskMatte);
  } else {
    tile->colorMaskData = nullptr;
  }
}

void CLVFilterProcessor::CreateColorRangeMask(FILTERSETTINGS* /*all*/, FILTERSETTINGS* /*settings*/,
                                              ZPIMAGETILE* tile, int opacity, int /*matte*/) {
  uint8_t* plane = tile != nullptr ? tile->colorMaskData : nullptr;
  if (plane == nullptr || filters.empty()) return;
  const int w = tile->outerRect.right - tile->outerRect.left;
  const int h = tile->outerRect.bottom - tile->outerRect.top;
  if (IsSingleChannel(bitsPerPixel)) {
    // No colours to measure: the whole tile counts as masked in, instead
    // of whatever the plane held.
    std::memset(plane, 255, static_cast<size_t>(w) * h);
  } else {
    ComputeColorRangeMask(filters.data(), filters.size(), tile->data, tile->colorSequence,
                          IsSixteenBit(bitsPerPixel), w, h, opacity, plane);
  }
  const float sigma = FeatheringSigma(filters.back().maskFeathering, scale);
  FeatherColorRangeMask(plane, w, h, sigma, filterMemory);
}

void CLVFilterProcessor::OnAfterProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile) {
  if (filters.empty() || tile == nullptr) return;
  ZPNOISEFILTER& first = filters[0];
  if (!first.skipNoise && first.enhance == 1 && !LeavesTileUnchanged(first)) ProcessBCS(settings, &first, tile);
  if (first.applyMask == 0) return;
  const int w = tile->outerRect.right - tile->outerRect.left;
  const int h = tile->outerRect.bottom - tile->outerRect.top;
  if (IsSixteenBit(bitsPerPixel)) {
    ShowColorRangeMask16(tile->colorSequence, tile->colorMaskData, static_cast<uint16_t*>(tile->data),
                         tile->transData, w, h, w, h, first.maskMatte, bitsPerPixel == 16);
  } else {
    ShowColorRangeMask8(tile->colorSequence, tile->colorMaskData, static_cast<uint8_t*>(tile->data),
                        tile->transData, w, h, w, h, first.maskMatte, bitsPerPixel == 8);
  }
}

TARVELLO_NS_END
