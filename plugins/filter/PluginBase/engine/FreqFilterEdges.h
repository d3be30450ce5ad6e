// The frequency filter's edge detection (steps of TFreqFilter, declared in
// FreqFilterImpl.h): the thresholds of each sample (interpolated across
// bands, adjusted by the detail protection and the hue sectors), the marking
// of strong and weak candidates against the neighbours, and their
// confirmation. The cluster removal and ring growth that finish the maps are
// in FreqFilterEdgeRings.h.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

namespace FreqEdgeLanes {

// The coarser level's map bytes under samples j .. j + 7 of a row scanned
// with `step` (2: m[j .. j + 7]; 1, from an even column: m[j / 2 .. j / 2
// + 3], each twice), as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i MapBytes8(const uint8_t* m, int j, int step) {
  if (step == 2) return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + j)));
  int32_t four;
  std::memcpy(&four, m + j / 2, sizeof(four));
  return _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(four)),
                                     _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

}  // namespace FreqEdgeLanes

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::edgeDetector() {
  m_hueLevels = false;
  for (int i = 0; i < 9; ++i) m_hueLevels = m_hueLevels || settings->hueLevel[i] != 0;
  const int w = width;
  const int h = height;
  const size_t n = static_cast<size_t>(w) * h;
  std::memset(edgeY, 0, n);
  std::memset(direction, 0, n);
  std::memset(votedDirection, 0, n);
  std::memset(edgeCr, 0, n);
  std::memset(edgeCb, 0, n);
  markEdges();
  confirmEdges();
  if (!singleChannel && level <= 5) {
    removeClusters(edgeCr, 8 - level);
    removeClusters(edgeCb, 8 - level);
  }
  if (level <= 1) removeClusters(edgeY, 6 - 2 * level);
  growRings();
}

// Thresholds of sample (x, y) after interpolation, detail protection and
// the hue-sector adjustments.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::edgeThresholds(int x, int y, int p, int& TY, int& TCr,
                                                        int& TCb) const {
  const ZPTILETABLE& tt = table();
  const int L = level;
  int rY;
  int rCr;
  int rCb;
  int ci = 0;
  if (child != nullptr) {
    ci = childIndex(x, y);
    rY = child->srcY[ci];
    rCr = child->srcCr[ci];
    rCb = child->srcCb[ci];
  } else {
    rY = workY[p];
    rCr = workCr[p];
    rCb = workCb[p];
  }
  const int band = EngineBand(rY, kBandShift);
  TY = tt.thresholdY[L][band];
  TCr = tt.thresholdCr[L][band];
  TCb = tt.thresholdCb[L][band];
  if (child != nullptr && band <= 9) {
    TY = ((rY - kBandWidth * band) * tt.thresholdY[L][band + 1] +
          (kBandWidth * (band + 1) - rY) * tt.thresholdY[L][band]) >> kBandShift;
  }
  if (child != nullptr) protectThresholds(ci, band, TY, TCr, TCb);
  if (!singleChannel && (level >= 2 || m_hueLevels)) hueAdjust(band, rCr, rCb, TY, TCr, TCb);
}

// Detail protection: thresholds of a sample over an edge of the coarser
// level (its sample ci) are lowered by the band's damping and raised by
// its gain, the more the stronger that edge's class.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::protectThresholds(int ci, int band, int& TY, int& TCr,
                                                           int& TCb) const {
  if (lumProtection == 0 || child == nullptr) return;
  const int L = level;
  const int k = bandDamping[band];
  if (k == 0) return;
  const int c = child->edgeY[ci];
  const bool chromaFlat = singleChannel || (child->edgeCr[ci] == 0 && child->edgeCb[ci] == 0);
  if (c == 0 && chromaFlat) return;
  const int m = bandGain[band];
  const int tp = c >= 1 ? ((128 - (k >> (c - 1))) * TY) >> 7 : TY;
  TY = tp + ((tp * m) >> (c + 8));
  if (colorProtection != 0 && !singleChannel) {
    const int t = 128 - (k >> (c + L));
    const int tcr = (TCr * t) >> 7;
    TCr = tcr + ((tcr * m) >> (c + 8 + L));
    const int tcb = (TCb * t) >> 7;
    TCb = tcb + ((tcb * m) >> (c + 8 + L));
  }
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::hueAdjust(int band, int g, int h, int& TY, int& TCr,
                                                   int& TCb) const {
  const int L = level;
  const int t = 6 - std::abs(band - 5);
  const int s = L + 7;
  const int32_t* a = settings->hueLevel;
  const int ag = std::abs(g);
  const int ah = std::abs(h);
  if (L >= 2 && g > 0) TCr -= (std::max(g - ah, 0) * t * std::min(16 * L, 64)) >> s;
  if (a[0] != 0 && g > 0) {
    const int d = (std::max(g - ah, 0) * t * a[0]) >> s;
    TY += d;
    TCr += d >> 1;
    TCb += d >> 1;
  }
  if (a[1] != 0 && g > 0 && h < 0) {
    const int d = ((t * g * a[1]) >> s) - ((t * h * a[1]) >> s);
    TY += d >> 1;
    TCr += d >> 2;
    TCb += d >> 2;
  }
  if (a[2] != 0 && h < 0) {
    const int d = (std::min(ag + h, 0) * t * a[2]) >> s;
    TY -= d;
    TCr += (-d) >> 1;
    TCb += (-d) >> 1;
  }
  if (a[3] != 0 && g < 0 && h < 0) {
    const int d = -(((t * g * a[3]) >> s) + ((t * h * a[3]) >> s));
    TY += d >> 1;
    TCr += d >> 2;
    TCb += d >> 2;
  }
  if (a[4] != 0 && g < 0) {
    const int d = (std::min(ah + g, 0) * t * a[4]) >> s;
    TY -= d;
    TCr += (-d) >> 1;
    TCb += (-d) >> 1;
  }
  if (a[5] != 0 && g < 0 && h > 0) {
    const int d = ((t * h * a[5]) >> s) - ((t * g * a[5]) >> s);
    TY += d >> 1;
    TCr += d >> 2;
    TCb += d >> 2;
  }
  if (a[6] != 0 && h > 0) {
    const int d = (std::max(h - ag, 0) * t * a[6]) >> s;
    TY += d;
    TCr += d >> 1;
    TCb += d >> 1;
  }
  if (a[7] != 0 && g > 0 && h > 0) {
    const int d = ((t * g * a[7]) >> s) + ((t * h * a[7]) >> s);
    TY += d >> 1;
    TCr += d >> 2;
    TCb += d >> 2;
  }
  if (a[8] != 0 && ag <= 1023 && ah <= 1023) {
    const int q = (a[8] * (2048 - ah - ag)) >> 8;
    TY += (q * TY) >> 10;
    TCr += (q * TCr) >> 11;
    TCb += (q * TCb) >> 11;
  }
}

// Marks strong (3) and weak (4) candidates by comparing each scanned
// sample with its neighbours. Sequential: a level-0 sample already marked
// skips its remaining luma comparisons.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::markEdges() {
  const int w = width;
  const int h = height;
  const _RECT r = scanRect();
  const int step = level == 0 ? 2 : 1;
  const int firstNb = level <= 1 ? 5 : 0;
  int nbOffset[12];
  for (int i = 0; i < 12; ++i) nbOffset[i] = kNbDy[i] * w + kNbDx[i];
  int32_t* scratch = settings->filterMemory->rowScratch;
  const size_t scratchBytes = rowScratchBytes();
  int k = 0;
  for (int y = r.top; y < r.bottom; y += step, ++k) {
    const int x0 = r.left + (k % step);
    if (x0 >= r.right) continue;
    const int count = (r.right - x0 + step - 1) / step;
    const int padded = (count + 3) & ~3;
    // Rows whose neighbours all lie inside the level compare four samples
    // at a time; the marks are then set in scan order as before. The
    // loads reach two samples left of a row's first one two rows up,
    // which stays inside the plane only on levels a few samples wide.
    if (scratch != nullptr && w >= 4 && y >= 3 && y < h - 2 && 7 * sizeof(int32_t) * padded <= scratchBytes) {
      markRow(y, x0, step, count, padded, firstNb, nbOffset, scratch);
      continue;
    }
    for (int x = x0; x < r.right; x += step) {
      const int p = y * w + x;
      int TY;
      int TCr;
      int TCb;
      edgeThresholds(x, y, p, TY, TCr, TCb);
      if (x >= 3 && x < w - 2 && y >= 3 && y < h - 2) {
        compareNeighbours<false>(x, p, firstNb, nbOffset, TY, TCr, TCb);
      } else {
        compareNeighbours<true>(x, p, firstNb, nbOffset, TY, TCr, TCb);
      }
    }
  }
}

// The comparison codes of the samples y[j * kStep] (and chroma cr, cb)
// of a row with their neighbours at `offset`, per channel a strong bit
// where T - |c - q| is below T >> strongShift and a weak bit where below
// T >> weakShift (the marking tests the first before the second): bits
// 1/2 luma (shifts 3, 2), 4/8 Cr and 16/32 Cb (shifts 10, 8). Codes go to
// codes[j] and are or-ed into fired[j].
template <class Derived, class Depth>
template <int kStep, bool kChroma>
ENGINE_ROW_LOOP inline void
TFreqFilter<Derived, Depth>::NeighbourCodesRow(const int32_t* __restrict y, const int32_t* __restrict cr,
                                               const int32_t* __restrict cb, int offset,
                                               const int32_t* __restrict ty, const int32_t* __restrict tcr,
                                               const int32_t* __restrict tcb, int n,
                                               uint8_t* __restrict codes, uint8_t* __restrict fired) {
  for (int j = 0; j < n; ++j) {
    const int i = j * kStep;
    const int dy = ty[j] - std::abs(y[i] - y[i + offset]);
    int code = (dy < (ty[j] >> 3) ? 1 : 0) | (dy < (ty[j] >> 2) ? 2 : 0);
    if (kChroma) {
      const int dcr = tcr[j] - std::abs(cr[i] - cr[i + offset]);
      code |= (dcr < (tcr[j] >> 10) ? 4 : 0) | (dcr < (tcr[j] >> 8) ? 8 : 0);
      const int dcb = tcb[j] - std::abs(cb[i] - cb[i + offset]);
      code |= (dcb < (tcb[j] >> 10) ? 16 : 0) | (dcb < (tcb[j] >> 8) ? 32 : 0);
    }
    codes[j] = static_cast<uint8_t>(code);
    fired[j] = static_cast<uint8_t>(fired[j] | code);
  }
}

// The comparisons of a row's samples y[j * kStep] (and chroma cr, cb) with
// their neighbours at `offset` as bits of per-sample masks, one mask per
// channel: bit `bit` where T - |c - q| is below T >> strongShift (strong),
// bit 16 + `bit` where below T >> weakShift (weak), with the shifts of
// NeighbourCodesRow.
template <class Derived, class Depth>
template <int kStep, bool kChroma>
ENGINE_ROW_LOOP inline void
TFreqFilter<Derived, Depth>::NeighbourBitsRow(const int32_t* __restrict y, const int32_t* __restrict cr,
                                              const int32_t* __restrict cb, int offset, int bit,
                                              const int32_t* __restrict ty, const int32_t* __restrict tcr,
                                              const int32_t* __restrict tcb, int n, uint32_t* __restrict by,
                                              uint32_t* __restrict bcr, uint32_t* __restrict bcb) {
  const uint32_t strong = 1u << bit;
  const uint32_t weak = 1u << (16 + bit);
  for (int j = 0; j < n; ++j) {
    const int i = j * kStep;
    const int dy = ty[j] - std::abs(y[i] - y[i + offset]);
    by[j] |= (dy < (ty[j] >> 3) ? strong : 0u) | (dy < (ty[j] >> 2) ? weak : 0u);
    if (kChroma) {
      const int dcr = tcr[j] - std::abs(cr[i] - cr[i + offset]);
      bcr[j] |= (dcr < (tcr[j] >> 10) ? strong : 0u) | (dcr < (tcr[j] >> 8) ? weak : 0u);
      const int dcb = tcb[j] - std::abs(cb[i] - cb[i + offset]);
      bcb[j] |= (dcb < (tcb[j] >> 10) ? strong : 0u) | (dcb < (tcb[j] >> 8) ? weak : 0u);
    }
  }
}

template <class Derived, class Depth>
template <int kStep, bool kChroma>
inline void TFreqFilter<Derived, Depth>::rowBits(int p0, int padded, int firstNb, const int nbOffset[12],
                                                 const int32_t* ty, const int32_t* tcr, const int32_t* tcb,
                                                 uint32_t* by, uint32_t* bcr, uint32_t* bcb) const {
  const int32_t* wy = workY + p0;
  const int32_t* wcr = workCr + p0;
  const int32_t* wcb = workCb + p0;
  EngineSimd::Run([&]() ENGINE_ROW_LOOP {
    std::memset(by, 0, padded * sizeof(uint32_t));
    if (kChroma) {
      std::memset(bcr, 0, padded * sizeof(uint32_t));
      std::memset(bcb, 0, padded * sizeof(uint32_t));
    }
    for (int i = firstNb; i < 12; ++i) {
      NeighbourBitsRow<kStep, kChroma>(wy, wcr, wcb, nbOffset[i], i, ty, tcr, tcb, padded, by, bcr, bcb);
    }
  });
}

// Thresholds of the samples x0 + j * step (j < count) of row y, as
// edgeThresholds gives them: eight at a time where the processor can,
// the hue-sector adjustments and the rest one by one.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::rowThresholds(int y, int x0, int step, int count, int32_t* ty,
                                                       int32_t* tcr, int32_t* tcb) const {
  int done = 0;
  if (child != nullptr && EngineSimd::Avx2()) done = thresholdLanes(y, x0, step, count, ty, tcr, tcb);
  if (done > 0 && !singleChannel && (level >= 2 || m_hueLevels)) {
    for (int j = 0; j < done; ++j) {
      const int ci = childIndex(x0 + j * step, y);
      const int band = EngineBand(child->srcY[ci], kBandShift);
      hueAdjust(band, child->srcCr[ci], child->srcCb[ci], ty[j], tcr[j], tcb[j]);
    }
  }
  const int p0 = y * width + x0;
  for (int j = done; j < count; ++j) edgeThresholds(x0 + j * step, y, p0 + j * step, ty[j], tcr[j], tcb[j]);
}

// Band thresholds, their interpolation and the detail protection of
// edgeThresholds for eight samples at a time (levels with a coarser one);
// returns how many samples it did, a multiple of eight.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline int TFreqFilter<Derived, Depth>::thresholdLanes(
    int y, int x0, int step, int count, int32_t* ty, int32_t* tcr, int32_t* tcb) const {
  // Step 2: sample j lies over coarser sample (x0 >> 1) + j; step 1 from
  // an even x0: over (x0 >> 1) + j / 2.
  if (step != 2 && (step != 1 || (x0 & 1) != 0)) return 0;
  const ZPTILETABLE& tt = table();
  const int L = level;
  alignas(32) int32_t thY[kEngineBands + 1];
  alignas(32) int32_t thCr[kEngineBands];
  alignas(32) int32_t thCb[kEngineBands];
  for (int b = 0; b < kEngineBands; ++b) {
    thY[b] = tt.thresholdY[L][b];
    thCr[b] = tt.thresholdCr[L][b];
    thCb[b] = tt.thresholdCb[L][b];
  }
  thY[kEngineBands] = thY[kEngineBands - 1];  // read for the last band, not used
  const int base = (y >> 1) * child->width + (x0 >> 1);
  const int32_t* cy = child->srcY + base;
  const uint8_t* ce = child->edgeY + base;
  const uint8_t* ccr = child->edgeCr + base;
  const uint8_t* ccb = child->edgeCb + base;
  const bool protect = lumProtection != 0;
  const bool colour = protect && colorProtection != 0 && !singleChannel;
  const bool single = singleChannel;
  const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i c128 = _mm256_set1_epi32(128);
  const __m256i lastBand = _mm256_set1_epi32(kEngineBands - 1);
  int j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i rY =
        step == 2 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cy + j))
                  : _mm256_permutevar8x32_epi32(
                        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cy + j / 2))), pairs);
    const __m256i band = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(rY, kBandShift), zero), lastBand);
    const __m256i next = _mm256_add_epi32(band, one);
    const __m256i t0 = _mm256_i32gather_epi32(thY, band, 4);
    const __m256i t1 = _mm256_i32gather_epi32(thY, next, 4);
    const __m256i below = _mm256_mullo_epi32(_mm256_sub_epi32(rY, _mm256_slli_epi32(band, kBandShift)), t1);
    const __m256i above = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_slli_epi32(next, kBandShift), rY), t0);
    const __m256i mixed = _mm256_srai_epi32(_mm256_add_epi32(below, above), kBandShift);
    __m256i TY = _mm256_blendv_epi8(t0, mixed, _mm256_cmpgt_epi32(lastBand, band));
    __m256i TCr = _mm256_i32gather_epi32(thCr, band, 4);
    __m256i TCb = _mm256_i32gather_epi32(thCb, band, 4);
    if (protect) {
      const __m256i k = _mm256_i32gather_epi32(bandDamping, band, 4);
      const __m256i m = _mm256_i32gather_epi32(bandGain, band, 4);
      const __m256i c = FreqEdgeLanes::MapBytes8(ce, j, step);
      __m256i keep = _mm256_cmpeq_epi32(k, zero);
      __m256i flat = _mm256_cmpeq_epi32(c, zero);
      if (!single) {
        const __m256i chroma = _mm256_or_si256(FreqEdgeLanes::MapBytes8(ccr, j, step), FreqEdgeLanes::MapBytes8(ccb, j, step));
        flat = _mm256_and_si256(flat, _mm256_cmpeq_epi32(chroma, zero));
      }
      keep = _mm256_or_si256(keep, flat);
      const __m256i damped = _mm256_srai_epi32(
          _mm256_mullo_epi32(_mm256_sub_epi32(c128, _mm256_srav_epi32(k, _mm256_sub_epi32(c, one))), TY), 7);
      const __m256i tp = _mm256_blendv_epi8(TY, damped, _mm256_cmpgt_epi32(c, zero));
      const __m256i raised =
          _mm256_add_epi32(tp, _mm256_srav_epi32(_mm256_mullo_epi32(tp, m), _mm256_add_epi32(c, _mm256_set1_epi32(8))));
      TY = _mm256_blendv_epi8(raised, TY, keep);
      if (colour) {
        const __m256i t = _mm256_sub_epi32(c128, _mm256_srav_epi32(k, _mm256_add_epi32(c, _mm256_set1_epi32(L))));
        const __m256i shift = _mm256_add_epi32(c, _mm256_set1_epi32(8 + L));
        const __m256i cr = _mm256_srai_epi32(_mm256_mullo_epi32(TCr, t), 7);
        const __m256i cb = _mm256_srai_epi32(_mm256_mullo_epi32(TCb, t), 7);
        TCr = _mm256_blendv_epi8(_mm256_add_epi32(cr, _mm256_srav_epi32(_mm256_mullo_epi32(cr, m), shift)), TCr, keep);
        TCb = _mm256_blendv_epi8(_mm256_add_epi32(cb, _mm256_srav_epi32(_mm256_mullo_epi32(cb, m), shift)), TCb, keep);
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ty + j), TY);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tcr + j), TCr);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tcb + j), TCb);
  }
  return j;
}

// One scanned row: thresholds per sample, then the comparisons with every
// neighbour for the whole row, then the marks in order.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::markRow(int y, int x0, int step, int count, int padded, int firstNb,
                                                 const int nbOffset[12], int32_t* scratch) {
  const int w = width;
  int32_t* ty = scratch;
  int32_t* tcr = ty + padded;
  int32_t* tcb = tcr + padded;
  auto* by = reinterpret_cast<uint32_t*>(tcb + padded);
  uint32_t* bcr = by + padded;
  uint32_t* bcb = bcr + padded;
  const int p0 = y * w + x0;
  rowThresholds(y, x0, step, count, ty, tcr, tcb);
  for (int j = count; j < padded; ++j) ty[j] = tcr[j] = tcb[j] = 0;
  const bool chroma = !singleChannel;
  if (step == 1) {
    if (chroma) {
      rowBits<1, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, by, bcr, bcb);
    } else {
      rowBits<1, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, by, bcr, bcb);
    }
  } else if (chroma) {
    rowBits<2, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, by, bcr, bcb);
  } else {
    rowBits<2, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, by, bcr, bcb);
  }
  for (int j = 0; j < count; ++j) {
    const int x = x0 + j * step;
    const int p = p0 + j * step;
    if (x >= 3 && x < w - 2) {
      const uint32_t cr = chroma ? bcr[j] : 0u;
      const uint32_t cb = chroma ? bcb[j] : 0u;
      if ((by[j] | cr | cb) != 0) applyMarkBits(p, nbOffset, by[j], cr, cb);
      continue;
    }
    uint8_t own[12];
    if (neighbourCodes<true>(x, p, firstNb, nbOffset, ty[j], tcr[j], tcb[j], own) != 0) {
      applyMarks(p, firstNb, nbOffset, own);
    }
  }
}

// Comparison codes of p with each neighbour (bits 1/2 luma strong/weak,
// 4/8 Cr, 16/32 Cb; 0 for a neighbour outside the level); returns their
// union. The comparisons do not depend on the marks.
template <class Derived, class Depth>
template <bool kChecked>
inline int TFreqFilter<Derived, Depth>::neighbourCodes(int x, int p, int firstNb, const int nbOffset[12],
                                                       int TY, int TCr, int TCb, uint8_t codes[12]) const {
  const int w = width;
  const int n = w * height;
  const bool chroma = !singleChannel;
  const int32_t* __restrict wy = workY;
  const int32_t* __restrict wcr = workCr;
  const int32_t* __restrict wcb = workCb;
  const int yp = wy[p];
  const int crp = wcr[p];
  const int cbp = wcb[p];
  const int ty3 = TY >> 3;
  const int ty2 = TY >> 2;
  const int tcr10 = TCr >> 10;
  const int tcr8 = TCr >> 8;
  const int tcb10 = TCb >> 10;
  const int tcb8 = TCb >> 8;
  int fired = 0;
  for (int i = firstNb; i < 12; ++i) {
    const int q = p + nbOffset[i];
    if (kChecked) {
      const int nx = x + kNbDx[i];
      if (nx < 0 || nx >= w || q < 0 || q >= n) {
        codes[i] = 0;
        continue;
      }
    }
    const int dy = TY - std::abs(yp - wy[q]);
    int code = (dy < ty3 ? 1 : 0) | (dy < ty2 ? 2 : 0);
    if (chroma) {
      const int dcr = TCr - std::abs(crp - wcr[q]);
      code |= (dcr < tcr10 ? 4 : 0) | (dcr < tcr8 ? 8 : 0);
      const int dcb = TCb - std::abs(cbp - wcb[q]);
      code |= (dcb < tcb10 ? 16 : 0) | (dcb < tcb8 ? 32 : 0);
    }
    codes[i] = static_cast<uint8_t>(code);
    fired |= code;
  }
  return fired;
}

// Marks p and its neighbours from the comparison codes of its neighbours
// firstNb..11 (see applyMarkBits).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::applyMarks(int p, int firstNb, const int nbOffset[12],
                                                    const uint8_t codes[12]) {
  uint32_t bits[3] = {0, 0, 0};
  for (int i = firstNb; i < 12; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      const int code = codes[i] >> (2 * ch);
      bits[ch] |= ((code & 1) != 0 ? 1u << i : 0u) | ((code & 2) != 0 ? 1u << (16 + i) : 0u);
    }
  }
  applyMarkBits(p, nbOffset, bits[0], bits[1], bits[2]);
}

// Marks p and its neighbours from the comparisons with them (bit i of a
// mask: strong difference with neighbour i, bit 16 + i: weak), as if the
// neighbours were taken in order: strong differences make both 3; weak
// ones make an unmarked luma sample 4 and overwrite chroma marks with 4.
// On level 0 a luma sample already marked compares no further (level 0
// and 1 likewise for chroma), so only its first difference counts.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::applyMarkBits(int p, const int nbOffset[12], uint32_t by, uint32_t bcr,
                                                       uint32_t bcb) {
  const int L = level;
  if (by != 0) MarkBits(edgeY, p, nbOffset, by, L == 0, true);
  if (bcr != 0) MarkBits(edgeCr, p, nbOffset, bcr, L <= 1, false);
  if (bcb != 0) MarkBits(edgeCb, p, nbOffset, bcb, L <= 1, false);
}

// One map of applyMarkBits. firstOnly: the sample takes part only while
// unmarked, and then only its first difference. weakKeepsMarks: a weak
// difference marks a neighbour (and the sample) only where unmarked.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::MarkBits(uint8_t* map, int p, const int nbOffset[12], uint32_t bits,
                                                  bool firstOnly, bool weakKeepsMarks) {
  const uint32_t strong = bits & 0xFFFFu;
  const uint32_t weak = (bits >> 16) & ~strong;
  const uint32_t any = strong | weak;
  if (any == 0) return;
  if (firstOnly) {
    if (map[p] != 0) return;
    const int i = __builtin_ctz(any);
    uint8_t& q = map[p + nbOffset[i]];
    if ((strong >> i) & 1u) {
      q = 3;
      map[p] = 3;
    } else {
      if (!weakKeepsMarks || q == 0) q = 4;
      map[p] = 4;
    }
    return;
  }
  for (uint32_t b = strong; b != 0; b &= b - 1) map[p + nbOffset[__builtin_ctz(b)]] = 3;
  for (uint32_t b = weak; b != 0; b &= b - 1) {
    uint8_t& q = map[p + nbOffset[__builtin_ctz(b)]];
    if (!weakKeepsMarks || q == 0) q = 4;
  }
  if (weakKeepsMarks) {
    if (strong != 0) {
      map[p] = 3;
    } else if (map[p] == 0) {
      map[p] = 4;
    }
  } else {
    map[p] = ((strong >> (31 - __builtin_clz(any))) & 1u) != 0 ? 3 : 4;
  }
}

template <class Derived, class Depth>
template <bool kChecked>
inline void TFreqFilter<Derived, Depth>::compareNeighbours(int x, int p, int firstNb, const int nbOffset[12],
                                                           int TY, int TCr, int TCb) {
  uint8_t codes[12];
  if (neighbourCodes<kChecked>(x, p, firstNb, nbOffset, TY, TCr, TCb, codes) != 0) {
    applyMarks(p, firstNb, nbOffset, codes);
  }
}

// Turns candidates into confirmed edges (3 -> 1, 4 -> 2) when enough of
// their window is marked, else clears them; in row order.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::confirmEdges() {
  const int w = width;
  const int h = height;
  const int e = level > 0 ? 2 : 1;
  const bool chroma = !singleChannel;
  uint8_t* __restrict ey = edgeY;
  uint8_t* __restrict ecr = edgeCr;
  uint8_t* __restrict ecb = edgeCb;
  for (int y = e; y < h - e; ++y) {
    const int row = y * w;
    for (int x = e; x < w - e; ++x) {
      const int p = row + x;
      // Nothing to confirm in the next eight samples of any map: skip them
      // (earlier confirmations are already visible in the maps).
      if (x + 8 <= w - e) {
        uint64_t v = Load8(ey + p);
        if (chroma) v |= Load8(ecr + p) | Load8(ecb + p);
        if (!AnyAtLeast3(v)) {
          x += 7;
          continue;
        }
      }
      const int c = ey[p];
      if (c == 3 || c == 4) {
        int count = 0;
        for (int wy = -e; wy <= e && count < 3; ++wy) {
          const uint8_t* r = ey + p + wy * w;
          for (int wx = -e; wx <= e; ++wx) {
            if (r[wx] > 1 && ++count >= 3) break;
          }
        }
        if (count >= 3 || count > e) {
          for (int wy = -e; wy <= e; ++wy) std::memset(ey + p + wy * w - e, c - 2, 2 * e + 1);
        } else {
          ey[p] = 0;
        }
      }
      if (chroma) {
        confirmChroma(ecr, p, w);
        confirmChroma(ecb, p, w);
      }
    }
  }
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::confirmChroma(uint8_t* map, int p, int w) {
  const int c = map[p];
  if (c != 3 && c != 4) return;
  int count = 0;
  for (int wy = -1; wy <= 1 && count < 2; ++wy) {
    const uint8_t* row = map + p + wy * w;
    for (int wx = -1; wx <= 1; ++wx) {
      if (row[wx] != 0 && ++count >= 2) break;
    }
  }
  if (count >= 2) {
    for (int wy = -1; wy <= 1; ++wy) std::memset(map + p + wy * w - 1, c - 2, 3);
  } else {
    map[p] = 0;
  }
}

TARVELLO_NS_END
