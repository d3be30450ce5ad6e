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

_RECT ProcessingWindow(const ZPIMAGETILE& tile, const ZPNOISEFILTER* record, bool profiling) {
  const int w = tile.outerRect.right - tile.outerRect.left;
  const int h = tile.outerRect.bottom - tile.outerRect.top;
  if (profiling || record == nullptr) return _RECT{0, 0, w, h};
  int margin = 8;  // the Lab write-back's 8 pixels, and the half-size level's
  if (record->imageBlur > 0 && record->grainStyle == 0) {
    const float s = static_cast<float>(record->imageBlur * 0.05);
    margin += static_cast<int>(1.0f + s) + 5;  // the blur's taps
  }
  return _RECT{std::max(0, tile.innerRect.left - margin), std::max(0, tile.innerRect.top - margin),
               std::min(w, tile.innerRect.right + margin), std::min(h, tile.innerRect.bottom + margin)};
}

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
  // The tone pass over the window's rows and columns only: the tile's
  // record moved to the window's corner (its planes as far apart as they
  // are), each row a whole tile row after the last.
  const _RECT& win = m_Window;
  const size_t corner = static_cast<size_t>(win.top) * w + win.left;
  const bool interleaved = tile->colorSequence == kColorSequenceInterleaved ||
                           tile->colorSequence == kColorSequenceInterleavedBGR;
  const size_t samples = corner * (interleaved && !IsGreyscale(bitsPerPixel) ? 3 : 1);
  ZPIMAGETILE part = *tile;
  part.data = static_cast<uint8_t*>(tile->data) + samples * (IsSixteenBit(bitsPerPixel) ? 2 : 1);
  if (tile->maskData != nullptr) part.maskData = tile->maskData + corner;
  if (tile->colorMaskData != nullptr) part.colorMaskData = tile->colorMaskData + corner;
  ProcessBCS2(bitsPerPixel, s, &part, win.right - win.left, h, w, win.bottom - win.top);
}

void CGenericFilterProcessor::OnAfterProcessTile(FILTERSETTINGS* /*settings*/, ZPIMAGETILE* /*tile*/) {}

bool CGenericFilterProcessor::ProcessTile(FILTERSETTINGS* s, ZPIMAGETILE* tile) {
  if (IsSixteenBit(bitsPerPixel) && !profiling) {
    const int w = tile->outerRect.right - tile->outerRect.left;
    const int h = tile->outerRect.bottom - tile->outerRect.top;
    ProcessFreqFilter16(w, h, tile->data, tile, s, bitsPerPixel, tile->labMode, texture, finalRender, m_Window);
    return true;
  }
  RunGrainFilterChain<CFreqFilter>(tile, s, bitsPerPixel, texture, finalRender, m_Window);
  return true;
}

bool CGenericFilterProcessor::Process(int /*width*/, int /*height*/) {
  ZPIMAGETILE* tile = tiles.tile;
  if (tile == nullptr || filterMemory == nullptr) return true;
  ZPNOISEFILTER* first = grainRecords.empty() ? nullptr : &grainRecords.front();
  PrepareToneTables();
  PrepareSettings(&m_Settings, first, profile);
  m_Window = ProcessingWindow(*tile, first, profiling);
  m_Settings.tileIndex = 0;
  OnBeforeProcessTile(&m_Settings, tile);
  CreateTileSettings(&m_Settings, &m_Settings, tile);
  ProcessTile(&m_Settings, tile);
  OnAfterProcessTile(&m_Settings, tile);
  return true;
}

}  // namespace Grain
TARVELLO_NS_END
