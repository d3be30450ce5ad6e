// Whole `plughost run Zephyra --preset Default` invocations on generated
// 24-megapixel photographs, 8 and 16 bits, in TIFF, PNG and JPEG (plughost's
// own, and one without restart markers; the output in the input's format). Each repetition is one new plughost process; the
// time is its wall-clock time, and the counters are the phases it printed
// with --timings (seconds): reading, Zephyra's Start call (profiling and
// filtering), the host's pixel transfer inside it, and writing.
//
// Beside them, in the same minute, reference runs on the same 8-bit files:
// - BM_BilateralPeer: a bilateral filter (diameter 9, sigmas 75) reading,
//   filtering and writing the file in a new Python process with OpenCV,
//   the peer tool's usual form; skipped when no python3 with OpenCV is
//   found (Debian: apt-get install python3-opencv). PEER_PYTHON names the
//   interpreter to use.
// - BM_SeparableReference: reading the file, a plain separable 9 x 9
//   binomial filter of every plane on 8 threads, writing it, in process.
// Their counter zephyra_ratio is Zephyra's whole run (measured right before
// in the same benchmark) over the reference's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "Document.h"
#include "ImageFile.h"
#include "SyntheticPhoto.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6096, kHeight = 4064;  // 24.8 megapixels

// A scratch folder with the inputs and a settings folder in which Zephyra's
// licence agreement is accepted; removed at exit. With PLUGHOST_BENCH_DIR
// set, that folder is used and kept, and inputs made before are used again.
struct Workspace {
  std::string dir;
  bool keep = false;
  Workspace() {
    if (const char* d = std::getenv("PLUGHOST_BENCH_DIR"); d && *d) {
      dir = d;
      keep = true;
    } else {
      std::string tmpl = (fs::temp_directory_path() / "plughost-run-bench-XXXXXX").string();
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back('\0');
      if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
      dir = buf.data();
    }
    const fs::path settings = fs::path(dir) / "home/Tarvello/ZP/5.0/Settings";
    fs::create_directories(settings);
    // 1886538849 is the preference 'prLa': the licence agreement is accepted.
    std::ofstream(settings / "Preferences.xml", std::ios::binary)
        << "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
           "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/prefs/\">\r\n"
           "<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1886538849>\r\n"
           "</rdf:Document></rdf:RDF>";
  }
  ~Workspace() {
    std::error_code ec;
    if (!keep) fs::remove_all(dir, ec);
  }
};

Workspace& Work() {
  static Workspace w;
  return w;
}

// An 8-bit JPEG as cameras and most programs write it: quality 92, 4:2:0,
// one entropy-coded stream without restart markers (plughost's own files
// have one after every row of blocks, which lets it decode them in bands).
void WritePlainJpeg(const bench::SourceImage& src, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(src.px8.data() + static_cast<size_t>(cinfo.next_scanline) * kWidth * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// The input file of a case, written once ("plain.jpg": WritePlainJpeg).
std::string Input(const std::string& ext, int depth) {
  const std::string path = Work().dir + "/in" + std::to_string(depth) + "." + ext;
  if (fs::exists(path)) return path;
  const bench::SourceImage& src = bench::CachedSourceImage(kWidth, kHeight, depth == 16);
  if (ext == "plain.jpg") {
    WritePlainJpeg(src, path);
    return path;
  }
  plughost::Document doc(kWidth, kHeight, plughost::ColorMode::RGB, depth);
  plughost::Layer& layer = doc.addLayer("Background", false);
  const size_t n = static_cast<size_t>(kWidth) * kHeight;
  for (int p = 0; p < 3; ++p) {
    if (depth == 16) {
      auto* dst = reinterpret_cast<uint16_t*>(layer.row(p, 0));
      for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>((src.px16[3 * i + p] * 32768u + 32767u) / 65535u);
    } else {
      uint8_t* dst = layer.row(p, 0);
      for (size_t i = 0; i < n; ++i) dst[i] = src.px8[3 * i + p];
    }
  }
  plughost::WriteImage(doc, path);
  return path;
}

struct RunResult {
  double seconds = 0;
  std::map<std::string, double> phases;
};

// Runs a program with args (standard input /dev/null, standard error kept
// in errPath, no display, the workspace's data folder); its exit status.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& errPath,
          double* seconds) {
  std::vector<std::string> env = {"XDG_DATA_HOME=" + Work().dir + "/home"};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0)
      env.push_back(v);
  }
  std::vector<char*> argv, envp;
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs plughost with args; its standard error is kept to read the timings.
RunResult RunPlughost(const std::vector<std::string>& args) {
  const std::string errPath = Work().dir + "/stderr.txt";
  RunResult r;
  const int status = Spawn(PLUGHOST_EXE, args, errPath, &r.seconds);
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  if (status != 0) throw std::runtime_error("plughost failed: " + text.str());
  // "  <phase>   <seconds>[  (<n> runs)]" under the timings heading.
  std::string line;
  bool inTimings = false;
  while (std::getline(text, line)) {
    if (line.find("timings") != std::string::npos) {
      inTimings = true;
      continue;
    }
    if (!inTimings || line.size() < 3 || line[0] != ' ') continue;
    std::string phase = line.substr(0, line.find("  (")), number;
    const size_t cut = phase.find_last_of(' ');
    number = phase.substr(cut + 1);
    phase = phase.substr(0, cut);
    phase.erase(0, phase.find_first_not_of(' '));
    phase.erase(phase.find_last_not_of(' ') + 1);
    r.phases[phase] = std::strtod(number.c_str(), nullptr);
  }
  return r;
}

RunResult RunZephyra(const std::string& in, const std::string& out) {
  return RunPlughost({"--quiet", "--timings", "--overwrite", "run", "Zephyra", in, out, "--preset", "Default"});
}

void BM_PlughostRun(benchmark::State& state, const char* ext, int depth) {
  const std::string in = Input(ext, depth);
  const std::string out = Work().dir + "/out." + ext;
  RunResult r;
  for (auto _ : state) {
    r = RunZephyra(in, out);
    state.SetIterationTime(r.seconds);
  }
  for (const char* phase : {"read", "Start", "advanceState", "write"}) state.counters[phase] = r.phases[phase];
  state.counters["read+write"] = r.phases["read"] + r.phases["write"];
  state.counters["MB_out"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

// The bilateral peer: OpenCV in a new Python process.
const char* const kBilateralScript =
    "import sys, cv2\n"
    "image = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)\n"
    "if image is None: sys.exit(2)\n"
    "if not cv2.imwrite(sys.argv[2], cv2.bilateralFilter(image, 9, 75, 75)): sys.exit(3)\n";

// A Python interpreter that has OpenCV (PEER_PYTHON, else python3 on the
// path, else Debian's own), or empty.
const std::string& PeerPython() {
  static const std::string found = [] {
    std::vector<std::string> candidates;
    if (const char* p = std::getenv("PEER_PYTHON"); p && *p) candidates.push_back(p);
    candidates.push_back("python3");
    candidates.push_back("/usr/bin/python3");
    for (const std::string& c : candidates) {
      if (Spawn(c, {"-c", "import cv2"}, Work().dir + "/python.txt", nullptr) == 0) return c;
    }
    return std::string();
  }();
  return found;
}

void BM_BilateralPeer(benchmark::State& state, const char* ext) {
  const std::string& python = PeerPython();
  if (python.empty()) {
    state.SkipWithError("no python3 with OpenCV (Debian: apt-get install python3-opencv)");
    return;
  }
  const std::string in = Input(ext, 8);
  const std::string out = Work().dir + "/peer." + ext;
  double zephyra = 0, peer = 0;
  for (auto _ : state) {
    zephyra = RunZephyra(in, Work().dir + "/out." + ext).seconds;
    if (Spawn(python, {"-c", kBilateralScript, in, out}, Work().dir + "/peer.txt", &peer) != 0) {
      state.SkipWithError("the bilateral peer failed");
      return;
    }
    state.SetIterationTime(peer);
  }
  state.counters["zephyra_s"] = zephyra;
  state.counters["zephyra_ratio"] = zephyra / peer;
}

// One pass of a 9-tap binomial filter (1 8 28 56 70 56 28 8 1) / 256 along
// rows (dx 1) or columns (dx = width) of a plane, edges repeated.
void BinomialPass(const uint8_t* src, uint8_t* dst, int width, int height, bool alongRows, int firstRow,
                  int lastRow) {
  static constexpr int kTaps[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
  for (int y = firstRow; y < lastRow; ++y) {
    for (int x = 0; x < width; ++x) {
      int sum = 128;
      for (int t = 0; t < 9; ++t) {
        const int xx = alongRows ? std::clamp(x + t - 4, 0, width - 1) : x;
        const int yy = alongRows ? y : std::clamp(y + t - 4, 0, height - 1);
        sum += kTaps[t] * src[static_cast<size_t>(yy) * width + xx];
      }
      dst[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sum >> 8);
    }
  }
}

void BM_SeparableReference(benchmark::State& state, const char* ext) {
  const std::string in = Input(ext, 8);
  const std::string out = Work().dir + "/reference." + ext;
  constexpr int kThreads = 8;
  double zephyra = 0, reference = 0;
  for (auto _ : state) {
    zephyra = RunZephyra(in, Work().dir + "/out." + ext).seconds;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<plughost::Document> doc = plughost::ReadImage(in);
    plughost::Layer& layer = doc->layer(0);
    const int w = layer.width(), h = layer.height();
    std::vector<uint8_t> across(static_cast<size_t>(w) * h);
    for (int p = 0; p < 3; ++p) {
      uint8_t* plane = layer.row(p, 0);
      for (bool rows : {true, false}) {
        const uint8_t* src = rows ? plane : across.data();
        uint8_t* dst = rows ? across.data() : plane;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
          threads.emplace_back(BinomialPass, src, dst, w, h, rows, h * t / kThreads, h * (t + 1) / kThreads);
        for (std::thread& t : threads) t.join();
      }
    }
    plughost::WriteImage(*doc, out);
    reference = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(reference);
  }
  state.counters["zephyra_s"] = zephyra;
  state.counters["zephyra_ratio"] = zephyra / reference;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Every run is timed by the benchmark itself, three times, with the
// fastest and slowest beside the mean.
#define THREE_TIMED_RUNS(registered)                                                                   \
  registered->UseManualTime()                                                                          \
      ->Iterations(1)                                                                                  \
      ->Repetitions(3)                                                                                 \
      ->ComputeStatistics("min", Min)                                                                  \
      ->ComputeStatistics("max", Max)                                                                  \
      ->Unit(benchmark::kMillisecond)

#define PLUGHOST_RUN(name, ext, depth) THREE_TIMED_RUNS(BENCHMARK_CAPTURE(BM_PlughostRun, name, ext, depth))

PLUGHOST_RUN(tiff8, "tif", 8);
PLUGHOST_RUN(tiff16, "tif", 16);
PLUGHOST_RUN(png8, "png", 8);
PLUGHOST_RUN(png16, "png", 16);
PLUGHOST_RUN(jpeg8, "jpg", 8);
PLUGHOST_RUN(jpeg8_plain, "plain.jpg", 8);

#define REFERENCE_RUN(function, name, ext) THREE_TIMED_RUNS(BENCHMARK_CAPTURE(function, name, ext))

REFERENCE_RUN(BM_BilateralPeer, jpeg8, "jpg");
REFERENCE_RUN(BM_BilateralPeer, jpeg8_plain, "plain.jpg");
REFERENCE_RUN(BM_BilateralPeer, png8, "png");
REFERENCE_RUN(BM_SeparableReference, jpeg8, "jpg");
REFERENCE_RUN(BM_SeparableReference, jpeg8_plain, "plain.jpg");
REFERENCE_RUN(BM_SeparableReference, png8, "png");

}  // namespace

BENCHMARK_MAIN();
