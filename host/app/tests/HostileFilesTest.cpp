// plughost on files made to cost a reader far more memory or time than
// their size suggests, and on files whose damage could pass for pixels:
// each is refused, or read, within generous bounds of processor time and
// memory (bench_hostile_files measures what each takes).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "HostFailure.h"
#include "HostileFiles.h"
#include "Interrupts.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

struct Hostile {
  const char* name;
  const char* file;
  std::string bytes;   // the file, or empty for one written by `write`
  void (*write)(const std::string& path) = nullptr;
  std::vector<std::string> command;  // before the file: "info", "show"
  std::vector<std::string> after;    // after it: the input and output of "play"
  int exitCode;
  std::string said;  // on standard output or error
  // The run's allocations are bounded (ProcessLimits::memoryBytes), so that
  // a reader that would take gigabytes fails at once; not where a refused
  // allocation would hide what the file asks for (libpng skips a chunk it
  // cannot allocate).
  bool bounded = true;
  const char* memoryLimit = "256M";  // TARVELLO_MEMORY_LIMIT
};

void WriteExifBombJpeg(const std::string& path) {
  FixtureMetadata m;
  m.exif = ExifWithValuesBeyondTheBlock(4096, 16u << 20);
  WriteJpegWithMetadata(path, *MakeTestDocument(ColorMode::RGB, 8, 8, 8, false, 1), m);
}

void WriteExifBombPng(const std::string& path) {
  FixtureMetadata m;
  m.exif = ExifWithValuesBeyondTheBlock(4096, 16u << 20);
  WritePngWithMetadata(path, *MakeTestDocument(ColorMode::RGB, 8, 8, 8, false, 1), m);
}

TEST(HostileFiles, AreRefusedOrReadWithinBounds) {
  TempDir dir;
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 4, 4, false, 2), dir.file("in.png"));
  const Hostile cases[] = {
      {"tiles of gigabytes in a 178-byte TIFF", "tiles.tif", TiffWithHugeTiles(), nullptr, {"info"}, {}, kExitInput,
       "its tiles (65520 x 65520 pixels) are far larger than the image (16 x 16)"},
      {"a strip as large as the image, beside the image", "strip.tif", TiffInOneStrip(12000, 12000), nullptr,
       {"info"}, {}, kExitInput, "for its pixels and the reader's buffers, but TARVELLO_MEMORY_LIMIT is 268 MB"},
      {"a PNG chunk longer than the file", "chunk.png", PngWithHugeChunkLength(), nullptr, {"info"}, {}, kExitInput,
       "is not a readable PNG image: Read Error", false},
      {"300 profiles of 63 MB each", "profiles.png", PngWithManyProfiles(300, 63u << 20), nullptr, {"info"}, {},
       kExitOk, "its colour profile is damaged and is ignored"},
      {"an interlaced PNG decoded whole beside its pixels", "interlaced.png", InterlacedPng(6000, 6000), nullptr,
       {"info"}, {}, kExitInput, "for its pixels and the reader's buffers, but TARVELLO_MEMORY_LIMIT is 67 MB", true,
       "64M"},
      {"EXIF values beyond the block, JPEG", "exif.jpg", "", WriteExifBombJpeg, {"info"}, {}, kExitOk,
       "metadata: EXIF"},
      {"EXIF values beyond the block, PNG", "exif.png", "", WriteExifBombPng, {"info"}, {}, kExitOk, "metadata: EXIF"},
      {"TIFF values beyond the file", "values.tif", TiffWithValuesBeyondTheFile(4000, 16u << 20), nullptr, {"info"},
       {}, kExitOk, "4 x 4, RGB"},
      {"an XMP packet full of orientations", "xmp.png", PngWithCompressedXmp(XmpFullOfOrientations(10u << 20)),
       nullptr, {"info"}, {}, kExitOk, "metadata: XMP"},
      {"a refinement scan 4000 times", "refined.jpg", JpegWithRepeatedScans(4000, 4000, 4000, true), nullptr,
       {"info"}, {}, kExitInput, "it has 4010 scans; a JPEG of 3 components needs far fewer"},
      {"a scan of whole coefficients 200 times", "whole.jpg", JpegWithRepeatedScans(256, 256, 200, false), nullptr,
       {"info"}, {}, kExitInput, "it has 204 scans; a JPEG of 3 components needs far fewer"},
      {"a refinement scan of complete bits", "bogus.jpg", JpegWithRepeatedScans(256, 256, 1, true), nullptr,
       {"info"}, {}, kExitInput, "Inconsistent progression sequence"},
      {"a progressive JPEG's coefficients beside its pixels", "coefficients.jpg",
       JpegWithRepeatedScans(3500, 3500, 0, true), nullptr, {"info"}, {}, kExitInput,
       "for its pixels and the reader's buffers, but TARVELLO_MEMORY_LIMIT is 67 MB", true, "64M"},
      {"junk bytes inside the scan", "junk.jpg", JpegWithJunkInTheScan(64, 64, 2, 3), nullptr, {"info"}, {},
       kExitInput, "Corrupt JPEG data: 3 extraneous bytes before marker 0xd2"},
      {"too few strip offsets", "strips.tif", TiffWithTooFewStripOffsets(), nullptr, {"info"}, {}, kExitInput,
       "Incorrect count for \"StripOffsets\""},
      {"a recorded step of a million keys", "keys.action", OneStepActionWithKeys("TestInvert", 1000000), nullptr,
       {"show"}, {}, kExitOk, "step 1: TestInvert"},
      {"a recorded step of a million keys, played", "keys.action", OneStepActionWithKeys("TestInvert", 1000000),
       nullptr, {"play"}, {dir.file("in.png"), dir.file("out.png")}, kExitOk,
       "TestInvert (its recorded settings)"},
  };
  for (const Hostile& c : cases) {
    ProcessLimits limits;
    limits.cpuSeconds = 20;
    limits.memoryBytes = c.bounded ? uint64_t(1) << 30 : 0;
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.file);
    if (c.write) c.write(path);
    else WriteBytes(path, c.bytes);
    std::vector<std::string> args = c.command;
    args.push_back(path);
    args.insert(args.end(), c.after.begin(), c.after.end());
    const ProcessResult r = RunPlughostWithLimits(
        args, {{"TARVELLO_MEMORY_LIMIT", c.memoryLimit}, {"TARVELLO_PLUGINS_DIR", dir.path()}}, limits);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find(c.said), std::string::npos) << said.substr(0, 2000);
    EXPECT_LT(r.peakMemoryBytes, uint64_t(1) << 30);
    EXPECT_LT(r.cpuSeconds, 20.0);
    fs::remove(path);
  }
}

// A run asked to stop (SIGTERM, Ctrl-C) while it reads stops reading: every
// reader checks for the request between its strips, rows and scans.
TEST(HostileFiles, ReadersStopWhenTheRunIsAskedToStop) {
  TempDir dir;
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 64, 600, false, 3);
  const std::string names[] = {"in.png", "in.tif", "in.jpg"};
  for (const std::string& name : names) WriteImage(*doc, dir.file(name));
  WriteBytes(dir.file("progressive.jpg"), JpegWithRepeatedScans(64, 64, 0, true));
  FixtureMetadata m;
  m.exif = HandWrittenExif(6, 64, 600);
  WriteJpegWithMetadata(dir.file("exif.jpg"), *doc, m);
  struct StopRequest {
    std::atomic<bool> cancel{false};
    StopRequest() {
      HandleInterrupts(&cancel);
      raise(SIGTERM);
    }
    ~StopRequest() {
      // Forgets the request, for the tests after this one: the flag, and
      // the byte the signal left for a main loop.
      char byte;
      while (InterruptWakeFd() >= 0 && read(InterruptWakeFd(), &byte, 1) == 1) {
      }
      HandleInterrupts(nullptr);
      StopHandlingInterrupts();
    }
  };
  for (const char* name : {"in.png", "in.tif", "in.jpg", "progressive.jpg", "exif.jpg"}) {
    SCOPED_TRACE(name);
    for (int threads : {1, 4}) {
      const WorkerThreadCount count(threads);
      const StopRequest stop;
      ASSERT_TRUE(stop.cancel);
      try {
        ReadImage(dir.file(name));
        ADD_FAILURE() << "read on " << threads << " threads";
      } catch (const HostFailure& f) {
        EXPECT_EQ(f.code(), kExitCancelled) << f.what();
      }
    }
  }
}

}  // namespace
}  // namespace plughost::test
