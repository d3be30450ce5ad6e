/*
 * Builds a new document from a given one, with its pixels turned or mirrored as an EXIF
 * orientation value says. The work runs backwards from the result: each target pixel looks up the
 * source pixel it shows, so the target is filled once, row by row, without gaps. Layers go through
 * this plane by plane, and a selection is treated as one more 8-bit plane of the same size.
 */
#include "Orientation.h"

#include <cstring>

namespace plughost {

namespace {

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The source pixel (x, y) of pixel (u, v) of the turned image, for a source
// of w x h pixels.
inline void SourceOf(int orientation, int32_t u, int32_t v, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  switch (orientation) {
    case 2: x = w - 1 - u; y = v; break;
    case 3: x = w - 1 - u; y = h - 1 - v; break;
    case 4: x = u; y = h - 1 - v; break;
    case 5: x = v; y = u; break;
    case 6: x = v; y = h - 1 - u; break;
    case 7: x = w - 1 - v; y = h - 1 - u; break;
    case 8: x = w - 1 - v; y = u; break;
    default: x = u; y = v; break;
  }
}

// One plane of samples (width w, height h, row after row) into the turned
// plane.
template <typename T>
void TurnPlane(const T* src, int32_t w, int32_t h, T* dst, int orientation) {
  // Orientations 5 to 8 exchange width and height. With orientation 6, a 3 x 2 source becomes 2
  // wide and 3 high, and target (0, 0) reads source (0, 1), the bottom left sample.
  const int32_t dw = SwapsSides(orientation) ? h : w, dh = SwapsSides(orientation) ? w : h;
  for (int32_t v = 0; v < dh; ++v) {
    T* row = dst + static_cast<size_t>(v) * dw;
    for (int32_t u = 0; u < dw; ++u) {
      int32_t x, y;
      SourceOf(orientation, u, v, w, h, x, y);
      row[u] = src[static_cast<size_t>(y) * w + x];
    }
  }
}

// Hands over whole planes by the address of row 0, so the rows of a plane must lie one after
// another without gaps.
void TurnLayer(const Layer& src, Layer& dst, int orientation) {
  for (int p = 0; p < src.planeCount(); ++p) {
    if (src.depth() == 16)
      TurnPlane(reinterpret_cast<const uint16_t*>(src.row(p, 0)), src.width(), src.height(),
                reinterpret_cast<uint16_t*>(dst.row(p, 0)), orientation);
    else
      TurnPlane(src.row(p, 0), src.width(), src.height(), dst.row(p, 0), orientation);
  }
}

}  // namespace

std::unique_ptr<Document> TurnedUpright(std::unique_ptr<Document> doc, int orientation) {
  if (orientation < 2 || orientation > 8) return doc;
  const int32_t w = doc->width(), h = doc->height();
  const bool swap = SwapsSides(orientation);
  auto out = std::make_unique<Document>(swap ? h : w, swap ? w : h, doc->mode(), doc->depth());
  out->setName(doc->name());
  out->metadata() = doc->metadata();
  for (size_t i = 0; i < doc->layerCount(); ++i) {
    const Layer& src = doc->layer(i);
    Layer& dst = out->addLayer(src.name(), src.hasTransparency());
    dst.setOpacity(src.opacity());
    TurnLayer(src, dst, orientation);
  }
  // Set after the loop, once the new document has its layers.
  if (doc->layerCount()) out->setCurrentLayer(doc->currentLayer());
  if (doc->hasSelection()) {
    // Exchanging the sides leaves the pixel count unchanged, so the turned mask has the old size.
    std::vector<uint8_t> mask(doc->selection().size());
    TurnPlane(doc->selection().data(), w, h, mask.data(), orientation);
    out->setSelection(std::move(mask));
  }
  return out;
}

std::string OrientationChange(int orientation) {
  switch (orientation) {
    case 2: return "mirrored left to right";
    case 3: return "turned 180°";
    case 4: return "mirrored top to bottom";
    case 5: return "mirrored along the diagonal from the top left";
    case 6: return "turned 90° clockwise";
    case 7: return "mirrored along the diagonal from the top right";
    case 8: return "turned 90° anticlockwise";
  }
  return "";
}

}  // namespace plughost
