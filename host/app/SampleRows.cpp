/*
 * Moves rows of samples between interleaved pixels and separate planes, for 8-bit and 16-bit
 * samples through shared templates. Split and Join choose a loop with the plane count fixed at
 * compile time when no table applies, and otherwise go plane by plane. Gather builds a padded
 * request row and uses Join for its unscaled middle part. The functions keep no state of their own
 * apart from two conversion tables, built on first use.
 */
#include "SampleRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plughost {

namespace {

// Fills entries 0..lastIn from f and leaves the rest at `above`, so a 16-bit sample can index the
// table without a range check.
std::vector<uint16_t> MakeTable(uint32_t (*f)(uint32_t), uint32_t lastIn, uint16_t above) {
  std::vector<uint16_t> t(65536, above);
  for (uint32_t v = 0; v <= lastIn; ++v) t[v] = static_cast<uint16_t>(f(v));
  return t;
}

// Without tables, every sample of a pixel in one pass (the planes are
// written side by side); with them, one plane after the other.
template <typename T, int N>
void SplitFixed(const T* src, int stride, T* const* planes, size_t width) {
  // Local copies of the pointers: a write through a uint8_t pointer may alias planes itself, which
  // would force a reload for every sample.
  T* d[N];
  for (int k = 0; k < N; ++k) d[k] = planes[k];
  for (size_t x = 0; x < width; ++x) {
    const T* s = src + x * static_cast<size_t>(stride);
    for (int k = 0; k < N; ++k) d[k][x] = s[k];
  }
}

template <typename T>
void Split(const T* src, int stride, T* const* planes, int count, size_t width, const T* const* tables) {
  // Stays true when tables is null or holds only nulls; a single table sends the whole row to the
  // loop below.
  bool plain = true;
  for (int k = 0; tables && k < count; ++k) plain = plain && !tables[k];
  if (plain) {
    switch (count) {
      case 1: return SplitFixed<T, 1>(src, stride, planes, width);
      case 2: return SplitFixed<T, 2>(src, stride, planes, width);
      case 3: return SplitFixed<T, 3>(src, stride, planes, width);
      case 4: return SplitFixed<T, 4>(src, stride, planes, width);
    }
  }
  // Reached with a table, or with a count outside 1..4. Each plane still uses its own table or a
  // plain copy.
  for (int k = 0; k < count; ++k) {
    const T* s = src + k;
    T* d = planes[k];
    const T* t = tables ? tables[k] : nullptr;
    if (t) {
      for (size_t x = 0; x < width; ++x) d[x] = t[s[x * static_cast<size_t>(stride)]];
    } else {
      for (size_t x = 0; x < width; ++x) d[x] = s[x * static_cast<size_t>(stride)];
    }
  }
}

template <typename T, int N>
void JoinFixed(const T* const* planes, T* dst, size_t width) {
  const T* s[N];
  for (int k = 0; k < N; ++k) s[k] = planes[k];
  // Pixel x starts at x * N: with 3 planes, sample 1 of pixel 2 lands at index 7.
  for (size_t x = 0; x < width; ++x)
    for (int k = 0; k < N; ++k) dst[x * N + k] = s[k][x];
}

template <typename T>
void Join(const T* const* planes, int count, T* dst, size_t width, const T* const* tables) {
  bool plain = true;
  for (int k = 0; tables && k < count; ++k) plain = plain && !tables[k];
  if (plain) {
    switch (count) {
      case 1: return JoinFixed<T, 1>(planes, dst, width);
      case 2: return JoinFixed<T, 2>(planes, dst, width);
      case 3: return JoinFixed<T, 3>(planes, dst, width);
      case 4: return JoinFixed<T, 4>(planes, dst, width);
    }
  }
  for (int k = 0; k < count; ++k) {
    const T* s = planes[k];
    T* d = dst + k;
    const T* t = tables ? tables[k] : nullptr;
    if (t) {
      for (size_t x = 0; x < width; ++x) d[x * count] = t[s[x]];
    } else {
      for (size_t x = 0; x < width; ++x) d[x * count] = s[x];
    }
  }
}

template <typename T>
void Gather(const T* const* planes, int count, const RequestColumns& c, T* dst) {
  const size_t n = static_cast<size_t>(count);
  // Padding on the left and on the right.
  for (int k = 0; k < count; ++k) {
    // Edge padding reads the first and last document columns, so documentWidth must be at least 1
    // when edge is set.
    const T left = c.edge ? planes[k][0] : static_cast<T>(c.fill);
    const T right = c.edge ? planes[k][c.documentWidth - 1] : static_cast<T>(c.fill);
    for (size_t x = 0; x < c.first; ++x) dst[x * n + k] = left;
    for (size_t x = c.last; x < c.width; ++x) dst[x * n + k] = right;
  }
  // With last <= first the two padding loops have already covered the whole row.
  if (c.last <= c.first) return;
  const size_t inside = c.last - c.first;
  T* out = dst + c.first * n;
  // Without a map the document columns are consecutive. With first 2, last 8 and from 0, request
  // columns 2..7 take document columns 0..5, and for 3 planes the output starts at sample 6.
  if (!c.map) {
    const T* from[4];
    for (int k = 0; k < count; ++k) from[k] = planes[k] + c.from;
    if (count == 1)
      std::memcpy(out, from[0], inside * sizeof(T));
    else
      Join(from, count, out, inside, static_cast<const T* const*>(nullptr));
    return;
  }
  // The map is indexed by request column, so it is advanced by first to line up with out. Its
  // entries in first..last-1 must be valid document columns, as they are not checked here.
  const int64_t* map = c.map + c.first;
  for (int k = 0; k < count; ++k) {
    const T* s = planes[k];
    T* d = out + k;
    for (size_t x = 0; x < inside; ++x) d[x * n] = s[map[x]];
  }
}

}  // namespace

void GatherRow(const uint8_t* const* planes, int count, const RequestColumns& columns, uint8_t* dst) {
  Gather(planes, count, columns, dst);
}

void GatherRow(const uint16_t* const* planes, int count, const RequestColumns& columns, uint16_t* dst) {
  Gather(planes, count, columns, dst);
}

const uint16_t* HostFromFile16Table() {
  // A function's static is initialised once even when several threads call at the same time. All
  // 65536 entries are computed, for example 65535 to 32768 and 32768 to 16384.
  static const std::vector<uint16_t> table = MakeTable(FromFile16, 65535, 0);
  return table.data();
}

const uint16_t* FileFromHost16Table() {
  // Only entries up to kMax16 are computed, for example 16384 to 32768; the ones above hold 65535.
  static const std::vector<uint16_t> table = MakeTable(ToFile16, kMax16, 65535);
  return table.data();
}

void SplitRow(const uint8_t* src, int stride, uint8_t* const* planes, int count, size_t width,
              const uint8_t* const* tables) {
  Split(src, stride, planes, count, width, tables);
}

void SplitRow(const uint16_t* src, int stride, uint16_t* const* planes, int count, size_t width,
              const uint16_t* const* tables) {
  Split(src, stride, planes, count, width, tables);
}

void SplitRowLimited(const uint16_t* src, int stride, uint16_t* const* planes, int count, size_t width,
                     uint16_t max) {
  for (int k = 0; k < count; ++k) {
    const uint16_t* s = src + k;
    uint16_t* d = planes[k];
    // Both loops give the same result; this one walks consecutive samples, which a compiler can
    // vectorise more easily.
    if (stride == 1) {
      for (size_t x = 0; x < width; ++x) d[x] = std::min(s[x], max);
    } else {
      for (size_t x = 0; x < width; ++x) d[x] = std::min(s[x * static_cast<size_t>(stride)], max);
    }
  }
}

void JoinRow(const uint8_t* const* planes, int count, uint8_t* dst, size_t width, const uint8_t* const* tables) {
  Join(planes, count, dst, width, tables);
}

void JoinRow(const uint16_t* const* planes, int count, uint16_t* dst, size_t width,
             const uint16_t* const* tables) {
  Join(planes, count, dst, width, tables);
}

// Sets only planes[0..count-1]. The pointers refer to the layer's own memory and own nothing.
LayerRow8::LayerRow8(Layer& layer, int first, int count, int32_t y, int32_t x0) {
  for (int k = 0; k < count; ++k) planes[k] = layer.row(first + k, y) + x0;
}

LayerRow16::LayerRow16(Layer& layer, int first, int count, int32_t y, int32_t x0) {
  // x0 is added after the cast, so it counts samples and not bytes.
  for (int k = 0; k < count; ++k) planes[k] = reinterpret_cast<uint16_t*>(layer.row(first + k, y)) + x0;
}

ConstLayerRow8::ConstLayerRow8(const Layer& layer, int first, int count, int32_t y) {
  for (int k = 0; k < count; ++k) planes[k] = layer.row(first + k, y);
}

ConstLayerRow16::ConstLayerRow16(const Layer& layer, int first, int count, int32_t y) {
  for (int k = 0; k < count; ++k) planes[k] = reinterpret_cast<const uint16_t*>(layer.row(first + k, y));
}

}  // namespace plughost
