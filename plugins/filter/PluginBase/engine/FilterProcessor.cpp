/*
 * Takes one image tile through noise filtering or noise profiling. Process turns the filter
 * records and the noise profile into engine settings, converts the tile to YCrCb planes, halves
 * those level by level into a pyramid and then runs the frequency filter chain that suits the bit
 * depth. The planes live in the filterMemory record, so the pyramid has to be filled from level 0
 * upwards before the chain runs. A profiling run takes the same path but gets no filter strengths
 * and leaves the working planes alone. ProcessBCS stands apart: it applies the tone and colour
 * curves directly to the tile's samples.
 */
#include "engine/FilterProcessor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ColorTables.h"
#include "engine/ColorToneFilter.h"
#include "engine/EngineSimd.h"
#include "engine/FreqFilter.h"
#include "engine/GaussianBlur.h"
#include "engine/MathEx.h"

TARVELLO_NS_BEGIN

CGenericFilterProcessor::CGenericFilterProcessor()
    : m_filterResource(m_filterStorage.data(), m_filterStorage.size()),
      tileList(&tiles),
      filters(&m_filterResource) {}

// Keeps level indices inside the fixed arrays whatever count the profile carries: no profile, or a
// count of 0, gives one level, and a larger count is cut to kEngineLevels. The settings, the tile
// table and the pyramid take their loop bounds from here and so agree on the depth.
int CGenericFilterProcessor::ProfileLevelCount() const {
  if (profile == nullptr) return 1;
  return std::clamp(profile->count, 1, kEngineLevels);
}

namespace {

int OuterWidth(const ZPIMAGETILE* tile) { return tile->outerRect.right - tile->outerRect.left; }
int OuterHeight(const ZPIMAGETILE* tile) { return tile->outerRect.bottom - tile->outerRect.top; }

bool IsSixteenBit(int bitsPerPixel) { return bitsPerPixel == 16 || bitsPerPixel == 48; }

bool LabTablesBuilt() {
  return LAB2YCrCb8_L != nullptr && LAB2YCrCb16_L != nullptr && YCrCb2LAB8_L != nullptr &&
         YCrCb2LAB16_L != nullptr;
}

// Builds the three tonal curves of one profile level over m bands from the
// four values of shadows, midtones, upper midtones and highlights.
void ToneCurve(const int32_t values[4], int m, int out[kEngineBands]) {
  for (int i = 0; i < kEngineBands; ++i) out[i] = 0;
  // Positions out of range are dropped by set and read as 0 by get, so the anchors below need no
  // special case for small m. Later anchors overwrite earlier ones: with m = 1, band 0 ends up
  // with values[3].
  auto set = [&](int i, int v) {
    if (i >= 0 && i < m && i < kEngineBands) out[i] = v;
  };
  auto get = [&](int i) { return (i >= 0 && i < kEngineBands) ? out[i] : 0; };
  // With m = 8, u is 4: bands 0 and 1 take the first value, 3 the second, 4 the mean of the second
  // and third, 5 the third, 6 and 7 the fourth.
  const int u = m / 2;
  set(0, values[0]);
  set(1, values[0]);
  set(u - 1, values[1]);
  set(u, (values[1] + values[2]) / 2);
  set(u + 1, values[2]);
  set(m - 2, values[3]);
  set(m - 1, values[3]);
  // Straight line from band 0 to band u - 1, which also replaces the value put in band 1 when
  // there is room. With m = 8 and end values 0 and 30, bands 1 and 2 become 10 and 20. The
  // condition keeps the divisor positive.
  if (u - 1 > 0) {
    for (int k = 1; k <= u - 2; ++k) set(k, (get(0) * (u - 1 - k) + get(u - 1) * k) / (u - 1));
  }
  // The same between bands u + 1 and m - 2, whose own values stay. With m = 16, bands 10 to 13 are
  // filled between 9 and 14 in fifths; with m = 8 there is no gap to fill.
  if (m - 3 - u > 0) {
    for (int j = 1; j <= m - 4 - u; ++j) {
      set(u + 1 + j, (get(u + 1) * (m - 3 - u - j) + get(m - 2) * j) / (m - 3 - u));
    }
  }
}

}  // namespace

// The size arguments are ignored; the size comes from the tile's outer rectangle. The result is
// also true when the tile is left untouched, so it does not tell whether any filtering took place.
bool CGenericFilterProcessor::Process(int /*width*/, int /*height*/) {
  ZPIMAGETILE* tile = tiles.tile;
  if (tile == nullptr || profile == nullptr) return true;
  // A record too small for the tile (or without the opacity pyramid a
  // transparent tile needs) would be overrun: leave the tile as it is.
  if (!ZPFilterMemoryFits(filterMemory, OuterWidth(tile), OuterHeight(tile),
                          tile->transData != nullptr)) {
    return true;
  }
  if (tile->labMode && !LabTablesBuilt()) return true;

  const size_t n = filters.size();
  // One settings record is prepared even without filters, because all[0] is read below in either
  // case.
  const size_t count = std::max<size_t>(n, 1);
  FILTERSETTINGS inlineSettings[kInlineRecords];
  std::unique_ptr<FILTERSETTINGS[]> heapSettings;
  FILTERSETTINGS* all = inlineSettings;
  if (count > kInlineRecords) {
    heapSettings.reset(new FILTERSETTINGS[count]);
    all = heapSettings.get();
  }
  FILTERSETTINGS working{};
  for (size_t i = 0; i < count; ++i) {
    // The same record is refilled for each filter, so a field that PrepareSettings leaves
    // unwritten keeps the value from the previous round; the first round starts from the
    // value-initialised record.
    PrepareSettings(&working, i < n ? &filters[i] : nullptr, profile);
    working.tileIndex = 0;
    all[i] = working;
  }
  // The filter chain runs with the first filter's settings. The remaining records reach just
  // CreateTileSettings, through `all`.
  working = all[0];
  working.tileTable = nullptr;
  working.pixelSettings = nullptr;

  CreateTileSettings(all, &working, tile);
  OnBeforeProcessTile(&working, tile);
  // The first filter's flag decides for the whole tile, and a profiling run ignores it because it
  // still has to measure.
  const bool skipNoise = n > 0 && filters[0].skipNoise;
  if (profiling || !skipNoise) {
    uint8_t* colorMask = tile->colorMaskData;
    // A mask that serves as the output transparency is hidden from the filter chain and put back
    // afterwards, so OnAfterProcessTile finds it again.
    if (outputTransparency) tile->colorMaskData = nullptr;
    ProcessTile(&working, tile, true);
    tile->colorMaskData = colorMask;
  }
  OnAfterProcessTile(&working, tile);
  // Released after the last hook, which may still read it. Whatever is stored in pixelSettings
  // must therefore come from new and must not be freed elsewhere. The tile table is a member of
  // the processor and is merely let go.
  delete working.pixelSettings;
  working.pixelSettings = nullptr;
  working.tileTable = nullptr;
  return true;
}

// Works in stages: the memory and layout fields first, then the per-level strengths, then the
// per-band thresholds, from which the automatic edge mode is derived last. Without a filter or a
// profile the strengths and thresholds are not written.
void CGenericFilterProcessor::PrepareSettings(FILTERSETTINGS* S, ZPNOISEFILTER* F,
                                              ZPNOISEPROFILE* P) {
  const int levelCount = ProfileLevelCount();
  // The index of the coarsest level, not a count: a profile of four levels gives 3.
  S->levels = levelCount - 1;
  S->tiles = tileList;
  S->profileLevels = P != nullptr ? P->level : nullptr;
  S->singleChannel = bitsPerPixel == 8 || bitsPerPixel == 16;
  S->filterMemory = filterMemory;
  if (profiling) {
    S->profilerMemory = profilerMemory;
    return;
  }
  if (F == nullptr || P == nullptr) return;
  S->softness = F->softness;
  for (int l = 0; l < levelCount; ++l) {
    // The factor 65536 and the shift by 23 together divide by 128, so a freqReduction of 128
    // passes the value through. A reduction of 100 at freqReduction 64 gives 50. The product is
    // formed in 64 bits before it is narrowed.
    const int64_t f = static_cast<int64_t>(F->freqReduction[l]) * 65536;
    auto scaled = [f](int32_t v) {
      return static_cast<int16_t>((static_cast<int16_t>(v) * f) >> 23);
    };
    S->reduction[l][0] = scaled(F->lumReduction);
    S->reduction[l][1] = scaled(F->colorReduction);
    S->reduction[l][2] = scaled(F->colorReduction);
    // Levels 0 and 1, the finest, take the sharpening value; the coarser ones take the contrast
    // value.
    S->sharpening[l] = l <= 1 ? F->sharpening : F->contrast;
  }
  // Rescales so that 20 becomes 128; a setting of 10 gives 64. Multiplying before dividing keeps
  // the precision of small settings.
  S->lumDetailProtection = F->lumDetailProtection * 128 / 20;
  S->colorDetailProtection = F->colorDetailProtection * 128 / 20;
  for (int i = 0; i < 9; ++i) {
    S->hueLevel[i] = F->hueLevel[i] * 128 / 100;
    // Stored inverted: a reduction of 0 gives 128, and one of 128 gives 0.
    S->hueReduction[i] = 128 - F->hueReduction[i];
  }
  // Thresholds must follow the scale of the planes. The 16-bit conversion yields about twice the
  // values of the 8-bit one (white has Y 43982 against 21906), while profiles are measured on the
  // 8-bit scale, hence one extra bit.
  const int s = IsSixteenBit(bitsPerPixel) ? 7 : 6;
  for (int l = 0; l < levelCount; ++l) {
    const ZPNOISEPROFILELEVEL& pl = P->level[l];
    const int m = std::clamp(pl.bands, 1, kEngineBands);
    switch (F->edgeSmoothing) {
      case 1: S->edgeMode[l] = 0; break;
      case 2: S->edgeMode[l] = 1; break;
      case 3: S->edgeMode[l] = 2; break;
      default: break;  // 0 (and 4) decide automatically below
    }
    int LL[kEngineBands];
    int RD[kEngineBands];
    ToneCurve(F->toneLevel, m, LL);
    ToneCurve(F->toneReduction, m, RD);
    for (int& r : RD) r = std::min(r, 128);
    int lumF = 100 + F->lumLevel;
    int colF = 100 + F->colorLevel;
    // The factors are percentages that multiply: lumLevel 20 with freqLevel -50 gives 120 * 50 /
    // 100 = 60, and a tone level of 50 in a band then gives 150 * 60 / 100 = 90 percent.
    lumF = lumF * (100 + F->freqLevel[l]) / 100;
    colF = colF * (100 + F->freqLevel[l]) / 100;
    int64_t sum = 0;
    for (int b = 0; b < m; ++b) {
      const int yF = (LL[b] + 100) * lumF / 100;
      const int cF = (LL[b] + 100) * colF / 100;
      // The percentage is taken in whole numbers before the scaling, so its fraction is lost: a
      // threshold of 5 at 90 percent becomes 4, and then 256 with s = 6.
      int64_t tY = static_cast<int64_t>(pl.threshold[b][0]) * yF / 100 * (int64_t{1} << s);
      int64_t tCr = static_cast<int64_t>(pl.threshold[b][1]) * cF / 100 * (int64_t{1} << s);
      int64_t tCb = static_cast<int64_t>(pl.threshold[b][2]) * cF / 100 * (int64_t{1} << s);
      // From level 3 on the thresholds are lowered, more so in higher bands. With m = 8 and b = 6,
      // a chroma threshold of 1600 becomes 1600 * 5 / 8 * 9 / 10 = 900 and a luminance threshold
      // of 1600 becomes 1600 * 84 / 128 = 1050.
      if (l >= 3) {
        tCr = ((m - b / 2) * tCr) / m * 9 / 10;
        tCb = ((m - b / 2) * tCb) / m * 9 / 10;
        tY = (tY * (96 - 2 * b)) >> 7;
      }
      S->bandThreshold[l][0][b] = static_cast<int32_t>(tY);
      S->bandThreshold[l][1][b] = static_cast<int32_t>(tCr);
      S->bandThreshold[l][2][b] = static_cast<int32_t>(tCb);
      for (int c = 0; c < 3; ++c) S->bandReduction[l][c][b] = RD[b];
      sum += static_cast<int32_t>(tY);
    }
    // Chooses the mode from the mean luminance threshold, weighted by the level number, and the
    // luminance strength; it needs the sum from the band loop. At level 0 with strength 80, a mean
    // of 1500 gives 22500 in the first test and selects mode 0; a mean of 1200 gives 18000 there
    // but 24000 in the second and selects mode 1. A strength of 64 or less ends in mode 2.
    if (F->edgeSmoothing < 1 || F->edgeSmoothing > 3) {
      const int64_t a = sum / m;
      const int64_t t = a * (l + 1);
      const int r = S->reduction[l][0];
      if (t * 15 >= 21907 && r >= 77) {
        S->edgeMode[l] = 0;
      } else if (t * 20 >= 21907 && r > 64) {
        S->edgeMode[l] = 1;
      } else {
        S->edgeMode[l] = 2;
      }
    }
  }
}

// Repacks the first filter's settings into the compact per-band table. The tone reduction comes
// from level 0 alone, and a level's strength is repeated across its bands. Levels from levelCount
// on keep the zeros of the memset.
void CGenericFilterProcessor::FillTileTable(ZPTILETABLE* table, const FILTERSETTINGS& first,
                                            int levelCount) {
  std::memset(table, 0, sizeof(*table));
  // Saturates instead of wrapping: 70000 is stored as 65535, where a plain cast would leave 4464,
  // and a negative value becomes 0.
  auto threshold = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); };
  for (int b = 0; b < kEngineBands; ++b) {
    table->reductionY[b] = static_cast<uint8_t>(first.bandReduction[0][0][b]);
    table->reductionCr[b] = static_cast<uint8_t>(first.bandReduction[0][1][b]);
    table->reductionCb[b] = static_cast<uint8_t>(first.bandReduction[0][2][b]);
    for (int l = 0; l < levelCount && l < kEngineLevels; ++l) {
      table->strengthY[l][b] = static_cast<uint8_t>(first.reduction[l][0]);
      table->strengthCr[l][b] = static_cast<uint8_t>(first.reduction[l][1]);
      table->strengthCb[l][b] = static_cast<uint8_t>(first.reduction[l][2]);
      table->thresholdY[l][b] = threshold(first.bandThreshold[l][0][b]);
      table->thresholdCr[l][b] = threshold(first.bandThreshold[l][1][b]);
      table->thresholdCb[l][b] = threshold(first.bandThreshold[l][2][b]);
    }
  }
}

// A profiling run needs the pyramid alone and stops there. A non-zero maskMatte in the first
// filter means that the pyramid is not built here. The table handed out is the processor's own, so
// it is valid just until the next tile is prepared.
void CGenericFilterProcessor::CreateTileSettings(FILTERSETTINGS* all, FILTERSETTINGS* S,
                                                 ZPIMAGETILE* tile) {
  const bool hasRecord = !filters.empty();
  if (!hasRecord || filters[0].maskMatte == 0) CreateTilePyramid(tile);
  if (profiling) return;
  FillTileTable(&m_tileTable, all[0], ProfileLevelCount());
  S->tileTable = &m_tileTable;
  if (hasRecord && filters[0].applyMask != 0) {
    CreateColorRangeMask(all, S, tile, filters[0].maskOpacity, filters[0].maskMatte);
  } else {
    // Without a requested mask the pointer is cleared, so that later steps which test it treat the
    // tile as unmasked.
    tile->colorMaskData = nullptr;
  }
}

// The base hooks are empty. Process calls the first once the tile settings exist and the second
// while pixelSettings is still alive.
void CGenericFilterProcessor::OnBeforeProcessTile(FILTERSETTINGS*, ZPIMAGETILE*) {}
void CGenericFilterProcessor::OnAfterProcessTile(FILTERSETTINGS*, ZPIMAGETILE*) {}
void CGenericFilterProcessor::CreateColorRangeMask(FILTERSETTINGS*, FILTERSETTINGS*,
                                                   ZPIMAGETILE*, int, int) {}

namespace {

// Sums of three rows, column by column.
ENGINE_ROW_LOOP inline void SumRows(const int32_t* __restrict a, const int32_t* __restrict b,
                             const int32_t* __restrict c, int32_t* __restrict out, int n) {
  for (int x = 0; x < n; ++x) out[x] = a[x] + b[x] + c[x];
}

// Means of full 3 x 3 windows from column sums: output samples from..to-1
// take columns 2x-1..2x+1; q = 4 sum / 9, rounded up only at three
// quarters. The source and (kWork) the working planes receive the mean.
template <bool kWork>
ENGINE_ROW_LOOP inline void Mean9Row(const int32_t* __restrict sums, int32_t* __restrict src,
                              int32_t* __restrict work, int from, int to) {
  for (int x = from; x < to; ++x) {
    // t is the mean in quarter units: a sum of 97 gives 388 / 9 = 43, that is 10 and three
    // quarters. The loop reads column 2x - 1, so `from` must be at least 1.
    const int t = (4 * (sums[2 * x - 1] + sums[2 * x] + sums[2 * x + 1])) / 9;
    const int v = MathEx::QuarterRound(t);
    src[x] = v;
    if (kWork) work[x] = v;
  }
}

}  // namespace

// Each level is computed from the one before it, so the order of levels matters. Sizes are halved
// and rounded up, as in 5, 3, 2. The opacity of level 0 is the tile's own transparency plane;
// coarser levels use the record's opacity planes, or none at all when the tile has no
// transparency.
void CGenericFilterProcessor::CreateTilePyramid(ZPIMAGETILE* tile) {
  CreatePyramidFirstLevel(tile);
  const int count = ProfileLevelCount();
  int pw = OuterWidth(tile);
  int ph = OuterHeight(tile);
  const uint8_t* prevOpacity = tile->transData;
  int32_t* sums = filterMemory->rowScratch;
  // A profiling run measures the source planes only.
  const bool work = !profiling;
  for (int i = 1; i < count; ++i) {
    const ZPFILTERLEVEL& prev = filterMemory->level[i - 1];
    ZPFILTERLEVEL& cur = filterMemory->level[i];
    const int w = MathEx::Ceil(pw * 0.5);
    const int h = MathEx::Ceil(ph * 0.5);
    uint8_t* curOpacity = prevOpacity != nullptr ? cur.opacity : nullptr;
    // Columns 1..full-1 have the whole window 2x-1..2x+1 inside the row.
    const int full = pw / 2;
    for (int y = 0; y < h; ++y) {
      const int y0 = std::max(2 * y - 1, 0);
      const int y1 = std::min(2 * y + 1, ph - 1);
      // The first row, and the last one when the finer height is odd, have a window cut at the
      // border and so fewer than nine samples; they take the general path, as does any tile with
      // opacity.
      const bool innerRow = prevOpacity == nullptr && y0 == 2 * y - 1 && y1 == 2 * y + 1;
      int x = 0;
      if (innerRow && full > 1) {
        // Full 3 x 3 windows without opacity: nine equal weights, from the
        // column sums of the three rows.
        const int o = y * w;
        const int32_t* const planes[3] = {prev.srcY, prev.srcCr, prev.srcCb};
        int32_t* const src[3] = {cur.srcY + o, cur.srcCr + o, cur.srcCb + o};
        int32_t* const toWork[3] = {cur.workY + o, cur.workCr + o, cur.workCb + o};
        for (int c = 0; c < 3; ++c) {
          const int32_t* top = planes[c] + (2 * y - 1) * pw;
          EngineSimd::Run([&]() ENGINE_ROW_LOOP {
            SumRows(top, top + pw, top + 2 * pw, sums, pw);
            if (work) {
              Mean9Row<true>(sums, src[c], toWork[c], 1, full);
            } else {
              Mean9Row<false>(sums, src[c], toWork[c], 1, full);
            }
          });
        }
        pyramidSample(prev, cur, prevOpacity, curOpacity, pw, ph, w, 0, y, work);
        x = full;
      }
      // Finishes what the fast path left. A finer width of 7 gives w = 4 and full = 3: columns 1
      // and 2 are done in bulk, column 0 separately, and column 3 here because its window 5..7 is
      // cut at 6. In rows without the fast path this covers the whole row.
      for (; x < w; ++x) pyramidSample(prev, cur, prevOpacity, curOpacity, pw, ph, w, x, y, work);
    }
    prevOpacity = curOpacity;
    pw = w;
    ph = h;
  }
}

// Computes one coarse sample as the opacity-weighted mean of its window, clipped to the finer
// plane. Transparent samples thus add no colour. Values 100 at opacity 255 and 200 at opacity 85
// give 42500 / 340 = 125, while the coarse opacity is the minimum, 85, not the mean.
void CGenericFilterProcessor::pyramidSample(const ZPFILTERLEVEL& prev, ZPFILTERLEVEL& cur,
                                            const uint8_t* prevOpacity, uint8_t* curOpacity,
                                            int pw, int ph, int w, int x, int y, bool work) {
  const int x0 = std::max(2 * x - 1, 0);
  const int x1 = std::min(2 * x + 1, pw - 1);
  const int y0 = std::max(2 * y - 1, 0);
  const int y1 = std::min(2 * y + 1, ph - 1);
  const int o = y * w + x;
  int64_t sy = 0;
  int64_t scr = 0;
  int64_t scb = 0;
  int64_t total = 0;
  int minOpacity = 255;
  for (int yy = y0; yy <= y1; ++yy) {
    const int row = yy * pw;
    for (int xx = x0; xx <= x1; ++xx) {
      const int q = row + xx;
      int weight = 1;  // without opacity every weight is 255; the
      if (prevOpacity != nullptr) {  // common factor cancels exactly
        weight = prevOpacity[q];
        minOpacity = std::min(minOpacity, weight);
      }
      sy += static_cast<int64_t>(weight) * prev.srcY[q];
      scr += static_cast<int64_t>(weight) * prev.srcCr[q];
      scb += static_cast<int64_t>(weight) * prev.srcCb[q];
      total += weight;
    }
  }
  // The total is 0 when the whole window is transparent; the sample then becomes 0 instead of a
  // division by zero.
  auto mean = [total](int64_t sum) {
    return total == 0 ? 0 : static_cast<int32_t>(MathEx::QuarterRound((4 * sum) / total));
  };
  cur.srcY[o] = mean(sy);
  cur.srcCr[o] = mean(scr);
  cur.srcCb[o] = mean(scb);
  if (work) {
    cur.workY[o] = cur.srcY[o];
    cur.workCr[o] = cur.srcCr[o];
    cur.workCb[o] = cur.srcCb[o];
  }
  if (total == 0 && curOpacity != nullptr) {
    curOpacity[o] = 0;
    return;
  }
  if (curOpacity != nullptr) curOpacity[o] = static_cast<uint8_t>(minOpacity);
}

namespace {

// Fixed-point conversion. The luminance factors add up to 5498, so white gives 5498 * 255 >> 6 =
// 21906. Each chroma row adds up to 1, which leaves greys close to zero: white gives 3.
struct RgbToEngine8 {
  static void Convert(int r, int g, int b, int32_t& y, int32_t& cr, int32_t& cb) {
    y = (1645 * r + 3226 * g + 627 * b) >> 6;
    cr = (2810 * r - 2355 * g - 454 * b) >> 6;
    cb = (2810 * b - 947 * r - 1862 * g) >> 6;
  }
};

// Same factors for samples already reduced to 15 bits. White, 32767, gives Y 43982, about twice
// the 8-bit scale, which PrepareSettings matches in its thresholds.
struct RgbToEngine16 {
  static void Convert(int r, int g, int b, int32_t& y, int32_t& cr, int32_t& cb) {
    y = (1645 * r + 3226 * g + 627 * b) >> 12;
    cr = (2810 * r - 2355 * g - 454 * b) >> 12;
    cb = (2810 * b - 947 * r - 1862 * g) >> 12;
  }
};

// n pixels whose channels are r[kStep p], g[kStep p] and b[kStep p], each
// shifted right by `shift`, into the source and (kWork) the working planes.
template <int kStep, bool kWork, typename Sample, class Convert>
ENGINE_ROW_LOOP inline void ConvertRgbRun(const Sample* __restrict r, const Sample* __restrict g,
                                          const Sample* __restrict b, int shift, int n,
                                          int32_t* __restrict y, int32_t* __restrict cr,
                                          int32_t* __restrict cb, int32_t* __restrict wy,
                                          int32_t* __restrict wcr, int32_t* __restrict wcb) {
  for (int p = 0; p < n; ++p) {
    int32_t vy;
    int32_t vcr;
    int32_t vcb;
    Convert::Convert(r[kStep * p] >> shift, g[kStep * p] >> shift, b[kStep * p] >> shift, vy, vcr,
                     vcb);
    y[p] = vy;
    cr[p] = vcr;
    cb[p] = vcb;
    if (kWork) {
      wy[p] = vy;
      wcr[p] = vcr;
      wcb[p] = vcb;
    }
  }
}

// Converts n pixels, reading channel c at in[p * step + offset[c]] (step 1
// or 3) after shifting right by `shift`; fills the working planes too when
// `work`.
template <typename Sample, class Convert>
void ConvertRgb(const Sample* in, const int offset[3], int step, int shift, int n, bool work,
                ZPFILTERLEVEL& out) {
  // Turns the run-time step and work flags into template arguments, so that the pixel loop is
  // compiled with a constant stride and without a test per pixel. A step other than 3 is run as 1.
  auto run = [&](auto step3, auto withWork) ENGINE_ROW_LOOP {
    ConvertRgbRun<decltype(step3)::value ? 3 : 1, decltype(withWork)::value, Sample, Convert>(
        in + offset[0], in + offset[1], in + offset[2], shift, n, out.srcY, out.srcCr, out.srcCb, out.workY,
        out.workCr, out.workCb);
  };
  EngineSimd::Run([&]() ENGINE_ROW_LOOP {
    if (step == 3) {
      if (work) {
        run(std::true_type{}, std::true_type{});
      } else {
        run(std::true_type{}, std::false_type{});
      }
    } else if (work) {
      run(std::false_type{}, std::true_type{});
    } else {
      run(std::false_type{}, std::false_type{});
    }
  });
}

// Fills the source planes alone; the caller copies them to the working planes. A shift of 8
// reduces 16-bit samples to their high byte, and the mask keeps the index within 0..255.
template <typename Sample>
void ConvertLab8(const Sample* in, const int offset[3], int step, int shift, int n,
                 ZPFILTERLEVEL& out) {
  for (int p = 0; p < n; ++p) {
    const Sample* px = in + static_cast<size_t>(p) * step;
    out.srcY[p] = LAB2YCrCb8_L[(px[offset[0]] >> shift) & 255];
    out.srcCr[p] = LAB2YCrCb8_a[(px[offset[1]] >> shift) & 255];
    out.srcCb[p] = LAB2YCrCb8_b[(px[offset[2]] >> shift) & 255];
  }
}

void ConvertLab16(const uint16_t* in, const int offset[3], int step, int n, ZPFILTERLEVEL& out) {
  for (int p = 0; p < n; ++p) {
    const uint16_t* px = in + static_cast<size_t>(p) * step;
    // Halving the sample gives an index of 0..32767, so each table needs 32768 entries.
    out.srcY[p] = LAB2YCrCb16_L[px[offset[0]] >> 1];
    out.srcCr[p] = LAB2YCrCb16_a[px[offset[1]] >> 1];
    out.srcCb[p] = LAB2YCrCb16_b[px[offset[2]] >> 1];
  }
}

}  // namespace

// Reads the tile as n consecutive pixels without row padding, whatever the layout, and writes
// level 0 in the same order.
void CGenericFilterProcessor::CreatePyramidFirstLevel(ZPIMAGETILE* tile) {
  ZPFILTERLEVEL& level0 = filterMemory->level[0];
  const int w = OuterWidth(tile);
  const int h = OuterHeight(tile);
  const int n = w * h;
  const bool grey = bitsPerPixel == 8 || bitsPerPixel == 16;
  const bool known = grey || bitsPerPixel == 24 || bitsPerPixel == 48;
  // Grey tiles keep these defaults: the single sample is read as red, green and blue alike, so the
  // chroma planes come out near zero.
  int offset[3] = {0, 0, 0};
  int step = 1;
  bool convert = known && tile->data != nullptr;
  if (!grey) {
    switch (tile->colorSequence) {
      case kColorSequencePlanar:
        offset[1] = n;
        offset[2] = 2 * n;
        break;
      case kColorSequenceInterleaved:
        offset[1] = 1;
        offset[2] = 2;
        step = 3;
        break;
      case kColorSequenceInterleavedBGR:
        offset[0] = 2;
        offset[1] = 1;
        offset[2] = 0;
        step = 3;
        break;
      default:
        convert = false;  // an unknown layout is not filtered
        break;
    }
  }
  bool rgb = false;  // the conversion filled the working planes itself
  if (!convert) {
    // Nothing to convert (an unknown layout): the tile is not filtered, but
    // the planes still get defined contents.
    std::memset(level0.srcY, 0, static_cast<size_t>(n) * sizeof(int32_t));
    std::memset(level0.srcCr, 0, static_cast<size_t>(n) * sizeof(int32_t));
    std::memset(level0.srcCb, 0, static_cast<size_t>(n) * sizeof(int32_t));
  } else {
    if (!IsSixteenBit(bitsPerPixel)) {
      const uint8_t* in = static_cast<const uint8_t*>(tile->data);
      if (tile->labMode) {
        ConvertLab8(in, offset, step, 0, n, level0);
      } else {
        ConvertRgb<uint8_t, RgbToEngine8>(in, offset, step, 0, n, !profiling, level0);
        rgb = true;
      }
    } else {
      const uint16_t* in = static_cast<const uint16_t*>(tile->data);
      if (profiling) {
        // Profiles are measured on the 8-bit scale.
        if (tile->labMode) {
          // Shifting by 8 and using the 8-bit tables puts 16-bit tiles on the same scale as 8-bit
          // ones.
          ConvertLab8(in, offset, step, 8, n, level0);
        } else {
          ConvertRgb<uint16_t, RgbToEngine8>(in, offset, step, 8, n, false, level0);
          rgb = true;
        }
      } else if (tile->labMode) {
        ConvertLab16(in, offset, step, n, level0);
      } else {
        ConvertRgb<uint16_t, RgbToEngine16>(in, offset, step, 1, n, true, level0);
        rgb = true;
      }
    }
  }
  // A profiling run measures the source planes only.
  if (rgb || profiling) return;
  // Reached by the Lab conversions and by the zeroed planes, which have filled the source planes
  // alone. The filter needs both sets to start out equal.
  std::memcpy(level0.workY, level0.srcY, static_cast<size_t>(n) * sizeof(int32_t));
  std::memcpy(level0.workCr, level0.srcCr, static_cast<size_t>(n) * sizeof(int32_t));
  std::memcpy(level0.workCb, level0.srcCb, static_cast<size_t>(n) * sizeof(int32_t));
}

bool CGenericFilterProcessor::ProcessTile(FILTERSETTINGS* settings, ZPIMAGETILE* tile,
                                          bool /*flag*/) {
  // Profiling a 16-bit tile goes through the 8-bit filter below, because its planes were converted
  // to the 8-bit scale.
  if (!profiling && IsSixteenBit(bitsPerPixel)) {
    return ProcessFreqFilter16(OuterWidth(tile), OuterHeight(tile), tile->data, tile, settings,
                               sectionProfile, bitsPerPixel, false, tile->labMode);
  }
  return RunFreqFilterChain<CFreqFilter>(tile, settings, sectionProfile, bitsPerPixel, profiling);
}

bool ProcessFreqFilter16(int /*width*/, int /*height*/, void* /*data*/, ZPIMAGETILE* tile,
                         FILTERSETTINGS* settings, _SECTIONPROFILE* sectionProfile,
                         int bitsPerPixel, bool profiling, bool /*labMode*/) {
  return RunFreqFilterChain<CFreqFilter16>(tile, settings, sectionProfile, bitsPerPixel,
                                           profiling);
}

// Changes the tile's samples in place. The tables live in the memory record, so a failure to bind
// or initialise them leaves the samples as they were.
void CGenericFilterProcessor::ProcessBCS(FILTERSETTINGS* S, ZPNOISEFILTER* F, ZPIMAGETILE* tile) {
  if (S == nullptr || F == nullptr || tile == nullptr || tile->data == nullptr) return;
  CColorToneFilter tone;
  ZPFILTERMEMORY* memory = S->filterMemory;
  // The tables depend only on these settings: a record that built them for
  // the same settings before keeps them (tables computed once per run).
  const int32_t key[13] = {F->toneContrast,   F->toneBrightness, F->tintCurve[0], F->tintCurve[1],
                           F->tintCurve[2],   F->tintCurve[3],   F->tintCurve[4], F->warmthCurve[0],
                           F->warmthCurve[1], F->warmthCurve[2], F->warmthCurve[3],
                           F->warmthCurve[4], F->tint};
  if (memory != nullptr && memory->toneTablesValid &&
      std::memcmp(memory->toneTableKey, key, sizeof(key)) == 0) {
    if (!tone.BindArrays(memory)) return;
    // The tint is handed over separately here because InitColor, which receives it on the other
    // path, does not run.
    tone.SetHueShift(F->tint);
  } else {
    if (!tone.InitArrays(memory)) return;
    tone.InitTone(0, 0, 0, 0, F->toneContrast, 0, 0, F->toneBrightness, 0);
    tone.InitColor(F->tintCurve[0], F->tintCurve[1], F->tintCurve[2], F->tintCurve[3], 0, 0,
                   F->tintCurve[4], F->warmthCurve[0], F->warmthCurve[1], F->warmthCurve[2],
                   F->warmthCurve[3], 0, 0, F->warmthCurve[4], 0, 0, 0, 0, 0, 0, F->tint);
    // Recorded after the tables are built, so the key describes what they contain.
    std::memcpy(memory->toneTableKey, key, sizeof(key));
    memory->toneTablesValid = true;
  }
  const int w = OuterWidth(tile);
  const int h = OuterHeight(tile);
  const int n = w * h;
  uint8_t* colorMask = tile->colorMaskData;
  const bool useColorMask = F->enhanceOnMaskOnly == 1 && F->applyMask == 1 && colorMask != nullptr;
  // When the colour mask is the tile's output transparency it is written as
  // it stands (the enhancements then cover the whole tile): blurring it here
  // would change the transparency the user asked for.
  if (useColorMask && !outputTransparency &&
      (F->tint != 0 || F->toneContrast != 0 || F->toneBrightness != 0 || F->warmth != 0)) {
    const ZPFILTERLEVEL& m = S->filterMemory->level[0];
    TGaussianBlur<CGaussianBlurGenericHandler> blur;
    blur.Init(20.0f * scale);
    // Source and destination are the same mask, so its later readers see the blurred version. The
    // buffers are scratch space of level 0.
    blur.Blur<uint8_t, 255, 0>(colorMask, colorMask, m.maskTemp, m.blurBufferA, m.blurBufferB, w, h);
  }
  const bool grey = bitsPerPixel == 8 || bitsPerPixel == 16;
  const bool sixteen = IsSixteenBit(bitsPerPixel);
  int offset[3] = {0, 0, 0};
  int step = 1;
  if (!grey) {
    if (tile->colorSequence == kColorSequenceInterleaved) {
      offset[1] = 1;
      offset[2] = 2;
      step = 3;
    } else if (tile->colorSequence == kColorSequenceInterleavedBGR) {
      // B, G, R in memory: red is the third sample of a pixel.
      offset[0] = 2;
      offset[1] = 1;
      offset[2] = 0;
      step = 3;
    } else if (tile->colorSequence == kColorSequencePlanar) {
      offset[1] = n;
      offset[2] = 2 * n;
    } else {
      return;  // an unknown layout is left untouched
    }
  }
  // One loop for both depths: load brings samples to a 16-bit range and store takes them back.
  auto process = [&](auto* data, auto load, auto store) {
    for (int p = 0; p < n; ++p) {
      auto* px = data + static_cast<size_t>(p) * step;
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = load(px[offset[c]]);
      // The unchanged values are kept for the blend with the mask below.
      int u[3] = {v[0], v[1], v[2]};
      tone.BrightnessContrastSaturationPixel(v[0], v[1], v[2], false);
      int o = tile->maskData != nullptr ? tile->maskData[p] : 255;
      if (useColorMask) o = std::min(o, static_cast<int>(colorMask[p]));
      if (tile->transData != nullptr) o = std::min(o, static_cast<int>(tile->transData[p]));
      // The weight is the smallest of the masks. With 1000 before, 2000 after and weight 128 the
      // result is 1500. Weight 255 is left out because the shift by 8 would give 1996 instead of
      // the full 2000. With output transparency the adjustment applies in full.
      if (!outputTransparency && o != 255) {
        for (int c = 0; c < 3; ++c) v[c] = (((v[c] - u[c]) * o) >> 8) + u[c];
      }
      // In a grey tile the three offsets name the same sample, so it is stored once, from the
      // first channel.
      for (int c = 0; c < (grey ? 1 : 3); ++c) px[offset[c]] = store(v[c]);
    }
  };
  if (sixteen) {
    process(
        static_cast<uint16_t*>(tile->data), [](uint16_t s) { return static_cast<int>(s); },
        [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); });
  } else {
    process(
        static_cast<uint8_t*>(tile->data), [](uint8_t s) { return static_cast<int>(s) << 8; },
        [](int v) {
          // Rounds to the nearest 8-bit value by adding bit 7: 4735 gives 18 and 4736 gives 19. A
          // value of 65535 would round to 256, hence the clamp.
          const int r = (v >> 8) + ((v >> 7) & 1);
          return static_cast<uint8_t>(std::clamp(r, 0, 255));
        });
  }
}

TARVELLO_NS_END
