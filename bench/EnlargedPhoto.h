// A photograph enlarged (bilinear) to a 24-megapixel 8-bit RGB document
// (6000 x 4000, its middle cut to the 3:2 frame), with a little noise of its
// own on every sample, as a camera's image has: the photographs the
// benchmarks run on (the portrait fixture, the repository's sample
// photograph). Made once per photograph and process.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "Document.h"
#include "ImageFile.h"

namespace bench {

inline const plughost::Document& EnlargedPhoto24MP(const std::string& photo) {
  static constexpr int kWidth = 6000;
  static constexpr int kHeight = 4000;
  static std::map<std::string, std::unique_ptr<plughost::Document>> made;
  std::unique_ptr<plughost::Document>& doc = made[photo];
  if (doc) return *doc;
  doc = [&photo] {
    auto small = plughost::ReadImage(photo);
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
