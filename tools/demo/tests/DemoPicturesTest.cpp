// The demo's pictures: where the comparison picture puts the whole images
// and the crops, that they show the right pixels, the crop's choice, the
// conversion of documents for display, the noisy sample, and the program's
// refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ComparisonPicture.h"
#include "DisplayImage.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "NoisySample.h"
#include "TestSupport.h"

namespace demo {
namespace {

using plughost::ColorMode;
using plughost::Document;
using plughost::test::ProcessResult;
using plughost::test::ReadBytes;
using plughost::test::RunProgram;
using plughost::test::TempDir;

// One call to LayoutComparison and the sizes it must give. The table writes height as 172 plus the
// two image rows, so a wrong row can be told from wrong fixed spacing.
struct LayoutCase {
  const char* what;
  int32_t imageWidth, imageHeight;
  int32_t width, height;  // of the picture
  int32_t wholeWidth, wholeHeight;
  int32_t cropWidth, cropHeight;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class ComparisonLayoutSizes : public ::testing::TestWithParam<LayoutCase> {};

// Heading 16 + 28 + 20 + 10, labels 24, captions 22 each, row gap 14,
// bottom margin 16: 172 pixels besides the two rows of images.
TEST_P(ComparisonLayoutSizes, PutsTheRowsAndColumnsWhereTheyBelong) {
  const LayoutCase c = GetParam();
  // The crop's position is 0, 0 because these cases check sizes and places in the picture;
  // KeepsTheCropInsideTheImage below checks how a position is limited.
  const ComparisonLayout l = LayoutComparison(c.imageWidth, c.imageHeight, 0, 0);
  EXPECT_EQ(l.width, c.width);
  EXPECT_EQ(l.height, c.height);
  EXPECT_EQ(l.wholeBefore.width, c.wholeWidth);
  EXPECT_EQ(l.wholeBefore.height, c.wholeHeight);
  EXPECT_EQ(l.crop.width, c.cropWidth);
  EXPECT_EQ(l.crop.height, c.cropHeight);
  EXPECT_EQ(l.height, 172 + c.wholeHeight + c.cropHeight);

  // The output's views are the input's, one column to the right, and each
  // image is centred under its column's label.
  const int32_t column = l.beforeLabel.width, step = l.afterLabel.x - l.beforeLabel.x;
  // Two outer margins, two columns and the gap between them, 16 pixels each besides the columns:
  // the landscape case gives 32 + 2 * 560 + 16 = 1168, the tiny one 32 + 2 * 280 + 16 = 608.
  EXPECT_EQ(l.width, 2 * 16 + 2 * column + 16);
  EXPECT_EQ(step, column + 16);
  for (const auto& [b, a] : {std::pair{l.wholeBefore, l.wholeAfter}, std::pair{l.cropBefore, l.cropAfter}}) {
    EXPECT_EQ(a, (PictureRect{b.x + step, b.y, b.width, b.height}));
    // Integer halves: the landscape crop of 434 in a column of 560 starts 63 pixels in, the tall
    // whole image of 140 in a column of 280 starts 70 in.
    EXPECT_EQ(b.x - l.beforeLabel.x, (column - b.width) / 2);
  }
  EXPECT_EQ(l.cropBefore.width, l.crop.width);
  EXPECT_EQ(l.cropBefore.height, l.crop.height);
  // Top to bottom: labels, caption, whole images, caption, crops.
  EXPECT_EQ(l.wholeCaption.y, l.beforeLabel.y + l.beforeLabel.height);
  EXPECT_EQ(l.wholeBefore.y, l.wholeCaption.y + l.wholeCaption.height);
  EXPECT_EQ(l.cropCaption.y, l.wholeBefore.y + l.wholeBefore.height + 14);
  EXPECT_EQ(l.cropBefore.y, l.cropCaption.y + l.cropCaption.height);
  EXPECT_EQ(l.cropBefore.y + l.cropBefore.height + 16, l.height);
}

// The whole image keeps its shape within 560 x 560 and is not enlarged, while the crop is half the
// image in each direction, at most 560 x 320. So 6000 x 4000 becomes 560 x 373, and its half of
// 3000 x 2000 is cut to 560 x 320; for 300 x 1200 only the crop's height reaches its limit, giving
// 150 x 320.
INSTANTIATE_TEST_SUITE_P(
    Images, ComparisonLayoutSizes,
    ::testing::Values(
        // The demo's sample: scaled to 560 / 868, a crop of half its size.
        LayoutCase{"landscape", 868, 600, 1168, 172 + 387 + 300, 560, 387, 434, 300},
        // A large photograph: the largest crop.
        LayoutCase{"large", 6000, 4000, 1168, 172 + 373 + 320, 560, 373, 560, 320},
        // Fits: shown 1:1.
        LayoutCase{"square that fits", 512, 512, 1072, 172 + 512 + 256, 512, 512, 256, 256},
        // Tall: its height sets the scale.
        LayoutCase{"tall", 300, 1200, 608, 172 + 560 + 320, 140, 560, 150, 320},
        // Tiny: in columns wide enough for the labels.
        LayoutCase{"tiny", 40, 30, 608, 172 + 30 + 15, 40, 30, 20, 15}));

TEST(ComparisonLayout, KeepsTheCropInsideTheImage) {
  // A 434 x 300 crop can start at 868 - 434 = 434 and 600 - 300 = 300 at the latest, so 800, 500
  // is moved back to there. The position on the next line fits and must come through unchanged.
  EXPECT_EQ(LayoutComparison(868, 600, 800, 500).crop, (PictureRect{434, 300, 434, 300}));
  EXPECT_EQ(LayoutComparison(868, 600, 100, 40).crop, (PictureRect{100, 40, 434, 300}));
}

// A flat red left half, a flat blue right half, and a black-and-white
// checkerboard (cells of 8 pixels) at (128, 72), 40 x 32: the one detailed
// area.
DisplayImage TestImage(int32_t w = 200, int32_t h = 120) {
  DisplayImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // pixel() gives read-only access; casting that away is allowed here because img itself is
      // not const.
      auto* p = const_cast<uint8_t*>(img.pixel(x, y));
      const bool patch = x >= 128 && x < 168 && y >= 72 && y < 104;
      // Tested before the halves, so the patch replaces whichever colour lies there. At the
      // default width of 200 it is in the blue half; in an image 900 wide it is in the red one.
      if (patch) {
        // The patch starts on a multiple of 8 both ways, so its cells are whole. At (128, 72) the
        // sum is 16 + 9 = 25, odd, hence white; at (136, 72) it is 26, hence black.
        const uint8_t v = ((x / 8 + y / 8) % 2) ? 255 : 0;
        p[0] = p[1] = p[2] = v;
      } else if (x < w / 2) {
        p[0] = 200, p[1] = 60, p[2] = 40;
      } else {
        p[0] = 40, p[1] = 90, p[2] = 200;
      }
    }
  return img;
}

// Takes its image by value, so the caller's stays as it was. Red 200, 60, 40 becomes 55, 195, 215,
// which tells the output's panels from the input's.
DisplayImage Inverted(DisplayImage img) {
  for (uint8_t& v : img.rgb) v = static_cast<uint8_t>(255 - v);
  return img;
}

// The picture's pixel (x, y) as R, G, B.
std::array<uint32_t, 3> PixelOf(const Document& picture, int32_t x, int32_t y) {
  const auto& l = picture.layer(0);
  return {l.sample(0, x, y), l.sample(1, x, y), l.sample(2, x, y)};
}

// Widened to the same array type as the overload for documents, so that pixels of a written
// picture and of a source image compare directly.
std::array<uint32_t, 3> PixelOf(const DisplayImage& img, int32_t x, int32_t y) {
  const uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2]};
}

// Every pixel of area of the image appears 1:1 at panel in the picture.
void ExpectShownOneToOne(const Document& picture, const PictureRect& panel, const DisplayImage& img,
                         const PictureRect& area) {
  // The sizes are compared first, since the loop takes its range from area alone. A fatal
  // assertion leaves only this function: the first wrong pixel ends the check without a failure
  // for each further one, and the calling test goes on.
  ASSERT_EQ(panel.width, area.width);
  ASSERT_EQ(panel.height, area.height);
  for (int32_t y = 0; y < area.height; ++y)
    for (int32_t x = 0; x < area.width; ++x)
      ASSERT_EQ(PixelOf(picture, panel.x + x, panel.y + y), PixelOf(img, area.x + x, area.y + y))
          << "at " << x << ", " << y << " of the panel";
}

TEST(ComparisonPicture, ShowsBothImagesWholeAndTheDetailedAreaOneToOne) {
  TempDir dir;
  const DisplayImage before = TestImage(), after = Inverted(before);
  // With these sizes the 200 x 120 image is shown whole at 100 x 60 and its crop is 64 x 48, in
  // columns of 120. That makes the picture 32 + 2 * 120 + 16 = 288 wide and each whole image 10
  // pixels in from its column's edge.
  const ComparisonSizes sizes{100, 64, 48, 120};
  const std::string path = dir.file("compare.png");
  // Without a crop position the comparison has to choose one itself; the returned layout tells
  // where it went, and the checks below rely on it.
  const ComparisonLayout l = WriteComparison(before, after, {"Zephyra", "Default", "in.png", ""}, std::nullopt, path, sizes);
  auto picture = plughost::ReadImage(path);
  ASSERT_EQ(picture->width(), 288);
  ASSERT_EQ(picture->height(), 172 + 60 + 48);
  ASSERT_EQ(picture->width(), l.width);
  ASSERT_EQ(picture->height(), l.height);

  // The crop holds the checkerboard, the only detailed area.
  EXPECT_LE(l.crop.x, 128);
  EXPECT_LE(l.crop.y, 72);
  // The checkerboard covers x 128 to 167 and y 72 to 103. Several positions of a 64 x 48 crop hold
  // all of it, so the test bounds the position and does not fix it.
  EXPECT_GE(l.crop.x + l.crop.width, 168);
  EXPECT_GE(l.crop.y + l.crop.height, 104);
  ExpectShownOneToOne(*picture, l.cropBefore, before, l.crop);
  ExpectShownOneToOne(*picture, l.cropAfter, after, l.crop);

  // The whole images at half their size: red on the left, blue on the right
  // (inverted in the output), and the crop's frame in yellow at its place.
  ASSERT_EQ(l.wholeBefore, (PictureRect{l.beforeLabel.x + 10, l.wholeBefore.y, 100, 60}));
  using Rgb = std::array<uint32_t, 3>;
  // These points lie well inside the flat halves, where averaging changes nothing, and above the
  // frame: the crop starts at y 56 or lower, which is 28 or lower in the halved view.
  EXPECT_EQ(PixelOf(*picture, l.wholeBefore.x + 10, l.wholeBefore.y + 10), (Rgb{200, 60, 40}));
  EXPECT_EQ(PixelOf(*picture, l.wholeBefore.x + 90, l.wholeBefore.y + 10), (Rgb{40, 90, 200}));
  EXPECT_EQ(PixelOf(*picture, l.wholeAfter.x + 10, l.wholeAfter.y + 10), (Rgb{55, 195, 215}));
  EXPECT_EQ(PixelOf(*picture, l.wholeAfter.x + 90, l.wholeAfter.y + 10), (Rgb{215, 165, 55}));
  const Rgb yellow{255, 204, 0};
  for (const PictureRect& view : {l.wholeBefore, l.wholeAfter}) {
    // The views are at half size, so the crop's offsets are halved too. The points tested lie 8
    // pixels along the left, top and right sides, clear of the corners.
    const int32_t fx = view.x + l.crop.x / 2, fy = view.y + l.crop.y / 2;
    EXPECT_EQ(PixelOf(*picture, fx, fy + 8), yellow);
    EXPECT_EQ(PixelOf(*picture, fx + 8, fy), yellow);
    // The frame's right side is the last column inside the crop: 64 / 2 - 1 = 31 pixels from its
    // left side.
    EXPECT_EQ(PixelOf(*picture, fx + l.crop.width / 2 - 1, fy + 8), yellow);
  }
}

TEST(ComparisonPicture, RefusesImagesOfDifferentSizesAndWritesNothing) {
  TempDir dir;
  const std::string path = dir.file("compare.png");
  // Caught by hand because both the exit code and the message are checked. FAIL covers the case
  // where the call returns normally.
  try {
    WriteComparison(TestImage(), TestImage(200, 121), {"Zephyra", "Default", "in.png", ""}, std::nullopt, path);
    FAIL() << "no failure";
  } catch (const plughost::HostFailure& e) {
    EXPECT_EQ(e.code(), plughost::kExitInput);
    // The message must name the odd size, written with a multiplication sign and not the letter x.
    EXPECT_NE(std::string(e.what()).find("200 \u00d7 121"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DetailedArea, IsTheWindowWithTheMostDetail) {
  const DisplayImage img = TestImage();
  // To hold the whole patch, a 64 x 48 window must start at x 104 to 128 and y 56 to 72.
  const auto [x, y] = FindDetailedArea(img, 64, 48);
  EXPECT_LE(x, 128);
  EXPECT_LE(y, 72);
  EXPECT_GE(x + 64, 168);
  EXPECT_GE(y + 48, 104);
  // A crop as large as the image starts at its corner; one larger than the
  // image's rest stays inside.
  EXPECT_EQ(FindDetailedArea(img, 200, 120), (std::pair<int32_t, int32_t>{0, 0}));
  // A 190 x 100 window leaves 10 columns and 20 rows to move in, the upper limits checked below.
  const auto [x2, y2] = FindDetailedArea(img, 190, 100);
  EXPECT_LE(x2, 10);
  EXPECT_LE(y2, 20);
}

TEST(DisplayImage, ComposesEveryModeAsEightBitRgbOverWhite) {
  struct Case {
    const char* what;
    ColorMode mode;
    int depth;
    std::vector<uint32_t> samples;  // colour planes, then alpha when there are more
    std::array<uint32_t, 3> shown;
  };
  // 16-bit samples run from 0 to 32768, so 16384 is 127.5 on the 8-bit scale and rounds to 128.
  // Black with alpha 128 lets 255 - 128 = 127 of the white through.
  const Case cases[] = {
      {"rgb 8", ColorMode::RGB, 8, {10, 20, 30}, {10, 20, 30}},
      {"grey 8", ColorMode::Grey, 8, {77}, {77, 77, 77}},
      {"grey 16", ColorMode::Grey, 16, {16384}, {128, 128, 128}},
      {"rgb 16 opaque", ColorMode::RGB, 16, {32768, 0, 32768, 32768}, {255, 0, 255}},
      {"rgb 8 half transparent", ColorMode::RGB, 8, {0, 0, 0, 128}, {127, 127, 127}},
      {"rgb 8 transparent", ColorMode::RGB, 8, {0, 0, 0, 0}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int planes = plughost::ColorPlanes(c.mode);
    Document doc(1, 1, c.mode, c.depth);
    // A case with more samples than its mode has colour planes gets a layer with transparency, and
    // its last sample goes to the plane after the colours.
    auto& layer = doc.addLayer("Background", static_cast<int>(c.samples.size()) > planes);
    for (size_t p = 0; p < c.samples.size(); ++p) layer.setSample(static_cast<int>(p), 0, 0, c.samples[p]);
    const DisplayImage img = ToDisplayImage(doc);
    ASSERT_EQ(img.width, 1);
    EXPECT_EQ(PixelOf(img, 0, 0), c.shown);
  }
}

TEST(DisplayImage, ScalesDownByAreaAveraging) {
  // Three pixels into two: each covers one and a half.
  DisplayImage row{3, 1, {0, 0, 0, 90, 90, 90, 180, 180, 180}};
  const DisplayImage two = ScaledDown(row, 2, 1);
  // The first result takes all of 0 and half of 90: 45 / 1.5 = 30. The second takes half of 90 and
  // all of 180: 225 / 1.5 = 150.
  EXPECT_EQ(two.rgb, (std::vector<uint8_t>{30, 30, 30, 150, 150, 150}));
  // Halving averages each 2 x 2 block.
  DisplayImage square{2, 2, {0, 0, 0, 100, 100, 100, 200, 200, 200, 40, 40, 40}};
  // (0 + 100 + 200 + 40) / 4 = 85.
  EXPECT_EQ(ScaledDown(square, 1, 1).rgb, (std::vector<uint8_t>{85, 85, 85}));
}

// The mean and standard deviation of the noise added to a flat image.
struct NoiseStatistics {
  double mean = 0, deviation = 0;
};

// Gathers the differences from flat over the colour planes of the first layer in one pass; the
// deviation is the root of the mean square less the squared mean.
NoiseStatistics Measure(const Document& noisy, uint32_t flat) {
  const auto& l = noisy.layer(0);
  double sum = 0, squares = 0;
  size_t n = 0;
  for (int p = 0; p < l.colorPlanes(); ++p)
    for (int32_t y = 0; y < l.height(); ++y)
      for (int32_t x = 0; x < l.width(); ++x, ++n) {
        // Converted to double before subtracting: in unsigned arithmetic a sample below flat would
        // wrap to a huge number.
        const double d = static_cast<double>(l.sample(p, x, y)) - flat;
        sum += d;
        squares += d * d;
      }
  const double mean = sum / n;
  return {mean, std::sqrt(squares / n - mean * mean)};
}

std::unique_ptr<Document> Flat(int depth, uint32_t value, bool alpha) {
  auto doc = std::make_unique<Document>(256, 256, ColorMode::RGB, depth);
  auto& l = doc->addLayer("Background", alpha);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) l.setSample(p, x, y, value);
  // Transparency goes in plane 3, after the three colours. It varies from 0 to 199, within range
  // at either depth, so noise added there would show.
  if (alpha)
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) l.setSample(3, x, y, static_cast<uint32_t>(x % 200));
  return doc;
}

TEST(NoisySample, HasTheAskedDeviationAtEitherDepthAndLeavesTransparencyAlone) {
  for (int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    // Mid-grey is more than 12 deviations from either end at sigma 10, so clamping does not narrow
    // the measured noise.
    const uint32_t mid = depth == 16 ? 16384 : 128;
    // One step of the 0..255 scale in the document's own units, about 128.5 at 16 bits; dividing
    // by it lets both depths share the same limits.
    const double unit = depth == 16 ? 32768.0 / 255 : 1.0;
    auto doc = Flat(depth, mid, true);
    AddGaussianNoise(*doc, 10, 7);
    const NoiseStatistics s = Measure(*doc, mid);
    // With 3 * 256 * 256 = 196608 samples the mean's standard error is 10 / 443, about 0.02, so
    // 0.15 leaves ample room for chance.
    EXPECT_NEAR(s.mean / unit, 0, 0.15);
    EXPECT_NEAR(s.deviation / unit, 10, 0.15);
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(doc->layer(0).sample(3, x, 5), static_cast<uint32_t>(x % 200));
  }
}

TEST(NoisySample, IsTheSameForASeedAndClampsAtTheEnds) {
  auto a = Flat(8, 128, false), b = Flat(8, 128, false), c = Flat(8, 128, false);
  AddGaussianNoise(*a, 10, 1);
  AddGaussianNoise(*b, 10, 1);
  AddGaussianNoise(*c, 10, 2);
  // Each call starts its own generator from the seed, so equal seeds repeat the same draws in the
  // same order, and another seed must give other pixels.
  EXPECT_TRUE(a->layer(0).samePixels(b->layer(0)));
  EXPECT_FALSE(a->layer(0).samePixels(c->layer(0)));
  // Black stays at or above black: half the noise is cut off, none wraps
  // round to white.
  auto black = Flat(8, 0, false);
  AddGaussianNoise(*black, 10, 1);
  const NoiseStatistics s = Measure(*black, 0);
  // Negative noise becomes 0 and positive noise stays, which gives a mean of sigma / sqrt(2 * pi),
  // about 3.99 for sigma 10. Values wrapping to white would push it far above 5.
  EXPECT_GT(s.mean, 3.0);
  EXPECT_LT(s.mean, 5.0);
}

ProcessResult RunDemoPictures(std::vector<std::string> args) {
  args.insert(args.begin(), DEMO_PICTURES_EXE);
  return RunProgram(args);
}

// Written as one opaque 8-bit RGB layer, so the program under test reads back the very bytes the
// test compares with.
void WritePng(const DisplayImage& img, const std::string& path) {
  Document doc(img.width, img.height, ColorMode::RGB, 8);
  auto& l = doc.addLayer("Background", false);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c) l.setSample(c, x, y, img.pixel(x, y)[c]);
  plughost::WriteImage(doc, path);
}

TEST(DemoPicturesProgram, WritesTheComparisonWithTheCropAskedFor) {
  TempDir dir;
  const DisplayImage before = TestImage(900, 500), after = Inverted(before);
  WritePng(before, dir.file("in.png"));
  WritePng(after, dir.file("out.png"));
  const ProcessResult r = RunDemoPictures({"compare", dir.file("in.png"), dir.file("out.png"), dir.file("c.png"),
                                           "--filter", "Zephyra", "--preset", "Default", "--crop", "300,150"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto picture = plughost::ReadImage(dir.file("c.png"));
  // The expected layout uses the default sizes, as the program does: 900 x 500 shrinks to 560 x
  // 311, and the crop is half the image, 450 x 250, which fits at 300, 150.
  const ComparisonLayout l = LayoutComparison(900, 500, 300, 150);
  ASSERT_EQ(picture->width(), 1168);
  ASSERT_EQ(picture->height(), 172 + 311 + 250);
  ExpectShownOneToOne(*picture, l.cropBefore, before, {300, 150, 450, 250});
  ExpectShownOneToOne(*picture, l.cropAfter, after, {300, 150, 450, 250});
}

TEST(DemoPicturesProgram, WritesTheSameNoisyImageForTheSameSeed) {
  TempDir dir;
  WritePng(TestImage(), dir.file("in.png"));
  // Run without options here and with sigma 10 and seed 1 below: equal files fix those two values
  // as the program's defaults.
  ASSERT_EQ(RunDemoPictures({"noise", dir.file("in.png"), dir.file("a.png")}).exitCode, 0);
  ASSERT_EQ(RunDemoPictures({"noise", dir.file("in.png"), dir.file("b.png"), "--sigma", "10", "--seed", "1"}).exitCode,
            0);
  EXPECT_EQ(ReadBytes(dir.file("a.png")), ReadBytes(dir.file("b.png")));
  // Guards against both runs agreeing only because neither added any noise.
  EXPECT_NE(ReadBytes(dir.file("a.png")), ReadBytes(dir.file("in.png")));
}

TEST(DemoPicturesProgram, RefusesBadRequestsWithoutTouchingAnyImage) {
  TempDir dir;
  WritePng(TestImage(), dir.file("in.png"));
  WritePng(Inverted(TestImage()), dir.file("out.png"));
  WritePng(TestImage(200, 121), dir.file("taller.png"));
  // The input's bytes before any run, compared again after every case, including those that name
  // the input as the output.
  const std::string in = ReadBytes(dir.file("in.png"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::string i = dir.file("in.png"), o = dir.file("out.png"), c = dir.file("c.png");
  // Exit code 2 stands for a faulty command line, 3 for input images that are missing or do not
  // match, 4 for an output that would replace the input. Each message fragment names the cause, so
  // a refusal for another reason fails the case.
  const Case cases[] = {
      {"picture over the input", {"compare", i, o, i, "--filter", "Z", "--preset", "D"}, 4, "is the input"},
      {"noise over the input", {"noise", i, i}, 4, "is the input"},
      {"sizes differ", {"compare", i, dir.file("taller.png"), c, "--filter", "Z", "--preset", "D"}, 3, "one size"},
      {"input missing", {"compare", dir.file("none.png"), o, c, "--filter", "Z", "--preset", "D"}, 3, "none.png"},
      {"no preset", {"compare", i, o, c, "--filter", "Z"}, 2, "--preset"},
      {"bad crop", {"compare", i, o, c, "--filter", "Z", "--preset", "D", "--crop", "-4,2"}, 2, "--crop"},
      {"unknown option", {"noise", i, c, "--sgima", "3"}, 2, "--sgima"},
      {"bad sigma", {"noise", i, c, "--sigma", "ten"}, 2, "--sigma"},
      {"unknown command", {"blur", i, c}, 2, "blur"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ProcessResult r = RunDemoPictures(k.args);
    EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    // The cases share one folder, so a picture left by one would make the later ones fail here as
    // well; the first failure in the list is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(c));
    EXPECT_EQ(ReadBytes(i), in);
  }
}

}  // namespace
}  // namespace demo
