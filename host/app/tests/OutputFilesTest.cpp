// What plughost writes, end to end: JPEG and PNG outputs carry the input's
// metadata blocks and colour profile, the JPEG quality sets the chroma
// resolution, TIFF outputs are stored as --compression says, and damaged
// inputs are refused, by run and by info, with every file left as it was.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>

#include "ExifBlock.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

struct OutputRun : ::testing::Test {
  TempDir dir;
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunPlughostProgram(args, {{"TARVELLO_PLUGINS_DIR", dir.file("none")}, {"XDG_DATA_HOME", dir.file("data")}});
  }
};

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A phone photograph as it arrives: stored sideways (orientation 6), with a
// date, a camera, a GPS position, a wide-gamut profile, XMP and IPTC. Every
// block reaches the output unchanged but for the orientation, which says
// "normal" now that the pixels are upright.
TEST_F(OutputRun, JpegAndPngOutputsKeepTheMetadataAndProfile) {
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 24, 16, false, 3);
  const FixtureMetadata m{HandWrittenExif(6, 24, 16), WideGamutProfile(), IptcDatasets(), XmpPacket(6)};
  WriteJpegWithMetadata(dir.file("phone.jpg"), *doc, m);
  ProcessResult r = Run({"run", "TestInvert", dir.file("phone.jpg"), dir.file("out.jpg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run({"run", "TestInvert", dir.file("phone.jpg"), dir.file("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("the IPTC block is not written: PNG files cannot hold it"), std::string::npos) << r.err;

  // The JPEG's segments, as a reader of its own finds them.
  std::string exif, xmp, icc, resources;
  for (const auto& [marker, payload] : JpegSegments(ReadBytes(dir.file("out.jpg")))) {
    if (marker == 0xE1 && payload.compare(0, 6, std::string("Exif\0\0", 6)) == 0) exif = payload.substr(6);
    if (marker == 0xE1 && payload.compare(0, 29, std::string("http://ns.adobe.com/xap/1.0/\0", 29)) == 0)
      xmp = payload.substr(29);
    if (marker == 0xE2 && payload.compare(0, 12, std::string("ICC_PROFILE\0", 12)) == 0) icc += payload.substr(14);
    if (marker == 0xED) resources = payload;
  }
  EXPECT_EQ(exif, Str(HandWrittenExif(1, 16, 24)));
  EXPECT_EQ(xmp, XmpPacket(1));
  EXPECT_EQ(icc, Str(m.icc));
  EXPECT_NE(resources.find(std::string("8BIM\x04\x04", 6)), std::string::npos);
  EXPECT_NE(resources.find(Str(m.iptc)), std::string::npos);

  // The PNG's chunks: the profile instead of the sRGB chunk, EXIF and XMP.
  std::string pngIcc, pngExif, pngXmp;
  bool srgb = false;
  for (const auto& [type, data] : PngChunks(ReadBytes(dir.file("out.png")))) {
    if (type == "iCCP") {
      const size_t at = data.find('\0') + 2;
      std::vector<uint8_t> inflated(m.icc.size() + 16);
      uLongf n = inflated.size();
      ASSERT_EQ(uncompress(inflated.data(), &n, reinterpret_cast<const Bytef*>(data.data() + at), data.size() - at), Z_OK);
      pngIcc.assign(reinterpret_cast<char*>(inflated.data()), n);
    }
    if (type == "eXIf") pngExif = data;
    if (type == "iTXt" && data.compare(0, 18, std::string("XML:com.adobe.xmp\0", 18)) == 0)
      pngXmp = data.substr(data.find('\0', data.find('\0', 20) + 1) + 1);
    srgb = srgb || type == "sRGB";
  }
  EXPECT_EQ(pngIcc, Str(m.icc));
  EXPECT_EQ(pngExif, Str(HandWrittenExif(1, 16, 24)));
  EXPECT_EQ(pngXmp, XmpPacket(1));
  EXPECT_FALSE(srgb);

  // Upright, and read back with the same blocks.
  const auto upright = ReadImage(dir.file("phone.jpg"));
  for (const char* name : {"out.jpg", "out.png"}) {
    SCOPED_TRACE(name);
    auto out = ReadImage(dir.file(name));
    EXPECT_EQ(out->width(), 16);
    EXPECT_EQ(out->height(), 24);
    EXPECT_EQ(out->metadata().orientation, 1);
    EXPECT_EQ(out->metadata().icc, m.icc);
    EXPECT_EQ(out->metadata().exif, upright->metadata().exif);
    EXPECT_EQ(out->metadata().xmp, upright->metadata().xmp);
  }
  EXPECT_EQ(ReadImage(dir.file("out.jpg"))->metadata().iptc, m.iptc);
}

// A photograph whose embedded sRGB profile libpng lists as known to be
// incorrect (the portrait fixture's) is written back with it, not refused.
TEST_F(OutputRun, APngWithAKnownIncorrectSrgbProfileIsWrittenWithIt) {
  auto in = ReadImage(PORTRAIT_PNG);
  ASSERT_FALSE(in->metadata().icc.empty());
  WriteImage(*in, dir.file("again.png"));
  auto again = ReadImage(dir.file("again.png"));
  EXPECT_EQ(again->metadata().icc, in->metadata().icc);
  EXPECT_EQ(FirstDifference(again->layer(0), in->layer(0)), "");
}

// A TIFF's metadata reaches a JPEG, a PNG's stays in a PNG, and an sRGB PNG
// without a profile stays one: no profile is invented.
TEST_F(OutputRun, TiffAndPngMetadataReachTheOutputsAndNoProfileIsInvented) {
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 20, 12, false, 5);
  const FixtureMetadata m{HandWrittenExif(1, 20, 12), WideGamutProfile(), IptcDatasets(), XmpPacket(1)};
  WriteTiffWithMetadata(dir.file("scan.tif"), *doc, m, 1);
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("scan.tif"), dir.file("scan.jpg")}).exitCode, 0);
  const ImageMetadata out = ReadImage(dir.file("scan.jpg"))->metadata();
  EXPECT_EQ(out.icc, m.icc);
  EXPECT_EQ(out.iptc, m.iptc);
  EXPECT_EQ(out.xmp, m.xmp);
  EXPECT_EQ(DescribeExif(out.exif), std::string(kFixtureCamera) + ", taken " + kFixtureDate + ", with a GPS position");

  // A PNG's own blocks stay in a PNG.
  FixtureMetadata png = m;
  png.iptc.clear();
  png.exif = HandWrittenExif(8, 20, 12);
  WritePngWithMetadata(dir.file("own.png"), *doc, png);
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("own.png"), dir.file("own-out.png")}).exitCode, 0);
  const ImageMetadata ownOut = ReadImage(dir.file("own-out.png"))->metadata();
  EXPECT_EQ(ownOut.icc, png.icc);
  EXPECT_EQ(ownOut.xmp, png.xmp);
  EXPECT_EQ(ownOut.exif, HandWrittenExif(1, 12, 20));

  WriteImage(*doc, dir.file("plain.png"));
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("plain.png"), dir.file("plain-out.png")}).exitCode, 0);
  bool srgb = false, iccp = false;
  for (const auto& [type, data] : PngChunks(ReadBytes(dir.file("plain-out.png")))) {
    srgb = srgb || type == "sRGB";
    iccp = iccp || type == "iCCP";
  }
  EXPECT_TRUE(srgb);
  EXPECT_FALSE(iccp);
}

// The chroma resolution the quality gives, as the frame header says: colour
// at 90 and above keeps it whole (4:4:4), below it is halved both ways
// (4:2:0); grey has none.
TEST_F(OutputRun, TheJpegQualitySetsTheChromaResolution) {
  struct Case {
    ColorMode mode;
    int quality;
    uint8_t lumaSampling;  // high nibble horizontal, low vertical
  };
  const Case cases[] = {{ColorMode::RGB, 92, 0x11}, {ColorMode::RGB, 90, 0x11}, {ColorMode::RGB, 100, 0x11},
                        {ColorMode::RGB, 89, 0x22}, {ColorMode::RGB, 1, 0x22},  {ColorMode::Grey, 95, 0x11},
                        {ColorMode::Grey, 50, 0x11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    // Tall enough to be written in bands with restart markers.
    auto doc = MakeTestDocument(c.mode, 8, 40, 700, false, 9);
    WriteImage(*doc, dir.file("in.png"), WriteOptions{});
    const std::string out = dir.file("q" + std::to_string(c.quality) + ".jpg");
    ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), out, "--quality=" + std::to_string(c.quality),
                           "--overwrite"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadBytes(out);
    std::string frame;
    for (const auto& [marker, payload] : JpegSegments(bytes))
      if (marker == 0xC0) frame = payload;
    ASSERT_GE(frame.size(), 9u);
    EXPECT_EQ(static_cast<uint8_t>(frame[7]), c.lumaSampling);
    // A restart marker after every row of MCUs, and the pixels decode.
    const int mcuRows = (700 + (c.lumaSampling == 0x22 ? 15 : 7)) / (c.lumaSampling == 0x22 ? 16 : 8);
    int restarts = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
      if (static_cast<uint8_t>(bytes[i]) == 0xFF && (static_cast<uint8_t>(bytes[i + 1]) & 0xF8) == 0xD0) ++restarts;
    EXPECT_EQ(restarts, mcuRows - 1);
    auto decoded = ReadImage(out);
    EXPECT_EQ(decoded->height(), 700);
  }
}

// TIFF outputs stored without compression, with Deflate or with LZW read
// back to the same pixels, in every mode and depth.
TEST_F(OutputRun, TiffCompressionAsAsked) {
  struct Case {
    const char* option;
    uint16_t tag;
  };
  const Case cases[] = {{"none", COMPRESSION_NONE}, {"deflate", COMPRESSION_ADOBE_DEFLATE}, {"lzw", COMPRESSION_LZW}};
  struct Kind {
    ColorMode mode;
    int depth;
    bool alpha;
  };
  const Kind kinds[] = {{ColorMode::RGB, 8, false}, {ColorMode::RGB, 16, true}, {ColorMode::Grey, 16, false},
                        {ColorMode::Lab, 8, false}};
  for (const Kind& k : kinds) {
    // Rows enough for several strips.
    auto doc = MakeTestDocument(k.mode, k.depth, 300, 1200, k.alpha, 4);
    WriteImage(*doc, dir.file("in.tif"));
    const auto expected = ExpectedInvert(*doc, 100, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.option) + " " + ColorModeName(k.mode) + std::to_string(k.depth));
      const std::string out = dir.file(std::string(c.option) + ".tif");
      ProcessResult r = Run({"run", "TestInvert", dir.file("in.tif"), out, "--compression", c.option, "--overwrite"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      TIFF* t = TIFFOpen(out.c_str(), "r");
      ASSERT_NE(t, nullptr);
      uint16_t compression = 0;
      TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
      EXPECT_EQ(compression, c.tag);
      EXPECT_GT(TIFFNumberOfStrips(t), 1u);
      TIFFClose(t);
      EXPECT_EQ(FirstDifference(ReadImage(out)->layer(0), expected->layer(0)), "");
    }
  }
}

// A damaged image is refused with the decoder's message and exit code 3 by
// run, in a batch and by info; nothing is written and no file changes.
TEST_F(OutputRun, DamagedImagesAreRefused) {
  auto small = MakeTestDocument(ColorMode::RGB, 8, 64, 48, false, 2);
  auto tall = MakeTestDocument(ColorMode::RGB, 8, 64, 600, false, 3);
  WriteImage(*small, dir.file("whole.jpg"));
  WriteImage(*tall, dir.file("tall.jpg"), WriteOptions{85});
  WriteImage(*small, dir.file("whole.png"));
  WriteImage(*tall, dir.file("whole.tif"), WriteOptions{92, TiffCompression::None});
  const std::string jpg = ReadBytes(dir.file("whole.jpg")), tallJpg = ReadBytes(dir.file("tall.jpg")),
                    png = ReadBytes(dir.file("whole.png")), tif = ReadBytes(dir.file("whole.tif"));
  // The first image data chunk with its checksum changed, its data whole.
  std::string badCrc = png;
  const size_t idat = badCrc.find("IDAT");
  const size_t idatLength = static_cast<size_t>(static_cast<uint8_t>(badCrc[idat - 2]) << 8 | static_cast<uint8_t>(badCrc[idat - 1]));
  badCrc[idat + 4 + idatLength] = static_cast<char>(badCrc[idat + 4 + idatLength] ^ 0x55);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"cut.jpg", jpg.substr(0, jpg.size() / 2), "Premature end of JPEG file"},
      {"cut-near-the-end.jpg", jpg.substr(0, jpg.size() - 40), "Premature end of JPEG file"},
      {"cut-bands.jpg", tallJpg.substr(0, tallJpg.size() * 3 / 5), "Premature end of JPEG file"},
      {"cut.png", png.substr(0, png.size() / 2), "is not a readable PNG image"},
      {"no-end.png", png.substr(0, png.size() - 12), "is not a readable PNG image"},
      {"crc.png", badCrc, "CRC error"},
      {"cut.tif", tif.substr(0, tif.size() / 2), "is not a readable TIFF image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.file(c.name), c.bytes);
    const std::string output = dir.file(std::string("out-") + c.name);
    ProcessResult r = Run({"run", "TestInvert", dir.file(c.name), output});
    EXPECT_EQ(r.exitCode, kExitInput) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(ReadBytes(dir.file(c.name)), c.bytes);
    ProcessResult info = Run({"info", dir.file(c.name)});
    EXPECT_EQ(info.exitCode, kExitInput) << info.out;
    EXPECT_NE(info.err.find(c.message), std::string::npos) << info.err;
  }
  // In a batch the damaged images fail and the whole one is written.
  fs::create_directory(dir.file("batch"));
  fs::copy_file(dir.file("whole.jpg"), dir.file("batch/whole.jpg"));
  for (const Case& c : cases) fs::copy_file(dir.file(c.name), dir.file(std::string("batch/") + c.name));
  ProcessResult r = Run({"run", "TestInvert", "--into", dir.file("batch-out"), dir.file("batch")});
  EXPECT_EQ(r.exitCode, kExitBatchPartly) << r.err;
  EXPECT_TRUE(fs::exists(dir.file("batch-out/whole.jpg")));
  EXPECT_NE(r.err.find("1 written into"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::to_string(std::size(cases)) + " failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace plughost::test
