/*
 * Restores one filtered row of PNG data in place. With a row above and whole pixels of at most 8
 * bytes, filters 3 and 4 run in SSE2 a pixel per step, carrying the last restored pixel in a
 * register; other cases go byte by byte. Rows must come top to bottom, since prior has to be
 * restored already.
 */
#include "PngFilters.h"

#include <emmintrin.h>

#include <cstring>

namespace plughost {

namespace {

// One pixel (bpp bytes, 1..8) as 16-bit lanes, and back.
inline __m128i LoadPixel(const uint8_t* p, size_t bpp) {
  // Starting from 0 leaves the lanes past bpp at 0, and copying only bpp bytes keeps the read
  // inside the pixel.
  uint64_t v = 0;
  std::memcpy(&v, p, bpp);
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
}

inline void StorePixel(uint8_t* p, __m128i lanes, size_t bpp) {
  // The pack saturates, so lanes must already be within 0..255: an unmasked sum of 300 would be
  // stored as 255, not 44.
  const uint64_t v = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
  std::memcpy(p, &v, bpp);
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of every lane: a where |b - c| is the least of the
// three distances, else b where |a - c| is not above |a + b - 2c|, else c.
inline __m128i Paeth(__m128i a, __m128i b, __m128i c) {
  // With p = a + b - c the distances reduce to b - c, a - c and a + b - 2c. For a 10, b 20, c 12
  // they are 8, 2 and 6, so b is taken.
  const __m128i pa = Abs16(_mm_sub_epi16(b, c));
  const __m128i pb = Abs16(_mm_sub_epi16(a, c));
  const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
  // x + 1 > y stands for x >= y, which SSE2 lacks; ties thus go to a, then to b.
  const __m128i takeA = _mm_and_si128(_mm_cmpgt_epi16(_mm_add_epi16(pb, _mm_set1_epi16(1)), pa),
                                      _mm_cmpgt_epi16(_mm_add_epi16(pc, _mm_set1_epi16(1)), pa));
  const __m128i takeB = _mm_cmpgt_epi16(_mm_add_epi16(pc, _mm_set1_epi16(1)), pb);
  const __m128i bc = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
  return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bc));
}

}  // namespace

bool UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp) {
  const size_t b = static_cast<size_t>(bpp < 1 ? 1 : bpp);
  const size_t n = rowBytes;
  switch (filter) {
    case 0:
      return true;
    case 1:
      // Must run left to right: row[i - b] is the restored byte, not the filtered one.
      for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - b]);
      return true;
    case 2:
      if (prior)
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      if (!prior) {
        for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - b] >> 1));
        return true;
      }
      for (size_t i = 0; i < b && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
      if (b <= 8 && n % b == 0) {
        // A pixel at a time: its bytes depend on the pixel before it.
        __m128i left = LoadPixel(row, b);
        for (size_t i = b; i < n; i += b) {
          const __m128i up = LoadPixel(prior + i, b);
          // The 16-bit lanes keep the ninth bit and the shift rounds down: 255 and 254 give 254,
          // where the byte average instruction would give 255.
          const __m128i mean = _mm_srli_epi16(_mm_add_epi16(left, up), 1);
          left = _mm_and_si128(_mm_add_epi16(LoadPixel(row + i, b), mean), _mm_set1_epi16(0xFF));
          StorePixel(row + i, left, b);
        }
        return true;
      }
      for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - b] + prior[i]) >> 1));
      return true;
    case 4:
      if (!prior) {
        // Above the first row everything is 0: the predictor is the left byte.
        for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - b]);
        return true;
      }
      // With left and upper left both 0, the Paeth predictor is the byte above.
      for (size_t i = 0; i < b && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      if (b <= 8 && n % b == 0) {
        __m128i left = LoadPixel(row, b);
        __m128i upLeft = LoadPixel(prior, b);
        for (size_t i = b; i < n; i += b) {
          const __m128i up = LoadPixel(prior + i, b);
          const __m128i predicted = Paeth(left, up, upLeft);
          left = _mm_and_si128(_mm_add_epi16(LoadPixel(row + i, b), predicted), _mm_set1_epi16(0xFF));
          StorePixel(row + i, left, b);
          upLeft = up;
        }
        return true;
      }
      for (size_t i = b; i < n; ++i) {
        const int a = row[i - b], up = prior[i], c = prior[i - b];
        const int p = a + up - c;
        const int pa = p > a ? p - a : a - p;
        const int pb = p > up ? p - up : up - p;
        const int pc = p > c ? p - c : c - p;
        // The order of the tests settles ties and must match Paeth() above.
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c);
        row[i] = static_cast<uint8_t>(row[i] + predicted);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace plughost
