/*
 * Reduces a document to plain 8-bit RGB pixels over white, and shrinks such images by averaging
 * areas. ToDisplayImage converts Lab to RGB, flattens the layers and blends with the transparency.
 * ScaledDown computes the footprint of each output pixel once per axis, then applies them in two
 * passes, across and down.
 */
#include "DisplayImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace demo {

using plughost::ColorMode;
using plughost::Document;
using plughost::Layer;

DisplayImage ToDisplayImage(const Document& doc) {
  // Owns the converted copy, if there is one, for as long as src points at it.
  std::unique_ptr<Document> rgb;
  const Document* src = &doc;
  if (doc.mode() == ColorMode::Lab) {
    rgb = plughost::ConvertDocument(doc, ColorMode::RGB, doc.depth());
    src = rgb.get();
  }
  const std::unique_ptr<Layer> flat = plughost::Flatten(*src);
  const int planes = flat->colorPlanes();
  const bool deep = flat->depth() == 16;
  DisplayImage out;
  out.width = flat->width();
  out.height = flat->height();
  out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  uint8_t* dst = out.rgb.data();
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x, dst += 3) {
      // The transparency is the plane after the colour planes; a layer without it counts as fully
      // opaque.
      const uint32_t alpha = flat->hasTransparency() ? flat->sample(planes, x, y) : flat->maxValue();
      const uint32_t a8 = deep ? plughost::To8(alpha) : alpha;
      // A single colour plane is grey and is repeated in all three channels. The added 127 makes
      // the integer division round to nearest: value 100 at alpha 128 gives 45312 / 255, so 177.
      for (int c = 0; c < 3; ++c) {
        uint32_t v = flat->sample(planes == 1 ? 0 : c, x, y);
        if (deep) v = plughost::To8(v);
        // Over white: v * a + 255 * (1 - a), rounded.
        dst[c] = static_cast<uint8_t>((v * a8 + 255 * (255 - a8) + 127) / 255);
      }
    }
  }
  return out;
}

namespace {

// The source pixels an output pixel of an axis covers, with the fraction of
// the output pixel each one makes up.
struct Footprint {
  // weights[k] belongs to source pixel first + k.
  int32_t first = 0;
  std::vector<double> weights;
};

// Shrinking 5 pixels to 2 gives steps of 2.5: the first output pixel takes pixels 0, 1, 2 with
// weights 0.4, 0.4, 0.2, the second takes 2, 3, 4 with 0.2, 0.4, 0.4. Each set adds up to 1 apart
// from rounding, so brightness is kept.
std::vector<Footprint> Footprints(int32_t from, int32_t to) {
  std::vector<Footprint> out(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int32_t i = 0; i < to; ++i) {
    const double start = i * step, end = (i + 1) * step;
    Footprint& f = out[static_cast<size_t>(i)];
    f.first = static_cast<int32_t>(std::floor(start));
    // A pixel that starts just where the span ends is left out, and the limit stops a rounded-up
    // end from reaching past the last source pixel.
    const int32_t last = std::min(from - 1, static_cast<int32_t>(std::ceil(end)) - 1);
    for (int32_t j = f.first; j <= last; ++j)
      f.weights.push_back((std::min(end, j + 1.0) - std::max(start, static_cast<double>(j))) / step);
  }
  return out;
}

}  // namespace

DisplayImage ScaledDown(const DisplayImage& image, int32_t width, int32_t height) {
  // Sizes above the image's own are cut back, so the result is never enlarged.
  width = std::clamp(width, 1, image.width);
  height = std::clamp(height, 1, image.height);
  if (width == image.width && height == image.height) return image;
  // Across first, into a width x image.height image of doubles, then down.
  const std::vector<Footprint> across = Footprints(image.width, width);
  const std::vector<Footprint> down = Footprints(image.height, height);
  // Starts at zero because the pass below adds to it. Keeping doubles means values are rounded
  // once, at the end.
  std::vector<double> rows(static_cast<size_t>(width) * static_cast<size_t>(image.height) * 3);
  for (int32_t y = 0; y < image.height; ++y) {
    double* dst = &rows[static_cast<size_t>(y) * static_cast<size_t>(width) * 3];
    for (int32_t x = 0; x < width; ++x, dst += 3) {
      const Footprint& f = across[static_cast<size_t>(x)];
      for (size_t k = 0; k < f.weights.size(); ++k) {
        const uint8_t* s = image.pixel(f.first + static_cast<int32_t>(k), y);
        for (int c = 0; c < 3; ++c) dst[c] += s[c] * f.weights[k];
      }
    }
  }
  DisplayImage out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const Footprint& f = down[static_cast<size_t>(y)];
    uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x, dst += 3) {
      double sum[3] = {0, 0, 0};
      for (size_t k = 0; k < f.weights.size(); ++k) {
        // Same column x, in row first + k of the intermediate image.
        const double* s =
            &rows[(static_cast<size_t>(f.first) + k) * static_cast<size_t>(width) * 3 + static_cast<size_t>(x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += s[c] * f.weights[k];
      }
      // Rounding errors in the weights could push a sum slightly out of range, so it is clamped
      // before the cast.
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(sum[c]), 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace demo
