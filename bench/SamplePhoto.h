// The repository's sample photograph (samples/building.jpg, 868 x 600)
// enlarged to the size of a 24-megapixel camera image by bilinear
// interpolation: a real photograph's colours and detail at the size the
// benchmarks measure, made once per process. It can also be written as an
// 8-bit JPEG and a 16-bit TIFF into a folder of the benchmark's own, for
// the runs that read files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Document.h"
#include "ImageFile.h"
#include "SyntheticPhoto.h"

namespace bench {

// The sample photograph at width x height: interleaved 8-bit RGB, or 16-bit
// on the host's 0..32768.
inline SourceImage MakeSamplePhoto(int width, int height, bool sixteen) {
  const std::unique_ptr<plughost::Document> sample = plughost::ReadImage(TARVELLO_SAMPLE_PHOTO);
  const plughost::Layer& s = sample->layer(0);
  const int sw = s.width(), sh = s.height();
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
  for (int y = 0; y < height; ++y) {
    const double fy = std::max((y + 0.5) * sh / height - 0.5, 0.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, sh - 1);
    const double wy = fy - y0;
    for (int c = 0; c < 3; ++c) {
      const uint8_t* r0 = s.row(c, y0);
      const uint8_t* r1 = s.row(c, y1);
      for (int x = 0; x < width; ++x) {
        const double fx = std::max((x + 0.5) * sw / width - 0.5, 0.0);
        const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, sw - 1);
        const double wx = fx - x0;
        const double v = (r0[x0] * (1 - wx) + r0[x1] * wx) * (1 - wy) + (r1[x0] * (1 - wx) + r1[x1] * wx) * wy;
        const size_t at = (static_cast<size_t>(y) * width + x) * 3 + c;
        if (sixteen) {
          img.px16[at] = static_cast<uint16_t>(std::lround(v * 32768.0 / 255.0));
        } else {
          img.px8[at] = static_cast<uint8_t>(std::lround(v));
        }
      }
    }
  }
  return img;
}

inline const SourceImage& CachedSamplePhoto(int width, int height, bool sixteen) {
  static std::vector<std::unique_ptr<SourceImage>> cache;
  for (const auto& s : cache) {
    if (s->width == width && s->height == height && s->sixteen == sixteen) return *s;
  }
  cache.push_back(std::make_unique<SourceImage>(MakeSamplePhoto(width, height, sixteen)));
  return *cache.back();
}

// The photograph as a host document of the source's depth.
inline std::unique_ptr<plughost::Document> SamplePhotoDocument(const SourceImage& source) {
  auto doc = std::make_unique<plughost::Document>(source.width, source.height, plughost::ColorMode::RGB,
                                                  source.sixteen ? 16 : 8);
  plughost::Layer& layer = doc->addLayer("Background", false);
  for (int y = 0; y < source.height; ++y)
    for (int c = 0; c < 3; ++c) {
      uint8_t* row = layer.row(c, y);
      for (int x = 0; x < source.width; ++x) {
        const size_t at = (static_cast<size_t>(y) * source.width + x) * 3 + c;
        if (source.sixteen) {
          reinterpret_cast<uint16_t*>(row)[x] = source.px16[at];
        } else {
          row[x] = source.px8[at];
        }
      }
    }
  return doc;
}

// A folder of this process's own under the temporary folder, made once and
// removed with what it holds when the process ends.
inline const std::string& BenchFolder() {
  struct Folder {
    std::string path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "tarvello-bench.XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// The photograph written as <folder>/photo-<width>x<height>.jpg (8 bits)
// or .tif (16 bits), once per process; returns the path.
inline std::string SamplePhotoFile(int width, int height, bool sixteen) {
  const std::string path = BenchFolder() + "/photo-" + std::to_string(width) + "x" + std::to_string(height) +
                           (sixteen ? ".tif" : ".jpg");
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  plughost::WriteImage(*SamplePhotoDocument(CachedSamplePhoto(width, height, sixteen)), path);
  return path;
}

}  // namespace bench
