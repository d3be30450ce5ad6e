#include "GrainFilterProcessor.h"

#include <algorithm>

#include "GrainFreqFilter.h"
#include "ToneMaths.h"
#include "TonePass.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

bool IsSixteenBit(int bits) { return bits == 16 || bits == 48; }
bool IsGreyscale(int bits) { return bits == 8 || bits == 16; }

// The grain response of the luminance bands of one level: shadows at the
// two darkest bands, the midtones around the middle band, highlights at the
// two lightest, straight lines between them, at most 128.
void BandResponse(const ZPNOISEFILTER& r, int bands, int32_t out[kGrainBands]) {
  const int v = bands;
  const int h = v / 2;
  int c[kGrainBands] = {};
  c[0] = c[1] = r.shadowsGrainAmount;
  c[h - 1] = r.midtonesGrainAmount;
  c[h] = (r.midtonesGrainAmount + r.midtonesGrainAmount2) / 2;
  c[h + 1] = r.midtonesGrainAmount2;
  c[v - 2] = c[v - 1] = r.highlightsGrainAmount;
  for (int i = 0; i <= h - 3; ++i) c[1 + i] = (c[0] * (h - 2 - i) + c[h - 1] * (i + 1)) / (h - 1);
  if (v - 2 > h + 2)
    for (int i = 0; i <= v - 5 - h; ++i) c[h + 2 + i] = (c[h + 1] * (v - 4 - h - i) + c[v - 2] * (i + 1)) / (v - 3 - h);
  for (int i = 0; i < kGrainBands; ++i) out[i] = i < v ? std::min(c[i], 128) : 128;
}

}  // namespace

void CGenericFilterProcessor::PrepareSettings(FILTERSETTINGS* s, ZPNOISEFILTER* record, ZPNOISEPROFILE* p) {
  *s = FILTERSETTINGS{};
  s->noiseFilter = record;
  s->noiseProfile = p;
  s->levelCount = kGrainLevels - 1;
  s->tileList = &tiles;
  s->profileLevels = p != nullptr ? p->level : nullptr;
  s->greyscale = IsGreyscale(bitsPerPixel);
  s->sixteenBit = IsSixteenBit(bitsPerPixel);
  s->settingsState = 0;
  s->filterMemory = filterMemory;
  if (profiling || record == nullptr) return;

  for (int L = 0; L < kGrainLevels; ++L) {
    int32_t amounts[3] = {record->lumaGrainAmount, record->colorGrainAmount, record->colorGrainAmount};
    for (int32_t& a : amounts) {
      if (record->flags & 1) a = (a * (record->levelWeight[L] << 16)) >> 23;
    }
    for (int c = 0; c < 3; ++c) s->grainAmount[L][c] = static_cast<int16_t>(amounts[c]);

    // The grain product's profile has 11 bands per level; the response
    // needs at least 6.
    int bands = p != nullptr ? p->level[L].bands : kGrainBands;
    if (bands < 6 || bands > kGrainBands) bands = kGrainBands;
    int32_t response[kGrainBands];
    if (record->flags & 2) {
      BandResponse(*record, bands, response);
    } else {
      std::fill(response, response + kGrainBands, 128);
    }
    for (int c = 0; c < 3; ++c) std::copy(response, response + kGrainBands, s->bandResponse[L][c]);
    // The noise strengths are neutral: no band is smoothed.
    for (int c = 0; c < 3; ++c) std::fill(s->bandThreshold[L][c], s->bandThreshold[L][c] + kGrainBands, 0);
  }
}

void CGenericFilterProcessor::PrepareToneTables() {
  if (grainRecords.empty() || filterMemory == nullptr) return;
  auto* tables = static_cast<GRAINTONETABLES*>(filterMemory->productTables);
  if (tables == nullptr) return;
  const ZPNOISEFILTER& record = grainRecords.front();
  if (tables->built && ToneTablesMatch(tables->builtFrom, record)) return;
  // The 16-bit ranges, the colour tables over 32768 hues.
  PreCalculateYContrast(tables, bitsPerPixel, &record, ToneTableRequest{});
}

void CGenericFilterProcessor::CreateTileSettings(FILTERSETTINGS* /*all*/, FILTERSETTINGS* /*settings*/,
                                                 ZPIMAGETILE* tile) {
  CreateTilePyramid(tile);
  tile->colorMaskData = nullptr;
}

void CGenericFilterProcessor::OnBeforeProcessTile(FILTERSETTINGS* s, ZPIMAGETILE* tile) {
  if (s->noiseFilter == nullptr) return;
  const int w = tile->outerRect.right - tile->outerRect.left;
  const int h = tile->outerRect.bottom - tile->outerRect.top;
  ProcessBCS2(bitsPerPixel, s, tile, w, h, w, h);
}

void CGenericFilterProcessor::OnAfterProcessTile(FILTERSETTINGS* /*settings*/, ZPIMAGETILE* /*tile*/) {}

bool CGenericFilterProcessor::ProcessTile(FILTERSETTINGS* s, ZPIMAGETILE* tile) {
  if (IsSixteenBit(bitsPerPixel) && !profiling) {
    const int w = tile->outerRect.right - tile->outerRect.left;
    const int h = tile->outerRect.bottom - tile->outerRect.top;
    ProcessFreqFilter16(w, h, tile->data, tile, s, bitsPerPixel, tile->labMode, texture, finalRender);
    return true;
  }
  RunGrainFilterChain<CFreqFilter>(tile, s, bitsPerPixel, texture, finalRender);
  return true;
}

bool CGenericFilterProcessor::Process(int /*width*/, int /*height*/) {
  ZPIMAGETILE* tile = tiles.tile;
  if (tile == nullptr || filterMemory == nullptr) return true;
  ZPNOISEFILTER* first = grainRecords.empty() ? nullptr : &grainRecords.front();
  PrepareToneTables();
  PrepareSettings(&m_Settings, first, profile);
  m_Settings.tileIndex = 0;
  OnBeforeProcessTile(&m_Settings, tile);
  CreateTileSettings(&m_Settings, &m_Settings, tile);
  ProcessTile(&m_Settings, tile);
  OnAfterProcessTile(&m_Settings, tile);
  return true;
}

}  // namespace Grain
TARVELLO_NS_END
