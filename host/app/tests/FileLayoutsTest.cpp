// Reading the less common layouts of PNG and TIFF files, written here
// directly through the libraries: interlaced and palette PNGs, tiled,
// planar, associated-alpha, min-is-white and palette TIFFs, ICC Lab.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <functional>

#include "HostFailure.h"
#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

// Writes small images whose samples come from formulas, reads them back through ReadImage and
// compares them with the same formulas, so no reference images are needed. WritePng and WriteTiff
// do the writing through libpng and libtiff; each test picks the layout and works out what the
// host should hold. Samples of 8 bits must come back unchanged, those of 16 bits scaled from
// 0..65535 to 0..32768. The size is a multiple of neither 8 nor 16, so interlace blocks and tiles
// are cut off at the edges.
constexpr uint32_t W = 19, H = 13;

// Channel, column and row have different weights, so swapped planes or axes give other values.
// Channel 1 at (2, 3) is 80 + 22 + 51 = 153.
uint32_t V8(int c, uint32_t x, uint32_t y) { return (c * 80 + x * 11 + y * 17) % 256; }
// Wraps at 16 bits: channel 3 at (18, 12) is 60000 + 52200 + 49200 = 161400, which leaves 30328.
uint32_t V16(int c, uint32_t x, uint32_t y) { return (c * 20000 + x * 2900 + y * 4100) % 65536; }

void WritePng(const std::string& path, int colorType, int depth, int interlace,
              const std::function<void(png_structp, png_infop)>& extra, int channels,
              const std::function<uint32_t(int, uint32_t, uint32_t)>& value, uint32_t w = W, uint32_t h = H) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to run between the IHDR and png_write_info, so that a palette or transparency set here is
  // written with the header, ahead of the image data.
  if (extra) extra(png, info);
  png_write_info(png, info);
  // Gives 7 for Adam7 and 1 without interlacing. Every pass is handed all the full rows, and
  // libpng picks out the pixels that belong to it.
  int passes = png_set_interlace_handling(png);
  // Sized for two bytes per sample; at 8 bits only the first half is used.
  std::vector<uint8_t> row(w * channels * 2);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) {
          uint32_t v = value(c, x, y);
          if (depth == 16) {
            // PNG stores 16-bit samples with the high byte first: 0x1234 becomes 0x12, 0x34.
            row[2 * (x * channels + c)] = static_cast<uint8_t>(v >> 8);
            row[2 * (x * channels + c) + 1] = static_cast<uint8_t>(v);
          } else {
            row[x * channels + c] = static_cast<uint8_t>(v);
          }
        }
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the file, which the tests read back straight afterwards.
  std::fclose(f);
}

TEST(FileLayouts, InterlacedAndPalettePng) {
  TempDir dir;
  WritePng(dir.file("i.png"), PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7, nullptr, 3, V16);
  auto d = ReadImage(dir.file("i.png"));
  ASSERT_EQ(d->depth(), 16);
  // The scaling rounds to nearest: 65535 gives 32768, 0 gives 0 and 20000 gives 10000. The largest
  // product plus 32767 is 2147483647, so it fits in 32 bits.
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(d->layer(0).sample(c, x, y), (V16(c, x, y) * 32768 + 32767) / 65535);

  png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  // One alpha per palette entry, which the reader has to turn into a fourth plane after red, green
  // and blue.
  png_byte alpha[4] = {255, 128, 0, 255};
  WritePng(
      dir.file("p.png"), PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE,
      [&](png_structp png, png_infop info) {
        png_set_PLTE(png, info, palette, 4);
        png_set_tRNS(png, info, alpha, 4, nullptr);
      },
      1, [](int, uint32_t x, uint32_t y) { return (x + y) % 4; });
  auto p = ReadImage(dir.file("p.png"));
  ASSERT_EQ(p->mode(), ColorMode::RGB);
  ASSERT_TRUE(p->layer(0).hasTransparency());
  // The palette index is (x + y) % 4. Pixel (0, 0) is entry 0, red; (1, 0) is entry 1, green with
  // alpha 128; (3, 0) is entry 3, whose blue is 30.
  EXPECT_EQ(p->layer(0).sample(0, 0, 0), 255u);
  EXPECT_EQ(p->layer(0).sample(1, 1, 0), 255u);
  EXPECT_EQ(p->layer(0).sample(3, 1, 0), 128u);
  EXPECT_EQ(p->layer(0).sample(2, 3, 0), 30u);
}

// Noisy samples with steps, so that every filter's predictions differ
// (Paeth's three choices among them).
uint32_t Noisy(int c, uint32_t x, uint32_t y) {
  // Unsigned arithmetic wraps by definition, so the noise is the same on each run and platform.
  uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ (static_cast<uint32_t>(c) * 97u);
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  // Up to 63 of noise plus a step of 0, 90 or 180 goes into both bytes, then low-byte noise is
  // added. The most is 243 * 257 + 255 = 62706, which still fits in 16 bits.
  return ((v >> 7) % 64 + ((x / 17 + y / 11) % 3) * 90) * 257 + (v & 0xFF);
}

// Plain PNGs (whose image data plughost inflates at once and unfilters
// itself) of every colour type and depth with each filter the format has:
// the samples are the written ones. Big enough for the encoder to keep
// zlib's full window.
TEST(FileLayouts, PlainPngsOfEveryFilterReadAsWritten) {
  TempDir dir;
  constexpr uint32_t kW = 301, kH = 140;
  // Each colour type is paired with its channel count, which WritePng does not work out itself.
  const int types[4][2] = {{PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_GRAY_ALPHA, 2}, {PNG_COLOR_TYPE_RGB, 3},
                           {PNG_COLOR_TYPE_RGB_ALPHA, 4}};
  const int filters[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  for (const auto& [type, channels] : types) {
    for (const int depth : {8, 16}) {
      for (const int filter : filters) {
        // At 8 bits the high byte of the noise is taken, so the steps between blocks survive.
        const auto value = [depth](int c, uint32_t x, uint32_t y) {
          return depth == 16 ? Noisy(c, x, y) : Noisy(c, x, y) >> 8;
        };
        const std::string path = dir.file("plain.png");
        WritePng(path, type, depth, PNG_INTERLACE_NONE,
                 [filter](png_structp png, png_infop) { png_set_filter(png, 0, filter); }, channels, value, kW, kH);
        auto d = ReadImage(path);
        const Layer& l = d->layer(0);
        ASSERT_EQ(l.width(), static_cast<int32_t>(kW));
        // The loops stop at the first wrong sample, so a file yields one failure and not up to 301
        // * 140 * 4 of them.
        bool same = true;
        for (uint32_t y = 0; y < kH && same; ++y)
          for (uint32_t x = 0; x < kW && same; ++x)
            for (int c = 0; c < channels && same; ++c) {
              const uint32_t v = value(c, x, y);
              same = l.sample(c, x, y) == (depth == 16 ? (v * 32768 + 32767) / 65535 : v);
            }
        // The filter is printed as libpng's mask bit, not as the filter number stored in the file:
        // Sub shows as 16.
        EXPECT_TRUE(same) << "type " << type << ", " << depth << " bits, filter " << filter;
      }
    }
  }
}

// A plain PNG whose image data is damaged is refused as libpng refuses it;
// one with a chunk after the image data reads as before.
TEST(FileLayouts, DamagedPlainPngsAreRefused) {
  TempDir dir;
  const std::string path = dir.file("in.png");
  WritePng(path, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, nullptr, 3,
           [](int c, uint32_t x, uint32_t y) { return Noisy(c, x, y) >> 8; }, 301, 140);
  const std::string good = ReadBytes(path);
  // Finds the type field of the first image data chunk. The four bytes before it are the chunk's
  // length, high byte first.
  const size_t idat = good.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const size_t length = (static_cast<uint8_t>(good[idat - 4]) << 24) | (static_cast<uint8_t>(good[idat - 3]) << 16) |
                        (static_cast<uint8_t>(good[idat - 2]) << 8) | static_cast<uint8_t>(good[idat - 1]);
  // Rebuilds that chunk around its present data with a matching CRC. The 12 bytes besides the data
  // are the length, the type and the CRC.
  auto crcFixed = [&](std::string bytes) {
    return bytes.replace(idat - 4, 12 + length, PngChunk("IDAT", bytes.substr(idat + 4, length)));
  };
  std::string badCrc = good;
  // Flips one bit in the middle of the compressed data and leaves the stored CRC alone, so the two
  // no longer agree.
  badCrc[idat + 4 + length / 2] ^= 0x10;
  const std::string badData = crcFixed(badCrc);  // the CRC right, the data not
  // Ends halfway through the chunk's data, so its CRC and everything after it are gone.
  const std::string truncated = good.substr(0, idat + 4 + length / 2);
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"a CRC", badCrc}, {"the zlib data", badData},
                                   {"the file's end", truncated}}) {
    WriteBytes(path, bytes);
    EXPECT_THROW(ReadImage(path), HostFailure) << name;
  }
  // A text chunk between the image data and the end: read by libpng.
  std::string text = good;
  // The closing IEND chunk has no data and takes 12 bytes, so this lands just before it. The
  // length 5 is given because the zero byte between keyword and text would otherwise end the
  // string.
  text.insert(text.size() - 12, PngChunk("tEXt", std::string("A\0abc", 5)));
  WriteBytes(path, text);
  auto d = ReadImage(path);
  EXPECT_EQ(d->layer(0).sample(1, 7, 9), Noisy(1, 7, 9) >> 8);
}

// One row of the parameterised test. The name becomes part of the test's name, so it may hold only
// letters and digits and must not repeat.
struct TiffLayout {
  const char* name;
  uint16_t photometric, bits, spp, planar;
  bool tiled;
  uint16_t extra;  // 0 none, else the EXTRASAMPLES value
};

// Writes V8 / V16 samples in the given layout.
void WriteTiff(const std::string& path, const TiffLayout& l) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
  if (l.extra) {
    // The extra sample is also counted in spp: RGB with alpha has spp 4 and one entry here.
    uint16_t e[1] = {l.extra};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, e);
  }
  if (l.photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> r(256), g(256), b(256);
    // Red rises and blue falls with the index, in the 16-bit values a TIFF colour map holds. Index
    // 10 gives red 2570 and blue 62965, which are 10 and 245 at 8 bits.
    for (int i = 0; i < 256; ++i) r[i] = static_cast<uint16_t>(i * 257), g[i] = 0, b[i] = static_cast<uint16_t>(65535 - i * 257);
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  const bool separate = l.planar == PLANARCONFIG_SEPARATE;
  // With separate planes a buffer holds one channel only, and the whole image is written once per
  // plane.
  const int perPixel = separate ? 1 : l.spp;
  auto sample = [&](int c, uint32_t x, uint32_t y) { return l.bits == 16 ? V16(c, x, y) : V8(c, x, y); };
  // Fills a w x h block starting at (x0, y0) of the image. Positions beyond the edge become 0: in
  // the tile at x 16 only columns 16 to 18 are image.
  auto fill = [&](uint8_t* buf, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, int plane) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (int k = 0; k < perPixel; ++k) {
          int c = separate ? plane : k;
          uint32_t v = (x0 + x < W && y0 + y < H) ? sample(c, x0 + x, y0 + y) : 0;
          size_t i = (static_cast<size_t>(y) * w + x) * perPixel + k;
          // Stored in the machine's own byte order, which libtiff expects in its buffers, unlike
          // the bytes split by hand for PNG.
          if (l.bits == 16) reinterpret_cast<uint16_t*>(buf)[i] = static_cast<uint16_t>(v);
          else buf[i] = static_cast<uint8_t>(v);
        }
  };
  const int planes = separate ? l.spp : 1;
  if (l.tiled) {
    // TIFF wants tile sides in multiples of 16. The image takes two tiles across and one down.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // The size follows from the depth, samples, planar setting and tile sides, so those tags must
    // be set before it is asked for.
    std::vector<uint8_t> buf(static_cast<size_t>(TIFFTileSize(t)));
    for (int p = 0; p < planes; ++p)
      for (uint32_t ty = 0; ty < H; ty += 16)
        for (uint32_t tx = 0; tx < W; tx += 16) {
          fill(buf.data(), tx, ty, 16, 16, p);
          TIFFWriteTile(t, buf.data(), tx, ty, 0, static_cast<uint16_t>(p));
        }
  } else {
    std::vector<uint8_t> buf(static_cast<size_t>(TIFFScanlineSize(t)));
    for (int p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < H; ++y) {
        fill(buf.data(), 0, y, W, 1, p);
        TIFFWriteScanline(t, buf.data(), y, static_cast<uint16_t>(p));
      }
  }
  // Writes out the directory with the tags; until then the file cannot be read.
  TIFFClose(t);
}

class TiffLayouts : public ::testing::TestWithParam<TiffLayout> {};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const TiffLayout& l, std::ostream* os) { *os << l.name; }

TEST_P(TiffLayouts, ReadAsTheHostExpects) {
  const TiffLayout& l = GetParam();
  TempDir dir;
  WriteTiff(dir.file("t.tif"), l);
  auto d = ReadImage(dir.file("t.tif"));
  const Layer& layer = d->layer(0);
  const bool deep = l.bits == 16;
  const uint32_t amax = deep ? 65535 : 255;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      auto raw = [&](int c) { return deep ? V16(c, x, y) : V8(c, x, y); };
      auto host = [&](uint32_t v) { return deep ? (v * 32768 + 32767) / 65535 : v; };
      // The colour planes come first, so this count is also the index of the alpha plane when
      // there is one.
      int colour = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
      if (l.photometric == PHOTOMETRIC_PALETTE) {
        // The samples are palette indices, and the map above turns index i into red i and blue 255
        // - i.
        uint32_t i = raw(0);
        ASSERT_EQ(layer.sample(0, x, y), i);
        ASSERT_EQ(layer.sample(2, x, y), 255 - i);
        continue;
      }
      uint32_t a = l.extra ? raw(colour) : amax;
      for (int c = 0; c < colour; ++c) {
        uint32_t v = raw(c);
        // Zero means white in this layout, so the host's value is the complement: 0 becomes 255.
        if (l.photometric == PHOTOMETRIC_MINISWHITE) v = amax - v;
        // Undoes the multiplication by alpha, rounded: 80 under alpha 240 gives 85. The pattern is
        // not truly premultiplied, so colour may exceed alpha and is capped: 17 under alpha 1
        // would be 4335 and becomes 255. Alpha 0 and full alpha leave the value alone.
        if (l.extra == EXTRASAMPLE_ASSOCALPHA && a > 0 && a < amax) v = std::min(amax, (v * amax + a / 2) / a);
        ASSERT_EQ(layer.sample(c, x, y), host(v)) << l.name << " plane " << c << " at " << x << "," << y;
      }
      if (l.extra) {
        ASSERT_EQ(layer.sample(colour, x, y), host(a));
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffLayouts,
    ::testing::Values(TiffLayout{"TiledRgb16", PHOTOMETRIC_RGB, 16, 3, PLANARCONFIG_CONTIG, true, 0},
                      TiffLayout{"PlanarRgba8", PHOTOMETRIC_RGB, 8, 4, PLANARCONFIG_SEPARATE, false, EXTRASAMPLE_UNASSALPHA},
                      TiffLayout{"TiledPlanarGreyAlpha16", PHOTOMETRIC_MINISBLACK, 16, 2, PLANARCONFIG_SEPARATE, true, EXTRASAMPLE_UNASSALPHA},
                      TiffLayout{"AssociatedAlpha8", PHOTOMETRIC_RGB, 8, 4, PLANARCONFIG_CONTIG, false, EXTRASAMPLE_ASSOCALPHA},
                      TiffLayout{"MinIsWhite8", PHOTOMETRIC_MINISWHITE, 8, 1, PLANARCONFIG_CONTIG, false, 0},
                      TiffLayout{"Palette8", PHOTOMETRIC_PALETTE, 8, 1, PLANARCONFIG_CONTIG, false, 0}),
    [](const ::testing::TestParamInfo<TiffLayout>& i) { return std::string(i.param.name); });

TEST(FileLayouts, IccLabTiff) {
  TempDir dir;
  TIFF* t = TIFFOpen(dir.file("lab.tif").c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_ICCLAB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // ICC Lab keeps a* and b* unsigned, with the neutral value at 32768.
  uint16_t row[6] = {65535, 32768, 32768, 0, 0, 65535};  // white; black with a* -128, b* +128
  TIFFWriteScanline(t, row, 0, 0);
  TIFFClose(t);
  auto d = ReadImage(dir.file("lab.tif"));
  ASSERT_EQ(d->mode(), ColorMode::Lab);
  const Layer& l = d->layer(0);
  // The usual 16-bit scaling applies to all three planes: 65535 becomes 32768, and the neutral
  // 32768 becomes 16384, the middle of the host's range.
  EXPECT_EQ(l.sample(0, 0, 0), 32768u);
  EXPECT_EQ(l.sample(1, 0, 0), 16384u);
  EXPECT_EQ(l.sample(2, 0, 0), 16384u);
  EXPECT_EQ(l.sample(0, 1, 0), 0u);
  EXPECT_EQ(l.sample(1, 1, 0), 0u);
  EXPECT_EQ(l.sample(2, 1, 0), 32768u);
}

}  // namespace
}  // namespace plughost::test
