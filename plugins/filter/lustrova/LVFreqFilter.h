// The portrait product's frequency filter: the engine's multi-resolution
// filter (TFreqFilter) with the portrait's own edge detection, sharpening
// and finishing step. Everything else (smoothing, merge of the coarser
// level, colour mask, write-back) is the engine's, reading the band table
// that the tile's per-pixel settings object holds (CFilterPixelSettingsAv).
//
// - Edge detection leaves level 0 unclassified, so the full-size level takes
//   the coarser levels' smoothing wherever it is merged in; from level 1 on
//   it compares eight fixed neighbours, tests a sample only while it is
//   unclassified, lowers the luminance threshold of the darkest band of
//   level 1, and reads its thresholds through the settings object.
// - Sharpening works on level 0 only, on every opaque interior sample, with
//   half of the correction.
// - Level 0 runs the glamour blur (the "Softness" value) before it is
//   written back.
#pragma once

#include "LVFilterPixelSettings.h"
#include "core/FrameworkNamespace.h"
#include "engine/FreqFilter.h"

TARVELLO_NS_BEGIN

template <class Depth>
class TLVFreqFilter : public TFreqFilter<TLVFreqFilter<Depth>, Depth> {
  using Base = TFreqFilter<TLVFreqFilter<Depth>, Depth>;

 public:
  // Neighbours compared by the edge detection, as (column, row) offsets.
  static constexpr int kNeighbours = 8;
  static constexpr int kNbDx[kNeighbours] = {-2, 2, -2, 2, 0, 0, 3, -3};
  static constexpr int kNbDy[kNeighbours] = {-2, 2, 2, -2, 3, -3, 0, 0};

  void edgeDetector() {
    const size_t n = static_cast<size_t>(this->width) * this->height;
    std::memset(this->edgeY, 0, n);
    std::memset(this->direction, 0, n);
    std::memset(this->votedDirection, 0, n);
    std::memset(this->edgeCr, 0, n);
    std::memset(this->edgeCb, 0, n);
    if (this->level == 0 || this->settings->pixelSettings == nullptr) return;
    this->m_hueLevels = false;
    for (int i = 0; i < 9; ++i) this->m_hueLevels = this->m_hueLevels || this->settings->hueLevel[i] != 0;
    markEdges();
    this->confirmEdges();
    if (!this->singleChannel && this->level <= 5) {
      this->removeClusters(this->edgeCr, 8 - this->level);
      this->removeClusters(this->edgeCb, 8 - this->level);
    }
    if (this->level <= 1) this->removeClusters(this->edgeY, 6 - 2 * this->level);
    this->growRings();
  }

  // Thresholds of sample (x, y) (index p) from the settings object,
  // interpolated between bands, adjusted by the coarser level's edges, and,
  // on level 1 in the darkest band, the luminance one divided by 16 before
  // the colour-range adjustments.
  void edgeThresholds(int x, int y, int p, int& TY, int& TCr, int& TCb) const {
    edgeThresholdsFrom(this->settings->pixelSettings, x, y, p, TY, TCr, TCb);
  }

  template <class Settings>
  void edgeThresholdsFrom(Settings* ps, int x, int y, int p, int& TY, int& TCr, int& TCb) const {
    const int L = this->level;
    const int rowStart = y * this->width;
    int rY;
    int rCr;
    int rCb;
    int ci = 0;
    if (this->child != nullptr) {
      ci = this->childIndex(x, y);
      rY = this->child->srcY[ci];
      rCr = this->child->srcCr[ci];
      rCb = this->child->srcCb[ci];
    } else {
      rY = this->workY[p];
      rCr = this->workCr[p];
      rCb = this->workCb[p];
    }
    constexpr int kShift = Base::kBandShift;
    constexpr int kWidth = Base::kBandWidth;
    const int band = EngineBand(rY, kShift);
    TY = ps->GetThres0(L, rowStart, x, band);
    TCr = ps->GetThres1(L, rowStart, x, band);
    TCb = ps->GetThres2(L, rowStart, x, band);
    if (this->child != nullptr && band <= 9) {
      const int next = ps->GetThres0(L, rowStart, x, band + 1);
      TY = ((rY - kWidth * band) * next + (kWidth * (band + 1) - rY) * TY) >> kShift;
    }
    if (this->child != nullptr) this->protectThresholds(ci, band, TY, TCr, TCb);
    if (L == 1 && band == 0) TY >>= 4;
    if (!this->singleChannel && (L >= 2 || this->m_hueLevels)) this->hueAdjust(band, rCr, rCb, TY, TCr, TCb);
  }

  // Compares every sample with its eight fixed neighbours (those inside the
  // level). A sample is tested in a class map only while its own entry
  // there is 0: a strong difference marks both samples 3, a weak one marks
  // the sample 4 and the neighbour 4 when it is unclassified.
  void markEdges() {
    // The product's own settings object is read without a virtual call.
    CFilterPixelSettings* ps = this->settings->pixelSettings;
    if (auto* uniform = dynamic_cast<CFilterPixelSettingsAv*>(ps)) {
      markEdgesWith(uniform);
    } else {
      markEdgesWith(ps);
    }
  }

  template <class Settings>
  void markEdgesWith(Settings* ps) {
    const int w = this->width;
    const int h = this->height;
    int offset[kNeighbours];
    for (int i = 0; i < kNeighbours; ++i) offset[i] = kNbDy[i] * w + kNbDx[i];
    // Samples whose neighbours all lie inside the level: columns 3 .. w - 4
    // of rows 3 .. h - 4. Their comparison codes (which do not depend on the
    // marks) are found a row at a time; the marks are then set in scan
    // order as for every other sample.
    const int inner = w - 6;
    const int padded = (std::max(inner, 0) + 3) & ~3;
    int32_t* scratch = this->settings->filterMemory->rowScratch;
    const size_t needed = (3 * sizeof(int32_t) + kNeighbours + 1) * static_cast<size_t>(padded);
    const bool rows = scratch != nullptr && inner > 0 && needed <= this->rowScratchBytes();
    for (int y = 0; y < h; ++y) {
      if (!rows || y < 3 || y >= h - 3) {
        for (int x = 0; x < w; ++x) markSample(ps, x, y, offset);
        continue;
      }
      int32_t* ty = scratch;
      int32_t* tcr = ty + padded;
      int32_t* tcb = tcr + padded;
      uint8_t* codes = reinterpret_cast<uint8_t*>(tcb + padded);  // [neighbour][sample]
      uint8_t* fired = codes + kNeighbours * padded;
      const int p0 = y * w + 3;
      for (int j = 0; j < inner; ++j) edgeThresholdsFrom(ps, 3 + j, y, p0 + j, ty[j], tcr[j], tcb[j]);
      for (int j = inner; j < padded; ++j) ty[j] = tcr[j] = tcb[j] = 0;
      const int32_t* wy = this->workY + p0;
      const int32_t* wcr = this->workCr + p0;
      const int32_t* wcb = this->workCb + p0;
      const bool chroma = !this->singleChannel;
      EngineSimd::Run([&]() ENGINE_ROW_LOOP {
        std::memset(fired, 0, padded);
        for (int i = 0; i < kNeighbours; ++i) {
          if (chroma) {
            Base::template NeighbourCodesRow<1, true>(wy, wcr, wcb, offset[i], ty, tcr, tcb, padded,
                                                      codes + i * padded, fired);
          } else {
            Base::template NeighbourCodesRow<1, false>(wy, wcr, wcb, offset[i], ty, tcr, tcb, padded,
                                                       codes + i * padded, fired);
          }
        }
      });
      for (int x = 0; x < 3; ++x) markSample(ps, x, y, offset);
      for (int j = 0; j < inner; ++j) {
        if (fired[j] != 0) applyMarks(p0 + j, offset, codes + j, padded);
      }
      for (int x = w - 3; x < w; ++x) markSample(ps, x, y, offset);
    }
  }

  // The comparison codes of sample (x, y) with its neighbours inside the
  // level (0 for those outside): bits 1/2 a strong/weak luminance
  // difference, 4/8 and 16/32 the same for the two chroma channels; then
  // its marks.
  template <class Settings>
  void markSample(Settings* ps, int x, int y, const int offset[kNeighbours]) {
    const int w = this->width;
    const int h = this->height;
    const int p = y * w + x;
    const bool chroma = !this->singleChannel;
    if (this->edgeY[p] != 0 && (!chroma || (this->edgeCr[p] != 0 && this->edgeCb[p] != 0))) return;
    int TY;
    int TCr;
    int TCb;
    edgeThresholdsFrom(ps, x, y, p, TY, TCr, TCb);
    const int32_t* wy = this->workY;
    const int32_t* wcr = this->workCr;
    const int32_t* wcb = this->workCb;
    uint8_t codes[kNeighbours];
    int fired = 0;
    for (int i = 0; i < kNeighbours; ++i) {
      const int nx = x + kNbDx[i];
      const int ny = y + kNbDy[i];
      codes[i] = 0;
      if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
      const int q = p + offset[i];
      const int dy = TY - std::abs(wy[p] - wy[q]);
      int code = (dy < (TY >> 3) ? 1 : 0) | (dy < (TY >> 2) ? 2 : 0);
      if (chroma) {
        const int dcr = TCr - std::abs(wcr[p] - wcr[q]);
        code |= (dcr < (TCr >> 10) ? 4 : 0) | (dcr < (TCr >> 8) ? 8 : 0);
        const int dcb = TCb - std::abs(wcb[p] - wcb[q]);
        code |= (dcb < (TCb >> 10) ? 16 : 0) | (dcb < (TCb >> 8) ? 32 : 0);
      }
      codes[i] = static_cast<uint8_t>(code);
      fired |= code;
    }
    if (fired != 0) applyMarks(p, offset, codes, 1);
  }

  // Marks sample p and its neighbours from the comparison codes (neighbour
  // i's at codes[i x stride]), in neighbour order, in each class map.
  void applyMarks(int p, const int offset[kNeighbours], const uint8_t* codes, int stride) {
    uint8_t* __restrict ey = this->edgeY;
    uint8_t* __restrict ecr = this->edgeCr;
    uint8_t* __restrict ecb = this->edgeCb;
    const bool chroma = !this->singleChannel;
    uint8_t markY = ey[p];
    uint8_t markCr = chroma ? ecr[p] : 1;
    uint8_t markCb = chroma ? ecb[p] : 1;
    for (int i = 0; i < kNeighbours; ++i) {
      const int code = codes[i * stride];
      if (code == 0) continue;
      const int q = p + offset[i];
      Mark(markY, ey[q], code & 1, code & 2);
      Mark(markCr, ecr[q], code & 4, code & 8);
      Mark(markCb, ecb[q], code & 16, code & 32);
    }
    ey[p] = markY;
    if (chroma) {
      ecr[p] = markCr;
      ecb[p] = markCb;
    }
  }

  // One class map: while the sample's own mark is 0, a strong difference
  // marks it and its neighbour 3, a weak one marks it 4 and the neighbour 4
  // when that is unclassified.
  static void Mark(uint8_t& own, uint8_t& neighbour, bool strong, bool weak) {
    if (own != 0) return;
    if (strong) {
      own = 3;
      neighbour = 3;
    } else if (weak) {
      own = 4;
      if (neighbour == 0) neighbour = 4;
    }
  }

  // Level 0 only: every interior sample whose 3 x 3 window is opaque gets
  // half of the sharpening correction, whatever its edge class.
  void unsharpMask() {
    const int a = this->sharpening;
    if (this->level != 0 || a == 0) return;
    const typename Base::SharpenFactors k = Base::sharpenFactors(a);
    const int w = this->width;
    const int h = this->height;
    std::memcpy(this->scratchY, this->workY, static_cast<size_t>(w) * h * sizeof(int32_t));
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const int p = y * w + x;
        if (this->opacity != nullptr && !this->windowOpaque(p)) continue;
        this->workY[p] = Base::sharpenSample(this->scratchY + p, w, k, 1);
      }
    }
  }

  // The glamour blur of level 0's filtered planes, before the write-back.
  void beforeWriteBack() { this->glamourBlur(); }
};

using CLVFreqFilter = TLVFreqFilter<FreqDepth8>;
using CLVFreqFilter16 = TLVFreqFilter<FreqDepth16>;

extern template class TFreqFilter<CLVFreqFilter, FreqDepth8>;
extern template class TFreqFilter<CLVFreqFilter16, FreqDepth16>;
extern template class TLVFreqFilter<FreqDepth8>;
extern template class TLVFreqFilter<FreqDepth16>;

TARVELLO_NS_END
