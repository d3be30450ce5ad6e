// Writes the image seeds of the reader fuzz targets into the folders beside
// it (fuzz_png_reader/ and so on) with plughost's own writers: small images
// of each mode and depth the writers make, layers, a JPEG taller than one
// band (restart markers), and files that only declare 30000 x 30000 pixels;
// with libtiff and libjpeg, tiled, planar and BigTIFF files and progressive
// JPEGs; and the seeds of the metadata target (fuzz_metadata/): JPEG, PNG
// and TIFF files with EXIF (turned, with a thumbnail, with orientations of
// other types and counts), XMP, ICC and IPTC blocks, and small hostile ones.
// Built against a build's libraries, from the repository's top folder:
//   g++ -std=c++20 fuzz/corpus/MakeImageSeeds.cpp -Ihost/app -Ihost/app/tests -Ihost/sdk \
//     build/host/app/tests/libplughost_test_support.a build/host/app/libplughost_core.a \
//     $(pkg-config --cflags --libs gtk+-3.0 lcms2 libdeflate libpng libtiff-4 zlib) -ljpeg -lutil \
//     -o /tmp/make-image-seeds && /tmp/make-image-seeds fuzz/corpus
#include <tiffio.h>

#include <fstream>
#include <string>

#include "Document.h"
#include "HostileFiles.h"
#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

using namespace plughost;
using namespace plughost::test;

// A 16 x 16 RGB TIFF written by libtiff: tiled, planar (one strip per
// sample) or BigTIFF, with a profile and XMP in its directory.
void WriteTiffKind(const std::string& path, bool tiled, bool planar, bool big) {
  TIFF* t = TIFFOpen(path.c_str(), big ? "w8" : "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
  const std::vector<uint8_t> icc = WideGamutProfile();
  TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
  const std::string xmp = XmpPacket(6);
  TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(xmp.size()), xmp.data());
  std::vector<uint8_t> pixels(16 * 16 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    TIFFWriteEncodedTile(t, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
  } else if (planar) {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    for (uint16_t s = 0; s < 3; ++s) TIFFWriteEncodedStrip(t, s, pixels.data() + s * 256, 256);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    for (uint32_t s = 0; s < 2; ++s) TIFFWriteEncodedStrip(t, s, pixels.data() + s * 384, 384);
  }
  TIFFWriteDirectory(t);
  TIFFClose(t);
}

// An EXIF block whose orientation entry has another type or count.
std::vector<uint8_t> ExifOrientationAs(uint16_t type, uint32_t count, std::vector<uint8_t> field) {
  std::vector<uint8_t> exif = HandWrittenExif(6, 16, 16);
  for (size_t i = 10; i + 12 <= exif.size(); i += 12) {
    if (exif[i] != 0x01 || exif[i + 1] != 0x12) continue;
    exif[i + 3] = static_cast<uint8_t>(type);
    for (int k = 0; k < 4; ++k) exif[i + 4 + k] = static_cast<uint8_t>(count >> (24 - 8 * k));
    std::copy(field.begin(), field.end(), exif.begin() + static_cast<std::ptrdiff_t>(i + 8));
  }
  return exif;
}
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
  WriteTiffKind(dir + "/fuzz_tiff_reader/tiled.tif", true, false, false);
  WriteTiffKind(dir + "/fuzz_tiff_reader/planar.tif", false, true, false);
  WriteTiffKind(dir + "/fuzz_tiff_reader/big.tif", false, false, true);
  std::ofstream(dir + "/fuzz_jpeg_reader/progressive.jpg", std::ios::binary) << JpegWithRepeatedScans(24, 16, 0, true);

  // The metadata target's seeds.
  const std::string meta = dir + "/fuzz_metadata/";
  auto picture = Gradient(ColorMode::RGB, 8, 16, 16, false);
  FixtureMetadata all{HandWrittenExif(6, 16, 16, true), WideGamutProfile(), IptcDatasets(), XmpPacket(6)};
  WriteJpegWithMetadata(meta + "all.jpg", *picture, all);
  WritePngWithMetadata(meta + "all.png", *picture, all);
  WriteTiffWithMetadata(meta + "all.tif", *picture, all, 6);
  FixtureMetadata bigProfile;
  bigProfile.icc = WideGamutProfile(3000);
  WriteJpegWithMetadata(meta + "profile-in-three-segments.jpg", *picture, bigProfile, 2500);
  WriteTiffKind(meta + "tiled.tif", true, false, false);
  WriteTiffKind(meta + "planar.tif", false, true, false);
  WriteTiffKind(meta + "big.tif", false, false, true);
  std::ofstream(meta + "progressive.jpg", std::ios::binary) << JpegWithRepeatedScans(24, 16, 0, true);
  std::ofstream(meta + "restarts.jpg", std::ios::binary) << JpegWithJunkInTheScan(48, 64, 1, 0);
  struct Odd {
    const char* name;
    std::vector<uint8_t> exif;
  } odd[] = {{"orientation-two-shorts.png", ExifOrientationAs(3, 2, {0, 6, 0, 6})},
             {"orientation-long.png", ExifOrientationAs(4, 1, {0, 0, 0, 6})},
             {"values-beyond-the-block.jpg", ExifWithValuesBeyondTheBlock(8, 1u << 20)}};
  for (const Odd& o : odd) {
    FixtureMetadata m;
    m.exif = o.exif;
    m.xmp = XmpPacket(6);
    const std::string name = o.name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) WritePngWithMetadata(meta + name, *picture, m);
    else WriteJpegWithMetadata(meta + name, *picture, m);
  }
  std::ofstream(meta + "xmp-compressed.png", std::ios::binary) << PngWithCompressedXmp(XmpFullOfOrientations(2000));
  std::ofstream(meta + "profiles.png", std::ios::binary) << PngWithManyProfiles(3, 4096);

  for (auto [format, name] : {std::pair{FileFormat::PNG, "fuzz_png_reader/declares-30000.png"},
                              std::pair{FileFormat::TIFF, "fuzz_tiff_reader/declares-30000.tif"},
                              std::pair{FileFormat::JPEG, "fuzz_jpeg_reader/declares-30000.jpg"}}) {
    std::ofstream(dir + "/" + name, std::ios::binary) << test::HeaderOnlyImage(format, 30000, 30000);
  }
  return 0;
}
