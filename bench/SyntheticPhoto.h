// A synthetic photograph: interleaved RGB samples with gradients, shapes,
// thin lines, fine texture and noise, made once per process for each size.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace bench {

// Interleaved RGB samples, 8 or 16 bits (16-bit on 0..65535).
struct SourceImage {
  int width = 0;
  int height = 0;
  bool sixteen = false;
  std::vector<uint8_t> px8;
  std::vector<uint16_t> px16;
};

// Gradients, shapes, thin lines and fine texture with noise of about 4
// levels (8-bit scale) in luminance and colour.
inline SourceImage MakeSourceImage(int width, int height, bool sixteen) {
  SourceImage img;
  img.width = width;
  img.height = height;
  img.sixteen = sixteen;
  const size_t n = static_cast<size_t>(width) * height * 3;
  if (sixteen) {
    img.px16.resize(n);
  } else {
    img.px8.resize(n);
  }
  auto hash = [](uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Smooth background.
      double r = 40 + 150.0 * x / width;
      double g = 60 + 120.0 * y / height;
      double b = 200 - 140.0 * x / width;
      // A grid of discs and boxes in saturated colours.
      const int cx = x % 300 - 150;
      const int cy = y % 300 - 150;
      const int cell = (x / 300) * 7 + (y / 300) * 3;
      if (cx * cx + cy * cy < 90 * 90) {
        r = 60 + (cell * 53) % 190;
        g = 40 + (cell * 97) % 200;
        b = 30 + (cell * 31) % 210;
      } else if (std::abs(cx) < 140 && std::abs(cy - 120) < 12) {
        r = g = b = 235;
      }
      // Thin dark lines and a fine checker texture in some cells.
      if (x % 150 == 0 || y % 150 == 75) r = g = b = 25;
      if (cell % 5 == 1 && std::abs(cx) < 60 && std::abs(cy) > 100 && ((x / 2 + y / 2) & 1)) {
        r += 40;
        g += 40;
        b += 40;
      }
      const uint32_t seed = static_cast<uint32_t>(y) * 65599u + static_cast<uint32_t>(x);
      const uint32_t h1 = hash(seed);
      const uint32_t h2 = hash(seed ^ 0x9e3779b9u);
      auto noise = [](uint32_t h, int shift) {
        const int s = static_cast<int>((h >> shift) & 255) + static_cast<int>((h >> (shift + 8)) & 255);
        return (s - 255) / 32.0;  // about +-4 levels, triangular
      };
      const double luma = noise(h1, 0);
      const double v[3] = {r + luma + noise(h1, 16) * 0.8, g + luma, b + luma + noise(h2, 0) * 0.8};
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
        if (sixteen) {
          const double fine = ((h2 >> (8 + c * 6)) & 63) / 64.0;
          img.px16[i] = static_cast<uint16_t>(std::clamp((v[c] + fine) * 257.0, 0.0, 65535.0));
        } else {
          img.px8[i] = static_cast<uint8_t>(std::clamp(v[c] + 0.5, 0.0, 255.0));
        }
      }
    }
  }
  return img;
}

// The image of width x height made once per process and kept for the
// benchmarks that ask for it again.
inline const SourceImage& CachedSourceImage(int width, int height, bool sixteen) {
  static std::vector<std::unique_ptr<SourceImage>> cache;
  for (const auto& s : cache) {
    if (s->width == width && s->height == height && s->sixteen == sixteen) return *s;
  }
  cache.push_back(std::make_unique<SourceImage>(MakeSourceImage(width, height, sixteen)));
  return *cache.back();
}

}  // namespace bench
