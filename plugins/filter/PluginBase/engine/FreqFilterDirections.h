// The edge directions the smoothing along edges follows (steps of
// TFreqFilter, declared in FreqFilterImpl.h): level 0 inherits those of the
// coarser level, each edge sample without one takes the direction of least
// variation and hands it along, and a 5 x 5 vote replaces outvoted ones.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// Level 0 takes the directions of edges that continue on the coarser
// level.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::inheritDirections() {
  const int w = width;
  const int h = height;
  const int cw = child->width;
  const uint8_t* __restrict ey = edgeY;
  const uint8_t* __restrict cey = child->edgeY;
  const uint8_t* __restrict cdir = child->direction;
  const uint8_t* __restrict cvote = child->votedDirection;
  uint8_t* __restrict dir = direction;
  uint8_t* __restrict vote = votedDirection;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ey + y * w;
    const int crow = (y >> 1) * cw;
    for (int x = NextMarked(row, 0, w); x < w; x = NextMarked(row, x + 1, w)) {
      const int ci = crow + (x >> 1);
      if (cey[ci] == 0) continue;
      dir[y * w + x] = cdir[ci];
      vote[y * w + x] = cvote[ci];
    }
  }
}

// Cost of one estimation step, or -1 when the step leaves the level.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::stepCost(int x, int p, int c, int dx, int dy) const {
  if (!stepInside(x, p, dx, dy)) return -1;
  const int d = (workY[p + dy * width + dx] - c) >> 6;
  return d * d;
}

// Picks the direction of least variation for every edge sample without
// one and hands it to the samples along that direction. The visiting
// order (even rows and columns first) is part of the result.
// The direction of least variation depends on the working luma alone, so
// each row's are found ahead of the visits, for every group of eight
// samples inside the level where one may need it (an edge sample
// without a direction yet: the visits only ever give directions).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::estimateDirections() {
  const int w = width;
  const int candidates = edgeMode == 2 ? 4 : 8;
  const _RECT r = scanRect();
  const ZPFILTERMEMORY* fm = settings->filterMemory;
  uint8_t* ahead = nullptr;  // best direction by column of the row
  if (fm->rowScratch != nullptr && static_cast<size_t>(w) <= rowScratchBytes()) {
    ahead = reinterpret_cast<uint8_t*>(fm->rowScratch);
  }
  const bool avx2 = EngineSimd::Avx2();
  // Offsets of the samples a direction is handed to, in order.
  int spread[8][4];
  for (int j = 0; j < 8; ++j) {
    const int hx = j <= 3 ? kDirDx[j] : kDirDx[j] >> 1;
    const int hy = j <= 3 ? kDirDy[j] : kDirDy[j] >> 1;
    const int fx = j <= 3 ? 2 * kDirDx[j] : kDirDx[j];
    const int fy = j <= 3 ? 2 * kDirDy[j] : kDirDy[j];
    spread[j][0] = hy * w + hx;
    spread[j][1] = -spread[j][0];
    spread[j][2] = fy * w + fx;
    spread[j][3] = -spread[j][2];
  }
  // Columns found ahead: x0 .. x1 - 1, in whole groups of eight.
  const int x0 = std::max(r.left, 2);
  const int x1 = x0 + std::max(std::min(r.right, w - 2) - x0, 0) / 8 * 8;
  for (int py = 0; py < 2; ++py) {
    for (int y = r.top + py; y < r.bottom; y += 2) {
      const bool rowAhead = ahead != nullptr && avx2 && y >= 2 && y < height - 2;
      if (rowAhead) bestDirectionsAhead(y, x0, x1, candidates, ahead);
      for (int px = 0; px < 2; ++px) {
        for (int x = r.left + px; x < r.right; x += 2) {
          const int p = y * w + x;
          if (edgeY[p] == 0) continue;
          if (rowAhead && x >= x0 && x < x1) {
            // Inside the level (every sample handed a direction too):
            // an edge sample's visit as selections, stored back whether
            // it applies or not. A group found ahead holds every sample that needs
            // a direction; other groups' entries are only masked to a
            // direction here and go unused.
            const bool needs = direction[p] == 0;
            const int best = ahead[x] & 7;
            const int value = best + 1;
            direction[p] = static_cast<uint8_t>(EngineSimd::Select(needs, value, direction[p]));
            votedDirection[p] = static_cast<uint8_t>(EngineSimd::Select(needs, value, votedDirection[p]));
            for (int i = 0; i < 4; ++i) {
              const int q = p + spread[best][i];
              const bool hand = needs && direction[q] == 0;
              direction[q] = static_cast<uint8_t>(EngineSimd::Select(hand, value, direction[q]));
              votedDirection[q] = static_cast<uint8_t>(EngineSimd::Select(hand, value, votedDirection[q]));
            }
            continue;
          }
          if (direction[p] != 0) continue;
          const int best = bestDirection(x, y, p, candidates);
          const uint8_t value = static_cast<uint8_t>(best + 1);
          direction[p] = value;
          votedDirection[p] = value;
          const int hx = best <= 3 ? kDirDx[best] : kDirDx[best] >> 1;
          const int hy = best <= 3 ? kDirDy[best] : kDirDy[best] >> 1;
          const int fx = best <= 3 ? 2 * kDirDx[best] : kDirDx[best];
          const int fy = best <= 3 ? 2 * kDirDy[best] : kDirDy[best];
          propagateDirection(x, y, hx, hy, value);
          propagateDirection(x, y, -hx, -hy, value);
          propagateDirection(x, y, fx, fy, value);
          propagateDirection(x, y, -fx, -fy, value);
        }
      }
    }
  }
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::propagateDirection(int x, int y, int dx, int dy, uint8_t value) {
  const int nx = x + dx;
  const int ny = y + dy;
  if (nx < 0 || nx >= width || ny < 0 || ny >= height) return;
  const int q = ny * width + nx;
  if (direction[q] != 0) return;
  direction[q] = value;
  votedDirection[q] = value;
}

// The direction of least variation around p: the main directions sum the
// terms of steps +1, -1, +2, -2, the intermediate ones add their +2 and -2
// terms to the +1/-1 terms of direction 2 (4, 5) or 3 (6, 7). A direction
// is abandoned once its cost passes the best so far; ties keep the
// earlier direction.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::bestDirection(int x, int y, int p, int candidates) const {
  if (x >= 2 && x < width - 2 && y >= 2 && y < height - 2) {
    return bestDirectionInside(p, candidates);
  }
  const int c = workY[p];
  int best = INT_MAX;
  int bestIndex = 0;
  int partial[2] = {0, 0};  // the +1/-1 terms of directions 2 and 3
  for (int j = 0; j < candidates; ++j) {
    int cost = 0;
    bool abandoned = false;
    if (j <= 3) {
      for (int k = 1; k <= 2 && !abandoned; ++k) {
        for (int sign = 1; sign >= -1; sign -= 2) {
          const int t = stepCost(x, p, c, sign * k * kDirDx[j], sign * k * kDirDy[j]);
          if (t < 0) continue;
          cost += t;
          if (k == 1 && j >= 2) partial[j - 2] += t;
          if (cost > best) {
            abandoned = true;
            break;
          }
        }
      }
    } else {
      cost = partial[j <= 5 ? 0 : 1];
      for (int sign = 1; sign >= -1; sign -= 2) {
        const int t = stepCost(x, p, c, sign * kDirDx[j], sign * kDirDy[j]);
        if (t < 0) continue;
        cost += t;
        if (cost > best) {
          abandoned = true;
          break;
        }
      }
    }
    if (!abandoned && cost < best) {
      best = cost;
      bestIndex = j;
    }
  }
  return bestIndex;
}

// bestDirection where every step of the estimation stays inside the
// level. Abandoning a direction early never changes the winner (a cost
// that passed the best cannot end below it), so every cost is summed.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::bestDirectionInside(int p, int candidates) const {
  const int32_t* __restrict wy = workY;
  const int w = width;
  const int c = wy[p];
  auto term = [wy, c, p](int offset) {
    const int d = (wy[p + offset] - c) >> 6;
    return d * d;
  };
  int cost[8];
  for (int j = 0; j < 4; ++j) {
    const int o = kDirDy[j] * w + kDirDx[j];
    cost[j] = term(o) + term(-o) + term(2 * o) + term(-2 * o);
  }
  int best = cost[0];
  int bestIndex = 0;
  for (int j = 1; j < 4; ++j) {
    if (cost[j] < best) {
      best = cost[j];
      bestIndex = j;
    }
  }
  if (candidates > 4) {
    const int horizontal = term(1) + term(-1);
    const int vertical = term(w) + term(-w);
    for (int j = 4; j < 8; ++j) {
      const int o = kDirDy[j] * w + kDirDx[j];
      const int total = (j <= 5 ? horizontal : vertical) + term(o) + term(-o);
      if (total < best) {
        best = total;
        bestIndex = j;
      }
    }
  }
  return bestIndex;
}

// bestDirectionInside of the samples x0 .. x1 - 1 (whole groups of eight,
// all two samples or more inside the level) of row y into best[x], for
// the groups holding an edge sample without a direction; eight lanes of
// the same sums, the least cost taken in direction order with ties
// keeping the earlier direction.
template <class Derived, class Depth>
__attribute__((target("avx2"))) inline void
TFreqFilter<Derived, Depth>::bestDirectionsAhead(int y, int x0, int x1, int candidates, uint8_t* best) const {
  const int w = width;
  int o[8];
  for (int j = 0; j < 8; ++j) o[j] = kDirDy[j] * w + kDirDx[j];
  const __m128i zero = _mm_setzero_si128();
  for (int x = x0; x < x1; x += 8) {
    const int p = y * w + x;
    const __m128i e = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(direction + p));
    const __m128i need = _mm_andnot_si128(_mm_cmpeq_epi8(e, zero), _mm_cmpeq_epi8(d, zero));
    if ((_mm_movemask_epi8(need) & 255) == 0) continue;
    const int32_t* c = workY + p;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
    auto term = [c, v](int offset) __attribute__((always_inline, target("avx2"))) {
      const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + offset));
      const __m256i t = _mm256_srai_epi32(_mm256_sub_epi32(q, v), 6);
      return _mm256_mullo_epi32(t, t);
    };
    __m256i bestCost = _mm256_setzero_si256();
    __m256i bestIndex = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
      const __m256i cost = _mm256_add_epi32(_mm256_add_epi32(term(o[k]), term(-o[k])),
                                            _mm256_add_epi32(term(2 * o[k]), term(-2 * o[k])));
      if (k == 0) {
        bestCost = cost;
        continue;
      }
      const __m256i lower = _mm256_cmpgt_epi32(bestCost, cost);
      bestCost = _mm256_blendv_epi8(bestCost, cost, lower);
      bestIndex = _mm256_blendv_epi8(bestIndex, _mm256_set1_epi32(k), lower);
    }
    if (candidates > 4) {
      const __m256i horizontal = _mm256_add_epi32(term(1), term(-1));
      const __m256i vertical = _mm256_add_epi32(term(w), term(-w));
      for (int k = 4; k < 8; ++k) {
        const __m256i cost = _mm256_add_epi32(k <= 5 ? horizontal : vertical,
                                              _mm256_add_epi32(term(o[k]), term(-o[k])));
        const __m256i lower = _mm256_cmpgt_epi32(bestCost, cost);
        bestCost = _mm256_blendv_epi8(bestCost, cost, lower);
        bestIndex = _mm256_blendv_epi8(bestIndex, _mm256_set1_epi32(k), lower);
      }
    }
    const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(bestIndex), _mm256_extracti128_si256(bestIndex, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(best + x), _mm_packus_epi16(packed, packed));
  }
}

// Replaces an edge sample's direction by the majority of its 5 x 5
// window when its own direction is outvoted. The window is counted row by
// row; the leading direction is the first whose running count passes the
// leader's, and counting stops once a direction reaches 13. That stop
// never changes the outcome (13 is a majority of 25), so the counts are
// taken whole, eight 8-bit lanes in one word, and the scan order is only
// replayed when two directions share the highest count. The pass reads
// only `direction`, so the counts of each column's five rows roll down
// the level from row to row and a window adds five of them.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::voteDirections() {
  const int w = width;
  const int h = height;
  uint64_t lane[256];
  for (int v = 0; v < 256; ++v) lane[v] = (v >= 1 && v <= 8) ? uint64_t{1} << (8 * (v - 1)) : 0;
  uint64_t* columns = nullptr;  // counts of rows y - 2 .. y + 2, per column
  const ZPFILTERMEMORY* fm = settings->filterMemory;
  if (fm->rowScratch != nullptr && h >= 5 && sizeof(uint64_t) * w <= rowScratchBytes()) {
    columns = reinterpret_cast<uint64_t*>(fm->rowScratch);
    for (int x = 0; x < w; ++x) {
      uint64_t c = 0;
      for (int r = 0; r < 4; ++r) c += lane[direction[r * w + x]];
      columns[x] = c;  // rows 0..3; row 4 is added for y = 2 below
    }
  }
  for (int y = 2; y < h - 2; ++y) {
    const uint8_t* row = edgeY + y * w;
    if (columns != nullptr) {
      const uint8_t* in = direction + (y + 2) * w;
      if (y == 2) {
        for (int x = 0; x < w; ++x) columns[x] += lane[in[x]];
      } else {
        const uint8_t* out = direction + (y - 3) * w;
        for (int x = 0; x < w; ++x) columns[x] += lane[in[x]] - lane[out[x]];
      }
    }
    for (int x = NextMarked(row, 2, w - 2); x < w - 2; x = NextMarked(row, x + 1, w - 2)) {
      const int p = y * w + x;
      uint64_t packed = 0;
      if (columns != nullptr) {
        packed = columns[x - 2] + columns[x - 1] + columns[x] + columns[x + 1] + columns[x + 2];
      } else {
        for (int wy = -2; wy <= 2; ++wy) {
          const uint8_t* d = direction + p + wy * w;
          packed += lane[d[-2]] + lane[d[-1]] + lane[d[0]] + lane[d[1]] + lane[d[2]];
        }
      }
      // The highest count and the directions that have it, from the
      // eight lanes at once.
      const __m128i counts = _mm_cvtsi64_si128(static_cast<long long>(packed));
      __m128i top = _mm_max_epu8(counts, _mm_srli_epi64(counts, 32));
      top = _mm_max_epu8(top, _mm_srli_epi64(top, 16));
      top = _mm_max_epu8(top, _mm_srli_epi64(top, 8));
      const int best = _mm_cvtsi128_si32(top) & 255;
      const int own = direction[p] - 1;
      const int ownCount = (own >= 0 && own <= 7) ? static_cast<int>((packed >> (8 * own)) & 255) : 0;
      if (best == 0 || ownCount >= best) continue;
      const int leaders =
          _mm_movemask_epi8(_mm_cmpeq_epi8(counts, _mm_set1_epi8(static_cast<char>(best)))) & 255;
      const int lead = (leaders & (leaders - 1)) == 0 ? __builtin_ctz(leaders) : leadingDirection(p);
      votedDirection[p] = static_cast<uint8_t>(lead + 1);
    }
  }
}

// The leading direction of the 5 x 5 window around p in scan order.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::leadingDirection(int p) const {
  const int w = width;
  int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int lead = -1;
  int leadCount = 0;
  for (int wy = -2; wy <= 2; ++wy) {
    const uint8_t* row = direction + p + wy * w;
    for (int wx = -2; wx <= 2; ++wx) {
      const int d = row[wx] - 1;
      if (d < 0 || d > 7) continue;
      if (++counts[d] > leadCount) {
        lead = d;
        leadCount = counts[d];
      }
      if (counts[d] == 13) return lead;
    }
  }
  return lead;
}

TARVELLO_NS_END
