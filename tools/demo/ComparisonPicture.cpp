/*
 * Turns a filter's input and output into one labelled picture and writes it to an image file.
 * WriteComparison drives the work: it refuses images of different sizes, settles where the crop
 * starts, has LayoutComparison compute the rectangles, and then draws into them on a cairo
 * surface. Text and frames go through cairo and Pango, while image pixels are copied straight into
 * the surface's memory, so the helpers flush before touching that memory. The finished surface is
 * copied into a one-layer Document, which the host's writer saves.
 */
#include "ComparisonPicture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Document.h"
#include "HostFailure.h"
#include "ImageFile.h"

namespace demo {

namespace {

// Sizes in pixels of the picture. LayoutComparison adds them up from top to bottom, so changing
// one moves whatever lies below it.
constexpr int32_t kMargin = 16;
constexpr int32_t kColumnGap = 16;
constexpr int32_t kTitleHeight = 28;
constexpr int32_t kNoteHeight = 20;
constexpr int32_t kHeadingGap = 10;
constexpr int32_t kLabelHeight = 24;
constexpr int32_t kCaptionHeight = 22;
constexpr int32_t kRowGap = 14;
constexpr int32_t kDetailBlock = 8;

// Colours of the picture: a neutral dark grey around the images, so that
// neither the input nor the output looks brighter by its surroundings.
constexpr double kBackground = 0.19;
constexpr double kText = 0.93;
constexpr double kDimText = 0.70;

std::string Dimensions(int32_t w, int32_t h) { return std::to_string(w) + " \u00d7 " + std::to_string(h); }

// One line of text in rect, vertically centred, cut with an ellipsis when it
// is wider.
void DrawLine(cairo_t* cr, const PictureRect& rect, const std::string& text, int pixelSize, bool bold, double grey) {
  // The layout belongs to this call and is released at its end; the font description can be freed
  // early because Pango keeps its own copy.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is in device units, so the text height does not depend on a font resolution
  // setting and fits the fixed row heights.
  pango_font_description_set_absolute_size(font, pixelSize * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Pango measures in units of 1/PANGO_SCALE pixel. The ellipsis needs this width: without one the
  // line would simply run on.
  pango_layout_set_width(layout, rect.width * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // The clip is undone by the restore below; otherwise later drawing on the shared context would
  // be confined to this rectangle.
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, rect.x, rect.y + (rect.height - h) / 2.0);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

// Copies area of the image into the picture's surface at (x, y), pixel for
// pixel.
void PutPixels(cairo_surface_t* surface, const DisplayImage& image, const PictureRect& area, int32_t x, int32_t y) {
  // Cairo must finish pending drawing before its memory is written directly, and must be told
  // afterwards that the pixels changed. The area has to lie inside the image, and its target
  // inside the surface, since the loops do no clipping.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t row = 0; row < area.height; ++row) {
    // The stride counts bytes and may include padding, so the row is found on the byte pointer and
    // x is added after the cast to 32-bit pixels.
    auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y + row) * stride) + x;
    const uint8_t* src = image.pixel(area.x, area.y + row);
    // The source has three bytes a pixel. The target is one native 32-bit word with red in bits 16
    // to 23, green in 8 to 15 and blue in 0 to 7; the top byte is unused in this format.
    for (int32_t col = 0; col < area.width; ++col, src += 3)
      dst[col] = 0xff000000u | static_cast<uint32_t>(src[0]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[2];
  }
  cairo_surface_mark_dirty(surface);
}

// The crop's frame on a whole image's view, a line inside its edges.
void DrawCropFrame(cairo_t* cr, const PictureRect& view, const PictureRect& crop, int32_t imageWidth,
                   int32_t imageHeight) {
  // The scales come from the view's real size, as rounding can make them differ slightly between
  // the axes.
  const double sx = static_cast<double>(view.width) / imageWidth, sy = static_cast<double>(view.height) / imageHeight;
  const double x0 = std::round(view.x + crop.x * sx), y0 = std::round(view.y + crop.y * sy);
  const double x1 = std::round(view.x + (crop.x + crop.width) * sx);
  const double y1 = std::round(view.y + (crop.y + crop.height) * sy);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1.0, 0.80, 0.0);
  cairo_set_line_width(cr, 2);
  // The line is 2 wide and centred on its path, so moving the path in by 1 keeps it inside the
  // crop's edges. With a view at x 16, half scale and a crop of x 200, width 560, x0 is 116 and x1
  // is 396: the path runs from 117 to 395. The lower limit of 0 is for crops that shrink to less
  // than 2 pixels.
  cairo_rectangle(cr, x0 + 1, y0 + 1, std::max(0.0, x1 - x0 - 2), std::max(0.0, y1 - y0 - 2));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The picture as a document of one 8-bit RGB layer, for the host's writers.
std::unique_ptr<plughost::Document> PictureDocument(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto doc = std::make_unique<plughost::Document>(w, h, plughost::ColorMode::RGB, 8);
  // The layer needs no initial fill because the loops below write each sample of its three planes.
  plughost::Layer& layer = doc->addLayer("Comparison", false, plughost::LayerFill::Unwritten);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    uint8_t* planes[3] = {layer.row(0, y), layer.row(1, y), layer.row(2, y)};
    for (int x = 0; x < w; ++x) {
      // The narrowing casts keep the low 8 bits, which drops the channels above the wanted one.
      planes[0][x] = static_cast<uint8_t>(src[x] >> 16);
      planes[1][x] = static_cast<uint8_t>(src[x] >> 8);
      planes[2][x] = static_cast<uint8_t>(src[x]);
    }
  }
  return doc;
}

// Rounds to whole percents: 0.4375 becomes "44 %".
std::string Percent(double scale) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f %%", scale * 100);
  return buf;
}

}  // namespace

// Works down the picture with a running y. With the default sizes, a 4000 x 3000 image gets scale
// 0.14, views of 560 x 420 and a crop of 560 x 320; the columns are 560 wide and the picture is
// 1168 x 912. Both image sides must be at least 1.
ComparisonLayout LayoutComparison(int32_t imageWidth, int32_t imageHeight, int32_t cropX, int32_t cropY,
                                  const ComparisonSizes& sizes) {
  ComparisonLayout l;
  l.scale = std::min(1.0, static_cast<double>(sizes.maxViewSide) / std::max(imageWidth, imageHeight));
  // A very thin image could round to nothing: 5 pixels at scale 0.056 give 0, which is raised to
  // 1.
  const int32_t wholeWidth = std::max<int32_t>(1, static_cast<int32_t>(std::lround(imageWidth * l.scale)));
  const int32_t wholeHeight = std::max<int32_t>(1, static_cast<int32_t>(std::lround(imageHeight * l.scale)));
  // Half of a side of 1 is 0, hence the lower limit of 1.
  l.crop.width = std::min(std::max(1, imageWidth / 2), sizes.maxCropWidth);
  l.crop.height = std::min(std::max(1, imageHeight / 2), sizes.maxCropHeight);
  // The crop is never wider than the image, so the upper bound is not negative. In a 4000 wide
  // image with a 560 wide crop, x ends at 3440 at most.
  l.crop.x = std::clamp(cropX, 0, imageWidth - l.crop.width);
  l.crop.y = std::clamp(cropY, 0, imageHeight - l.crop.height);

  // Both columns share the width of the widest thing they hold, so before and after line up at
  // equal offsets.
  const int32_t column = std::max({wholeWidth, l.crop.width, sizes.minColumnWidth});
  const int32_t contentWidth = 2 * column + kColumnGap;
  const int32_t left = kMargin, right = kMargin + column + kColumnGap;
  // Images are centred in their columns.
  auto inColumn = [column](int32_t columnX, int32_t y, int32_t w, int32_t h) {
    return PictureRect{columnX + (column - w) / 2, y, w, h};
  };
  l.width = 2 * kMargin + contentWidth;
  int32_t y = kMargin;
  l.title = {left, y, contentWidth, kTitleHeight};
  y += kTitleHeight;
  l.note = {left, y, contentWidth, kNoteHeight};
  y += kNoteHeight + kHeadingGap;
  l.beforeLabel = {left, y, column, kLabelHeight};
  l.afterLabel = {right, y, column, kLabelHeight};
  y += kLabelHeight;
  l.wholeCaption = {left, y, contentWidth, kCaptionHeight};
  y += kCaptionHeight;
  l.wholeBefore = inColumn(left, y, wholeWidth, wholeHeight);
  l.wholeAfter = inColumn(right, y, wholeWidth, wholeHeight);
  y += wholeHeight + kRowGap;
  l.cropCaption = {left, y, contentWidth, kCaptionHeight};
  y += kCaptionHeight;
  l.cropBefore = inColumn(left, y, l.crop.width, l.crop.height);
  l.cropAfter = inColumn(right, y, l.crop.width, l.crop.height);
  y += l.crop.height + kMargin;
  l.height = y;
  return l;
}

std::pair<int32_t, int32_t> FindDetailedArea(const DisplayImage& image, int32_t cropWidth, int32_t cropHeight) {
  const int32_t w = image.width, h = image.height;
  // A crop that covers the image has just one possible place.
  if (cropWidth >= w && cropHeight >= h) return {0, 0};
  // The detail of each block of 8 x 8 pixels, then their sums over every
  // window of blocks through a table of sums from the top-left corner.
  const int32_t bw = (w + kDetailBlock - 1) / kDetailBlock, bh = (h + kDetailBlock - 1) / kDetailBlock;
  // Integer brightness with weights adding up to 8, so it runs from 0 to 2040. The factor does no
  // harm, as the sums are only compared with each other.
  auto luma = [&image](int32_t x, int32_t y) {
    const uint8_t* p = image.pixel(x, y);
    return 2 * p[0] + 5 * p[1] + p[2];
  };
  // The table has an extra row and column of zeros: at(bx, by) is the sum of the blocks left of bx
  // and above by, so the formulas need no special case at the edges.
  std::vector<uint64_t> sums(static_cast<size_t>(bw + 1) * static_cast<size_t>(bh + 1), 0);
  auto at = [&sums, bw](int32_t bx, int32_t by) -> uint64_t& {
    return sums[static_cast<size_t>(by) * static_cast<size_t>(bw + 1) + static_cast<size_t>(bx)];
  };
  std::vector<uint64_t> rowDetail(static_cast<size_t>(bw));
  for (int32_t by = 0; by < bh; ++by) {
    std::fill(rowDetail.begin(), rowDetail.end(), 0);
    for (int32_t y = by * kDetailBlock; y < std::min(h, (by + 1) * kDetailBlock); ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int v = luma(x, y);
        uint64_t d = 0;
        // The last column has no right neighbour and the last row none below. A step across a
        // block border counts for the block of its left or upper pixel.
        if (x + 1 < w) d += static_cast<uint64_t>(std::abs(luma(x + 1, y) - v));
        if (y + 1 < h) d += static_cast<uint64_t>(std::abs(luma(x, y + 1) - v));
        rowDetail[static_cast<size_t>(x / kDetailBlock)] += d;
      }
    // Needs the entry to the left and the row above, which this order has already filled. The part
    // above and to the left is in both of them, so it is subtracted once.
    for (int32_t bx = 0; bx < bw; ++bx)
      at(bx + 1, by + 1) = rowDetail[static_cast<size_t>(bx)] + at(bx, by + 1) + at(bx + 1, by) - at(bx, by);
  }
  // Windows of whole blocks no larger than the crop (at least one block).
  const int32_t ww = std::clamp(cropWidth / kDetailBlock, 1, bw), wh = std::clamp(cropHeight / kDetailBlock, 1, bh);
  uint64_t best = 0;
  int32_t bestX = 0, bestY = 0;
  for (int32_t by = 0; by + wh <= bh; ++by)
    for (int32_t bx = 0; bx + ww <= bw; ++bx) {
      // The window's sum from its four corners. A partial result may fall below zero and wrap, but
      // unsigned arithmetic brings the final value out exact.
      const uint64_t s = at(bx + ww, by + wh) - at(bx, by + wh) - at(bx + ww, by) + at(bx, by);
      // The strict comparison keeps the first of equal windows, the topmost and then the leftmost;
      // an image of one flat colour yields (0, 0).
      if (s > best) {
        best = s;
        bestX = bx;
        bestY = by;
      }
    }
  // Blocks at the edge may be partial and the crop wider than its window, so the place can
  // overshoot. For a 1000 wide image and a 500 wide crop the last window starts at 504 and is
  // moved back to 500.
  return {std::clamp(bestX * kDetailBlock, 0, std::max(0, w - cropWidth)),
          std::clamp(bestY * kDetailBlock, 0, std::max(0, h - cropHeight))};
}

ComparisonLayout WriteComparison(const DisplayImage& before, const DisplayImage& after, const ComparisonLabels& labels,
                                 std::optional<std::pair<int32_t, int32_t>> cropOrigin, const std::string& path,
                                 const ComparisonSizes& sizes) {
  if (before.width != after.width || before.height != after.height)
    throw plughost::HostFailure(plughost::kExitInput, "the output is " + Dimensions(after.width, after.height) +
                                                          " pixels and the input " +
                                                          Dimensions(before.width, before.height) +
                                                          ": a comparison needs images of one size");
  // Checked before the search and the drawing, so that an unusable path fails early.
  plughost::CheckWritable(path);
  if (!cropOrigin) {
    // The crop's size does not depend on its place, so a first layout at (0, 0) gives the size to
    // search with.
    const ComparisonLayout sized = LayoutComparison(before.width, before.height, 0, 0, sizes);
    cropOrigin = FindDetailedArea(before, sized.crop.width, sized.crop.height);
  }
  const ComparisonLayout l = LayoutComparison(before.width, before.height, cropOrigin->first, cropOrigin->second, sizes);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height);
  // Takes ownership before the status check, so the throw below releases the surface too. Cairo
  // reports failure through the status and not through a null pointer.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surfaceOwner(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    throw plughost::HostFailure(plughost::kExitOutput, "no memory for a picture of " + Dimensions(l.width, l.height));
  cairo_t* cr = cairo_create(surface);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> crOwner(cr, cairo_destroy);
  cairo_set_source_rgb(cr, kBackground, kBackground, kBackground);
  cairo_paint(cr);

  const std::string preset = "\u201c" + labels.preset + "\u201d";
  DrawLine(cr, l.title, labels.filter + " \u2014 preset " + preset, 19, true, kText);
  DrawLine(cr, l.note, labels.note.empty() ? "Input: " + labels.input : labels.note, 13, false, kDimText);
  DrawLine(cr, l.beforeLabel, "Before: " + labels.input, 15, true, kText);
  DrawLine(cr, l.afterLabel, "After: " + labels.filter + ", " + preset, 15, true, kText);
  DrawLine(cr, l.wholeCaption,
           "Whole image, " + Dimensions(before.width, before.height) + " pixels, shown " +
               (l.scale < 1 ? "at " + Percent(l.scale) : std::string("1:1")) + "; the frame marks the crop below",
           13, false, kDimText);
  DrawLine(cr, l.cropCaption,
           "1:1 crop, " + Dimensions(l.crop.width, l.crop.height) + " pixels from x " + std::to_string(l.crop.x) +
               ", y " + std::to_string(l.crop.y),
           13, false, kDimText);

  // A scaled view is an image of its own, so it is copied from its corner; the crops below are
  // taken from the unscaled images at l.crop.
  const PictureRect wholeArea{0, 0, l.wholeBefore.width, l.wholeBefore.height};
  PutPixels(surface, ScaledDown(before, wholeArea.width, wholeArea.height), wholeArea, l.wholeBefore.x,
            l.wholeBefore.y);
  PutPixels(surface, ScaledDown(after, wholeArea.width, wholeArea.height), wholeArea, l.wholeAfter.x, l.wholeAfter.y);
  PutPixels(surface, before, l.crop, l.cropBefore.x, l.cropBefore.y);
  PutPixels(surface, after, l.crop, l.cropAfter.x, l.cropAfter.y);
  // Drawn after the pixels, which would otherwise overwrite the frames.
  DrawCropFrame(cr, l.wholeBefore, l.crop, before.width, before.height);
  DrawCropFrame(cr, l.wholeAfter, l.crop, before.width, before.height);
  cairo_surface_flush(surface);
  plughost::WriteImage(*PictureDocument(surface), path);
  return l;
}

}  // namespace demo
