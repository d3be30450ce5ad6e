// Fuzz target of the metadata readers and writers: the bytes are read as a
// JPEG, PNG or TIFF file's metadata (EXIF, XMP, ICC profile, IPTC) would
// be, from an in-memory file; the blocks are made those of a picture turned
// upright as their orientation says, described as plughost info describes
// them, and written with a small picture into a file of each format, which
// is read again. Besides the sanitizers it checks that what plughost writes
// it reads again, at the size it wrote, with nothing left to turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Document.h"
#include "ExifBlock.h"
#include "FuzzCheck.h"
#include "FuzzInputFile.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "ImageMetadata.h"
#include "WorkerThreads.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition, const char* what) { FuzzCheck(condition, "metadata fuzzer", what); }

// The folder the pictures are written to: in memory where there is a
// tmpfs, removed at exit.
struct OutputFolder {
  OutputFolder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "fuzz-metadata-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~OutputFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

// The picture the blocks go with, stored 5 x 3.
constexpr int32_t kStoredWidth = 5, kStoredHeight = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TARVELLO_MEMORY_LIMIT", "256M", 1);
  plughost::SetWorkerThreads(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzInputFile input("fuzz-metadata");
  static OutputFolder output;
  Check(input.fd >= 0 && !output.path.empty(), "no in-memory file or output folder");
  if (!input.Hold(data, size)) return 0;
  std::optional<plughost::FileFormat> format;
  try {
    format = plughost::ImageFormatOf(input.path);
  } catch (const plughost::HostFailure&) {
    return 0;
  }
  if (!format) return 0;

  std::vector<std::string> problems;
  plughost::ImageMetadata m = plughost::ReadImageMetadata(input.path, *format, &problems);
  const int orientation = plughost::NormaliseOrientation(m, kStoredWidth, kStoredHeight);
  Check(orientation >= 1 && orientation <= 8 && m.orientation == orientation, "an orientation outside 1..8");
  (void)plughost::DescribeExif(m.exif);
  (void)plughost::MetadataBlockNames(m);
  std::vector<std::string> dropped;
  for (const auto& [marker, payload] : plughost::JpegMetadataSegments(m, &dropped))
    Check(payload.size() <= 65533, "a JPEG segment larger than a segment holds");

  // The upright picture with those blocks, written and read again.
  const bool swapped = orientation >= 5;
  const int32_t width = swapped ? kStoredHeight : kStoredWidth, height = swapped ? kStoredWidth : kStoredHeight;
  plughost::Document doc(width, height, plughost::ColorMode::RGB, 8);
  doc.addLayer("Background", false);
  doc.metadata() = m;
  for (const char* name : {"out.png", "out.jpg", "out.tif"}) {
    const std::string path = output.path + "/" + name;
    std::unique_ptr<plughost::Document> back;
    try {
      plughost::WriteImage(doc, path);
      back = plughost::ReadImage(path);
    } catch (const plughost::HostFailure& f) {
      std::fprintf(stderr, "%s: %s\n", name, f.what());
      Check(false, "a picture with these blocks was not written or not read again");
    }
    Check(back->width() == width && back->height() == height, "a picture was read again at another size");
    Check(back->metadata().orientation == 1, "a picture written upright was turned when it was read again");
  }
  return 0;
}
