// The display-pixels callback: draws a plug-in's pixel map with cairo.
#include <cairo.h>

#include <algorithm>
#include <vector>

#include "ColorEngine.h"
#include "HostSession.h"
#include "PixelExchange.h"
#include "Terminal.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

int16_t DrawPixelMap(const HostPixelMap* map, const HostRect32* srcRect, int32_t dstRow, int32_t dstCol,
                     void* platformContext) {
  if (!CallbackAllowed("displayPixels")) return kHostErrParam;
  auto refuse = [](int16_t code, const char* why) {
    Terminal::trace(std::string("displayPixels refused: ") + why);
    return code;
  };
  if (!map || !srcRect || !platformContext) return refuse(kHostErrParam, "null argument");
  const auto* pc = static_cast<const HostPlatformContext*>(platformContext);
  auto* cr = static_cast<cairo_t*>(pc->drawingContext);
  if (!cr) return refuse(kHostErrParam, "no drawing context");
  if (map->version != kHostPixelMapVersion || map->mat) return refuse(kHostErrParam, "unsupported pixel map");
  if (!map->baseAddr) return refuse(kHostErrParam, "no pixels");
  int planes;
  int space;
  switch (map->imageMode) {
    case kHostModeGrayScale:
    case kHostModeGrayScale16: planes = 1; space = -1; break;
    case kHostModeRGB:
    case kHostModeRGB16: planes = 3; space = kSpaceRGB; break;
    case kHostModeLab:
    case kHostModeLab16: planes = 3; space = kSpaceLab; break;
    default: return refuse(kHostErrUnsupported, "image mode");
  }
  HostRect32 r{std::max(srcRect->left, map->bounds.left), std::max(srcRect->top, map->bounds.top),
               std::min(srcRect->right, map->bounds.right), std::min(srcRect->bottom, map->bounds.bottom)};
  if (IsEmpty(r)) return 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surf);
    return kHostErrMemoryFull;
  }
  cairo_surface_flush(surf);
  unsigned char* dst = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  const uint8_t* base = static_cast<const uint8_t*>(map->baseAddr);
  std::vector<uint8_t> colours(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    const int64_t sy = r.top + y - map->bounds.top;
    for (int x = 0; x < w; ++x) {
      const int64_t sx = r.left + x - map->bounds.left;
      for (int p = 0; p < 3; ++p) {
        int pp = planes == 1 ? 0 : p;
        colours[4 * x + 1 + p] = base[pp * static_cast<int64_t>(map->planeBytes) + sy * map->rowBytes + sx * map->colBytes];
      }
    }
    if (space == kSpaceLab) ConvertColors8(kSpaceLab, kSpaceRGB, colours.data(), static_cast<size_t>(w));
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const int64_t sx = r.left + x - map->bounds.left;
      uint32_t a = 255;
      for (const HostPixelMask* m = map->masks; m; m = m->next) {
        if (!m->maskData) continue;
        uint32_t c = static_cast<const uint8_t*>(m->maskData)[sy * m->rowBytes + sx * m->colBytes];
        a = (a * c + 127) / 255;
      }
      uint32_t rr = (colours[4 * x + 1] * a + 127) / 255, gg = (colours[4 * x + 2] * a + 127) / 255,
               bb = (colours[4 * x + 3] * a + 127) / 255;
      out[x] = (a << 24) | (rr << 16) | (gg << 8) | bb;
    }
  }
  cairo_surface_mark_dirty(surf);
  cairo_save(cr);
  cairo_set_source_surface(cr, surf, dstCol, dstRow);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surf);
  Terminal::trace("displayPixels " + RectText(r) + " at (" + std::to_string(dstCol) + "," + std::to_string(dstRow) + ")");
  return 0;
}

}  // namespace plughost
