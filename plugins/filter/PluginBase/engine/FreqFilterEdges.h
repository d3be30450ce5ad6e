// The frequency filter's edge detection (steps of TFreqFilter, declared in
// FreqFilterImpl.h): the thresholds of each sample (interpolated across
// bands, adjusted by the detail protection and the hue sectors), the marking
// of strong and weak candidates against the neighbours, and their
// confirmation. The cluster removal and ring growth that finish the maps are
// in FreqFilterEdgeRings.h.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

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

template <class Derived, class Depth>
template <int kStep, bool kChroma>
inline void TFreqFilter<Derived, Depth>::rowCodes(int p0, int padded, int firstNb, const int nbOffset[12],
                                                  const int32_t* ty, const int32_t* tcr, const int32_t* tcb,
                                                  uint8_t* codes, uint8_t* fired) const {
  const int32_t* wy = workY + p0;
  const int32_t* wcr = workCr + p0;
  const int32_t* wcb = workCb + p0;
  EngineSimd::Run([&]() ENGINE_ROW_LOOP {
    std::memset(fired, 0, padded);
    for (int i = firstNb; i < 12; ++i) {
      NeighbourCodesRow<kStep, kChroma>(wy, wcr, wcb, nbOffset[i], ty, tcr, tcb, padded,
                                        codes + i * padded, fired);
    }
  });
}

// One scanned row: thresholds per sample, then the comparison codes of
// every neighbour for the whole row, then the marks in order.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::markRow(int y, int x0, int step, int count, int padded, int firstNb,
                                                 const int nbOffset[12], int32_t* scratch) {
  const int w = width;
  int32_t* ty = scratch;
  int32_t* tcr = ty + padded;
  int32_t* tcb = tcr + padded;
  uint8_t* codes = reinterpret_cast<uint8_t*>(tcb + padded);  // [neighbour][sample]
  const int p0 = y * w + x0;
  for (int j = 0; j < count; ++j) {
    edgeThresholds(x0 + j * step, y, p0 + j * step, ty[j], tcr[j], tcb[j]);
  }
  for (int j = count; j < padded; ++j) ty[j] = tcr[j] = tcb[j] = 0;
  uint8_t* fired = codes + 12 * padded;  // union of a sample's codes
  const bool chroma = !singleChannel;
  if (step == 1) {
    if (chroma) {
      rowCodes<1, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
    } else {
      rowCodes<1, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
    }
  } else if (chroma) {
    rowCodes<2, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
  } else {
    rowCodes<2, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
  }
  for (int j = 0; j < count; ++j) {
    const int x = x0 + j * step;
    const int p = p0 + j * step;
    uint8_t own[12];
    if (x >= 3 && x < w - 2) {
      if (fired[j] == 0) continue;
      for (int i = firstNb; i < 12; ++i) own[i] = codes[i * padded + j];
    } else if (neighbourCodes<true>(x, p, firstNb, nbOffset, ty[j], tcr[j], tcb[j], own) == 0) {
      continue;
    }
    applyMarks(p, firstNb, nbOffset, own);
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

// Marks p and its neighbours from the comparison codes, in neighbour
// order: strong differences make both 3; weak ones make an unmarked luma
// sample 4 and overwrite chroma marks with 4. On level 0 a luma sample
// already marked compares no further (level 0 and 1 likewise for chroma).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::applyMarks(int p, int firstNb, const int nbOffset[12],
                                                    const uint8_t codes[12]) {
  const int L = level;
  uint8_t* __restrict ey = edgeY;
  uint8_t* __restrict ecr = edgeCr;
  uint8_t* __restrict ecb = edgeCb;
  uint8_t markY = ey[p];
  uint8_t markCr = ecr[p];
  uint8_t markCb = ecb[p];
  for (int i = firstNb; i < 12; ++i) {
    const int code = codes[i];
    if (code == 0) continue;
    const int q = p + nbOffset[i];
    if (L > 0 || markY == 0) {
      if (code & 1) {
        markY = 3;
        ey[q] = 3;
      } else if (code & 2) {
        if (markY == 0) markY = 4;
        if (ey[q] == 0) ey[q] = 4;
      }
    }
    if (L > 1 || markCr == 0) {
      if (code & 4) {
        markCr = 3;
        ecr[q] = 3;
      } else if (code & 8) {
        markCr = 4;
        ecr[q] = 4;
      }
    }
    if (L > 1 || markCb == 0) {
      if (code & 16) {
        markCb = 3;
        ecb[q] = 3;
      } else if (code & 32) {
        markCb = 4;
        ecb[q] = 4;
      }
    }
  }
  ey[p] = markY;
  ecr[p] = markCr;
  ecb[p] = markCb;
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
