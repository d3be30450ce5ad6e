// Writes the image seeds of the reader fuzz targets into the folders beside
// it (fuzz_png_reader/ and so on) with plughost's own writers: small images
// of each mode and depth the writers make, layers, a JPEG taller than one
// band (restart markers), and files that only declare 30000 x 30000 pixels.
// Built against a build's libraries, from the repository's top folder:
//   g++ -std=c++20 fuzz/corpus/MakeImageSeeds.cpp -Ihost/app -Ihost/app/tests -Ihost/sdk \
//     build/host/app/tests/libplughost_test_support.a build/host/app/libplughost_core.a \
//     $(pkg-config --cflags --libs gtk+-3.0 lcms2 libdeflate libpng libtiff-4 zlib) -ljpeg -lutil \
//     -o /tmp/make-image-seeds && /tmp/make-image-seeds fuzz/corpus
#include <fstream>
#include <string>

#include "Document.h"
#include "ImageFile.h"
#include "TestSupport.h"

using namespace plughost;
std::unique_ptr<Document> Gradient(ColorMode mode, int depth, int w, int h, bool alpha, int layers = 1) {
  auto doc = std::make_unique<Document>(w, h, mode, depth);
  for (int l = 0; l < layers; ++l) {
    Layer& layer = doc->addLayer(l == 0 ? "Background" : "Layer " + std::to_string(l + 1), alpha);
    const uint32_t max = layer.maxValue();
    for (int p = 0; p < layer.planeCount(); ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) layer.setSample(p, x, y, (max * ((x * (p + 1) + y * 3 + l * 7) % (w + h))) / (w + h));
    if (l > 0) layer.setOpacity(60);
  }
  return doc;
}
int main(int, char** argv) {
  const std::string dir = argv[1];
  WriteOptions none; none.tiffCompression = TiffCompression::None;
  WriteOptions q50; q50.jpegQuality = 50;
  WriteImage(*Gradient(ColorMode::RGB, 8, 8, 8, false), dir + "/fuzz_png_reader/rgb8.png");
  WriteImage(*Gradient(ColorMode::RGB, 16, 5, 7, true), dir + "/fuzz_png_reader/rgba16.png");
  WriteImage(*Gradient(ColorMode::Grey, 8, 9, 3, false), dir + "/fuzz_png_reader/grey8.png");
  WriteImage(*Gradient(ColorMode::Grey, 16, 4, 4, true), dir + "/fuzz_png_reader/grey-alpha16.png");
  WriteImage(*Gradient(ColorMode::RGB, 8, 8, 8, false), dir + "/fuzz_tiff_reader/rgb8.tif");
  WriteImage(*Gradient(ColorMode::Lab, 16, 6, 5, false), dir + "/fuzz_tiff_reader/lab16.tif");
  WriteImage(*Gradient(ColorMode::Grey, 16, 7, 3, true), dir + "/fuzz_tiff_reader/grey-alpha16.tif", none);
  WriteImage(*Gradient(ColorMode::RGB, 8, 4, 4, true, 2), dir + "/fuzz_tiff_reader/two-layers.tif");
  WriteImage(*Gradient(ColorMode::RGB, 8, 16, 16, false), dir + "/fuzz_jpeg_reader/colour.jpg");
  WriteImage(*Gradient(ColorMode::Grey, 8, 9, 9, false), dir + "/fuzz_jpeg_reader/grey.jpg");
  WriteImage(*Gradient(ColorMode::RGB, 8, 16, 300, false), dir + "/fuzz_jpeg_reader/bands-420.jpg", q50);
  for (auto [format, name] : {std::pair{FileFormat::PNG, "fuzz_png_reader/declares-30000.png"},
                              std::pair{FileFormat::TIFF, "fuzz_tiff_reader/declares-30000.tif"},
                              std::pair{FileFormat::JPEG, "fuzz_jpeg_reader/declares-30000.jpg"}}) {
    std::ofstream(dir + "/" + name, std::ios::binary) << test::HeaderOnlyImage(format, 30000, 30000);
  }
  return 0;
}
