/*
 * Gives the tests scratch folders, child processes, sample pictures and expected results. Program
 * runs go through Launch, or through RunPlughostOnTerminal when a prompt must be answered; both
 * fork, let ExecProgram set up the child, and leave it to Finish to reap the child and read its
 * output files. The picture helpers fit together: MakeTestDocument and MakeSelection make the
 * input, ExpectedInvert computes what a run should produce, and FirstDifference compares layers.
 * The remaining helpers write files, including images that consist of little more than a header.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "ActionFile.h"
#include "ImageFile.h"
#include "MetadataFixtures.h"
#include "WorkerThreads.h"

namespace plughost::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "plughost-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a zero byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// A test may have taken rights away from the folder, so the owner's are added back before removal.
// Errors go to ec because a destructor must not throw.
TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

StandInViewer::StandInViewer() : own_(std::make_unique<TempDir>()) {
  data_ = own_->file("data");
  config_ = own_->file("config");
  Install();
}

StandInViewer::StandInViewer(const std::string& dataFolder, const std::string& configFolder)
    : data_(dataFolder), config_(configFolder) {
  Install();
}

// Registers a script as the PDF viewer: the desktop entry goes in the data folder, the default for
// application/pdf in the config folder, and Environment() points a child at both. The script adds
// one line to the record for each file it is given.
void StandInViewer::Install() {
  const std::string applications = data_ + "/applications";
  fs::create_directories(applications);
  fs::create_directories(config_);
  record_ = applications + "/stand-in-viewer.opened";
  // A folder kept from run to run starts without an earlier run's record.
  fs::remove(record_);
  const std::string script = applications + "/stand-in-viewer.sh";
  // The record is put in place whole, so that a reader never sees half
  // of it.
  std::ofstream(script) << "#!/bin/sh\nr='" << record_ << "'\n{ cat \"$r\" 2>/dev/null; for f in \"$@\"; do printf '%s\\n' "
                        << "\"$f\"; done; } > \"$r.partial\" && mv \"$r.partial\" \"$r\"\n";
  // A file made by ofstream has no execute permission, and the desktop entry starts the script
  // directly.
  fs::permissions(script, fs::perms::owner_all);
  std::ofstream(applications + "/tarvello-stand-in-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Stand-in viewer\nExec=" << script
      << " %f\nMimeType=application/pdf;\nNoDisplay=true\n";
  std::ofstream(config_ + "/mimeapps.list")
      << "[Default Applications]\napplication/pdf=tarvello-stand-in-viewer.desktop\n";
}

EnvList StandInViewer::Environment() const { return {{"XDG_DATA_HOME", data_}, {"XDG_CONFIG_HOME", config_}}; }

// Looks every 20 ms until the record exists or timeoutMs has passed. With no record the list is
// empty. The wait ends with the first record, so files opened later may not be in it yet.
std::vector<std::string> StandInViewer::Opened(int timeoutMs) const {
  // The viewer is started apart from the program that asked for it.
  for (int waited = 0; waited < timeoutMs && !fs::exists(record_); waited += 20) usleep(20 * 1000);
  std::vector<std::string> files;
  std::ifstream in(record_);
  for (std::string line; std::getline(in, line);) files.push_back(line);
  return files;
}

const char* PlughostExecutable() { return PLUGHOST_EXE; }
const char* TestPluginsFolder() { return TEST_PLUGINS_DIR; }

namespace {

// In a child process: the environment, standard streams and working folder
// of a run; then the program argv[0].
[[noreturn]] void ExecProgram(std::vector<std::string> argv, const EnvList& env, const std::string& out,
                              const std::string& err, const std::string& workingFolder) {
  // A licence accepted in the tester's own environment must not answer
  // for the tests.
  unsetenv("TARVELLO_ACCEPT_LICENSE");
  // Applied after the unsetenv above, so a test can still set the licence variable on purpose. The
  // one-byte value 0x01 asks for a variable to be removed.
  for (const auto& [k, v] : env) {
    if (v == "\x01")
      unsetenv(k.c_str());
    else
      setenv(k.c_str(), v.c_str(), 1);
  }
  // Standard input is /dev/null, so a read meets the end of the file instead of waiting. Exit code
  // 126 means that this preparation failed, 127 that the program could not be started.
  int in = open("/dev/null", O_RDONLY);
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || o < 0 || e < 0) _exit(126);
  dup2(in, 0);
  dup2(o, 1);
  dup2(e, 2);
  if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
  std::vector<char*> cargv;
  // The pointers lead into argv, which is this function's own copy and stays alive until execv.
  // execv does not search PATH, so argv[0] has to be a path.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  execv(cargv[0], cargv.data());
  // _exit, not exit: the forked copy must not run the test program's exit handlers or flush its
  // buffers a second time.
  _exit(127);
}

ProcessResult Finish(pid_t pid, const std::string& out, const std::string& err) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ProcessResult r;
  // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Linux counts ru_maxrss in units of 1024 bytes.
  r.peakMemoryBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.out = ReadBytes(out);
  r.err = ReadBytes(err);
  return r;
}

// plughost of this build with the fixture folder, and args.
std::vector<std::string> PlughostArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PLUGHOST_EXE, "--plugins", TEST_PLUGINS_DIR};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

ProcessResult RunPlughostProgram(const std::vector<std::string>& args, const EnvList& env,
                                 const std::string& workingFolder) {
  return RunProgram(PlughostArgv(args), env, workingFolder);
}

namespace {

// Runs argv in a session of its own (no controlling terminal, so nothing
// plughost or a plug-in asks on /dev/tty reaches the terminal the tests run
// in), within limits.
ProcessResult Launch(const std::vector<std::string>& argv, const EnvList& env, const std::string& workingFolder,
                     const ProcessLimits& limits, const std::function<void(pid_t)>& meanwhile = {}) {
  // The folder must outlast Finish, which reads both files. The child leaves by execv or _exit, so
  // it never runs this destructor and cannot delete the folder under the parent.
  TempDir io;
  const std::string out = io.file("out"), err = io.file("err");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    // Here 0 is a real limit and a negative value means none, whereas for memory and processor
    // time 0 means none. An ignored signal stays ignored across execv, so the setting reaches the
    // program.
    if (limits.fileSizeBytes >= 0) {
      // The write fails instead of ending the process, as a full disk's does.
      signal(SIGXFSZ, limits.fileSizeSignal ? SIG_DFL : SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    }
#if !defined(__SANITIZE_ADDRESS__)
    if (limits.memoryBytes > 0) {
      const rlimit data{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
      if (setrlimit(RLIMIT_DATA, &data) != 0) _exit(126);
    }
#endif
    if (limits.cpuSeconds > 0) {
      // The soft limit sends SIGXCPU; the hard limit, one second later, kills a program that
      // survived it.
      const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
      if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
    }
    ExecProgram(argv, env, out, err, workingFolder);
  }
  // The child is not reaped until Finish, so pid stays valid here even if the child has already
  // ended. The callback must not collect it, or Finish would find nothing to wait for.
  if (meanwhile) meanwhile(pid);
  return Finish(pid, out, err);
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& workingFolder) {
  return Launch(argv, env, workingFolder, ProcessLimits{});
}

ProcessResult RunPlughostWithLimits(const std::vector<std::string>& args, const EnvList& env,
                                    const ProcessLimits& limits) {
  return Launch(PlughostArgv(args), env, "", limits);
}

// WNOHANG makes waitid return 0 for a child that still runs too, so the zeroed si_pid tells the
// cases apart. WNOWAIT leaves the child to be reaped by Finish.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

ProcessResult RunPlughostMeanwhile(const std::vector<std::string>& args, const EnvList& env,
                                   const std::function<void(pid_t)>& meanwhile) {
  return Launch(PlughostArgv(args), env, "", ProcessLimits{}, meanwhile);
}

// Standard output and error go to files, so the terminal text holds what the child writes to its
// controlling terminal itself. The answer is sent once, at the first sight of the prompt.
ProcessResult RunPlughostOnTerminal(const std::vector<std::string>& args, const EnvList& env, const std::string& prompt,
                                    const std::string& answer, std::string* terminal) {
  TempDir io;
  const std::string out = io.file("out"), err = io.file("err");
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    // One descriptor of the terminal stays open, so that it does not hang up
    // when the standard streams are redirected.
    if (dup(STDIN_FILENO) < 0) _exit(126);
    ExecProgram(PlughostArgv(args), env, out, err, "");
  }
  std::string shown;
  bool answered = false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    shown.append(buf, static_cast<size_t>(n));
    // The whole text so far is searched, since a prompt may arrive split over two reads.
    if (!answered && shown.find(prompt) != std::string::npos) {
      const std::string line = answer + "\n";
      if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      answered = true;
    }
  }
  // Closed before Finish, so that a child still waiting for input gets a hangup rather than
  // keeping both sides waiting.
  close(master);
  if (terminal) *terminal = shown;
  return Finish(pid, out, err);
}

std::unique_ptr<Document> MakeTestDocument(ColorMode mode, int depth, int32_t w, int32_t h, bool alpha, uint32_t seed) {
  auto doc = std::make_unique<Document>(w, h, mode, depth);
  Layer& l = doc->addLayer("Background", alpha);
  // The fixed seed makes the picture repeatable: equal arguments give equal samples, so a test can
  // build the same input twice.
  std::mt19937 rng(seed);
  const uint32_t max = l.maxValue();
  std::uniform_int_distribution<uint32_t> dist(0, max);
  for (int p = 0; p < l.colorPlanes(); ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) l.setSample(p, x, y, dist(rng));
  if (alpha) {
    // Every level, in a repeating ramp, including 0 and the maximum.
    uint64_t n = static_cast<uint64_t>(w) * h;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint64_t i = static_cast<uint64_t>(y) * w + x;
        // Rises over the whole picture in row order, from 0 at the first pixel to the maximum at
        // the last. For 4 by 2 pixels at 8 bits, pixel 3 gets 3 * 255 / 7 = 109. A single pixel
        // gets the maximum, which avoids dividing by zero.
        l.setSample(l.colorPlanes(), x, y, static_cast<uint32_t>(n > 1 ? i * max / (n - 1) : max));
      }
  }
  return doc;
}

// A soft-edged ellipse whose half axes are 40% of the width and height. Up to 0.6 of the way out
// it is fully selected, then it falls evenly to 0 at the edge: at 0.7 the value is 255 * 0.3 /
// 0.4, rounded to 191. Both sides must be above zero.
std::vector<uint8_t> MakeSelection(int32_t w, int32_t h) {
  std::vector<uint8_t> m(static_cast<size_t>(w) * h, 0);
  double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, rx = w * 0.4, ry = h * 0.4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double d = std::hypot((x - cx) / rx, (y - cy) / ry);
      double v = d >= 1.0 ? 0.0 : d <= 0.6 ? 255.0 : 255.0 * (1.0 - d) / 0.4;
      m[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::lround(v));
    }
  return m;
}

std::unique_ptr<Document> ExpectedInvert(const Document& in, int amount, const std::vector<uint8_t>* selection) {
  // Works on a copy, so the input stays as it was. Only the colour planes of the current layer
  // change; its transparency is read but not written.
  auto out = in.clone();
  Layer& l = out->layer(out->currentLayer());
  const int64_t max = l.maxValue();
  const bool deep = l.depth() == 16;
  for (int32_t y = 0; y < l.height(); ++y)
    for (int32_t x = 0; x < l.width(); ++x) {
      int64_t w = selection ? (*selection)[static_cast<size_t>(y) * l.width() + x] : 255;
      if (l.hasTransparency()) {
        uint32_t a = l.sample(l.colorPlanes(), x, y);
        // Transparency caps the selection weight. At 16 bits it is first brought from 0..32768 to
        // 0..255 with rounding: 16384 becomes 128.
        w = std::min<int64_t>(w, deep ? (a * 255 + 16384) / 32768 : a);
      }
      for (int p = 0; p < l.colorPlanes(); ++p) {
        int64_t v = l.sample(p, x, y);
        // amount is a percentage and w runs to 255, hence 25500. The division comes last and
        // truncates toward zero: with v 200, max 255, amount 50 and w 255, the change of -72.5
        // becomes -72 and the result is 128. The signed type matters, as max - 2 * v can be
        // negative.
        l.setSample(p, x, y, static_cast<uint32_t>(v + (max - 2 * v) * amount * w / 25500));
      }
    }
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void WriteOneStepAction(const std::string& path, const std::string& event, const std::string& plugin,
                        const Descriptor& settings) {
  ActionFile action;
  ActionStep step;
  step.event = event;
  step.plugin = plugin;
  step.settings = settings;
  action.steps.push_back(step);
  WriteActionFile(path, action);
}

std::unique_ptr<Document> MaskDocument(const std::vector<uint8_t>& mask, int32_t w, int32_t h) {
  auto d = std::make_unique<Document>(w, h, ColorMode::Grey, 8);
  Layer& l = d->addLayer("Mask", false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) l.setSample(0, x, y, mask[static_cast<size_t>(y) * w + x]);
  return d;
}

// Returns the very values written to maskPath, so the caller can pass them to ExpectedInvert and
// compare with the run. args only grows at its end.
std::vector<uint8_t> SelectForRun(int32_t w, int32_t h, const std::string& maskPath, std::vector<std::string>& args) {
  std::vector<uint8_t> selection = MakeSelection(w, h);
  WriteImage(*MaskDocument(selection, w, h), maskPath);
  args.insert(args.end(), {"--selection", maskPath});
  return selection;
}

WorkerThreadCount::WorkerThreadCount(int threads) { SetWorkerThreads(threads); }
// Sets the count to 0, not to the one in force before, so two of these should not overlap.
WorkerThreadCount::~WorkerThreadCount() { SetWorkerThreads(0); }

namespace {

// 300 in four bytes comes out as 00 00 01 2C. Bits above the requested width are dropped.
void PutBigEndian(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLittleEndian(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The header claims any size asked for while the file stays tiny, which lets a test present huge
// dimensions cheaply. Literals that contain zero bytes are given with their length, since they
// would otherwise end at the first zero.
std::string HeaderOnlyImage(FileFormat format, uint32_t width, uint32_t height) {
  std::string out;
  switch (format) {
    case FileFormat::PNG: {
      out = "\x89PNG\r\n\x1a\n";
      std::string header;
      PutBigEndian(header, width, 4);
      PutBigEndian(header, height, 4);
      header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
      out += PngChunk("IHDR", header);
      out += PngChunk("IDAT", std::string("\x78\x9c", 2));  // where the pixels would begin
      out += PngChunk("IEND", "");
      break;
    }
    case FileFormat::TIFF: {
      // One strip of uncompressed grey samples, starting right after the
      // directory, where the file ends.
      out = std::string("II\x2a\x00\x08\x00\x00\x00", 8);
      // Strip offset 122 is 8 bytes of file header, 2 of entry count, 9 entries of 12 bytes and 4
      // for the next directory's offset. Adding an entry means changing this offset and the count
      // below. Entries stand in ascending tag order, as TIFF requires.
      const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},    {259, 3, 1},
                                     {262, 3, 1},     {273, 4, 122},    {277, 3, 1},    {278, 4, height},
                                     {279, 4, width * height}};
      PutLittleEndian(out, 9, 2);
      for (const auto& e : entries) {
        PutLittleEndian(out, e[0], 2);
        PutLittleEndian(out, e[1], 2);
        PutLittleEndian(out, 1, 4);
        PutLittleEndian(out, e[2], 4);  // SHORT values sit in the first two bytes
      }
      PutLittleEndian(out, 0, 4);
      break;
    }
    case FileFormat::JPEG: {
      // The segment length 0x11 is 17: 2 for itself, 1 for the depth, 4 for the size, 1 for the
      // component count and 3 for each of three components.
      out = std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
      // JPEG puts height before width, in 16 bits each, so sizes above 65535 cannot be expressed
      // here.
      PutBigEndian(out, height, 2);
      PutBigEndian(out, width, 2);
      out += std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
      out += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00\xFF\xD9", 16);
      break;
    }
  }
  return out;
}

// An empty string means equal. Sizes, planes and depth are compared first because the loops use
// a's bounds to read b as well. The difference reported is the first by plane, then row, then
// column.
std::string FirstDifference(const Layer& a, const Layer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
  if (a.planeCount() != b.planeCount()) return "plane counts differ";
  if (a.depth() != b.depth()) return "depths differ";
  for (int p = 0; p < a.planeCount(); ++p)
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x)
        if (a.sample(p, x, y) != b.sample(p, x, y))
          return "plane " + std::to_string(p) + " at (" + std::to_string(x) + "," + std::to_string(y) + "): " +
                 std::to_string(a.sample(p, x, y)) + " vs " + std::to_string(b.sample(p, x, y));
  return "";
}

}  // namespace plughost::test
