// Image files: lossless round trips of every mode the formats hold, layers
// in TIFF, 16-bit scaling, damaged files, and atomic output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "HostFailure.h"
#include "ImageCodecs.h"
#include "ImageFile.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

// Writes small documents into a temporary folder with WriteImage, reads them back with ReadImage
// and compares the layers. The RoundTrip table feeds one parameterised test; the plain tests after
// it cover what a table does not: layer stacks, flattening, colour conversion, broken inputs and
// failing writes. Refusals are expected as HostFailure, mostly checked by exit code. Each test
// that touches files makes its own TempDir, so the order of the tests does not matter.
// WriteIsAtomic also changes limits of the whole process and puts them back before it asserts.
struct RoundTrip {
  const char* ext;
  ColorMode mode;
  int depth;
  bool alpha;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RoundTrip's namespace;
// without it a failing case is shown as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.ext << " " << ColorModeName(c.mode) << " " << c.depth << (c.alpha ? " alpha" : "");
}

class LosslessRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LosslessRoundTrip, PixelsComeBackExactly) {
  const RoundTrip c = GetParam();
  TempDir dir;
  auto doc = MakeTestDocument(c.mode, c.depth, 37, 23, c.alpha, 11);
  std::string path = dir.file(std::string("img.") + c.ext);
  WriteImage(*doc, path);
  auto back = ReadImage(path);
  EXPECT_EQ(back->mode(), c.mode);
  EXPECT_EQ(back->depth(), c.depth);
  // Must stop the test here on a mismatch, since the next line takes layer 0 for granted.
  ASSERT_EQ(back->layerCount(), 1u);
  EXPECT_EQ(FirstDifference(back->layer(0), doc->layer(0)), "");
}

// JPEG is absent because it is lossy, and Lab appears only with TIFF because a PNG turns it into
// RGB (see LabGoesToRgbInFlatFormats). Both spellings, tif and tiff, are used.
INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessRoundTrip,
    ::testing::Values(RoundTrip{"png", ColorMode::Grey, 8, false}, RoundTrip{"png", ColorMode::Grey, 16, true},
                      RoundTrip{"png", ColorMode::RGB, 8, true}, RoundTrip{"png", ColorMode::RGB, 16, false},
                      RoundTrip{"tif", ColorMode::Grey, 8, true}, RoundTrip{"tiff", ColorMode::Grey, 16, false},
                      RoundTrip{"tif", ColorMode::RGB, 8, false}, RoundTrip{"tif", ColorMode::RGB, 16, true},
                      RoundTrip{"tif", ColorMode::Lab, 8, true}, RoundTrip{"tif", ColorMode::Lab, 16, false}));

// A PNG of any size is written: images of a row or a column of a few bytes
// leave parts of the image data empty (the last piece of a tall column, a
// single pixel).
TEST(ImageFile, PngOfAnySizeIsWritten) {
  struct Size {
    ColorMode mode;
    int depth;
    bool alpha;
    // 262145 rows is 2^18 + 1. An 8-bit grey row of one pixel takes 2 bytes in a PNG, its filter
    // byte included, so that column has 524290 bytes of image data, 2 more than 512 KiB.
    int32_t width, height;
  } sizes[] = {{ColorMode::Grey, 8, false, 1, 1},      {ColorMode::Grey, 16, false, 1, 1},
               {ColorMode::Grey, 8, true, 1, 1},       {ColorMode::RGB, 8, false, 1, 1},
               {ColorMode::Grey, 8, false, 1, 262145}, {ColorMode::Grey, 8, false, 3, 2}};
  TempDir dir;
  for (const Size& c : sizes) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + ColorModeName(c.mode) + " " +
                 std::to_string(c.depth) + (c.alpha ? " alpha" : ""));
    auto doc = MakeTestDocument(c.mode, c.depth, c.width, c.height, c.alpha, 5);
    // Caught inside the loop, so that a size that fails is reported and the remaining sizes still
    // run.
    try {
      WriteImage(*doc, dir.file("small.png"));
      EXPECT_EQ(FirstDifference(ReadImage(dir.file("small.png"))->layer(0), doc->layer(0)), "");
    } catch (const HostFailure& f) {
      ADD_FAILURE() << f.what();
    }
  }
}

TEST(ImageFile, SixteenBitFileScaleRoundTripsEveryValue) {
  // Covers the whole 0 to 32768 scale of the 16-bit samples. Only this direction can be exact:
  // 65536 file values do not fit into 32769 sample values. ASSERT ends the loop at the first wrong
  // value.
  for (uint32_t v = 0; v <= 32768; ++v) ASSERT_EQ(FromFile16(ToFile16(v)), v) << v;
  EXPECT_EQ(ToFile16(32768), 65535u);
  EXPECT_EQ(FromFile16(65535), 32768u);
}

TEST(ImageFile, TiffKeepsLayers) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 16, 20, 10, false, 1);
  Layer& top = doc->addLayer("Glow", true);
  top.setOpacity(35);
  top.setSample(0, 3, 3, 12345);
  WriteImage(*doc, dir.file("l.tif"));
  auto back = ReadImage(dir.file("l.tif"));
  ASSERT_EQ(back->layerCount(), 2u);
  EXPECT_EQ(back->layer(0).name(), "Background");
  EXPECT_EQ(back->layer(1).name(), "Glow");
  EXPECT_EQ(back->layer(1).opacity(), 35);
  EXPECT_EQ(FirstDifference(back->layer(1), doc->layer(1)), "");
  // The current layer is kept too, also when it is not the top one.
  EXPECT_EQ(back->currentLayer(), 1u);
  // With layer 0 current, a reader that simply picked the top layer would fail here, though it
  // would pass the check above.
  doc->setCurrentLayer(0);
  WriteImage(*doc, dir.file("l0.tif"));
  EXPECT_EQ(ReadImage(dir.file("l0.tif"))->currentLayer(), 0u);
}

// Neither layer has transparency, so the top layer's opacity of 50 alone decides the mix: 0 under
// 255 gives 127.5, rounded up to 128, and 200 under 100 gives 150. The flat file must come back as
// one opaque layer.
TEST(ImageFile, FlatFormatsGetTheComposite) {
  TempDir dir;
  Document doc(2, 1, ColorMode::Grey, 8);
  Layer& bottom = doc.addLayer("b", false);
  bottom.setSample(0, 0, 0, 0);
  bottom.setSample(0, 1, 0, 200);
  Layer& top = doc.addLayer("t", false);
  top.setOpacity(50);
  top.setSample(0, 0, 0, 255);
  top.setSample(0, 1, 0, 100);
  WriteImage(doc, dir.file("flat.png"));
  auto back = ReadImage(dir.file("flat.png"));
  ASSERT_EQ(back->layerCount(), 1u);
  EXPECT_EQ(back->layer(0).sample(0, 0, 0), 128u);
  EXPECT_EQ(back->layer(0).sample(0, 1, 0), 150u);
  EXPECT_FALSE(back->layer(0).hasTransparency());
}

TEST(ImageFile, LabGoesToRgbInFlatFormats) {
  TempDir dir;
  Document doc(1, 1, ColorMode::Lab, 8);
  Layer& l = doc.addLayer("l", false);
  // Full lightness with both colour axes at 128, their neutral middle, is white, hence 255 in each
  // RGB plane below.
  l.setSample(0, 0, 0, 255);
  l.setSample(1, 0, 0, 128);
  l.setSample(2, 0, 0, 128);
  WriteImage(doc, dir.file("lab.png"));
  auto back = ReadImage(dir.file("lab.png"));
  EXPECT_EQ(back->mode(), ColorMode::RGB);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(back->layer(0).sample(p, 0, 0), 255u);
}

TEST(ImageFile, JpegIsCloseAndOverWhite) {
  TempDir dir;
  Document doc(16, 16, ColorMode::RGB, 16);
  Layer& l = doc.addLayer("l", true);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // The colour under the transparent pixels is deliberately dark: 8000 of 32768 is about 62 of
      // 255, so a writer that ignored the alpha would land far from the 255 expected below. The
      // tolerance of 2 allows for JPEG's loss.
      for (int p = 0; p < 3; ++p) l.setSample(p, x, y, 8000);
      l.setSample(3, x, y, 0);  // fully transparent: white in a JPEG
    }
  WriteImage(doc, dir.file("j.jpg"), WriteOptions{95});
  auto back = ReadImage(dir.file("j.jpg"));
  EXPECT_EQ(back->depth(), 8);
  EXPECT_NEAR(static_cast<int>(back->layer(0).sample(0, 5, 5)), 255, 2);
}

TEST(ImageFile, ReadFailuresAreOneLine) {
  TempDir dir;
  WriteBytes(dir.file("empty.png"), "");
  // The lengths are given because the bytes contain zeros, at which a plain C string would end.
  // The PNG stops after the type of its first chunk, the TIFF header points to a directory at byte
  // 8, where the file ends, and the JPEG segment declares 16 bytes but holds 6.
  WriteBytes(dir.file("cut.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  WriteBytes(dir.file("cut.tif"), std::string("II*\0\x08\0\0\0", 8));
  WriteBytes(dir.file("cut.jpg"), std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
  WriteBytes(dir.file("text.txt"), "hello");
  fs::create_directory(dir.file("folder.png"));
  // Compressed strips with bytes overwritten in the middle.
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 300, 300, false), dir.file("damaged.tif"));
  std::string damaged = ReadBytes(dir.file("damaged.tif"));
  // Overwrites 200 bytes in place, so the length stays the same and the header at the front is
  // untouched; the fault shows only once the pixel data is decoded.
  damaged.replace(damaged.size() / 2, 200, 200, '\xff');
  WriteBytes(dir.file("damaged.tif"), damaged);
  for (const char* name :
       {"missing.png", "empty.png", "cut.png", "cut.tif", "cut.jpg", "text.txt", "folder.png", "damaged.tif"}) {
    try {
      ReadImage(dir.file(name));
      ADD_FAILURE() << name << " was read";
    } catch (const HostFailure& f) {
      EXPECT_EQ(f.code(), kExitInput) << name;
      // The message must hold no line break, as the test's name promises.
      EXPECT_EQ(std::string(f.what()).find('\n'), std::string::npos);
    }
  }
}

TEST(ImageFile, WriteIsAtomic) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 64, 64, false);
  WriteBytes(dir.file("keep.png"), "old contents");
  // A write that fails half way (the file-size limit stands for a full disk):
  // the old file stays and no temporary file is left.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges.
  small.rlim_cur = 200;
  // Must come before the limit is set: by default SIGXFSZ ends the process, and with it the whole
  // test run. Ignored, it lets the write fail with an error that WriteImage can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool threw = false;
  try {
    WriteImage(*doc, dir.file("keep.png"));
  } catch (const HostFailure& f) {
    threw = f.code() == kExitOutput;
  }
  // Restored before any check, because the limit also holds for whatever else this process writes,
  // and before the signal handler, so that no write meets the small limit with the default action
  // in place.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(dir.file("keep.png")), "old contents");
  // A leftover temporary file would show as a name that starts with a dot; directory_iterator
  // itself leaves out the . and .. entries.
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().filename().string()[0], '.');
  WriteImage(*doc, dir.file("keep.png"));
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("keep.png"))->layer(0), doc->layer(0)), "");
}

TEST(ImageFile, OutputChecksBeforeAnyWork) {
  TempDir dir;
  const struct {
    std::string path;
    int code;
  } cases[] = {{dir.file("x.bmp"), kExitUsage}, {dir.file("none/x.png"), kExitOutput}, {dir.path(), kExitUsage}};
  for (const auto& c : cases) {
    try {
      CheckWritable(c.path);
      ADD_FAILURE() << c.path;
    } catch (const HostFailure& f) {
      EXPECT_EQ(f.code(), c.code) << c.path;
    }
  }
  // Extensions are accepted in capitals too, and the file need not exist yet.
  EXPECT_NO_THROW(CheckWritable(dir.file("ok.TIFF")));
}

TEST(ImageFile, SelectionMasks) {
  TempDir dir;
  std::vector<uint8_t> m = MakeSelection(9, 7);
  WriteImage(*MaskDocument(m, 9, 7), dir.file("m.png"));
  EXPECT_EQ(ReadSelectionMask(dir.file("m.png"), 9, 7), m);
  // The mask must match the expected size exactly; one column off is refused.
  EXPECT_THROW(ReadSelectionMask(dir.file("m.png"), 10, 7), HostFailure);
  // Has the right size, so only its colour mode can be the reason for the refusal.
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 9, 7, false), dir.file("rgb.png"));
  EXPECT_THROW(ReadSelectionMask(dir.file("rgb.png"), 9, 7), HostFailure);
}

}  // namespace
}  // namespace plughost::test
