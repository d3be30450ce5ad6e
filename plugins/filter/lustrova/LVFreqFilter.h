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
    CFilterPixelSettings* ps = this->settings->pixelSettings;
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
    const int w = this->width;
    const int h = this->height;
    const bool chroma = !this->singleChannel;
    const int32_t* __restrict wy = this->workY;
    const int32_t* __restrict wcr = this->workCr;
    const int32_t* __restrict wcb = this->workCb;
    uint8_t* __restrict ey = this->edgeY;
    uint8_t* __restrict ecr = this->edgeCr;
    uint8_t* __restrict ecb = this->edgeCb;
    int offset[kNeighbours];
    for (int i = 0; i < kNeighbours; ++i) offset[i] = kNbDy[i] * w + kNbDx[i];
    for (int y = 0; y < h; ++y) {
      const bool rowInside = y >= 3 && y < h - 3;
      for (int x = 0; x < w; ++x) {
        const int p = y * w + x;
        uint8_t markY = ey[p];
        uint8_t markCr = chroma ? ecr[p] : 1;
        uint8_t markCb = chroma ? ecb[p] : 1;
        if (markY != 0 && markCr != 0 && markCb != 0) continue;
        int TY;
        int TCr;
        int TCb;
        edgeThresholds(x, y, p, TY, TCr, TCb);
        const bool inside = rowInside && x >= 3 && x < w - 3;
        for (int i = 0; i < kNeighbours; ++i) {
          if (!inside) {
            const int nx = x + kNbDx[i];
            const int ny = y + kNbDy[i];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
          }
          const int q = p + offset[i];
          if (markY == 0) {
            const int d = TY - std::abs(wy[p] - wy[q]);
            if (d < (TY >> 3)) {
              markY = 3;
              ey[q] = 3;
            } else if (d < (TY >> 2)) {
              markY = 4;
              if (ey[q] == 0) ey[q] = 4;
            }
          }
          if (markCr == 0) {
            const int d = TCr - std::abs(wcr[p] - wcr[q]);
            if (d < (TCr >> 10)) {
              markCr = 3;
              ecr[q] = 3;
            } else if (d < (TCr >> 8)) {
              markCr = 4;
              if (ecr[q] == 0) ecr[q] = 4;
            }
          }
          if (markCb == 0) {
            const int d = TCb - std::abs(wcb[p] - wcb[q]);
            if (d < (TCb >> 10)) {
              markCb = 3;
              ecb[q] = 3;
            } else if (d < (TCb >> 8)) {
              markCb = 4;
              if (ecb[q] == 0) ecb[q] = 4;
            }
          }
        }
        ey[p] = markY;
        if (chroma) {
          ecr[p] = markCr;
          ecb[p] = markCb;
        }
      }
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
