// plughost layers: what a run made, as an editor's layers panel shows it.
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "Terminal.h"

namespace plughost {

namespace {

// Prints a header line for each image and then its layers, from the highest index down to the
// lowest, numbered from 1. ListLayers calls PrintLayers for the paths in order. With several paths
// it reports a failure and goes on to the next; with a single path the failure passes to the
// caller.
void PrintLayers(const std::string& path) {
  std::unique_ptr<Document> d = ReadImage(path);
  const size_t n = d->layerCount();
  std::printf("%s: %d x %d, %s, %d bits, %zu layer%s\n", path.c_str(), d->width(), d->height(),
              ColorModeName(d->mode()), d->depth(), n, n == 1 ? "" : "s");
  // The test comes before the decrement, so the unsigned index never wraps: three layers print as
  // 3, 2, 1, and none prints nothing.
  for (size_t i = n; i-- > 0;) {
    const Layer& l = d->layer(i);
    std::printf("  %zu  \"%s\"  opacity %d%%%s%s\n", i + 1, l.name().c_str(), l.opacity(),
                l.hasTransparency() ? ", transparency" : "", i == d->currentLayer() ? "  (current)" : "");
  }
}

}  // namespace

int ListLayers(const std::vector<std::string>& images) {
  if (images.empty()) UsageError("layers needs IMAGE", "layers");
  int code = kExitOk;
  for (const std::string& path : images) {
    try {
      PrintLayers(path);
    } catch (const HostFailure& f) {
      // One unreadable file does not hide the others.
      if (images.size() == 1) throw;
      // Flushed first so that listings already printed do not come out after the error message.
      std::fflush(stdout);
      Terminal::message(std::string("error: ") + f.what());
      // The first failure decides the exit code; later ones are only reported.
      if (code == kExitOk) code = f.code();
    }
  }
  return code;
}

}  // namespace plughost
