// The display-pixels drawing: opaque maps of every layout are packed as they
// are, and a map whose masks are all opaque draws exactly what the same map
// without masks draws.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "DisplayPixels.h"
#include "tvsdk/FilterRecord.h"
#include "tvsdk/PixelMap.h"

namespace plughost::test {
namespace {

constexpr int kW = 37, kH = 5;  // odd sizes: no row is a whole vector

struct Drawn {
  std::vector<uint32_t> pixels;
  int16_t result = 0;
};

// Draws the map into a cleared ARGB surface of kW x kH, with its rectangle
// starting at (1, 1) of the map.
Drawn Draw(const HostPixelMap& map) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surface);
  const HostRect32 src{1, 1, 1 + kW, 1 + kH};
  Drawn d;
  d.result = DrawPixelMapInto(cr, &map, &src, 0, 0);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      d.pixels.push_back(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x]);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return d;
}

uint8_t Sample(int p, int x, int y) { return static_cast<uint8_t>(p * 71 + x * 13 + y * 29 + (x * y) % 7); }

TEST(DisplayPixels, OpaqueMapsArePackedAsTheyAreAndOpaqueMasksChangeNothing) {
  const int mw = kW + 2, mh = kH + 2;
  struct Case {
    const char* name;
    int32_t mode;
    bool interleaved;
  };
  for (const Case& c : {Case{"planar RGB", kHostModeRGB, false}, Case{"interleaved RGB", kHostModeRGB, true},
                        Case{"grey", kHostModeGrayScale, false}}) {
    const int planes = c.mode == kHostModeRGB ? 3 : 1;
    std::vector<uint8_t> samples(static_cast<size_t>(mw) * mh * planes);
    HostPixelMap map{kHostPixelMapVersion, {0, 0, mw, mh}, c.mode, 0, 0, 0, samples.data(), nullptr, nullptr};
    if (c.interleaved) {
      map.rowBytes = mw * planes;
      map.colBytes = planes;
      map.planeBytes = 1;
    } else {
      map.rowBytes = mw;
      map.colBytes = 1;
      map.planeBytes = mw * mh;
    }
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) samples[p * map.planeBytes + y * map.rowBytes + x * map.colBytes] = Sample(p, x, y);
    const Drawn plain = Draw(map);
    ASSERT_EQ(plain.result, 0) << c.name;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int pr = 0, pg = planes == 3 ? 1 : 0, pb = planes == 3 ? 2 : 0;
        const uint32_t expected = 0xFF000000u | Sample(pr, x + 1, y + 1) << 16 | Sample(pg, x + 1, y + 1) << 8 |
                                  Sample(pb, x + 1, y + 1);
        ASSERT_EQ(plain.pixels[y * kW + x], expected) << c.name << " at " << x << "," << y;
      }
    }
    std::vector<uint8_t> opaque(static_cast<size_t>(mw) * mh, 255);
    HostPixelMask mask{nullptr, opaque.data(), mw, 1, kHostMaskSimple};
    map.masks = &mask;
    const Drawn masked = Draw(map);
    EXPECT_EQ(masked.pixels, plain.pixels) << c.name;
  }
}

}  // namespace
}  // namespace plughost::test
