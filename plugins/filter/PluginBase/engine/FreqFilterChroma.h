// The frequency filter's chroma smoothing (steps of TFreqFilter, declared in
// FreqFilterImpl.h): the Cr and Cb walks of every sample, each channel with
// its own open state, one by one or in vector lanes.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// The offset of a chroma smoothing step: the main directions move by
// step x (dx, dy), the intermediate ones by that shifted right by one.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::ColorStep(int j, int step, int& dx, int& dy) {
  dx = step * kDirDx[j];
  dy = step * kDirDy[j];
  if (j > 3) {
    dx >>= 1;
    dy >>= 1;
  }
}

// Chroma walks in walk order (step 1 backward, forward, then step 2): the
// four main directions, and one step of each direction alone.
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::ColorWalks {
  int main[16];
  int single[8][2];
};

template <class Derived, class Depth>
inline typename TFreqFilter<Derived, Depth>::ColorWalks TFreqFilter<Derived, Depth>::colorWalks() const {
  ColorWalks c;
  int i = 0;
  for (int k = 1; k <= 2; ++k) {
    for (int sign = -1; sign <= 1; sign += 2) {
      for (int j = 0; j < 4; ++j) {
        int dx;
        int dy;
        ColorStep(j, sign * k, dx, dy);
        c.main[i++] = dy * width + dx;
      }
    }
  }
  for (int j = 0; j < 8; ++j) {
    for (int side = 0; side < 2; ++side) {
      int dx;
      int dy;
      ColorStep(j, side == 0 ? -1 : 1, dx, dy);
      c.single[j][side] = dy * width + dx;
    }
  }
  return c;
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::smoothenColor(bool second) {
  if (singleChannel) return;
  const int w = width;
  const int h = height;
  const ColorWalks walks = colorWalks();
  const bool useEdgeY = level != 0 && edgeMode == 0;
  const int steps = level == 0 ? 2 : 1;
  const bool avx2 = EngineSimd::Avx2();
  ColorLaneTables lanes;
  if (avx2) {
    const ZPTILETABLE& tt = table();
    for (int b = 0; b < 16; ++b) {
      const bool inside = b < kEngineBands;
      lanes.threshold[0][b] = inside ? tt.thresholdCr[level][b] : 0;
      lanes.threshold[1][b] = inside ? tt.thresholdCb[level][b] : 0;
      lanes.strength[0][b] = inside ? tt.strengthCr[level][b] : 0;
      lanes.strength[1][b] = inside ? tt.strengthCb[level][b] : 0;
    }
    for (int side = 0; side < 2; ++side) {
      for (int j = 0; j < 8; ++j) lanes.single[side][j] = walks.single[j][side];
    }
  }
  for (int y = 0; y < h; ++y) {
    // Rows away from the border of a level without opacity: runs of
    // samples step together.
    int x = 0;
    if (opacity == nullptr && y >= 2 && y < h - 2) {
      for (; x < std::min(2, w); ++x) smoothColorSample(walks, x, y, second, useEdgeY);
      if (avx2) {
        for (; x < w - 2; x += 8) {
          smoothColorLanes8(walks, lanes, x, y, std::min(8, w - 2 - x), steps, second, useEdgeY);
        }
      }
      for (; x < w - 2; x += kColorLanes) {
        const int n = std::min(kColorLanes, w - 2 - x);
        const int p = y * w + x;
        // The second pass visits only marked samples.
        if (second && n == kColorLanes) {
          uint64_t marks = 0;
          for (int i = 0; i < kColorLanes; i += 8) {
            marks |= Load8(edgeCr + p + i) | Load8(edgeCb + p + i);
            if (useEdgeY) marks |= Load8(edgeY + p + i);
          }
          if (marks == 0) continue;
        }
        smoothColorLanes(walks, x, y, n, steps, second, useEdgeY);
      }
      x = std::max(std::min(2, w), w - 2);
    }
    for (; x < w; ++x) smoothColorSample(walks, x, y, second, useEdgeY);
  }
}

// The tables of one level's chroma lanes: thresholds and strengths of Cr
// (0) and Cb (1) by band, and the backward (0) and forward (1) step of
// each direction.
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::ColorLaneTables {
  alignas(32) int32_t threshold[2][16];
  alignas(32) int32_t strength[2][16];
  alignas(32) int32_t single[2][8];
};

// The chroma smoothing of samples x0 .. x0 + n - 1 (n <= 8) of row y,
// all at least two samples inside the level, no opacity, in one AVX2
// pass: every lane walks its own steps (the four main directions, or in
// the second pass the one voted direction of a luma edge sample), each
// channel with its own open state, as smoothColorSample does one by one.
// Sums stay below 32 bits (17 values of at most 16 bits).
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline void
TFreqFilter<Derived, Depth>::smoothColorLanes8(const ColorWalks& walks, const ColorLaneTables& k, int x0,
                                               int y, int n, int steps, bool second, bool useEdgeY) {
  const int p = y * width + x0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
  const __m256i eCr = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeCr + p)));
  const __m256i eCb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeCb + p)));
  const __m256i eY = useEdgeY ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p))) : zero;
  __m256i walked = valid;
  __m256i single = zero;  // lanes walking one voted direction
  __m256i voted = zero;
  if (second) {
    const __m256i any = _mm256_or_si256(eCr, _mm256_or_si256(eCb, eY));
    walked = _mm256_andnot_si256(_mm256_cmpeq_epi32(any, zero), valid);
    if (_mm256_testz_si256(walked, walked)) return;
    voted = _mm256_sub_epi32(_mm256_and_si256(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(votedDirection + p))), _mm256_set1_epi32(15)),
                             _mm256_set1_epi32(1));
    const __m256i hasDirection = _mm256_cmpeq_epi32(_mm256_andnot_si256(_mm256_set1_epi32(7), voted), zero);
    single = _mm256_andnot_si256(_mm256_cmpeq_epi32(eY, zero), _mm256_and_si256(hasDirection, walked));
  }
  const __m256i band = Band8(child != nullptr ? coarserY8(x0, y) : _mm256_maskload_epi32(workY + p, valid));
  const __m256i stepCount = _mm256_blendv_epi8(_mm256_set1_epi32(8 * steps), _mm256_set1_epi32(2), single);
  const bool anySingle = !_mm256_testz_si256(single, single);
  // Every walked lane walks one voted direction, the same for all.
  bool sharedSingle = false;
  int sharedDirection = 0;
  if (anySingle) {
    const int singleBits = _mm256_movemask_ps(_mm256_castsi256_ps(single));
    if (singleBits == _mm256_movemask_ps(_mm256_castsi256_ps(walked))) {
      const __m256i first = _mm256_permutevar8x32_epi32(voted, _mm256_set1_epi32(__builtin_ctz(singleBits)));
      sharedSingle = _mm256_movemask_ps(_mm256_castsi256_ps(
                         _mm256_andnot_si256(_mm256_cmpeq_epi32(voted, first), single))) == 0;
      sharedDirection = _mm256_cvtsi256_si32(first);
    }
  }
  const int32_t* planes[2] = {srcCr + p, srcCb + p};
  const __m256i marks[2] = {eCr, eCb};
  __m256i c0[2];
  __m256i t[2];
  __m256i limit[2];
  __m256i open[2];
  __m256i sum[2];
  __m256i count[2];
  for (int c = 0; c < 2; ++c) {
    c0[c] = _mm256_maskload_epi32(planes[c], valid);
    t[c] = _mm256_i32gather_epi32(k.threshold[c], band, 4);
    limit[c] = _mm256_blendv_epi8(_mm256_srai_epi32(t[c], 3), _mm256_srai_epi32(t[c], 1), single);
    open[c] = second ? _mm256_andnot_si256(_mm256_cmpeq_epi32(marks[c], zero), walked) : walked;
    sum[c] = c0[c];
    count[c] = _mm256_set1_epi32(1);
  }
  for (int i = 0; i < 8 * steps; ++i) {
    const __m256i inWalk = _mm256_cmpgt_epi32(stepCount, _mm256_set1_epi32(i));
    const __m256i any = _mm256_and_si256(_mm256_or_si256(open[0], open[1]), inWalk);
    if (_mm256_testz_si256(any, any)) break;
    // One offset for every lane unless lanes of both kinds, or voted
    // lanes of different directions, take their first two steps.
    int offset = walks.main[i];
    bool gather = false;
    __m256i index = zero;
    if (anySingle && i < 2) {
      if (sharedSingle) {
        offset = k.single[i][sharedDirection];
      } else {
        const __m256i own = _mm256_permutevar8x32_epi32(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(k.single[i])), voted);
        index = _mm256_blendv_epi8(_mm256_add_epi32(lane, _mm256_set1_epi32(offset)), _mm256_add_epi32(lane, own), single);
        gather = true;
      }
    }
    for (int c = 0; c < 2; ++c) {
      const __m256i active = _mm256_and_si256(open[c], inWalk);
      const __m256i q = gather ? _mm256_mask_i32gather_epi32(zero, planes[c], index, valid, 4)
                        : n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes[c] + offset))
                                 : _mm256_maskload_epi32(planes[c] + offset, valid);
      const __m256i r = _mm256_sub_epi32(t[c], _mm256_srai_epi32(_mm256_abs_epi32(_mm256_sub_epi32(q, c0[c])), 6));
      const __m256i add = _mm256_and_si256(active, _mm256_cmpgt_epi32(r, zero));
      sum[c] = _mm256_add_epi32(sum[c], _mm256_and_si256(add, q));
      count[c] = _mm256_sub_epi32(count[c], add);
      open[c] = _mm256_andnot_si256(_mm256_cmpgt_epi32(limit[c], r), add);
    }
  }
  int32_t* work[2] = {workCr + p, workCb + p};
  for (int c = 0; c < 2; ++c) {
    const __m256i written = _mm256_and_si256(walked, _mm256_cmpgt_epi32(count[c], _mm256_set1_epi32(1)));
    if (_mm256_testz_si256(written, written)) continue;
    __m256i res = RoundedMean8(sum[c], count[c]);
    if (isDeepest) res = Strengthen8(c0[c], res, k.strength[c], band);
    _mm256_maskstore_epi32(work[c], written, res);
  }
}

// The chroma smoothing of samples x0..x0+n-1 of row y (all at least two
// samples inside the level, no opacity). Those that walk the four main
// directions take their steps together, every channel of every lane with
// its own open state (a closed channel adds nothing more, so walking on
// past the point where the sample-by-sample walk stops changes nothing);
// the others are smoothed one by one. Processors with AVX2 take
// smoothColorLanes8 instead.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::smoothColorLanes(const ColorWalks& walks, int x0, int y, int n,
                                                          int steps, bool second, bool useEdgeY) {
  const ZPTILETABLE& tt = table();
  const int p0 = y * width + x0;
  int32_t c0[2][kColorLanes];
  int32_t t[2][kColorLanes];
  int32_t limit[2][kColorLanes];
  int32_t open[2][kColorLanes];
  int32_t sum[2][kColorLanes];
  int32_t count[2][kColorLanes];
  int32_t band[kColorLanes];
  bool lanes = false;
  for (int j = 0; j < kColorLanes; ++j) {
    open[0][j] = open[1][j] = 0;
    c0[0][j] = c0[1][j] = t[0][j] = t[1][j] = limit[0][j] = limit[1][j] = 0;
    sum[0][j] = sum[1][j] = 0;
    count[0][j] = count[1][j] = 1;
    band[j] = -1;  // not walked here
    if (j >= n) continue;
    const int x = x0 + j;
    const int p = p0 + j;
    const int eCr = edgeCr[p];
    const int eCb = edgeCb[p];
    const int eY = useEdgeY ? edgeY[p] : 0;
    if (second && eCr == 0 && eCb == 0 && eY == 0) continue;
    if (second && eY != 0 && (votedDirection[p] & 15) - 1 >= 0 && (votedDirection[p] & 15) - 1 <= 7) {
      smoothColorSample(walks, x, y, second, useEdgeY);  // one voted direction
      continue;
    }
    const int refY = child != nullptr ? child->srcY[childIndex(x, y)] : workY[p];
    band[j] = EngineBand(refY, kBandShift);
    c0[0][j] = sum[0][j] = srcCr[p];
    c0[1][j] = sum[1][j] = srcCb[p];
    t[0][j] = tt.thresholdCr[level][band[j]];
    t[1][j] = tt.thresholdCb[level][band[j]];
    limit[0][j] = t[0][j] >> 3;
    limit[1][j] = t[1][j] >> 3;
    open[0][j] = eCr != 0 || !second;
    open[1][j] = eCb != 0 || !second;
    lanes = true;
  }
  if (!lanes) return;
  const int32_t* planes[2] = {srcCr + p0, srcCb + p0};
  EngineSimd::RunBaseline([&]() ENGINE_ROW_LOOP {
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < 8 * steps; ++i) {
        ColorStepLanes(planes[c] + walks.main[i], c0[c], t[c], limit[c], open[c], sum[c],
                       count[c]);
      }
    }
  });
  int32_t* work[2] = {workCr + p0, workCb + p0};
  const uint8_t* strength[2] = {tt.strengthCr[level], tt.strengthCb[level]};
  for (int j = 0; j < n; ++j) {
    if (band[j] < 0) continue;
    for (int c = 0; c < 2; ++c) {
      if (count[c][j] < 2) continue;
      int res = RoundedMean(sum[c][j], count[c][j]);
      if (isDeepest) res = c0[c][j] + (((res - c0[c][j]) * strength[c][band[j]]) >> 7);
      work[c][j] = res;
    }
  }
}

// One walk step of every lane: neighbour values q[j], the lane's source
// value, threshold and limit (see gatherChroma).
template <class Derived, class Depth>
ENGINE_ROW_LOOP inline void
TFreqFilter<Derived, Depth>::ColorStepLanes(const int32_t* __restrict q, const int32_t* __restrict c0,
                                            const int32_t* __restrict t, const int32_t* __restrict limit,
                                            int32_t* __restrict open, int32_t* __restrict sum,
                                            int32_t* __restrict count) {
  for (int j = 0; j < kColorLanes; ++j) {
    const int r = t[j] - (std::abs(q[j] - c0[j]) >> 6);
    const int add = open[j] & static_cast<int>(r > 0);
    sum[j] += EngineSimd::Select(add != 0, q[j], 0);
    count[j] += add;
    open[j] = add & static_cast<int>(r >= limit[j]);
  }
}

// The chroma smoothing of one sample (see smoothenColor).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::smoothColorSample(const ColorWalks& walks, int x, int y, bool second,
                                                           bool useEdgeY) {
  const ZPTILETABLE& tt = table();
  const int w = width;
  const int h = height;
  const int p = y * w + x;
  if (opacity != nullptr && opacity[p] < 255) return;
  const int eCr = edgeCr[p];
  const int eCb = edgeCb[p];
  const int eY = useEdgeY ? edgeY[p] : 0;
  if (second && eCr == 0 && eCb == 0 && eY == 0) return;
  const int cr0 = srcCr[p];
  const int cb0 = srcCb[p];
  const int refY = child != nullptr ? child->srcY[childIndex(x, y)] : workY[p];
  const int band = EngineBand(refY, kBandShift);
  const int TCr = tt.thresholdCr[level][band];
  const int TCb = tt.thresholdCb[level][band];
  int dirFirst = 0;
  int dirLast = 3;
  int steps = level == 0 ? 2 : 1;
  int limCr = TCr >> 3;
  int limCb = TCb >> 3;
  if (second && eY != 0) {
    const int vd = (votedDirection[p] & 15) - 1;
    if (vd >= 0 && vd <= 7) {
      dirFirst = dirLast = vd;
      steps = 1;
      limCr = TCr >> 1;
      limCb = TCb >> 1;
    }
  }
  int sumCr = cr0;
  int countCr = 1;
  bool openCr = eCr != 0 || !second;
  int sumCb = cb0;
  int countCb = 1;
  bool openCb = eCb != 0 || !second;
  bool blocked = false;
  if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2) {
    // No step leaves the level: walk the precomputed offsets.
    const int* walk = dirFirst == dirLast ? walks.single[dirFirst] : walks.main;
    const int walkLength = dirFirst == dirLast ? 2 : 8 * steps;
    for (int i = 0; i < walkLength && (openCr || openCb); ++i) {
      const int q = p + walk[i];
      if (opacity != nullptr && opacity[q] < 255) {
        blocked = true;
        break;
      }
      if (openCr) gatherChroma(srcCr[q], cr0, TCr, limCr, sumCr, countCr, openCr);
      if (openCb) gatherChroma(srcCb[q], cb0, TCb, limCb, sumCb, countCb, openCb);
    }
  } else {
    for (int k = 1; k <= steps && !blocked && (openCr || openCb); ++k) {
      for (int sign = -1; sign <= 1 && !blocked && (openCr || openCb); sign += 2) {
        for (int j = dirFirst; j <= dirLast && (openCr || openCb); ++j) {
          int dx;
          int dy;
          ColorStep(j, sign * k, dx, dy);
          const int nx = std::clamp(x + dx, 0, w - 1);
          const int ny = std::clamp(y + dy, 0, h - 1);
          const int q = ny * w + nx;
          if (opacity != nullptr && opacity[q] < 255) {
            blocked = true;
            break;
          }
          if (openCr) gatherChroma(srcCr[q], cr0, TCr, limCr, sumCr, countCr, openCr);
          if (openCb) gatherChroma(srcCb[q], cb0, TCb, limCb, sumCb, countCb, openCb);
        }
      }
    }
  }
  if (blocked) return;
  if (countCr >= 2) {
    int res = RoundedMean(sumCr, countCr);
    if (isDeepest) res = cr0 + (((res - cr0) * tt.strengthCr[level][band]) >> 7);
    workCr[p] = res;
  }
  if (countCb >= 2) {
    int res = RoundedMean(sumCb, countCb);
    if (isDeepest) res = cb0 + (((res - cb0) * tt.strengthCb[level][band]) >> 7);
    workCb[p] = res;
  }
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::gatherChroma(int q, int c0, int T, int limit, int& sum, int& count,
                                                      bool& open) {
  const int r = T - (std::abs(q - c0) >> 6);
  if (r <= 0) {
    open = false;
    return;
  }
  sum += q;
  ++count;
  if (r < limit) open = false;
}

// (4 sum) / count, rounded up only when the remainder is three quarters.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::RoundedMean(int sum, int count) {
  return MathEx::QuarterRound((4 * sum) / count);
}

TARVELLO_NS_END
