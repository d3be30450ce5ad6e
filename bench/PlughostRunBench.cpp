// Whole `plughost run Zephyra --preset Default` invocations on generated
// 24-megapixel photographs, 8 and 16 bits, in TIFF, PNG and JPEG (the output
// in the input's format). Each repetition is one new plughost process; the
// time is its wall-clock time, and the counters are the phases it printed
// with --timings (seconds): reading, Zephyra's Start call (profiling and
// filtering), the host's pixel transfer inside it, and writing.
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
#include <vector>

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

// The input file of a case, written once.
std::string Input(const std::string& ext, int depth) {
  const std::string path = Work().dir + "/in" + std::to_string(depth) + "." + ext;
  if (fs::exists(path)) return path;
  const bench::SourceImage& src = bench::CachedSourceImage(kWidth, kHeight, depth == 16);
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

// Runs plughost with args; its standard error is kept to read the timings.
RunResult RunPlughost(const std::vector<std::string>& args) {
  const std::string errPath = Work().dir + "/stderr.txt";
  std::vector<std::string> env = {"XDG_DATA_HOME=" + Work().dir + "/home"};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0)
      env.push_back(v);
  }
  std::vector<char*> argv, envp;
  std::vector<std::string> all = {PLUGHOST_EXE};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, PLUGHOST_EXE, &actions, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start plughost");
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("plughost failed: " + text.str());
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

void BM_PlughostRun(benchmark::State& state, const char* ext, int depth) {
  const std::string in = Input(ext, depth);
  const std::string out = Work().dir + "/out." + ext;
  RunResult r;
  for (auto _ : state) {
    r = RunPlughost({"--quiet", "--timings", "--overwrite", "run", "Zephyra", in, out, "--preset", "Default"});
    state.SetIterationTime(r.seconds);
  }
  for (const char* phase : {"read", "Start", "advanceState", "write"}) state.counters[phase] = r.phases[phase];
  state.counters["read+write"] = r.phases["read"] + r.phases["write"];
  state.counters["MB_out"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

#define PLUGHOST_RUN(name, ext, depth)                                                                 \
  BENCHMARK_CAPTURE(BM_PlughostRun, name, ext, depth)                                                  \
      ->UseManualTime()                                                                                \
      ->Iterations(1)                                                                                  \
      ->Repetitions(3)                                                                                 \
      ->ComputeStatistics("min", Min)                                                                  \
      ->ComputeStatistics("max", Max)                                                                  \
      ->Unit(benchmark::kMillisecond)

PLUGHOST_RUN(tiff8, "tif", 8);
PLUGHOST_RUN(tiff16, "tif", 16);
PLUGHOST_RUN(png8, "png", 8);
PLUGHOST_RUN(png16, "png", 16);
PLUGHOST_RUN(jpeg8, "jpg", 8);

}  // namespace

BENCHMARK_MAIN();
