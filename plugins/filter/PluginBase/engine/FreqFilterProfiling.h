// The frequency filter's profiling run (steps of TFreqFilter, declared in
// FreqFilterImpl.h): the noise of every level measured in 8 x 8 blocks and
// accumulated per band and channel into the tile's section record.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// The level's 8 x 8 measuring blocks (a sparse grid on level 0).
template <class Derived, class Depth>
inline _RECT* TFreqFilter<Derived, Depth>::createProfileRects(ZPFREQPROFILE* /*unused*/,
                                                              _SECTIONFREQPROFILE* /*unused*/, int& count) {
  count = 0;
  ZPPROFILERMEMORY* pm = settings->profilerMemory;
  if (pm == nullptr) return nullptr;
  ZPPROFILERLEVEL& pl = pm->level[level];
  const int capacity = pm->blockCapacity[level];
  int f = 1;
  if (level == 0) f = std::min(std::max(settings->tiles->count / 20 + 2, 1), 3);
  for (int gy = 0; gy < (height >> 3); gy += f) {
    for (int gx = 0; gx < (width >> 3); gx += f) {
      if (count >= capacity) return pl.blockRects;
      pl.blockRects[count++] = _RECT{8 * gx, 8 * gy, std::min(8 * gx + 8, width - 1),
                                     std::min(8 * gy + 8, height - 1)};
    }
  }
  return pl.blockRects;
}

template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::PointStats {
  int maxY, madY, meanY, maxCr, madCr, maxCb, madCb;
};

// Statistics of the 8 neighbours at distance s (luma) and 3 (chroma). A
// point whose neighbours all lie inside the level (kInside) has all 8 of
// them: no bounds are checked and the means divide by the constant 8.
template <class Derived, class Depth>
template <bool kInside>
inline typename TFreqFilter<Derived, Depth>::PointStats
TFreqFilter<Derived, Depth>::pointStats(int x, int y, int s) const {
  static constexpr int kOx[8] = {-1, 1, -1, 1, 0, 0, 1, -1};
  static constexpr int kOy[8] = {-1, 1, 1, -1, 1, -1, 0, 0};
  const int w = width;
  const int h = height;
  const int p = y * w + x;
  PointStats st{0, 0, 0, 0, 0, 0, 0};
  auto spread = [&](const int32_t* plane, int dist, int& maxOut, int& madOut, int* meanOut) {
    int d[8];
    int cnt = 0;
    int64_t sumD = 0;
    int64_t sumV = 0;
    const int v = plane[p];
    for (int i = 0; i < 8; ++i) {
      const int nx = x + kOx[i] * dist;
      const int ny = y + kOy[i] * dist;
      if (!kInside && (nx < 0 || nx >= w || ny < 0 || ny >= h)) continue;
      const int nv = plane[ny * w + nx];
      d[cnt] = std::abs(v - nv);
      sumD += d[cnt];
      sumV += nv;
      ++cnt;
    }
    if (!kInside && cnt == 0) {
      maxOut = madOut = 0;
      if (meanOut != nullptr) *meanOut = v;
      return;
    }
    const int n = kInside ? 8 : cnt;
    const int mean = static_cast<int>(sumD / n);
    int mx = 0;
    int64_t dev = 0;
    for (int i = 0; i < n; ++i) {
      mx = std::max(mx, d[i]);
      dev += std::abs(d[i] - mean);
    }
    maxOut = mx;
    madOut = static_cast<int>(dev / n);
    if (meanOut != nullptr) *meanOut = static_cast<int>(sumV / n);
  };
  spread(srcY, s, st.maxY, st.madY, &st.meanY);
  if (!singleChannel) {
    spread(srcCr, 3, st.maxCr, st.madCr, nullptr);
    spread(srcCb, 3, st.maxCb, st.madCb, nullptr);
  }
  return st;
}

namespace FreqProfileLanes {

__attribute__((target("avx2"))) inline int Sum8(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s);
}

__attribute__((target("avx2"))) inline int Max8(__m256i v) {
  __m128i s = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_max_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_max_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s);
}

// The spread of pointStats for a point c whose 8 neighbours at dist lie
// inside its plane (w samples a row), the 8 in one vector. The sums are
// those of the sample-by-sample form: each term is below 2^17, so they
// fit in 32 bits, and only the neighbours' mean can be negative.
__attribute__((target("avx2"))) inline void Spread8(const int32_t* c, int w, int dist, int& maxOut, int& madOut,
                                                     int* meanOut) {
  const int r = dist * w;
  const __m256i offsets = _mm256_setr_epi32(-r - dist, r + dist, r - dist, -r + dist, r, -r, dist, -dist);
  const __m256i nv = _mm256_i32gather_epi32(c, offsets, 4);
  const __m256i d = _mm256_abs_epi32(_mm256_sub_epi32(_mm256_set1_epi32(*c), nv));
  const int mean = Sum8(d) / 8;
  maxOut = Max8(d);
  madOut = Sum8(_mm256_abs_epi32(_mm256_sub_epi32(d, _mm256_set1_epi32(mean)))) / 8;
  if (meanOut != nullptr) *meanOut = Sum8(nv) / 8;
}

}  // namespace FreqProfileLanes

// pointStats<true> with each spread's 8 neighbours in one vector.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline typename TFreqFilter<Derived, Depth>::PointStats
TFreqFilter<Derived, Depth>::pointStatsLanes(int x, int y, int s) const {
  const int w = width;
  const int p = y * w + x;
  PointStats st{0, 0, 0, 0, 0, 0, 0};
  FreqProfileLanes::Spread8(srcY + p, w, s, st.maxY, st.madY, &st.meanY);
  if (!singleChannel) {
    FreqProfileLanes::Spread8(srcCr + p, w, 3, st.maxCr, st.madCr, nullptr);
    FreqProfileLanes::Spread8(srcCb + p, w, 3, st.maxCb, st.madCb, nullptr);
  }
  return st;
}

// Asks the caches for the samples a block's measurement reads (its rows
// and 3 more on each side, in the three planes) while an earlier block is
// measured: the blocks of a level lie far apart in memory, so that most of
// these reads would otherwise wait on memory one after another.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::prefetchBlock(const _RECT& rc) const {
  const int w = width;
  const int top = std::max(rc.top - 3, 0), bottom = std::min(rc.bottom + 3, height);
  const int left = std::max(rc.left - 3, 0), right = std::min(rc.right + 3, w) - 1;
  if (right < left) return;
  const int32_t* planes[3] = {srcY, srcCr, srcCb};
  const int planeCount = singleChannel ? 1 : 3;
  for (int c = 0; c < planeCount; ++c) {
    for (int y = top; y < bottom; ++y) {
      const int32_t* row = planes[c] + static_cast<ptrdiff_t>(y) * w;
      __builtin_prefetch(row + left);
      __builtin_prefetch(row + right);
    }
  }
}

// Blocks of a level more than a few samples wide hold 9 points: the
// divisions by 9 are by a constant then.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::TruncMean(const int* v, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += v[i];
  return static_cast<int>(n == 9 ? s / 9 : s / n);
}

template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::MeanDeviation(const int* v, int n) {
  const int mean = TruncMean(v, n);
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += std::abs(v[i] - mean);
  return static_cast<int>(n == 9 ? s / 9 : s / n);
}

// Measures the level's blocks and accumulates per band and channel the
// weighted-median block noise into the tile's section record.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::analyze(_SECTIONFREQPROFILE* profile, _RECT* rects, int count) {
  ZPPROFILERLEVEL& pl = settings->profilerMemory->level[level];
  for (int i = 0; i < count; ++i) {
    pl.blockValueY[i] = pl.blockValueCr[i] = pl.blockValueCb[i] = 0;
    pl.blockWeightY[i] = pl.blockWeightCr[i] = pl.blockWeightCb[i] = 0;
    pl.blockBandY[i] = pl.blockBandCr[i] = pl.blockBandCb[i] = -1;
  }
  const int lv = std::min(level, 5);
  bool doneY = false;
  bool doneCr = singleChannel;
  bool doneCb = singleChannel;
  int totalY[kEngineBands] = {};
  int totalCr[kEngineBands] = {};
  int totalCb[kEngineBands] = {};
  static constexpr int kKY[3] = {192, 220, 256};
  static constexpr int kKC[3] = {256, 384, 512};
  const int w = width;
  const int h = height;
  const bool lanes = EngineSimd::Avx2();
  for (int P = 1; P <= 3; ++P) {
    if (P > 1 && doneY && doneCr && doneCb) break;
    const int s = level == 0 ? 2 : (P == 1 ? 1 : 2);
    const int KY = kKY[P - 1] >> kLumaShift[lv];
    const int KC = kKC[P - 1] >> kChromaShift[lv];
    const int FY = 1 << std::max(P + 8 - level, 0);
    const int FC = 1 << (P + 8 + level);
    for (int i = 0; i < count; ++i) {
      const bool wantY = P == 1 || !doneY;
      const bool wantCr = !singleChannel && (P == 1 || !doneCr);
      const bool wantCb = !singleChannel && (P == 1 || !doneCb);
      if (!wantY && !wantCr && !wantCb) break;
      const _RECT& rc = rects[i];
      if (i + 2 < count) prefetchBlock(rects[i + 2]);
      int px[9];
      int py[9];
      int N = 0;
      for (int yy = rc.top; yy < rc.bottom && N < 9; yy += 3) {
        for (int xx = rc.left; xx < rc.right && N < 9; xx += 3) {
          px[N] = xx;
          py[N] = yy;
          ++N;
        }
      }
      if (N == 0) continue;
      // Every neighbour of every point lies inside the level (chroma looks
      // 3 samples away, luma at most 2, the band 1): no bounds to check.
      bool inside = true;
      for (int j = 0; j < N; ++j) inside = inside && px[j] >= 3 && py[j] >= 3 && px[j] + 3 < w && py[j] + 3 < h;
      // Block band: mean luma over the points' 3 x 3 neighbourhoods.
      int64_t bandSum = 0;
      int bandCount = 0;
      if (inside) {
        for (int j = 0; j < N; ++j) {
          const int32_t* c = srcY + py[j] * w + px[j];
          for (int dy = -1; dy <= 1; ++dy) bandSum += int64_t{c[dy * w - 1]} + c[dy * w] + c[dy * w + 1];
        }
        bandCount = 9 * N;
      } else {
        for (int j = 0; j < N; ++j) {
          for (int dy = -1; dy <= 1; ++dy) {
            const int yy = py[j] + dy;
            if (yy < 0 || yy >= h) continue;
            for (int dx = -1; dx <= 1; ++dx) {
              const int xx = px[j] + dx;
              if (xx < 0 || xx >= w) continue;
              bandSum += srcY[yy * w + xx];
              ++bandCount;
            }
          }
        }
      }
      const int band = EngineBand(static_cast<int>(bandCount == 81 ? bandSum / 81 : bandSum / bandCount), 11);
      pl.blockBandY[i] = pl.blockBandCr[i] = pl.blockBandCb[i] = band;
      int maxY[9], madY[9], meanY[9], maxCr[9], madCr[9], maxCb[9], madCb[9];
      for (int j = 0; j < N; ++j) {
        const PointStats st = !inside ? pointStats<false>(px[j], py[j], s)
                              : lanes ? pointStatsLanes(px[j], py[j], s)
                                      : pointStats<true>(px[j], py[j], s);
        maxY[j] = st.maxY;
        madY[j] = st.madY;
        meanY[j] = st.meanY;
        maxCr[j] = st.maxCr;
        madCr[j] = st.madCr;
        maxCb[j] = st.maxCb;
        madCb[j] = st.madCb;
      }
      const int flat = MeanDeviation(meanY, N);
      if (wantCr) {
        const int dCr = MeanDeviation(madCr, N);
        if (flat < FC && KC > dCr) {
          const int weight = std::max((KC - dCr) >> 4, 1) >> (P - 1);
          pl.blockValueCr[i] = TruncMean(maxCr, N);
          pl.blockWeightCr[i] = weight;
          totalCr[band] += weight;
          doneCr = true;
        }
      }
      if (wantCb) {
        const int dCb = MeanDeviation(madCb, N);
        if (flat < FC && KC > dCb) {
          const int weight = std::max((KC - dCb) >> 4, 1) >> (P - 1);
          int value = TruncMean(maxCb, N);
          if (level > 0 && band <= 1) {
            int sorted[9];
            std::copy(maxCb, maxCb + N, sorted);
            std::sort(sorted, sorted + N, [](int x1, int x2) { return x1 > x2; });
            const int q = sorted[N < 4 ? 0 : (N < 9 ? 1 : 2)];
            value = ((2 - band) * q + band * value) >> 1;
          }
          pl.blockValueCb[i] = value;
          pl.blockWeightCb[i] = weight;
          totalCb[band] += weight;
          doneCb = true;
        }
      }
      if (wantY) {
        const int dY = MeanDeviation(madY, N);
        if (flat < FY && KY > dY) {
          int sorted[9];
          std::copy(maxY, maxY + N, sorted);
          std::sort(sorted, sorted + N);
          pl.blockValueY[i] = sorted[(N - 1) / 2];
          const int weight = std::clamp(((KY - dY) * 4) >> (P - 1), 1, 2048);
          pl.blockWeightY[i] = weight;
          totalY[band] += weight;
          doneY = true;
        }
      }
    }
  }
  accumulate(profile, 0, pl.blockValueY, pl.blockWeightY, pl.blockBandY, count, totalY, 16383, pl.blockKeys);
  if (!singleChannel) {
    accumulate(profile, 1, pl.blockValueCr, pl.blockWeightCr, pl.blockBandCr, count, totalCr, 32767,
               pl.blockKeys);
    accumulate(profile, 2, pl.blockValueCb, pl.blockWeightCb, pl.blockBandCb, count, totalCb, 32767,
               pl.blockKeys);
  }
}

// Adds each band's weighted median block value to the section record: the
// value of the block at which, walking the band's blocks from the largest
// value down, the running weight first reaches half the band's weight (the
// least value of all blocks when it never does). Blocks of equal values
// give that value in whatever order they are walked, so each band's blocks
// are sorted on their own (value above, weight below in keys[]).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::accumulate(_SECTIONFREQPROFILE* profile, int ch, const int32_t* values,
                                                    const int32_t* weights, const int32_t* bands, int count,
                                                    const int* totals, int cap, uint64_t* keys) {
  int start[kEngineBands + 1] = {};
  int least = values[0];
  for (int i = 0; i < count; ++i) {
    least = std::min(least, values[i]);
    if (bands[i] >= 0 && bands[i] < kEngineBands) ++start[bands[i] + 1];
  }
  for (int b = 0; b < kEngineBands; ++b) start[b + 1] += start[b];
  int fill[kEngineBands];
  std::copy(start, start + kEngineBands, fill);
  for (int i = 0; i < count; ++i) {
    const int b = bands[i];
    if (b < 0 || b >= kEngineBands) continue;
    // The value's bits with the sign flipped order as the values do.
    keys[fill[b]++] = (uint64_t{static_cast<uint32_t>(values[i]) ^ 0x80000000u} << 32) |
                      static_cast<uint32_t>(weights[i]);
  }
  for (int b = 0; b < kEngineBands; ++b) {
    const int F = totals[b];
    if (F <= 0) continue;
    const int M = std::max(F >> 8, 1);
    profile->blockCount[b][ch] = std::min(profile->blockCount[b][ch] + M, cap);
    uint64_t* first = keys + start[b];
    uint64_t* last = keys + start[b + 1];
    std::sort(first, last, std::greater<uint64_t>());
    auto weightOf = [](uint64_t key) { return int64_t{static_cast<int32_t>(static_cast<uint32_t>(key))}; };
    int64_t bandWeight = 0;
    for (const uint64_t* k = first; k != last; ++k) bandWeight += weightOf(*k);
    const int64_t half = bandWeight >> 1;
    int median = least;
    int64_t running = 0;
    for (const uint64_t* k = first; k != last; ++k) {
      running += weightOf(*k);
      if (running >= half) {
        median = static_cast<int32_t>(static_cast<uint32_t>(*k >> 32) ^ 0x80000000u);
        break;
      }
    }
    profile->medianSum[b][ch] =
        static_cast<int32_t>(profile->medianSum[b][ch] + static_cast<int64_t>(median) * M);
    profile->weightSum[b][ch] = static_cast<int32_t>(profile->weightSum[b][ch] + int64_t{M});
  }
}

TARVELLO_NS_END
