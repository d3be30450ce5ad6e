// Rows of samples between the interleaved layout of image files (every
// pixel's samples side by side) and the planes of a layer, and 16-bit
// samples between a file's range and the host's. The loops run over whole
// rows with no decision per sample, so the codecs can hand them rows from
// several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Document.h"

namespace plughost {

// 16-bit file samples (0..65535) to the host's range (0..32768) and back,
// rounded to the nearest value.
inline uint32_t FromFile16(uint32_t v) { return (v * 32768u + 32767u) / 65535u; }
inline uint32_t ToFile16(uint32_t v) { return (v * 65535u + 16384u) / 32768u; }

// The same as tables of 65536 entries. Host samples above 32768 (which a
// layer never holds) give 65535.
const uint16_t* HostFromFile16Table();
const uint16_t* FileFromHost16Table();

// Sample k of every pixel of an interleaved row (`stride` samples a pixel)
// into planes[k][0..width-1], for k = 0..count-1; through tables[k] when
// tables is given and tables[k] is not null.
void SplitRow(const uint8_t* src, int stride, uint8_t* const* planes, int count, size_t width,
              const uint8_t* const* tables = nullptr);
void SplitRow(const uint16_t* src, int stride, uint16_t* const* planes, int count, size_t width,
              const uint16_t* const* tables = nullptr);

// SplitRow of 16-bit samples limited to `max` (the host's range, where a
// plug-in writes more).
void SplitRowLimited(const uint16_t* src, int stride, uint16_t* const* planes, int count, size_t width,
                     uint16_t max);

// The other way: planes[k][0..width-1] into sample k of every pixel of an
// interleaved row of `count` samples a pixel.
void JoinRow(const uint8_t* const* planes, int count, uint8_t* dst, size_t width,
             const uint8_t* const* tables = nullptr);
void JoinRow(const uint16_t* const* planes, int count, uint16_t* dst, size_t width,
             const uint16_t* const* tables = nullptr);

// The columns of one row of a filter's pixel request: request columns
// first..last-1 read the document, the others are padding, filled with
// `fill` or, with edge set, with the nearest edge pixel. At rate 1 request
// column first reads document column `from` and the next ones follow; at
// other rates `map` holds the document column of every request column
// (clamped to the document when edge is set).
struct RequestColumns {
  size_t width = 0, first = 0, last = 0;
  int64_t from = 0;
  const int64_t* map = nullptr;
  bool edge = false;
  uint32_t fill = 0;
  int64_t documentWidth = 0;
};

// One request row of `count` interleaved planes: planes[k] is the start of
// the document row of plane k.
void GatherRow(const uint8_t* const* planes, int count, const RequestColumns& columns, uint8_t* dst);
void GatherRow(const uint16_t* const* planes, int count, const RequestColumns& columns, uint16_t* dst);

// Where row y of a layer's planes first..first+count-1 begins, column x0,
// as typed pointers (count at most 4).
struct LayerRow8 {
  uint8_t* planes[4];
  LayerRow8(Layer& layer, int first, int count, int32_t y, int32_t x0 = 0);
};
struct LayerRow16 {
  uint16_t* planes[4];
  LayerRow16(Layer& layer, int first, int count, int32_t y, int32_t x0 = 0);
};
struct ConstLayerRow8 {
  const uint8_t* planes[4];
  ConstLayerRow8(const Layer& layer, int first, int count, int32_t y);
};
struct ConstLayerRow16 {
  const uint16_t* planes[4];
  ConstLayerRow16(const Layer& layer, int first, int count, int32_t y);
};

}  // namespace plughost
