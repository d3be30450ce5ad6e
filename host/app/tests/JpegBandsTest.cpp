// JPEG files read and written in bands of rows on worker threads: the
// pixels are those of one libjpeg decoding of the whole file, for every
// chroma sampling and restart interval, and a written file is byte for
// byte libjpeg's own encoding of the whole image with a restart marker
// after every row of MCUs.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <random>
#include <vector>

#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

// Checks the banded JPEG reader and writer against plain libjpeg. Photo makes repeatable pixels,
// and Encode turns them into a file with the sampling and restarts that a JpegLayout asks for. For
// reading, that file goes both through ReadImage, under several thread counts, and through Decode,
// and the samples must be equal. For writing, the output of WriteImage must equal that of Encode
// byte for byte. Both comparisons are exact, so the two sides have to use the same libjpeg and the
// same settings.
struct JpegLayout {
  const char* name;
  int components;
  int hSamp, vSamp;     // of the luma component
  int restartRows;      // restart_in_rows, or
  int restartInterval;  // restart_interval in MCUs
  bool progressive;
};

// Smooth gradients with noise, interleaved.
std::vector<uint8_t> Photo(uint32_t w, uint32_t h, int components, uint32_t seed) {
  // A fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * components);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        // Each component gets its own slope, so swapped components would show. For component 0, x
        // = 100 and y = 10 give 350 % 230 = 120 before the noise. The wrap at 230 adds hard edges
        // to the gradients. The value stays between -12 and 241, so it is the lower bound of the
        // clamp that matters.
        int v = static_cast<int>((x * (3 + c) + y * (5 - c)) % 230) + noise(rng);
        px[(static_cast<size_t>(y) * w + x) * components + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return px;
}

std::string Encode(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, const JpegLayout& l, int quality) {
  const size_t rowBytes = static_cast<size_t>(w) * l.components;
  const auto row = [&](uint32_t y, uint8_t* out) { std::copy_n(px.begin() + y * rowBytes, rowBytes, out); };
  return LibjpegEncode(w, h, l.components, row, [&](jpeg_compress_struct& c) {
    jpeg_set_quality(&c, quality, TRUE);
    // A grey file has a single component, so the sampling factors are left alone and the layout's
    // values have no effect.
    if (l.components == 3) {
      c.comp_info[0].h_samp_factor = l.hSamp;
      c.comp_info[0].v_samp_factor = l.vSamp;
    }
    // In libjpeg a restart_in_rows above 0 takes precedence and replaces restart_interval, so a
    // layout that counts in MCUs has to leave restartRows at 0.
    c.restart_in_rows = l.restartRows;
    c.restart_interval = static_cast<unsigned>(l.restartInterval);
    if (l.progressive) jpeg_simple_progression(&c);
  });
}

// One libjpeg decoding of the whole file, interleaved.
std::vector<uint8_t> Decode(const std::string& bytes, int components) {
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  // The error manager has to be in place before the decompressor is created, because creating it
  // can already report an error. The standard one ends the process on a fatal error, so this is
  // only for files that Encode has made.
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  // libjpeg reads from this buffer without copying it, so the string must outlive the decoding.
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&d, TRUE);
  // Takes effect only between reading the header and starting to decompress. It also fixes the
  // bytes per pixel, which must equal components or the rows would not fit px.
  d.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> px(static_cast<size_t>(d.output_width) * d.output_height * components);
  // libjpeg advances output_scanline itself with each row it delivers, which both ends the loop
  // and places the next row.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = px.data() + static_cast<size_t>(d.output_scanline) * d.output_width * components;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return px;
}

// The layer's samples, interleaved.
std::vector<uint8_t> Interleaved(const Layer& l) {
  // Colour planes only, without any alpha. Samples are cut to a byte, so the layer must be 8 bits
  // deep.
  const int n = l.colorPlanes();
  std::vector<uint8_t> px(static_cast<size_t>(l.width()) * l.height() * n);
  for (int32_t y = 0; y < l.height(); ++y)
    for (int32_t x = 0; x < l.width(); ++x)
      for (int c = 0; c < n; ++c)
        px[(static_cast<size_t>(y) * l.width() + x) * n + c] = static_cast<uint8_t>(l.sample(c, x, y));
  return px;
}

class JpegLayouts : public ::testing::TestWithParam<JpegLayout> {};

void PrintTo(const JpegLayout& l, std::ostream* os) { *os << l.name; }

TEST_P(JpegLayouts, ReadAsOneDecodingOfTheWholeFile) {
  const JpegLayout& l = GetParam();
  TempDir dir;
  // With 16 x 16 MCUs this is 19 by 70 of them, the last column 13 pixels wide and the last row 5
  // high.
  const uint32_t w = 301, h = 1109;  // not whole MCUs either way
  const std::string bytes = Encode(Photo(w, h, l.components, 4), w, h, l, 88);
  WriteBytes(dir.file("in.jpg"), bytes);
  const std::vector<uint8_t> expected = Decode(bytes, l.components);
  for (int threads : {1, 2, 7}) {
    // Made anew in each pass, ahead of the read it is meant for.
    WorkerThreadCount count(threads);
    auto doc = ReadImage(dir.file("in.jpg"));
    ASSERT_EQ(doc->layer(0).colorPlanes(), l.components);
    EXPECT_TRUE(Interleaved(doc->layer(0)) == expected) << l.name << " on " << threads << " threads";
  }
}

// The interval of 7 MCUs does not divide a row of 19, so most restarts fall inside a row and line
// up with a row's start only every 7 rows. Layouts without restarts offer no marker to begin a
// band at, and the progressive one spreads each row over several scans. The names become part of
// the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegLayouts,
    ::testing::Values(JpegLayout{"Ycc420RestartEachRow", 3, 2, 2, 1, 0, false},
                      JpegLayout{"Ycc422RestartEvery3Rows", 3, 2, 1, 3, 0, false},
                      JpegLayout{"Ycc444RestartEvery2Rows", 3, 1, 1, 2, 0, false},
                      JpegLayout{"Ycc420RestartAcrossRows", 3, 2, 2, 0, 7, false},
                      JpegLayout{"GreyRestartEachRow", 1, 1, 1, 1, 0, false},
                      JpegLayout{"Ycc420NoRestarts", 3, 2, 2, 0, 0, false},
                      JpegLayout{"GreyNoRestarts", 1, 1, 1, 0, 0, false},
                      JpegLayout{"Ycc420ProgressiveRestarts", 3, 2, 2, 1, 0, true}),
    [](const ::testing::TestParamInfo<JpegLayout>& i) { return std::string(i.param.name); });

TEST(JpegBands, WrittenFilesAreLibjpegsOwnWithARestartMarkerAfterEachRowOfMcus) {
  TempDir dir;
  // In colour this is 82 rows of 16 x 16 MCUs, the last one 5 pixels high. Restart markers are
  // numbered 0 to 7 in a cycle, so bands joined with the wrong numbers would differ from libjpeg's
  // file.
  const uint32_t w = 517, h = 1301;
  for (int components : {3, 1}) {
    const std::vector<uint8_t> px = Photo(w, h, components, 9);
    Document doc(static_cast<int32_t>(w), static_cast<int32_t>(h), components == 1 ? ColorMode::Grey : ColorMode::RGB, 8);
    Layer& l = doc.addLayer("Background", false);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < components; ++c)
          l.setSample(c, static_cast<int32_t>(x), static_cast<int32_t>(y), px[(static_cast<size_t>(y) * w + x) * components + c]);
    WriteImage(doc, dir.file("out.jpg"), WriteOptions{85});
    // The quality must be the 85 given to WriteImage, since the quantisation tables are part of
    // the file. Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
    EXPECT_TRUE(ReadBytes(dir.file("out.jpg")) == Encode(px, w, h, JpegLayout{"", components, 2, 2, 1, 0, false}, 85))
        << components << " components";
  }
}

}  // namespace
}  // namespace plughost::test
