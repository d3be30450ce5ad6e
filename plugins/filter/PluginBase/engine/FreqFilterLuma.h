// The frequency filter's luminance smoothing (steps of TFreqFilter, declared
// in FreqFilterImpl.h): every sample walks its smoothing steps while the
// neighbours stay alike, in flat areas along the four main directions, on
// the pass along edges along its voted direction; with AVX2 eight samples
// walk together.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// True when step (dx, dy) from (x, p) stays inside the level.
template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::stepInside(int x, int p, int dx, int dy) const {
  const int nx = x + dx;
  if (nx < 0 || nx >= width) return false;
  const int q = p + dy * width + dx;
  return q >= 0 && q < width * height;
}

// Linear offsets of every smoothing step on this level: [direction]
// [step - 1][0 forward, 1 backward]; and the same steps laid out in walk
// order (step +1, -1, +2, ..., and within a step the walked directions):
// the four main directions, and each direction alone.
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::StepOffsets {
  int linear[8][5][2];
  int mainWalk[40];
  int singleWalk[8][10];
};

// The settings of one luma smoothing pass.
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::LumaPass {
  bool second;     // the pass along edges (only marked samples)
  int n;           // steps walked in each direction
  int shortened;   // steps of a voted sample in a strong candidate's ring
  int limitShift;  // the walk ends at a weight below T >> limitShift
  // For the lanes: thresholds and strengths by band, and the offset of
  // each step of a single-direction walk by direction.
  alignas(32) int32_t thresholds[16];
  alignas(32) int32_t strengths[16];
  alignas(32) int32_t walkByStep[10][8];
};

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::smoothen(bool second) {
  if (level == 0 && child != nullptr) inheritDirections();
  if (second) {
    estimateDirections();
    if (edgeMode == 0 && level != 0) voteDirections();
  }
  LumaPass pass;
  pass.second = second;
  pass.n = 5;
  if (second) {
    if (edgeMode == 1) pass.n = level == 0 ? 3 : 2;
    if (edgeMode == 2) pass.n = level == 0 ? 1 : 2;
  }
  pass.shortened = std::max(pass.n - 2, 1);
  pass.limitShift = level == 0 ? 9 : 8;
  const _RECT r = scanRect();
  const StepOffsets steps = stepOffsets();
  const ZPTILETABLE& tt = table();
  for (int b = 0; b < 16; ++b) {
    pass.thresholds[b] = b < kEngineBands ? tt.thresholdY[level][b] : 0;
    pass.strengths[b] = b < kEngineBands ? tt.strengthY[level][b] : 0;
  }
  for (int i = 0; i < 10; ++i) {
    for (int d = 0; d < 8; ++d) pass.walkByStep[i][d] = steps.singleWalk[d][i];
  }
  // Samples with a voted direction, eight at a time, where every step of
  // all eight stays inside the level.
  const bool lanes = second && opacity == nullptr && EngineSimd::Avx2() && pass.n <= 5;
  const int laneEnd = std::min(r.right, width - 5);
  for (int y = r.top; y < r.bottom; ++y) {
    int x = r.left;
    if (lanes && y >= 5 && y < height - 5) {
      for (; x < r.right && x < 5; ++x) smoothLumaSample(pass, steps, x, y);
      for (; x + 8 <= laneEnd; x += 8) {
        if (Load8(edgeY + y * width + x) != 0) smoothLumaLanes(pass, steps, x, y);
      }
    }
    for (; x < r.right; ++x) {
      if (second && x + 8 <= r.right && Load8(edgeY + y * width + x) == 0) {
        x += 7;
        continue;
      }
      smoothLumaSample(pass, steps, x, y);
    }
  }
}

// The luma smoothing of one sample.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::smoothLumaSample(const LumaPass& pass, const StepOffsets& steps,
                                                          int x, int y) {
  const ZPTILETABLE& tt = table();
  const int p = y * width + x;
  if (pass.second && edgeY[p] == 0) return;
  if (opacity != nullptr && opacity[p] == 0) return;
  const int g = opacity != nullptr ? opacity[p] : 255;
  const int v = srcY[p];
  const int ref = child != nullptr ? child->srcY[childIndex(x, y)] : v;
  const int band = EngineBand(ref, kBandShift);
  const int T = tt.thresholdY[level][band];
  const int limit = T >> pass.limitShift;
  const int w0 = T >> 6;
  int64_t sum = static_cast<int64_t>(w0) * v;
  int64_t total = w0;
  int dirFirst = 0;
  int dirLast = 3;
  int length = pass.n;
  if (pass.second) {
    const int vd = (votedDirection[p] & 15) - 1;
    if (vd >= 0 && vd <= 7) {
      dirFirst = dirLast = vd;
      length = std::max(edgeY[p] == 3 ? pass.shortened : pass.n, 1);
    }
  }
  if (allStepsInside(x, y)) {
    if (dirFirst == dirLast) {
      walkLumaInside(steps.singleWalk[dirFirst], 2 * length, p, v, w0, limit, sum, total);
    } else {
      walkLumaInside(steps.mainWalk, 8 * length, p, v, w0, limit, sum, total);
    }
  } else {
    walkLumaChecked(steps, x, p, v, w0, limit, dirFirst, dirLast, length, sum, total);
  }
  if (total == 0) return;
  const int64_t t = Quotient(4 * sum, total);
  int res = static_cast<int>(MathEx::QuarterRound(t));
  if (isDeepest) res = v + (((res - v) * tt.strengthY[level][band]) >> 7);
  if (g < 255) res = (res * g + (255 - g) * v) / 255;
  workY[p] = res;
}

// --- Lanes of eight samples (AVX2) --------------------------------------

// The coarser level's source luma under samples x .. x + 7 of row y.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline __m256i TFreqFilter<Derived, Depth>::coarserY8(int x, int y) const {
  // Coarser samples x >> 1 .. (x + 7) >> 1: five values at most.
  const int32_t* c = child->srcY + (y >> 1) * child->width + (x >> 1);
  const __m256i coarse = _mm256_maskload_epi32(c, _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0));
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_permutevar8x32_epi32(coarse, _mm256_srli_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(x & 1)), 1));
}

// EngineBand of eight luma values.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline __m256i TFreqFilter<Derived, Depth>::Band8(__m256i y) {
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(y, kBandShift), _mm256_setzero_si256()),
                          _mm256_set1_epi32(kEngineBands - 1));
}

// (4 sum) / count (count > 0, 4 sum inside 32 bits) truncated, then
// rounded up only where the remainder is three quarters, as the
// sample-by-sample walks do. The quotient is taken in double precision,
// exact for 32-bit operands.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline __m256i
TFreqFilter<Derived, Depth>::RoundedMean8(__m256i sum, __m256i count) {
  const __m256i a = _mm256_slli_epi32(sum, 2);
  const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                                        _mm256_cvtepi32_pd(_mm256_castsi256_si128(count))));
  const __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(count, 1))));
  const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const __m256i up = _mm256_cmpeq_epi32(_mm256_and_si256(t, _mm256_set1_epi32(3)), _mm256_set1_epi32(3));
  return _mm256_sub_epi32(_mm256_srai_epi32(t, 2), up);
}

// The deepest level's strength: v + (((res - v) * strength[band]) >> 7).
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline __m256i
TFreqFilter<Derived, Depth>::Strengthen8(__m256i v, __m256i res, const int32_t* strength, __m256i band) {
  const __m256i k = _mm256_i32gather_epi32(strength, band, 4);
  return _mm256_add_epi32(v, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(res, v), k), 7));
}

// smoothLumaSample for samples x .. x + 7 of row y (all of whose steps
// stay inside the level, no opacity), in the second pass: those with a
// voted direction walk together, each lane with its own direction,
// length and open state; the others are smoothed one by one. The sums
// are 32-bit, which the values checked against kLaneValueMax allow (a
// group with larger ones is smoothed sample by sample).
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline void
TFreqFilter<Derived, Depth>::smoothLumaLanes(const LumaPass& pass, const StepOffsets& steps, int x, int y) {
  const int p = y * width + x;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p)));
  const __m256i voted = _mm256_sub_epi32(
      _mm256_and_si256(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(votedDirection + p))),
          _mm256_set1_epi32(15)),
      one);
  const __m256i marked = _mm256_xor_si256(_mm256_cmpeq_epi32(marks, zero), _mm256_set1_epi32(-1));
  const __m256i hasDirection = _mm256_cmpeq_epi32(_mm256_andnot_si256(seven, voted), zero);
  const __m256i walked = _mm256_and_si256(marked, hasDirection);
  int single = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(hasDirection, marked)));
  const int walkedBits = _mm256_movemask_ps(_mm256_castsi256_ps(walked));
  if (walkedBits != 0) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcY + p));
    const __m256i band = Band8(child != nullptr ? coarserY8(x, y) : v);
    const __m256i T = _mm256_i32gather_epi32(pass.thresholds, band, 4);
    const __m256i limit = _mm256_sra_epi32(T, _mm_cvtsi32_si128(pass.limitShift));
    const __m256i w0 = _mm256_srai_epi32(T, 6);
    __m256i sum = _mm256_mullo_epi32(w0, v);
    __m256i total = w0;
    __m256i largest = _mm256_abs_epi32(v);
    // Steps of each lane: twice its length.
    const __m256i strong = _mm256_cmpeq_epi32(marks, _mm256_set1_epi32(3));
    const __m256i length = _mm256_max_epi32(
        _mm256_blendv_epi8(_mm256_set1_epi32(pass.n), _mm256_set1_epi32(pass.shortened), strong), one);
    const __m256i stepCount = _mm256_add_epi32(length, length);
    __m256i open = walked;
    const int maxSteps = 2 * std::max(pass.n, 1);
    // Every lane's direction (a lane without one reads some direction's
    // samples, all inside the level, and adds nothing).
    const __m256i first = _mm256_permutevar8x32_epi32(voted, _mm256_set1_epi32(__builtin_ctz(walkedBits)));
    const bool shared = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(
                            _mm256_cmpeq_epi32(voted, first), walked))) == 0;
    const int sharedDirection = shared ? _mm256_cvtsi256_si32(first) : 0;
    for (int i = 0; i < maxSteps; ++i) {
      const __m256i active = _mm256_and_si256(open, _mm256_cmpgt_epi32(stepCount, _mm256_set1_epi32(i)));
      if (_mm256_testz_si256(active, active)) break;
      __m256i sq;
      if (shared) {
        sq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcY + p + pass.walkByStep[i][sharedDirection]));
      } else {
        const __m256i offset = _mm256_permutevar8x32_epi32(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(pass.walkByStep[i])), voted);
        sq = _mm256_i32gather_epi32(srcY + p, _mm256_add_epi32(lane, offset), 4);
      }
      largest = _mm256_max_epi32(largest, _mm256_abs_epi32(sq));
      const __m256i weight = _mm256_sub_epi32(w0, _mm256_srai_epi32(_mm256_abs_epi32(_mm256_sub_epi32(v, sq)), 6));
      const __m256i add = _mm256_andnot_si256(_mm256_cmpgt_epi32(limit, weight), active);
      sum = _mm256_add_epi32(sum, _mm256_and_si256(add, _mm256_mullo_epi32(sq, weight)));
      total = _mm256_add_epi32(total, _mm256_and_si256(add, weight));
      open = add;
    }
    const __m256i tooLarge = _mm256_and_si256(walked, _mm256_cmpgt_epi32(largest, _mm256_set1_epi32(kLaneValueMax)));
    if (!_mm256_testz_si256(tooLarge, tooLarge)) {
      single |= walkedBits;
    } else {
      const __m256i written = _mm256_andnot_si256(_mm256_cmpeq_epi32(total, zero), walked);
      __m256i res = RoundedMean8(sum, _mm256_blendv_epi8(one, total, written));
      if (isDeepest) res = Strengthen8(v, res, pass.strengths, band);
      _mm256_maskstore_epi32(workY + p, written, res);
    }
  }
  while (single != 0) {
    smoothLumaSample(pass, steps, x + __builtin_ctz(single), y);
    single &= single - 1;
  }
}

// a / b (b > 0), truncated; in 32 bits when both fit, which is most
// often and much quicker than the 64-bit division.
template <class Derived, class Depth>
inline int64_t TFreqFilter<Derived, Depth>::Quotient(int64_t a, int64_t b) {
  if (a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b)) {
    return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  }
  return a / b;
}

template <class Derived, class Depth>
inline typename TFreqFilter<Derived, Depth>::StepOffsets TFreqFilter<Derived, Depth>::stepOffsets() const {
  StepOffsets o;
  for (int j = 0; j < 8; ++j) {
    for (int k = 1; k <= 5; ++k) {
      o.linear[j][k - 1][0] = StepDy(j, k) * width + StepDx(j, k);
      o.linear[j][k - 1][1] = -o.linear[j][k - 1][0];
    }
  }
  int i = 0;
  for (int k = 0; k < 5; ++k) {
    for (int side = 0; side < 2; ++side) {
      for (int j = 0; j < 4; ++j) o.mainWalk[i++] = o.linear[j][k][side];
    }
  }
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 5; ++k) {
      o.singleWalk[j][2 * k] = o.linear[j][k][0];
      o.singleWalk[j][2 * k + 1] = o.linear[j][k][1];
    }
  }
  return o;
}

// The walk of a sample whose every step stays inside the level: `count`
// offsets in walk order.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::walkLumaInside(const int* offsets, int count, int p, int v, int w0,
                                                        int limit, int64_t& sum, int64_t& total) const {
  for (int i = 0; i < count; ++i) {
    if (!addLumaNeighbour(p + offsets[i], v, w0, limit, sum, total)) return;
  }
}

// Adds neighbour q to a luma walk; false when its weight ends the walk.
// A transparent neighbour is passed over, a partly transparent one counts
// by its opacity.
template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::addLumaNeighbour(int q, int v, int w0, int limit, int64_t& sum,
                                                          int64_t& total) const {
  int gq = 255;
  if (opacity != nullptr) {
    gq = opacity[q];
    if (gq == 0) return true;
  }
  const int sq = srcY[q];
  int weight = w0 - (std::abs(v - sq) >> 6);
  if (weight < limit) return false;
  if (gq < 255) weight = weight * gq / 255;
  sum += static_cast<int64_t>(sq) * weight;
  total += weight;
  return true;
}

// Every smoothing step from (x, y) stays inside the level (steps reach 5
// samples at most in each direction).
template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::allStepsInside(int x, int y) const {
  return x >= 5 && x < width - 5 && y >= 5 && y < height - 5;
}

// The walk of a sample near the level's border: steps leaving the level
// are skipped.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::walkLumaChecked(const StepOffsets& steps, int x, int p, int v,
                                                         int w0, int limit, int dirFirst, int dirLast,
                                                         int length, int64_t& sum, int64_t& total) const {
  for (int k = 1; k <= length; ++k) {
    for (int side = 0; side < 2; ++side) {
      const int sign = side == 0 ? 1 : -1;
      for (int j = dirFirst; j <= dirLast; ++j) {
        if (!stepInside(x, p, sign * StepDx(j, k), sign * StepDy(j, k))) continue;
        if (!addLumaNeighbour(p + steps.linear[j][k - 1][side], v, w0, limit, sum, total)) {
          return;
        }
      }
    }
  }
}

TARVELLO_NS_END
