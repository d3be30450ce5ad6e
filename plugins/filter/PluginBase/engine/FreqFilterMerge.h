// The merge of a coarser level into its parent (steps of TFreqFilter,
// declared in FreqFilterImpl.h): the coarser planes are upsampled row by row
// and merged into the parent, which keeps its own detail where it has
// edges.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// The coarser row `c` (cw samples) upsampled to parent columns 0..2cw-1:
// even columns take the sample, odd ones the floor mean with the next
// (the last odd column, past the row's end, the sample itself).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::UpsampleRow(const int32_t* c, int cw, int32_t* out) {
  int gx = 0;
  for (; gx + 4 <= cw; gx += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + gx));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + gx + 1));
    const __m128i m = _mm_srai_epi32(_mm_add_epi32(a, b), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * gx), _mm_unpacklo_epi32(a, m));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * gx + 4), _mm_unpackhi_epi32(a, m));
  }
  for (; gx < cw; ++gx) {
    out[2 * gx] = c[gx];
    out[2 * gx + 1] = (c[gx] + c[gx + 1]) >> 1;
  }
  out[2 * cw - 1] = c[cw - 1];
}

// out[x] = (a[x] + b[x]) >> 1 for x < n.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::AverageRows(const int32_t* a, const int32_t* b, int n,
                                                     int32_t* out) {
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_srai_epi32(_mm_add_epi32(va, vb), 1));
  }
  for (; x < n; ++x) out[x] = (a[x] + b[x]) >> 1;
}

// Upsampled rows of one coarser plane for the parent's rows in order:
// each coarser row is upsampled across once and kept while the parent's
// next rows need it (an even parent row takes it as it is, an odd one the
// floor mean with the next coarser row).
template <class Derived, class Depth>
class TFreqFilter<Derived, Depth>::UpsampledRows {
 public:
  // Two kept rows and one for the means, each 2cw + 8 elements or more.
  UpsampledRows() = default;
  UpsampledRows(const int32_t* plane, int cw, int ch, int32_t* kept0, int32_t* kept1, int32_t* mean)
      : m_plane(plane), m_cw(cw), m_ch(ch), m_kept{kept0, kept1}, m_mean(mean) {}

  // The upsampled coarser values of parent row y.
  const int32_t* row(int y) {
    const int gy = std::min(y >> 1, m_ch - 1);
    const int32_t* first = across(gy);
    if ((y & 1) == 0 || gy + 1 >= m_ch) return first;
    AverageRows(first, across(gy + 1), 2 * m_cw, m_mean);
    return m_mean;
  }

 private:
  // Coarser row gy upsampled across, replacing the lower of the two kept.
  const int32_t* across(int gy) {
    for (int s = 0; s < 2; ++s) {
      if (m_row[s] == gy) return m_kept[s];
    }
    const int s = m_row[0] < m_row[1] ? 0 : 1;
    UpsampleRow(m_plane + gy * m_cw, m_cw, m_kept[s]);
    m_row[s] = gy;
    return m_kept[s];
  }

  const int32_t* m_plane = nullptr;
  int m_cw = 0;
  int m_ch = 0;
  int32_t* m_kept[2] = {nullptr, nullptr};
  int32_t* m_mean = nullptr;
  int m_row[2] = {-1, -1};
};

// The constants of one merge: the strengths of the parent's level and the
// child's band gains by band, the chroma limits by the parent's band, and
// the settings the corrections depend on.
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::MergeConstants {
  int32_t sY[kEngineBands];
  int32_t sCr[kEngineBands];
  int32_t sCb[kEngineBands];
  int32_t gain[kEngineBands];
  int32_t limitCr[kEngineBands];
  int32_t limitCb[kEngineBands];
  int D;
  bool childIsDeepest;
  int V;
  bool lumProt;
};

template <class Derived, class Depth>
inline typename TFreqFilter<Derived, Depth>::MergeConstants
TFreqFilter<Derived, Depth>::mergeConstants() const {
  const ZPTILETABLE& tt = table();
  MergeConstants k;
  const int D = level;
  for (int b = 0; b < kEngineBands; ++b) {
    k.sY[b] = tt.strengthY[D - 1][b];
    k.sCr[b] = tt.strengthCr[D - 1][b];
    k.sCb[b] = tt.strengthCb[D - 1][b];
    k.gain[b] = bandGain[b];
    k.limitCr[b] = settings->bandThreshold[D][1][b];
    k.limitCb[b] = settings->bandThreshold[D][2][b];
  }
  k.D = D;
  k.childIsDeepest = D >= settings->levels;
  k.V = colorProtection;
  k.lumProt = lumProtection != 0;
  return k;
}

// The merge of one fully opaque parent sample: the child's upsampled
// working and source values (cy, cys, ccr, ccrs, ccb, ccbs), the parent's
// working values (updated), its source values and its edge classes. The
// class-dependent corrections are written as selections, so that rows of
// samples vectorise; `deepest` (the child is the deepest level) and
// `clamp` (D >= 2) are constants there.
template <class Derived, class Depth>
template <bool kChroma>
ENGINE_ROW_LOOP inline void TFreqFilter<Derived, Depth>::MergeSample(const MergeConstants& k, bool deepest,
                                                                     bool clamp, int cy, int cys, int ccr,
                                                                     int ccrs, int ccb, int ccbs, int& yw,
                                                                     int& crw, int& cbw, int ys, int crs,
                                                                     int cbs, int cls, int eCr, int eCb) {
  const int D = k.D;
  const int band = EngineBand(cy, kBandShift);
  int sY = k.sY[band];
  int sCr = k.sCr[band];
  int sCb = k.sCb[band];
  const int py = yw;
  int K = cy - py;
  int Lc = kChroma ? ccr - crw : 0;
  int J = kChroma ? ccb - cbw : 0;
  const bool c1 = cls == 1;
  const bool c2 = cls == 2;
  const bool c3 = cls == 3;
  if (!deepest) {
    using EngineSimd::Select;
    // Class 1 takes V / 128 off the chroma corrections (off half of them
    // up to level 2) and keeps an eighth of the luma one; class 2 half of
    // it, class 3 three quarters.
    const int half = D > 2 ? 0 : 1;
    Lc = Select(c1, Lc - ((k.V * (Lc >> half)) >> 7), Lc);
    J = Select(c1, J - ((k.V * (J >> half)) >> 7), J);
    K = Select(c1, K >> 3, Select(c2, K >> 1, Select(c3, K - (K >> 2), K)));
    // With detail protection edges keep more of their own detail.
    const int a = k.gain[band];
    const bool reduce = k.lumProt & (c1 | c2 | c3);
    sY = Select(reduce, Select(c1 | c2, sY - ((a * sY) >> (D + 7)), sY - ((a * sY) >> (D + 8))),
                sY);
    sCr = Select(reduce, sCr - ((a * sCr) >> (D + 8)), sCr);
    sCb = Select(reduce, sCb - ((a * sCb) >> (D + 8)), sCb);
  } else if (cls != 0) {
    eCr = std::min(eCr, cls);
    eCb = std::min(eCb, cls);
    K = c3 ? K >> 1 : (c2 ? K >> 2 : (c1 ? 0 : K));
    if (D == 4) {
      Lc = c2 ? Lc - (Lc >> 2) : (c1 ? Lc >> 1 : Lc);
      J = c2 ? J - (J >> 2) : (c1 ? J >> 1 : J);
    }
  }
  const int baseY = py + K;
  yw = std::max(0, baseY + (((128 - sY) * (cy - cys + ys - baseY)) >> 7));
  if (kChroma) {
    Lc = ReduceByClass(Lc, eCr);
    J = ReduceByClass(J, eCb);
    if (clamp) {
      const int b2 = EngineBand(py, kBandShift);
      Lc = ClampSymmetric(Lc, k.limitCr[b2]);
      J = ClampSymmetric(J, k.limitCb[b2]);
    }
    const int baseCr = crw + Lc;
    crw = baseCr + (((128 - sCr) * (ccr - ccrs + crs - baseCr)) >> 7);
    const int baseCb = cbw + J;
    cbw = baseCb + (((128 - sCb) * (ccb - ccbs + cbs - baseCb)) >> 7);
  }
}

// MergeSample over parent samples from..to-1 of a fully opaque row whose
// child is not the deepest level: the upsampled child rows (u*) and the
// parent's row planes (p*), all indexed by column.
template <class Derived, class Depth>
template <bool kChroma, bool kClamp>
ENGINE_ROW_LOOP inline void TFreqFilter<Derived, Depth>::MergeRow(const MergeConstants& k,
                                                                  const int32_t* __restrict uYw,
                                                                  const int32_t* __restrict uYs,
                                                                  const int32_t* __restrict uCrw,
                                                                  const int32_t* __restrict uCrs,
                                                                  const int32_t* __restrict uCbw,
                                                                  const int32_t* __restrict uCbs,
                                                                  int32_t* __restrict pYw,
                                                                  int32_t* __restrict pCrw,
                                                                  int32_t* __restrict pCbw,
                                                                  const int32_t* __restrict pYs,
                                                                  const int32_t* __restrict pCrs,
                                                                  const int32_t* __restrict pCbs,
                                                                  const uint8_t* __restrict pEY,
                                                                  const uint8_t* __restrict pECr,
                                                                  const uint8_t* __restrict pECb, int from,
                                                                  int to) {
  for (int x = from; x < to; ++x) {
    int yw = pYw[x];
    int crw = kChroma ? pCrw[x] : 0;
    int cbw = kChroma ? pCbw[x] : 0;
    MergeSample<kChroma>(k, false, kClamp, uYw[x], uYs[x], kChroma ? uCrw[x] : 0,
                         kChroma ? uCrs[x] : 0, kChroma ? uCbw[x] : 0, kChroma ? uCbs[x] : 0, yw,
                         crw, cbw, pYs[x], kChroma ? pCrs[x] : 0, kChroma ? pCbs[x] : 0,
                         pEY[x] & 7, kChroma ? pECr[x] : 0, kChroma ? pECb[x] : 0);
    pYw[x] = yw;
    if (kChroma) {
      pCrw[x] = crw;
      pCbw[x] = cbw;
    }
  }
}

// Called on the coarser object: merges its filtered result into its
// parent, keeping the parent's own detail where it has edges. Every
// sample reads the coarser planes and writes only its own parent sample.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::supersample() {
  Derived& pp = *parent;
  const bool chroma = !singleChannel;
  const int cw = width;
  const int ch = height;
  const int pw = pp.width;
  const _RECT r = level == 1 ? pp.processRect : _RECT{0, 0, pp.width, pp.height};
  const MergeConstants k = mergeConstants();
  const bool clamp = level >= 2;
  // Rows of upsampled coarser values (work Y, source Y, work Cr, source
  // Cr, work Cb, source Cb): per plane the means of odd rows, then two
  // kept coarser rows upsampled across each; parent columns 0..2cw-1
  // cover the parent's width.
  int32_t* rows = settings->filterMemory->rowScratch;
  const int rowStride = settings->filterMemory->allocWidth + kRowScratchPad;
  const bool byRows = rows != nullptr && 2 * cw + 8 <= rowStride;
  const bool vectorRows = pp.opacity == nullptr && opacity == nullptr && !k.childIsDeepest;
  const int32_t* planes[6] = {workY, srcY, workCr, srcCr, workCb, srcCb};
  const int planeCount = chroma ? 6 : 2;
  UpsampledRows upsampled[6];
  if (byRows) {
    for (int i = 0; i < planeCount; ++i) {
      upsampled[i] = UpsampledRows(planes[i], cw, ch, rows + (6 + 2 * i) * rowStride,
                                   rows + (7 + 2 * i) * rowStride, rows + i * rowStride);
    }
  }
  const int32_t* u[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (int y = r.top; y < r.bottom; ++y) {
    if (byRows) {
      for (int i = 0; i < planeCount; ++i) u[i] = upsampled[i].row(y);
    }
    if (byRows && vectorRows) {
      const int base = y * pw;
      auto merge = [&](auto chromaTag, auto clampTag) {
        constexpr bool kC = decltype(chromaTag)::value;
        constexpr bool kL = decltype(clampTag)::value;
        EngineSimd::Run([&]() ENGINE_ROW_LOOP {
          MergeRow<kC, kL>(k, u[0], u[1], u[2], u[3], u[4], u[5], pp.workY + base,
                           pp.workCr + base, pp.workCb + base, pp.srcY + base, pp.srcCr + base,
                           pp.srcCb + base, pp.edgeY + base, pp.edgeCr + base, pp.edgeCb + base,
                           r.left, r.right);
        });
      };
      using Yes = std::true_type;
      using No = std::false_type;
      if (chroma) {
        clamp ? merge(Yes{}, Yes{}) : merge(Yes{}, No{});
      } else {
        clamp ? merge(No{}, Yes{}) : merge(No{}, No{});
      }
      continue;
    }
    const int gy = std::min(y >> 1, ch - 1);
    const int rowStep = ((y & 1) != 0 && gy + 1 < ch) ? cw : 0;
    const int crow = gy * cw;
    for (int x = r.left; x < r.right; ++x) {
      const int gx = std::min(x >> 1, cw - 1);
      const int colStep = ((x & 1) != 0 && gx + 1 < cw) ? 1 : 0;
      const int p = y * pw + x;
      const int ci = crow + gx;
      int H = pp.opacity != nullptr ? pp.opacity[p] : 255;
      if (opacity != nullptr) H = std::min(H, static_cast<int>(opacity[ci]));
      if (H != 255) continue;
      // Upsampled coarser value: floor means across odd columns and rows.
      auto up = [byRows, &u, x, ci, colStep, rowStep](const int32_t* plane, int row) {
        if (byRows) return u[row][x];
        int v0 = plane[ci];
        if (colStep != 0) v0 = (v0 + plane[ci + 1]) >> 1;
        if (rowStep == 0) return v0;
        int v1 = plane[ci + rowStep];
        if (colStep != 0) v1 = (v1 + plane[ci + rowStep + 1]) >> 1;
        return (v0 + v1) >> 1;
      };
      int yw = pp.workY[p];
      if (chroma) {
        int crw = pp.workCr[p];
        int cbw = pp.workCb[p];
        MergeSample<true>(k, k.childIsDeepest, clamp, up(workY, 0), up(srcY, 1), up(workCr, 2),
                          up(srcCr, 3), up(workCb, 4), up(srcCb, 5), yw, crw, cbw, pp.srcY[p],
                          pp.srcCr[p], pp.srcCb[p], pp.edgeY[p] & 7, pp.edgeCr[p],
                          pp.edgeCb[p]);
        pp.workCr[p] = crw;
        pp.workCb[p] = cbw;
      } else {
        int unused = 0;
        MergeSample<false>(k, k.childIsDeepest, clamp, up(workY, 0), up(srcY, 1), 0, 0, 0, 0, yw,
                           unused, unused, pp.srcY[p], 0, 0, pp.edgeY[p] & 7, 0, 0);
      }
      pp.workY[p] = yw;
    }
  }
}

// A chroma correction reduced by the sample's chroma edge class.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::ReduceByClass(int v, int cls) {
  using EngineSimd::Select;
  return Select(cls == 1, 0,
                Select(cls == 2, v >> 3, Select(cls == 3, v >> 2, Select(cls == 4, v >> 1, v))));
}

// v limited to -limit..limit (limit first from above, then from below).
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::ClampSymmetric(int v, int limit) {
  return std::max(std::min(v, limit), -limit);
}

TARVELLO_NS_END
