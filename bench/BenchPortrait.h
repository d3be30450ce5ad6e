// The portrait fixture enlarged (bilinear) to a 24-megapixel 8-bit RGB
// document (6000 x 4000, its middle cut to the 3:2 frame), with a little
// noise of its own on every sample: the photograph the portrait benchmarks
// run on.
#pragma once

#include <algorithm>
#include <memory>

#include "Document.h"
#include "ImageFile.h"

namespace bench {

inline const plughost::Document& Portrait24MP(const char* fixture) {
  static constexpr int kWidth = 6000;
  static constexpr int kHeight = 4000;
  static std::unique_ptr<plughost::Document> doc = [fixture] {
    auto small = plughost::ReadImage(fixture);
    const plughost::Layer& s = small->layer(0);
    auto big = std::make_unique<plughost::Document>(kWidth, kHeight, plughost::ColorMode::RGB, 8);
    plughost::Layer& l = big->addLayer("Background", false);
    const double scale = static_cast<double>(s.width()) / kWidth;  // whole width, middle rows
    const double top = (s.height() - kHeight * scale) / 2.0;
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      const double sy = std::min(std::max(top + (y + 0.5) * scale - 0.5, 0.0), s.height() - 1.001);
      const int y0 = static_cast<int>(sy);
      const double fy = sy - y0;
      for (int x = 0; x < kWidth; ++x) {
        const double sx = std::min(std::max((x + 0.5) * scale - 0.5, 0.0), s.width() - 1.001);
        const int x0 = static_cast<int>(sx);
        const double fx = sx - x0;
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>((seed >> 24) % 7) - 3;
        for (int c = 0; c < 3; ++c) {
          const double v = (1 - fy) * ((1 - fx) * s.sample(c, x0, y0) + fx * s.sample(c, x0 + 1, y0)) +
                           fy * ((1 - fx) * s.sample(c, x0, y0 + 1) + fx * s.sample(c, x0 + 1, y0 + 1));
          l.setSample(c, x, y, static_cast<uint32_t>(std::clamp(static_cast<int>(v + 0.5) + noise, 0, 255)));
        }
      }
    }
    return big;
  }();
  return *doc;
}

}  // namespace bench
