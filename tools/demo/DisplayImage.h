// A document as it is shown in the demo's pictures: one 8-bit RGB image,
// the layers composited, greyscale spread to three channels, 16-bit samples
// rounded to 8 bits, Lab converted to RGB, and transparency over white.
#pragma once

#include <cstdint>
#include <vector>

#include "Document.h"

namespace demo {

struct DisplayImage {
  int32_t width = 0;
  int32_t height = 0;
  // Interleaved R, G, B bytes, row after row.
  std::vector<uint8_t> rgb;

  const uint8_t* pixel(int32_t x, int32_t y) const {
    return rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }
};

DisplayImage ToDisplayImage(const plughost::Document& doc);

// The image reduced to width x height (at most its own size) by area
// averaging: each pixel of the result is the mean of the part of the image
// it covers, fractions of pixels weighted by the fraction covered.
DisplayImage ScaledDown(const DisplayImage& image, int32_t width, int32_t height);

}  // namespace demo
