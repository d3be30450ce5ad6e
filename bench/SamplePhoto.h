// The repository's sample photograph (samples/building.jpg) enlarged to
// 24 megapixels (EnlargedPhoto.h), for the Kestrix benchmarks: as a host
// document, and written once as an 8-bit JPEG and as a 16-bit TIFF into a
// folder of the benchmark's own, for the runs that read files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Document.h"
#include "EnlargedPhoto.h"
#include "ImageFile.h"

namespace bench {

inline const plughost::Document& SamplePhoto24MP() { return EnlargedPhoto24MP(TARVELLO_SAMPLE_PHOTO); }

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

// The photograph written as <folder>/photo.jpg (8 bits) or photo.tif (16
// bits), once per process; returns the path.
inline std::string SamplePhotoFile(bool sixteen) {
  const std::string path = BenchFolder() + (sixteen ? "/photo.tif" : "/photo.jpg");
  if (std::filesystem::exists(path)) return path;
  const plughost::Document& photo = SamplePhoto24MP();
  if (sixteen) {
    plughost::WriteImage(*plughost::ConvertDocument(photo, plughost::ColorMode::RGB, 16), path);
  } else {
    plughost::WriteImage(photo, path);
  }
  return path;
}

}  // namespace bench
