// The frequency filter's edge maps after confirmation (steps of TFreqFilter,
// declared in FreqFilterImpl.h): small isolated clusters are removed (a mark
// whose surrounding square rings hold nothing), then rings of weaker classes
// grow around the confirmed edges.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

// An edge map as bit rows, for the cluster removal: plane 0 holds one bit
// per sample, set where the map is not 0; plane k (1 .. farthest) holds the
// same rows spread sideways by k, bit x set where the row has a mark within
// x - k .. x + k. The rows above and below the level and the bits past its
// width are empty, so rings reaching outside the level find nothing there,
// as the clipped rings of the sample-by-sample test do.
class RingBits {
 public:
  // store: ZPMapBitsWords(w', h') words for some w' >= width, h' >= height.
  RingBits(uint64_t* store, int width, int height, int farthest)
      : m_store(store),
        m_width(width),
        m_height(height),
        m_words((width + 63) / 64),
        m_rows(height + 2 * kMapBitsMargin),
        m_farthest(farthest) {}

  // Bits of plane `plane`, row y (-kMapBitsMargin <= y < height + kMapBitsMargin).
  uint64_t* row(int plane, int y) const {
    return m_store + (static_cast<size_t>(plane) * m_rows + y + kMapBitsMargin) * m_words;
  }
  int words() const { return m_words; }

  void build(const uint8_t* map) {
    for (int plane = 0; plane <= m_farthest; ++plane) {
      std::memset(row(plane, -kMapBitsMargin), 0, sizeof(uint64_t) * m_words * kMapBitsMargin);
      std::memset(row(plane, m_height), 0, sizeof(uint64_t) * m_words * kMapBitsMargin);
    }
    for (int y = 0; y < m_height; ++y) {
      uint64_t* bits = row(0, y);
      const uint8_t* bytes = map + static_cast<size_t>(y) * m_width;
      for (int i = 0; i < m_words; ++i) bits[i] = MarkBits(bytes, i * 64, m_width);
      spread(y, 0, m_words - 1);
    }
  }

  // Bit x set where every ring 2 .. farthest around (x, y) holds a mark.
  const uint64_t* ringsHoldMarks(int y) {
    uint64_t* keep = spare(0);
    uint64_t* side = spare(1);  // rows y - (k - 1) .. y + (k - 1) together
    const uint64_t* up = row(0, y - 1);
    const uint64_t* mid = row(0, y);
    const uint64_t* down = row(0, y + 1);
    for (int i = 0; i < m_words; ++i) {
      side[i] = up[i] | mid[i] | down[i];
      keep[i] = ~uint64_t{0};
    }
    for (int k = 2; k <= m_farthest; ++k) {
      if (k > 2) {
        const uint64_t* a = row(0, y - k + 1);
        const uint64_t* b = row(0, y + k - 1);
        for (int i = 0; i < m_words; ++i) side[i] |= a[i] | b[i];
      }
      const uint64_t* top = row(k, y - k);
      const uint64_t* bottom = row(k, y + k);
      for (int i = 0; i < m_words; ++i) {
        // Columns x - k and x + k of the side rows.
        const uint64_t left = (side[i] << k) | (i > 0 ? side[i - 1] >> (64 - k) : 0);
        const uint64_t right = (side[i] >> k) | (i + 1 < m_words ? side[i + 1] << (64 - k) : 0);
        keep[i] &= top[i] | bottom[i] | left | right;
      }
    }
    return keep;
  }

  // The map was cleared over x0..x1, y0..y1 (inside the level).
  void clear(int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      uint64_t* bits = row(0, y);
      for (int x = x0; x <= x1;) {
        const int i = x >> 6;
        const int last = std::min(x1, i * 64 + 63);
        const int n = last - x + 1;
        const uint64_t mask = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << (x & 63);
        bits[i] &= ~mask;
        x = last + 1;
      }
      // Spreading reaches `farthest` bits to either side.
      spread(y, std::max(x0 - m_farthest, 0) >> 6, std::min(x1 + m_farthest, m_width - 1) >> 6);
    }
  }

 private:
  uint64_t* spare(int i) const {
    return m_store + (static_cast<size_t>(kMapBitsPlanes) * m_rows + i) * m_words;
  }

  // Bit j set where bytes[from + j] (from + j < width) is not 0.
  static uint64_t MarkBits(const uint8_t* bytes, int from, int width) {
    uint64_t bits = 0;
    int j = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= 64 && from + j + 16 <= width; j += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from + j));
      const uint32_t empty = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
      bits |= static_cast<uint64_t>(~empty & 0xFFFFu) << j;
    }
    for (; j < 64 && from + j < width; ++j) {
      if (bytes[from + j] != 0) bits |= uint64_t{1} << j;
    }
    return bits;
  }

  // Recomputes words lo..hi of the spread planes of row y.
  void spread(int y, int lo, int hi) {
    for (int k = 1; k <= m_farthest; ++k) {
      const uint64_t* in = row(k - 1, y);
      uint64_t* out = row(k, y);
      for (int i = lo; i <= hi; ++i) {
        uint64_t v = in[i] | (in[i] << 1) | (in[i] >> 1);
        if (i > 0) v |= in[i - 1] >> 63;
        if (i + 1 < m_words) v |= in[i + 1] << 63;
        out[i] = v;
      }
    }
  }

  uint64_t* m_store;
  int m_width;
  int m_height;
  int m_words;
  int m_rows;
  int m_farthest;
};

// Clears small isolated clusters: around each marked sample, the first
// empty square ring at distance 2..R-1 erases everything inside it.
// Samples are visited in row order on the map as earlier clearings left
// it. Most marked samples find a mark on every ring; the bit rows tell
// those apart for a whole row at once, and only the others are tested
// one by one (after a clearing the row's answer is taken again).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::removeClusters(uint8_t* map, int R) {
  if (R < 3) return;
  const int w = width;
  const int h = height;
  uint64_t* store = settings->filterMemory->mapBits;
  if (store == nullptr || R - 1 > kMapBitsMargin) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = map + y * w;
      for (int x = NextMarked(row, 0, w); x < w; x = NextMarked(row, x + 1, w)) {
        clearIfIsolated(map, x, y, R);
      }
    }
    return;
  }
  RingBits bits(store, w, h, R - 1);
  bits.build(map);
  for (int y = 0; y < h; ++y) {
    const uint64_t* marks = bits.row(0, y);
    const uint64_t* keep = bits.ringsHoldMarks(y);
    for (int i = 0; i < bits.words(); ++i) {
      uint64_t pending = marks[i] & ~keep[i];
      while (pending != 0) {
        const int bit = __builtin_ctzll(pending);
        const int x = i * 64 + bit;
        const int r = clearIfIsolated(map, x, y, R);
        pending &= pending - 1;
        if (r > 0) {
          bits.clear(std::max(x - r, 0), std::min(x + r, w - 1), std::max(y - r, 0),
                     std::min(y + r, h - 1));
          keep = bits.ringsHoldMarks(y);
          const uint64_t later = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
          pending = marks[i] & ~keep[i] & later;
        }
      }
    }
  }
}

// The test of one marked sample: clears the square inside the first ring
// without a mark and returns its half side (0 when every ring has one).
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::clearIfIsolated(uint8_t* map, int x, int y, int R) {
  const int w = width;
  const int h = height;
  for (int k = 2; k <= R - 1; ++k) {
    if (ringHasMark(map, x, y, k)) continue;
    const int x0 = std::max(x - (k - 1), 0);
    const int x1 = std::min(x + (k - 1), w - 1);
    const int y0 = std::max(y - (k - 1), 0);
    const int y1 = std::min(y + (k - 1), h - 1);
    for (int yy = y0; yy <= y1; ++yy) std::memset(map + yy * w + x0, 0, x1 - x0 + 1);
    return k - 1;
  }
  return 0;
}

template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::ringHasMark(const uint8_t* map, int x, int y, int k) const {
  const int w = width;
  const int h = height;
  // Edges run through the ring's corners or the middles of its sides
  // most of the time: look there first.
  for (int dy = -k; dy <= k; dy += k) {
    const int yy = y + dy;
    if (yy < 0 || yy >= h) continue;
    for (int dx = -k; dx <= k; dx += k) {
      const int xx = x + dx;
      if ((dx != 0 || dy != 0) && xx >= 0 && xx < w && map[yy * w + xx] != 0) return true;
    }
  }
  const int x0 = std::max(x - k, 0);
  const int x1 = std::min(x + k, w - 1);
  // Top and bottom rows of the ring.
  for (const int yy : {y - k, y + k}) {
    if (yy < 0 || yy >= h) continue;
    const uint8_t* row = map + yy * w;
    for (int xx = x0; xx <= x1; ++xx) {
      if (row[xx] != 0) return true;
    }
  }
  // Left and right columns between them.
  const int y0 = std::max(y - k + 1, 0);
  const int y1 = std::min(y + k - 1, h - 1);
  for (const int xx : {x - k, x + k}) {
    if (xx < 0 || xx >= w) continue;
    for (int yy = y0; yy <= y1; ++yy) {
      if (map[yy * w + xx] != 0) return true;
    }
  }
  return false;
}

// Grows rings around confirmed edges: cores make 2, then (unless level 0
// runs a reduced edge mode) 2 makes 3 and 3 makes 4.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::growRings() {
  const bool full = !(level == 0 && edgeMode != 0);
  uint8_t* maps[3] = {edgeY, edgeCr, edgeCb};
  const int mapCount = singleChannel ? 1 : 3;
  for (int i = 0; i < mapCount; ++i) {
    growRing(maps[i], 1, 2);
    if (full) {
      growRing(maps[i], 2, 3);
      growRing(maps[i], 3, 4);
    }
  }
}

// Every `from` sample of rows 1..h-2 and columns 1..w-2 turns its 0
// neighbours into `to`. The samples made are `to`, never `from` or 0, so
// which samples are centres never changes during the pass and the scan
// order does not matter: a sample becomes `to` when it is 0 and one of
// its 3 x 3 neighbourhood is an interior `from` sample. Rows are done
// sixteen samples at a time from three rolling rows that mark, for each
// column, a centre in it or beside it.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::growRing(uint8_t* map, uint8_t from, uint8_t to) {
  const int w = width;
  const int h = height;
  if (w < 3 || h < 3) return;  // no interior sample
  auto* scratch = reinterpret_cast<uint8_t*>(settings->filterMemory->rowScratch);
  const int chunks = (w + 15) / 16;
  const int stride = 16 * chunks + 32;
  if (scratch == nullptr ||
      4 * static_cast<size_t>(stride) > rowScratchBytes()) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) growSample(map, x, y, from, to);
    }
    return;
  }
  const __m128i centre = _mm_set1_epi8(static_cast<char>(from));
  const __m128i made = _mm_set1_epi8(static_cast<char>(to));
  const __m128i zero = _mm_setzero_si128();
  uint8_t* flags = scratch + 16;  // centres of one row, 0 past both ends
  uint8_t* near[3] = {scratch + stride, scratch + 2 * stride, scratch + 3 * stride};
  // near[x] of row r: a centre at (x - 1, r), (x, r) or (x + 1, r).
  auto nearRow = [&](int r, uint8_t* out) {
    if (r < 1 || r > h - 2) {
      std::memset(out, 0, 16 * chunks);
      return;
    }
    // Whole chunks read past the row into the next one (still inside the
    // plane); those flags are cleared again below.
    const uint8_t* m = map + r * w;
    for (int c = 0; c < chunks; ++c) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + 16 * c), _mm_cmpeq_epi8(v, centre));
    }
    flags[-1] = 0;
    flags[0] = 0;
    std::memset(flags + w - 1, 0, 16 * chunks + 16 - (w - 1));
    for (int c = 0; c < chunks; ++c) {
      const uint8_t* f = flags + 16 * c;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f - 1));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), _mm_or_si128(a, _mm_or_si128(b, d)));
    }
  };
  nearRow(-1, near[0]);
  nearRow(0, near[1]);
  for (int y = 0; y < h; ++y) {
    nearRow(y + 1, near[2]);
    uint8_t* row = map + y * w;
    int x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i any = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(near[0] + x)),
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near[1] + x)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(near[2] + x))));
      __m128i* at = reinterpret_cast<__m128i*>(row + x);
      const __m128i cur = _mm_loadu_si128(at);
      const __m128i grow = _mm_and_si128(any, _mm_cmpeq_epi8(cur, zero));
      _mm_storeu_si128(at, _mm_or_si128(cur, _mm_and_si128(grow, made)));
    }
    for (; x < w; ++x) {
      if (row[x] == 0 && (near[0][x] | near[1][x] | near[2][x]) != 0) row[x] = to;
    }
    std::swap(near[0], near[1]);
    std::swap(near[1], near[2]);
  }
}

// growRing for one sample.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::growSample(uint8_t* map, int x, int y, uint8_t from,
                                                    uint8_t to) const {
  const int w = width;
  if (map[y * w + x] != 0) return;
  for (int cy = std::max(y - 1, 1); cy <= std::min(y + 1, height - 2); ++cy) {
    for (int cx = std::max(x - 1, 1); cx <= std::min(x + 1, w - 2); ++cx) {
      if (map[cy * w + cx] == from) {
        map[y * w + x] = to;
        return;
      }
    }
  }
}

TARVELLO_NS_END
