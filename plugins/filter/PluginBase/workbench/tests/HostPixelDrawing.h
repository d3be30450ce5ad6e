// A host's display-pixels service for tests and benchmarks: draws the
// plug-in's 8-bit planar RGB pixel map into the cairo context it is handed.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "tvsdk/HostSDK.h"

namespace wbtest {

// Draws a host pixel map (8-bit planar RGB) into the cairo context it is
// handed, at the row and column given, as a host does.
inline int16_t DrawHostPixels(const HostPixelMap* map, const HostRect32* source, int32_t row, int32_t column,
                              void* platformContext) {
  auto* cr = static_cast<cairo_t*>(static_cast<HostPlatformContext*>(platformContext)->drawingContext);
  if (!cr || !map || !source) return kHostErrParam;
  const int w = source->right - source->left, h = source->bottom - source->top;
  if (w <= 0 || h <= 0) return 0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto* base = static_cast<const uint8_t*>(map->baseAddr);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(source->top + y) * map->rowBytes +
                           static_cast<ptrdiff_t>(source->left + x) * map->colBytes;
      const uint32_t r = base[at], g = base[map->planeBytes + at], b = base[2 * map->planeBytes + at];
      out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_save(cr);
  cairo_set_source_surface(cr, s, column, row);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
  return 0;
}

}  // namespace wbtest
