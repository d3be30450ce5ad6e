// What plughost takes to refuse or read hostile files: small files that
// ask a reader for gigabytes or for hours (tiles of 12 GB in 178 bytes, a
// 2 GB chunk length, 100 profiles of 63 MB, 4096 EXIF values beyond their
// block, an XMP packet of 10 MB full of orientations, a progressive
// 8000 x 8000 JPEG whose last scan comes 1000 times, a recorded step of a
// million keys). Each repetition is one new plughost process (`info`, or
// `show` and `play` for the step) under TARVELLO_MEMORY_LIMIT=256M; the
// time is its wall-clock time, and the counters its peak resident memory
// (MB) and its exit code. Every one of them must end within 10 s and 600 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Document.h"
#include "HostileFiles.h"
#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace plughost;
using namespace plughost::test;

// The files, made once in a scratch folder that goes at exit. They are
// made by a process of their own, so that this one stays small: a process
// it starts counts the memory this one holds into its own peak.
struct Workspace {
  TempDir dir;
  Workspace() {
    const pid_t maker = fork();
    if (maker < 0) throw std::runtime_error("cannot fork");
    if (maker == 0) {
      Make();
      _exit(0);
    }
    int status = 0;
    waitpid(maker, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the hostile files were not made");
    fs::create_directory(dir.file("plugins"));
  }
  void Make() const {
    auto put = [&](const std::string& name, const std::string& bytes) {
      std::ofstream(dir.file(name), std::ios::binary) << bytes;
    };
    put("tiles.tif", TiffWithHugeTiles());
    put("strips.tif", TiffWithTooFewStripOffsets());
    put("values.tif", TiffWithValuesBeyondTheFile(4000, 16u << 20));
    put("chunk.png", PngWithHugeChunkLength());
    put("profiles.png", PngWithManyProfiles(100, 63u << 20));
    put("xmp.png", PngWithCompressedXmp(XmpFullOfOrientations(10u << 20)));
    put("scans.jpg", JpegWithRepeatedScans(8000, 8000, 1000, true));
    put("whole-scans.jpg", JpegWithRepeatedScans(8000, 8000, 1000, false));
    put("junk.jpg", JpegWithJunkInTheScan(2048, 2048, 20, 64));
    put("keys.action", OneStepActionWithKeys("TestInvert", 1000000));
    auto picture = MakeTestDocument(ColorMode::RGB, 8, 8, 8, false, 1);
    FixtureMetadata m;
    m.exif = ExifWithValuesBeyondTheBlock(4096, 16u << 20);
    WriteJpegWithMetadata(dir.file("exif.jpg"), *picture, m);
    WritePngWithMetadata(dir.file("exif.png"), *picture, m);
    WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 64, 64, false, 2), dir.file("in.png"));
  }
};

Workspace& Files() {
  static Workspace w;
  return w;
}

struct Run {
  double seconds = 0;
  double peakMegabytes = 0;
  int exitCode = -1;
};

Run RunPlughost(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PlughostExecutable(), "--plugins", TestPluginsFolder()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  setenv("TARVELLO_MEMORY_LIMIT", "256M", 1);
  setenv("TARVELLO_PLUGINS_DIR", Files().dir.file("plugins").c_str(), 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0)
    throw std::runtime_error("cannot start plughost");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// args: the command, then the files of the workspace it reads and writes
// and its options ("--...").
void Hostile(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<std::string> resolved = {args.at(0)};
  for (size_t i = 1; i < args.size(); ++i)
    resolved.push_back(args[i].rfind("--", 0) == 0 ? args[i] : Files().dir.file(args[i]));
  Run last;
  for (auto _ : state) {
    last = RunPlughost(resolved);
    state.SetIterationTime(last.seconds);
  }
  state.counters["peak_MB"] = last.peakMegabytes;
  state.counters["exit"] = last.exitCode;
}

}  // namespace

#define HOSTILE(name, ...)                                                                            \
  BENCHMARK_CAPTURE(Hostile, name, std::vector<std::string>{__VA_ARGS__})->UseManualTime()->Iterations(2) \
      ->Unit(benchmark::kMillisecond)

HOSTILE(tiles_of_12_GB, "info", "tiles.tif");
HOSTILE(too_few_strip_offsets, "info", "strips.tif");
HOSTILE(tiff_values_beyond_the_file, "info", "values.tif");
HOSTILE(png_chunk_of_2_GB, "info", "chunk.png");
HOSTILE(png_100_profiles_of_63_MB, "info", "profiles.png");
HOSTILE(png_xmp_full_of_orientations, "info", "xmp.png");
HOSTILE(jpeg_exif_values_beyond_the_block, "info", "exif.jpg");
HOSTILE(png_exif_values_beyond_the_block, "info", "exif.png");
HOSTILE(jpeg_refinement_scan_1000_times, "info", "scans.jpg");
HOSTILE(jpeg_whole_scan_1000_times, "info", "whole-scans.jpg");
HOSTILE(jpeg_junk_inside_the_scan, "info", "junk.jpg");
HOSTILE(step_of_a_million_keys_shown, "show", "keys.action");
HOSTILE(step_of_a_million_keys_played, "play", "keys.action", "in.png", "out.png", "--overwrite");

BENCHMARK_MAIN();
