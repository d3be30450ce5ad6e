// The demo's comparison pictures: a filter's input and its output side by
// side, each as the whole image scaled down and as a 1:1 crop of a detailed
// area, under a heading that names the filter and the preset.
//
//   title:  <filter> - preset "<preset>"
//   note:   where the input came from
//   Before: <input>            After: <filter>, "<preset>"
//   caption of the whole images (size, scale; a frame marks the crop)
//   [ input, scaled down  ]    [ output, scaled down  ]
//   caption of the crops (size and place)
//   [ input, 1:1 crop     ]    [ output, 1:1 crop     ]
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DisplayImage.h"

namespace demo {

struct PictureRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The sizes the layout works to.
struct ComparisonSizes {
  // Largest side of a whole image's view; smaller images are shown 1:1.
  int32_t maxViewSide = 560;
  // Largest crop. A crop is also at most half the image's width and
  // height, so that it shows a detail and not most of what the row above
  // shows.
  int32_t maxCropWidth = 560;
  int32_t maxCropHeight = 320;
  // Narrowest column, so that the labels of a small image stay readable.
  int32_t minColumnWidth = 280;
};

// Where everything lies in the picture (and the crop in the image).
struct ComparisonLayout {
  int32_t width = 0;
  int32_t height = 0;
  // Of the whole images' views (1 for images that fit).
  double scale = 1;
  PictureRect title, note, beforeLabel, afterLabel, wholeCaption, cropCaption;
  PictureRect wholeBefore, wholeAfter;
  PictureRect cropBefore, cropAfter;
  // The part of the image the crops show.
  PictureRect crop;
};

// The layout for an image of imageWidth x imageHeight whose crop starts at
// (cropX, cropY); a crop that would reach past the image's edges is moved
// inside it.
ComparisonLayout LayoutComparison(int32_t imageWidth, int32_t imageHeight, int32_t cropX, int32_t cropY,
                                  const ComparisonSizes& sizes = {});

// The top-left corner of the cropWidth x cropHeight area of the image with
// the most detail: the largest sum of the luminance's steps to the right
// and downwards, over blocks of 8 x 8 pixels (so on a grid of 8 pixels,
// moved inside the image at its right and bottom edges).
std::pair<int32_t, int32_t> FindDetailedArea(const DisplayImage& image, int32_t cropWidth, int32_t cropHeight);

struct ComparisonLabels {
  std::string filter;
  std::string preset;
  // The input's name as the user knows it.
  std::string input;
  // A line on where the input came from; empty: the input's name.
  std::string note;
};

// Draws the picture of before (the filter's input) and after (its output),
// which must be images of one size, and writes it to path (PNG or JPEG, by
// the name; atomically). The crop starts at cropOrigin, or without one at
// the most detailed area of the input. Returns the layout drawn. Throws
// plughost::HostFailure: kExitInput when the sizes differ, kExitOutput when
// the picture cannot be written.
ComparisonLayout WriteComparison(const DisplayImage& before, const DisplayImage& after, const ComparisonLabels& labels,
                                 std::optional<std::pair<int32_t, int32_t>> cropOrigin, const std::string& path,
                                 const ComparisonSizes& sizes = {});

}  // namespace demo
