// Image files stay what they were: files that earlier versions of plughost
// wrote (files/earlier/, one-row TIFF strips and libpng's own compression)
// read to the same pixels, small JPEG output keeps its bytes, and every file
// is the same for any number of worker threads.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "ImageFile.h"
#include "SampleRows.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

std::string Earlier(const std::string& name) { return std::string(HOST_TEST_FILES) + "/earlier/" + name; }

uint64_t PixelHash(const Layer& l) {
  uint64_t h = 1469598103934665603ull;
  for (int p = 0; p < l.planeCount(); ++p)
    for (int32_t y = 0; y < l.height(); ++y)
      for (int32_t x = 0; x < l.width(); ++x) {
        h ^= l.sample(p, x, y);
        h *= 1099511628211ull;
      }
  return h;
}

// The documents the earlier files were written from: 24 x 16 test
// documents, seeds 100 and up in this order.
struct EarlierFile {
  const char* name;
  ColorMode mode;
  int depth;
  bool alpha;
  uint32_t seed;
};

const EarlierFile kLossless[] = {
    {"rgb8.tif", ColorMode::RGB, 8, false, 100},    {"rgb16a.tif", ColorMode::RGB, 16, true, 101},
    {"grey8a.tif", ColorMode::Grey, 8, true, 102},  {"grey16.tif", ColorMode::Grey, 16, false, 103},
    {"lab8a.tif", ColorMode::Lab, 8, true, 104},    {"lab16.tif", ColorMode::Lab, 16, false, 105},
    {"rgb8a.png", ColorMode::RGB, 8, true, 107},    {"rgb16.png", ColorMode::RGB, 16, false, 108},
    {"grey8.png", ColorMode::Grey, 8, false, 109},  {"grey16a.png", ColorMode::Grey, 16, true, 110},
};

// Smooth 40 x 24 documents with a checker pattern, written as JPEG at
// quality 90.
std::unique_ptr<Document> JpegSource(ColorMode mode, int depth, bool alpha) {
  auto doc = std::make_unique<Document>(40, 24, mode, depth);
  Layer& l = doc->addLayer("Background", alpha);
  const uint32_t max = l.maxValue();
  for (int p = 0; p < l.planeCount(); ++p)
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 40; ++x)
        l.setSample(p, x, y, ((x * 6 + y * 4 + p * 40 + ((x / 8 + y / 6) % 2) * 60) % 256) * max / 255);
  return doc;
}

struct EarlierJpeg {
  const char* name;
  ColorMode mode;
  int depth;
  bool alpha;
  uint64_t decoded;  // the pixel hash the earlier reader gave
  // The file the document is written as now. Colour at quality 90 and
  // above has been written with full chroma resolution (4:4:4) since the
  // earlier files were made, so those bytes were pinned anew.
  const char* written;
};

const EarlierJpeg kJpegs[] = {
    {"rgb8.jpg", ColorMode::RGB, 8, false, 8306060568878380164ull, "rgb8-444.jpg"},
    {"grey8.jpg", ColorMode::Grey, 8, false, 7115032432329975801ull, "grey8.jpg"},
    {"rgb16a.jpg", ColorMode::RGB, 16, true, 5843348868107068185ull, "rgb16a-444.jpg"},
};

TEST(FileStability, EarlierFilesReadToTheSamePixels) {
  for (int threads : {1, 4}) {
    WorkerThreadCount count(threads);
    for (const EarlierFile& f : kLossless) {
      auto expected = MakeTestDocument(f.mode, f.depth, 24, 16, f.alpha, f.seed);
      auto doc = ReadImage(Earlier(f.name));
      EXPECT_EQ(doc->mode(), f.mode) << f.name;
      ASSERT_EQ(doc->layerCount(), 1u) << f.name;
      EXPECT_EQ(FirstDifference(doc->layer(0), expected->layer(0)), "") << f.name;
    }
    auto layers = ReadImage(Earlier("layers.tif"));
    ASSERT_EQ(layers->layerCount(), 2u);
    EXPECT_EQ(FirstDifference(layers->layer(0), MakeTestDocument(ColorMode::RGB, 8, 24, 16, false, 106)->layer(0)), "");
    const Layer& top = layers->layer(1);
    EXPECT_EQ(top.name(), "Glow");
    EXPECT_EQ(top.opacity(), 35);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        for (int p = 0; p < 3; ++p) ASSERT_EQ(top.sample(p, x, y), static_cast<uint32_t>((x * 10 + y * 7 + p * 50) % 256));
        ASSERT_EQ(top.sample(3, x, y), static_cast<uint32_t>((x * 11 + y * 3) % 256));
      }
    for (const EarlierJpeg& j : kJpegs) EXPECT_EQ(PixelHash(ReadImage(Earlier(j.name))->layer(0)), j.decoded) << j.name;
    // The shipped photograph, as the earlier reader decoded it.
    EXPECT_EQ(PixelHash(ReadImage(std::string(SAMPLES_DIR) + "/building.jpg")->layer(0)), 12331075526512516000ull);
  }
}

// Images of one band keep their bytes; larger ones get restart markers and
// keep their pixels (JpegBandsTest).
TEST(FileStability, JpegOutputKeepsItsBytes) {
  TempDir dir;
  for (const EarlierJpeg& j : kJpegs) {
    WriteImage(*JpegSource(j.mode, j.depth, j.alpha), dir.file(j.name), WriteOptions{90});
    EXPECT_EQ(ReadBytes(dir.file(j.name)), ReadBytes(Earlier(j.written))) << j.name;
  }
}

// The size of the PNG file libpng writes with its own filters and
// compression, as plughost wrote them before.
size_t LibpngSize(const Layer& l, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  const int channels = l.planeCount(), bytes = l.depth() / 8;
  static const int types[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, l.width(), l.height(), l.depth(), types[channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(l.width()) * channels * bytes);
  for (int32_t y = 0; y < l.height(); ++y) {
    for (int32_t x = 0; x < l.width(); ++x)
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = l.depth() == 16 ? ToFile16(l.sample(c, x, y)) : l.sample(c, x, y);
        uint8_t* p = &row[(static_cast<size_t>(x) * channels + c) * bytes];
        if (bytes == 2) p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v);
        else p[0] = static_cast<uint8_t>(v);
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ReadBytes(path).size();
}

// Photographs and graphics in PNG keep their size within a tenth of what
// libpng's own compression made of them.
TEST(FileStability, PngFilesStayWithinATenthOfLibpngsSize) {
  TempDir dir;
  auto photo = ReadImage(std::string(SAMPLES_DIR) + "/building.jpg");
  // Flat areas, a gradient and a small repeating figure, as in a chart.
  auto chart = std::make_unique<Document>(900, 600, ColorMode::RGB, 8);
  Layer& c = chart->addLayer("Background", true);
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 900; ++x) {
      const bool ink = (x % 37) < 30 && (y % 23) < 18 && ((x % 37) * 7 + (y % 23) * 13) % 11 < 3 && (y / 150) % 2 == 0;
      const bool ramp = (y / 150) % 2 == 1 && x / 300 == 1;
      c.setSample(0, x, y, ink ? 20 : ramp ? x % 256 : (x / 300) * 60 + 30);
      c.setSample(1, x, y, ink ? 20 : ramp ? y % 256 : (y / 200) * 50 + 20);
      c.setSample(2, x, y, ink ? 30 : 200);
      c.setSample(3, x, y, x < 100 ? 128 : 255);
    }
  const struct {
    const char* name;
    std::unique_ptr<Document> doc;
  } cases[] = {{"photo", photo->clone()},
               {"photo16", ConvertDocument(*photo, ColorMode::RGB, 16)},
               {"grey photo", ConvertDocument(*photo, ColorMode::Grey, 8)},
               {"chart", chart->clone()}};
  for (const auto& k : cases) {
    WriteImage(*k.doc, dir.file("ours.png"));
    const size_t ours = ReadBytes(dir.file("ours.png")).size();
    const size_t libpng = LibpngSize(k.doc->layer(0), dir.file("libpng.png"));
    EXPECT_LE(ours * 10, libpng * 11) << k.name << ": " << ours << " bytes, libpng " << libpng;
  }
}

// Large enough for many strips and compressed pieces.
struct ThreadCase {
  const char* ext;
  ColorMode mode;
  int depth;
  bool alpha;
  int layers;
};

TEST(FileStability, FilesAreTheSameForAnyNumberOfThreads) {
  const ThreadCase cases[] = {
      {"tif", ColorMode::RGB, 8, false, 1}, {"tif", ColorMode::RGB, 16, true, 1}, {"tif", ColorMode::Lab, 16, false, 2},
      {"tif", ColorMode::Grey, 8, true, 1}, {"png", ColorMode::RGB, 8, true, 1},  {"png", ColorMode::Grey, 16, false, 1},
      {"png", ColorMode::RGB, 16, false, 1}, {"jpg", ColorMode::RGB, 8, false, 1},
  };
  TempDir dir;
  for (const ThreadCase& c : cases) {
    auto doc = MakeTestDocument(c.mode, c.depth, 1031, 707, c.alpha, 3);
    for (int l = 1; l < c.layers; ++l) doc->addLayer("Layer " + std::to_string(l + 1), true).setSample(0, 5, 5, 99);
    const std::string what = std::string(c.ext) + " " + ColorModeName(c.mode) + " " + std::to_string(c.depth);
    std::string first;
    uint64_t firstPixels = 0;
    for (int threads : {1, 3, 8, 13}) {
      WorkerThreadCount count(threads);
      const std::string path = dir.file("t" + std::to_string(threads) + "." + c.ext);
      WriteImage(*doc, path);
      const std::string bytes = ReadBytes(path);
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << what << " on " << threads << " threads";
      auto back = ReadImage(path);
      ASSERT_EQ(back->layerCount(), static_cast<size_t>(c.layers)) << what;
      if (!firstPixels) firstPixels = PixelHash(back->layer(0));
      EXPECT_EQ(PixelHash(back->layer(0)), firstPixels) << what << " read on " << threads << " threads";
      if (std::string(c.ext) == "jpg") continue;
      for (int l = 0; l < c.layers; ++l)
        EXPECT_EQ(FirstDifference(back->layer(l), doc->layer(l)), "") << what << " on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace plughost::test
