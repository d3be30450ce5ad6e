// Metadata, orientation and colour profiles of images: what is read from
// JPEG, PNG and TIFF files, pictures turned upright as their orientation
// says, damaged blocks that are skipped, conversions to Lab through the
// embedded profile, and what plughost info shows.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>

#include "ColorEngine.h"
#include "ExifBlock.h"
#include "ImageFile.h"
#include "ImageMetadata.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

FixtureMetadata Fixture(int orientation, uint32_t w, uint32_t h) {
  return {HandWrittenExif(orientation, w, h), WideGamutProfile(), IptcDatasets(), XmpPacket(orientation)};
}

// What each format reads: every block as written (the orientation made
// "normal", the EXIF pixel dimensions those of the upright picture), and
// the picture turned upright.
TEST(Metadata, EachFormatReadsItsBlocksAndTurnsThePictureUpright) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 24, 16, false, 3);
  const FixtureMetadata m = Fixture(6, 24, 16);
  WriteJpegWithMetadata(dir.file("in.jpg"), *doc, m);
  WritePngWithMetadata(dir.file("in.png"), *doc, m);
  WriteTiffWithMetadata(dir.file("in.tif"), *doc, m, 6);
  for (const char* name : {"in.jpg", "in.png", "in.tif"}) {
    SCOPED_TRACE(name);
    auto read = ReadImage(dir.file(name));
    EXPECT_EQ(read->width(), 16);
    EXPECT_EQ(read->height(), 24);
    const ImageMetadata& r = read->metadata();
    EXPECT_EQ(r.orientation, 6);
    EXPECT_EQ(r.icc, m.icc);
    EXPECT_EQ(r.xmp, XmpPacket(1));
    EXPECT_EQ(DescribeExif(r.exif), std::string(kFixtureCamera) + ", taken " + kFixtureDate + ", with a GPS position");
    if (std::string(name) == "in.png") {
      EXPECT_TRUE(r.iptc.empty());  // PNG has no place for IPTC
    } else {
      EXPECT_EQ(r.iptc, m.iptc);
    }
    if (std::string(name) != "in.tif") {
      // The block itself, changed only in the orientation and dimensions.
      EXPECT_EQ(r.exif, HandWrittenExif(1, 16, 24));
    }
  }
}

// Where the stored picture's first pixel, the one right of it and the one
// below it show for each orientation, in a picture shown w x h.
TEST(Metadata, EveryOrientationShowsThePictureUpright) {
  // Each position as (x, y) with x = a + b*X and y = c + d*Y.
  struct Pos {
    int a, b, c, d;
  };
  struct Orientation {
    int value;
    bool swapped;
    Pos corner, right, below;
  };
  const Orientation cases[] = {
      {1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}},   // as stored
      {2, false, {0, 1, 0, 0}, {-1, 1, 0, 0}, {0, 1, 1, 0}},  // mirrored: the first pixel at the top right
      {3, false, {0, 1, 0, 1}, {-1, 1, 0, 1}, {0, 1, -1, 1}}, // turned 180°
      {4, false, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}},  // mirrored top to bottom
      {5, true, {0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},    // transposed: rows become columns
      {6, true, {0, 1, 0, 0}, {0, 1, 1, 0}, {-1, 1, 0, 0}},   // stored top row is the right side, read downwards
      {7, true, {0, 1, 0, 1}, {0, 1, -1, 1}, {-1, 1, 0, 1}},
      {8, true, {0, 0, 0, 1}, {0, 0, -1, 1}, {1, 0, 0, 1}},   // stored top row is the left side, read upwards
  };
  TempDir dir;
  const int32_t w = 7, h = 5;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, w, h, false, 11);
  const Layer& stored = doc->layer(0);
  for (const Orientation& c : cases) {
    SCOPED_TRACE(c.value);
    FixtureMetadata m;
    m.exif = HandWrittenExif(c.value, w, h);
    WritePngWithMetadata(dir.file("o.png"), *doc, m);
    auto shown = ReadImage(dir.file("o.png"));
    ASSERT_EQ(shown->width(), c.swapped ? h : w);
    ASSERT_EQ(shown->height(), c.swapped ? w : h);
    const int32_t X = shown->width() - 1, Y = shown->height() - 1;
    auto at = [&](Pos p, int plane) { return shown->layer(0).sample(plane, p.a + p.b * X, p.c + p.d * Y); };
    for (int plane = 0; plane < 3; ++plane) {
      EXPECT_EQ(at(c.corner, plane), stored.sample(plane, 0, 0));
      EXPECT_EQ(at(c.right, plane), stored.sample(plane, 1, 0));
      EXPECT_EQ(at(c.below, plane), stored.sample(plane, 0, 1));
    }
    EXPECT_EQ(ExifOrientation(shown->metadata().exif), 1);
  }
}

// The picture is turned once, by an orientation EXIF stores as it should
// (a SHORT; of several values the first), and wherever it was turned the
// blocks say "normal" (every value of the tag, and XMP's); an orientation
// that turns nothing (a LONG, XMP's alone) stays as it was.
TEST(Metadata, AnOrientationIsTurnedOnceAndMadeNormalWhereItTurned) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 12, 8, false, 7);
  // The first directory's orientation entry (big-endian): type, count and
  // the value field.
  auto withOrientation = [](uint16_t type, uint32_t count, std::vector<uint8_t> field) {
    std::vector<uint8_t> exif = HandWrittenExif(6, 12, 8);
    for (size_t i = 10; i + 12 <= exif.size(); i += 12) {
      if (exif[i] != 0x01 || exif[i + 1] != 0x12) continue;  // tag 274
      exif[i + 3] = static_cast<uint8_t>(type);
      for (int k = 0; k < 4; ++k) exif[i + 4 + k] = static_cast<uint8_t>(count >> (24 - 8 * k));
      std::copy(field.begin(), field.end(), exif.begin() + static_cast<std::ptrdiff_t>(i + 8));
    }
    return exif;
  };
  auto orientationField = [](const std::vector<uint8_t>& exif) {
    for (size_t i = 10; i + 12 <= exif.size(); i += 12)
      if (exif[i] == 0x01 && exif[i + 1] == 0x12) return std::vector<uint8_t>(exif.begin() + i + 2, exif.begin() + i + 12);
    return std::vector<uint8_t>();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> exif;
    std::string xmp;
    bool turned;
    std::vector<uint8_t> field;  // the orientation entry read: type, count, values
  } cases[] = {
      {"a SHORT of two values", withOrientation(3, 2, {0, 6, 0, 6}), XmpPacket(6), true,
       {0, 3, 0, 0, 0, 2, 0, 1, 0, 1}},
      {"a LONG", withOrientation(4, 1, {0, 0, 0, 6}), XmpPacket(6), false, {0, 4, 0, 0, 0, 1, 0, 0, 0, 6}},
      {"XMP alone", {}, XmpPacket(6), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureMetadata m;
    m.exif = c.exif;
    m.xmp = c.xmp;
    WritePngWithMetadata(dir.file("o.png"), *doc, m);
    auto read = ReadImage(dir.file("o.png"));
    EXPECT_EQ(read->width(), c.turned ? 8 : 12);
    EXPECT_EQ(read->metadata().orientation, c.turned ? 6 : 1);
    EXPECT_EQ(read->metadata().xmp, XmpPacket(c.turned ? 1 : 6));
    EXPECT_EQ(orientationField(read->metadata().exif), c.field);
    if (!c.turned) {
      EXPECT_EQ(FirstDifference(read->layer(0), doc->layer(0)), "");
    }
  }
}

// The thumbnail directory stays with a picture that needed no turning and
// goes with one that was turned: it would show the wrong way up.
TEST(Metadata, TheThumbnailGoesWhenThePictureIsTurned) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 12, 8, false, 2);
  for (int orientation : {1, 6}) {
    SCOPED_TRACE(orientation);
    FixtureMetadata m;
    m.exif = HandWrittenExif(orientation, 12, 8, true);
    WritePngWithMetadata(dir.file("t.png"), *doc, m);
    const std::vector<uint8_t> exif = ReadImage(dir.file("t.png"))->metadata().exif;
    auto reader = TiffReader::Open(exif);
    ASSERT_TRUE(reader);
    auto first = reader->readDirectory(reader->firstDirectory());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->next != 0, orientation == 1);
    if (orientation == 6) {
      EXPECT_EQ(exif.size(), m.exif.size());  // unlinked, not cut out
    }
  }
}

// A profile too large for one JPEG segment spreads over several; a profile
// with a segment missing is ignored with a warning.
TEST(Metadata, JpegProfilesInSeveralSegments) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 16, 16, false, 4);
  FixtureMetadata m;
  m.icc = WideGamutProfile(150000);
  ASSERT_GT(m.icc.size(), 2 * 65519u);
  WriteJpegWithMetadata(dir.file("big.jpg"), *doc, m);
  EXPECT_EQ(ReadImage(dir.file("big.jpg"))->metadata().icc, m.icc);
  // The same file without its second profile segment.
  std::string bytes = ReadBytes(dir.file("big.jpg"));
  size_t first = bytes.find("ICC_PROFILE");
  size_t second = bytes.find("ICC_PROFILE", first + 1);
  ASSERT_NE(second, std::string::npos);
  size_t start = second - 4, length = static_cast<uint8_t>(bytes[start + 2]) << 8 | static_cast<uint8_t>(bytes[start + 3]);
  bytes.erase(start, length + 2);
  WriteBytes(dir.file("broken.jpg"), bytes);
  EXPECT_TRUE(ReadImage(dir.file("broken.jpg"))->metadata().icc.empty());
}

// Damaged EXIF blocks are read as far as they are whole: the image reads,
// turned only when the orientation could still be read.
TEST(Metadata, DamagedExifBlocksAreReadAsFarAsTheyAreWhole) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 9, 6, false, 5);
  const std::vector<uint8_t> good = HandWrittenExif(6, 9, 6);
  // The value field of the first directory's entry with this tag.
  auto field = [&](uint16_t tag) {
    for (size_t i = 10; i + 12 <= good.size(); i += 12)
      if (good[i] == tag >> 8 && good[i + 1] == (tag & 0xFF)) return i + 8;
    return size_t{0};
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> exif;
    bool turned;
  };
  std::vector<Case> cases = {{"HeaderOnly", {'M', 'M', 0, 42}, false},
                             {"NotTiff", {'E', 'x', 'i', 'f', 0, 0}, false},
                             {"Truncated", std::vector<uint8_t>(good.begin(), good.begin() + 40), false}};
  Case huge{"HugeEntryCount", good, false};
  huge.exif[8] = 0xFF;  // some 65 000 entries
  cases.push_back(huge);
  Case self{"ExifDirectoryIsTheFirst", good, true};
  self.exif[field(34665) + 2] = self.exif[field(34665)] = self.exif[field(34665) + 1] = 0;
  self.exif[field(34665) + 3] = 8;
  cases.push_back(self);
  Case far{"TextBeyondTheBlock", good, true};
  far.exif[field(272)] = 0x7F;
  cases.push_back(far);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureMetadata m;
    m.exif = c.exif;
    WritePngWithMetadata(dir.file("d.png"), *doc, m);
    auto read = ReadImage(dir.file("d.png"));
    EXPECT_EQ(read->width(), c.turned ? 6 : 9);
    if (!c.turned) {
      EXPECT_EQ(FirstDifference(read->layer(0), doc->layer(0)), "");
    }
    (void)DescribeExif(read->metadata().exif);
  }
}

// RGB to Lab goes through the embedded profile, as lcms2 computes it: for
// saturated colours of a wide-gamut image that is far from the sRGB result.
TEST(Colour, LabConversionsUseTheEmbeddedProfile) {
  auto doc = MakeTestDocument(ColorMode::RGB, 16, 32, 8, false, 6);
  doc->metadata().icc = WideGamutProfile();
  auto lab = ConvertDocument(*doc, ColorMode::Lab, 16);
  auto srgbDoc = doc->clone();
  srgbDoc->metadata().icc.clear();
  auto srgbLab = ConvertDocument(*srgbDoc, ColorMode::Lab, 16);

  cmsHPROFILE in = cmsOpenProfileFromMem(doc->metadata().icc.data(), static_cast<cmsUInt32Number>(doc->metadata().icc.size()));
  cmsHPROFILE out = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_DBL, out, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  double largestFromSrgb = 0;
  for (int32_t y = 0; y < doc->height(); ++y)
    for (int32_t x = 0; x < doc->width(); ++x) {
      double rgb[3], expected[3];
      for (int p = 0; p < 3; ++p) rgb[p] = doc->layer(0).sample(p, x, y) / 32768.0;
      cmsDoTransform(t, rgb, expected, 1);
      const uint32_t want[3] = {static_cast<uint32_t>(std::lround(expected[0] * 32768.0 / 100.0)),
                                static_cast<uint32_t>(std::lround((expected[1] + 128.0) * 128.0)),
                                static_cast<uint32_t>(std::lround((expected[2] + 128.0) * 128.0))};
      for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(static_cast<double>(lab->layer(0).sample(p, x, y)), static_cast<double>(std::min(want[p], 32768u)), 2.0)
            << x << "," << y << " plane " << p;
        largestFromSrgb = std::max(largestFromSrgb, std::abs(static_cast<double>(lab->layer(0).sample(p, x, y)) -
                                                             static_cast<double>(srgbLab->layer(0).sample(p, x, y))));
      }
    }
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  EXPECT_GT(largestFromSrgb, 128.0 * 10);  // more than 10 units of a* or b*
  // And back: the profile's RGB again.
  auto back = ConvertDocument(*lab, ColorMode::RGB, 16);
  for (int32_t x = 0; x < doc->width(); ++x)
    EXPECT_NEAR(static_cast<double>(back->layer(0).sample(0, x, 3)), static_cast<double>(doc->layer(0).sample(0, x, 3)),
                40.0);
  EXPECT_EQ(ProfileDescription(doc->metadata().icc), "Wide-gamut test RGB");
  EXPECT_TRUE(IsUsableRgbProfile(doc->metadata().icc));
  EXPECT_FALSE(IsUsableRgbProfile({1, 2, 3}));
}

// A TIFF output holds every block of the input, as libtiff itself reads
// them: the profile, XMP, IPTC, the camera and date in the first directory,
// and the EXIF and GPS directories. A second run on that TIFF keeps them
// again.
TEST(Metadata, ATiffOutputKeepsTheBlocks) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 24, 16, false, 3);
  const FixtureMetadata m = Fixture(6, 24, 16);
  WriteJpegWithMetadata(dir.file("in.jpg"), *doc, m);
  const EnvList env = {{"TARVELLO_PLUGINS_DIR", dir.path()}};
  ProcessResult r = RunPlughostProgram({"run", "TestInvert", dir.file("in.jpg"), dir.file("out.tif")}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunPlughostProgram({"run", "TestInvert", dir.file("out.tif"), dir.file("again.tif")}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto upright = ReadImage(dir.file("in.jpg"));
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out.tif"))->layer(0), ExpectedInvert(*upright, 100, nullptr)->layer(0)), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("again.tif"))->layer(0), upright->layer(0)), "");
  for (const char* name : {"out.tif", "again.tif"}) {
    SCOPED_TRACE(name);
    const ImageMetadata read = ReadImage(dir.file(name))->metadata();
    EXPECT_EQ(read.icc, m.icc);
    EXPECT_EQ(read.xmp, XmpPacket(1));
    EXPECT_EQ(read.iptc, m.iptc);
    EXPECT_EQ(DescribeExif(read.exif), std::string(kFixtureCamera) + ", taken " + kFixtureDate + ", with a GPS position");

    TIFF* t = TIFFOpen(dir.file(name).c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t n = 0;
    void* data = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_ICCPROFILE, &n, &data));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n), m.icc);
    char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_MODEL, &text));
    EXPECT_STREQ(text, kFixtureCamera);
    uint16_t orientation = 0;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation));
    EXPECT_EQ(orientation, 1);
    uint32_t width = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(width, 16u);
    toff_t exif = 0, gps = 0;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_EXIFIFD, &exif));
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_GPSIFD, &gps));
    ASSERT_TRUE(TIFFReadEXIFDirectory(t, exif));
    ASSERT_TRUE(TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &text));
    EXPECT_STREQ(text, kFixtureDate);
    uint32_t pixelWidth = 0;
    ASSERT_TRUE(TIFFGetField(t, EXIFTAG_PIXELXDIMENSION, &pixelWidth));
    EXPECT_EQ(pixelWidth, 16u);
    ASSERT_TRUE(TIFFReadGPSDirectory(t, gps));
    ASSERT_TRUE(TIFFGetField(t, GPSTAG_LATITUDEREF, &text));
    EXPECT_STREQ(text, "N");
    TIFFClose(t);
  }
}

// --mode lab of a wide-gamut image filters the Lab colours lcms2 computes
// through its profile; a Lab TIFF cannot hold the RGB profile, and says so.
TEST(Colour, TheLabModeConvertsThroughTheEmbeddedProfile) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 20, 12, false, 8);
  FixtureMetadata m;
  m.icc = WideGamutProfile();
  WritePngWithMetadata(dir.file("wide.png"), *doc, m);
  ProcessResult r = RunPlughostProgram({"run", "TestInvert", dir.file("wide.png"), dir.file("lab.tif"), "--mode", "lab"},
                                       {{"TARVELLO_PLUGINS_DIR", dir.path()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("the colour profile \"Wide-gamut test RGB\" is not written, as it does not describe Lab pixels"),
            std::string::npos)
      << r.err;
  auto withProfile = ReadImage(dir.file("wide.png"));
  auto expected = ExpectedInvert(*ConvertDocument(*withProfile, ColorMode::Lab, 8), 100, nullptr);
  auto asSrgb = withProfile->clone();
  asSrgb->metadata().icc.clear();
  auto srgbExpected = ExpectedInvert(*ConvertDocument(*asSrgb, ColorMode::Lab, 8), 100, nullptr);
  auto out = ReadImage(dir.file("lab.tif"));
  EXPECT_EQ(FirstDifference(out->layer(0), expected->layer(0)), "");
  EXPECT_NE(FirstDifference(out->layer(0), srgbExpected->layer(0)), "");
}

TEST(Info, ShowsOrientationProfileAndMetadata) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 24, 16, false, 3);
  WriteJpegWithMetadata(dir.file("in.jpg"), *doc, Fixture(6, 24, 16));
  ProcessResult r = RunPlughostProgram({"info", dir.file("in.jpg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.file("in.jpg") + ": 16 x 24, RGB, 8 bits, 1 layer(s)\n"
                   "  orientation: 6, turned 90° clockwise on reading\n"
                   "  colour profile: \"Wide-gamut test RGB\" (" + std::to_string(WideGamutProfile().size()) + " bytes)\n"
                   "  metadata: EXIF (TestCam X100, taken 2024:05:01 10:20:30, with a GPS position), XMP, IPTC\n"
                   "  layer 1: \"Background\", opacity 100%\n");
}

}  // namespace
}  // namespace plughost::test
