// Fuzz target of one image reader (PNG, TIFF or JPEG, chosen when it is
// built: FUZZ_IMAGE_FORMAT). The bytes are read as a file of that format
// would be, from an in-memory file, with the run weighed against 256 MiB
// (TARVELLO_MEMORY_LIMIT), so that images that declare more are refused
// before their pixels are allocated, as they must be. Besides the
// sanitizers it checks that a refused image fails as unreadable input and
// that an image that was read holds what its document says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInputFile.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "WorkerThreads.h"

#ifndef FUZZ_IMAGE_FORMAT
#error "FUZZ_IMAGE_FORMAT names the reader (PNG, TIFF or JPEG)"
#endif

namespace {

void Check(bool condition, const char* what) { FuzzCheck(condition, "image reader fuzzer", what); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TARVELLO_MEMORY_LIMIT", "256M", 1);
  plughost::SetWorkerThreads(2);  // the readers' parallel paths, reproducibly
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzInputFile input("fuzz-image");
  Check(input.fd >= 0, "no in-memory file");
  if (!input.Hold(data, size)) return 0;
  // Only inputs of the reader under test; the others belong to their own.
  const std::optional<plughost::FileFormat> format = plughost::ImageFormatOf(input.path);
  if (format != plughost::FileFormat::FUZZ_IMAGE_FORMAT) return 0;
  std::unique_ptr<plughost::Document> doc;
  try {
    doc = plughost::ReadImage(input.path);
  } catch (const plughost::HostFailure& f) {
    Check(f.code() == plughost::kExitInput, "an image is refused with another exit code");
    return 0;
  }
  Check(doc->layerCount() > 0, "an image was read without layers");
  Check(doc->width() > 0 && doc->height() > 0 && doc->width() <= plughost::kMaxDocumentSide &&
            doc->height() <= plughost::kMaxDocumentSide,
        "an image was read with a size it may not have");
  for (size_t i = 0; i < doc->layerCount(); ++i) {
    const plughost::Layer& l = doc->layer(i);
    Check(l.width() == doc->width() && l.height() == doc->height() && l.depth() == doc->depth(),
          "a layer differs from its document");
    // Every sample is in the host's range (a 16-bit one a reader computed
    // wrongly, or left as the memory held it, can lie beyond it).
    const uint32_t max = l.maxValue();
    for (int p = 0; p < l.planeCount(); ++p)
      for (int32_t y = 0; y < l.height(); y += 1 + l.height() / 16)
        for (int32_t x = 0; x < l.width(); x += 1 + l.width() / 16) Check(l.sample(p, x, y) <= max, "a sample out of range");
  }
  return 0;
}
