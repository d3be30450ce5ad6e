// The display-pixels callback: draws a plug-in's pixel map with cairo.
#include "DisplayPixels.h"

#include <algorithm>
#include <vector>

#include "ColorEngine.h"
#include "HostSession.h"
#include "PixelExchange.h"
#include "Terminal.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

namespace {

// One row of opaque pixels from three sample rows (the same row three
// times for grey), `step` bytes from one pixel to the next.
template <int kStep>
void PackOpaqueRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int step, int w, uint32_t* out) {
  // A kStep above zero fixes the pixel distance at compile time and `step` is ignored; kStep 0
  // takes the distance from `step` at run time.
  const int s = kStep > 0 ? kStep : step;
  for (int x = 0; x < w; ++x) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(x) * s;
    // Cairo's ARGB32 pixel is a native-endian 32-bit word with alpha on top: samples 0x12, 0x34,
    // 0x56 become 0xFF123456.
    out[x] = 0xFF000000u | (static_cast<uint32_t>(r[at]) << 16) | (static_cast<uint32_t>(g[at]) << 8) | b[at];
  }
}

// A mask entry without data doesn't count, just as the blending loop skips it; the two tests must
// agree, or the opaque path would ignore a real mask.
bool HasMaskData(const HostPixelMap* map) {
  for (const HostPixelMask* m = map->masks; m; m = m->next)
    if (m->maskData) return true;
  return false;
}

}  // namespace

int16_t DrawPixelMapInto(cairo_t* cr, const HostPixelMap* map, const HostRect32* srcRect, int32_t dstRow,
                         int32_t dstCol) {
  auto refuse = [](int16_t code, const char* why) {
    Terminal::trace(std::string("displayPixels refused: ") + why);
    return code;
  };
  if (!map || !srcRect) return refuse(kHostErrParam, "null argument");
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
  // Clipping keeps the sample reads below inside the map. The clipped rectangle's corner, not
  // srcRect's, is what lands on (dstCol, dstRow).
  HostRect32 r{std::max(srcRect->left, map->bounds.left), std::max(srcRect->top, map->bounds.top),
               std::min(srcRect->right, map->bounds.right), std::min(srcRect->bottom, map->bounds.bottom)};
  if (IsEmpty(r)) return 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo reports failure through the surface's status, not a null pointer, and the error surface
  // is destroyed like a normal one.
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surf);
    return kHostErrMemoryFull;
  }
  // Flush before touching the pixels directly; cairo_surface_mark_dirty is its counterpart once
  // they are written.
  cairo_surface_flush(surf);
  unsigned char* dst = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  const uint8_t* base = static_cast<const uint8_t*>(map->baseAddr);
  // Sample offsets count from the map's bounds, not from zero, and are 64-bit because row times
  // rowBytes can exceed 32 bits.
  const int64_t sx0 = r.left - map->bounds.left;
  // Without mask samples every pixel is opaque: the samples are packed as
  // they are (a premultiplication by 255 changes none).
  const bool opaque = !HasMaskData(map) && space != kSpaceLab;
  // Four bytes a pixel, with the samples in bytes 1 to 3; byte 0 is left unused here. The opaque
  // path needs no buffer.
  std::vector<uint8_t> colours(opaque ? 0 : static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    const int64_t sy = r.top + y - map->bounds.top;
    const uint8_t* row[3];
    for (int p = 0; p < 3; ++p) {
      // Grey points the three rows at the same plane, so the code after this needs no grey case.
      const int pp = planes == 1 ? 0 : p;
      row[p] = base + pp * static_cast<int64_t>(map->planeBytes) + sy * map->rowBytes + sx0 * map->colBytes;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride);
    if (opaque) {
      if (map->colBytes == 1)
        PackOpaqueRow<1>(row[0], row[1], row[2], 1, w, out);
      else
        PackOpaqueRow<0>(row[0], row[1], row[2], map->colBytes, w, out);
      continue;
    }
    for (int x = 0; x < w; ++x)
      for (int p = 0; p < 3; ++p) colours[4 * x + 1 + p] = row[p][static_cast<int64_t>(x) * map->colBytes];
    // Lab must become RGB before the masks are applied, since premultiplied Lab samples would
    // convert to wrong colours.
    if (space == kSpaceLab) ConvertColors8(kSpaceLab, kSpaceRGB, colours.data(), static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
      const int64_t sx = sx0 + x;
      uint32_t a = 255;
      for (const HostPixelMask* m = map->masks; m; m = m->next) {
        if (!m->maskData) continue;
        uint32_t c = static_cast<const uint8_t*>(m->maskData)[sy * m->rowBytes + sx * m->colBytes];
        // Masks multiply with rounding: a first sample of 128 turns 255 into 128, and a second 128
        // turns that into 64.
        a = (a * c + 127) / 255;
      }
      // ARGB32 expects colours already multiplied by alpha: a sample of 200 at alpha 128 is stored
      // as 100.
      uint32_t rr = (colours[4 * x + 1] * a + 127) / 255, gg = (colours[4 * x + 2] * a + 127) / 255,
               bb = (colours[4 * x + 3] * a + 127) / 255;
      out[x] = (a << 24) | (rr << 16) | (gg << 8) | bb;
    }
  }
  cairo_surface_mark_dirty(surf);
  // Save and restore keep the caller's source pattern in cr from being replaced by this surface.
  cairo_save(cr);
  cairo_set_source_surface(cr, surf, dstCol, dstRow);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surf);
  if (Terminal::tracing())
    Terminal::trace("displayPixels " + RectText(r) + " at (" + std::to_string(dstCol) + "," + std::to_string(dstRow) +
                    ")");
  return 0;
}

int16_t DrawPixelMap(const HostPixelMap* map, const HostRect32* srcRect, int32_t dstRow, int32_t dstCol,
                     void* platformContext) {
  // This comes before the arguments are looked at, so a disallowed call returns without reading
  // them.
  if (!CallbackAllowed("displayPixels")) return kHostErrParam;
  if (!map || !srcRect || !platformContext) {
    Terminal::trace("displayPixels refused: null argument");
    return kHostErrParam;
  }
  const auto* pc = static_cast<const HostPlatformContext*>(platformContext);
  return DrawPixelMapInto(static_cast<cairo_t*>(pc->drawingContext), map, srcRect, dstRow, dstCol);
}

}  // namespace plughost
