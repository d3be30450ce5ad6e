#include "TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "ActionFile.h"

namespace plughost::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "plughost-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

const char* PlughostExecutable() { return PLUGHOST_EXE; }
const char* TestPluginsFolder() { return TEST_PLUGINS_DIR; }

namespace {
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}
}  // namespace

ProcessResult RunPlughostProgram(const std::vector<std::string>& args, const EnvList& env) {
  TempDir io;
  std::string cmd = "env";
  for (const auto& [k, v] : env)  // unsetting comes before setting
    if (v == "\x01") cmd += " -u " + Quote(k);
  for (const auto& [k, v] : env)
    if (v != "\x01") cmd += " " + Quote(k + "=" + v);
  cmd += " " + Quote(PLUGHOST_EXE) + " --plugins " + Quote(TEST_PLUGINS_DIR);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(io.file("out")) + " 2>" + Quote(io.file("err")) + " </dev/null";
  int status = std::system(cmd.c_str());
  ProcessResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadBytes(io.file("out"));
  r.err = ReadBytes(io.file("err"));
  return r;
}

std::unique_ptr<Document> MakeTestDocument(ColorMode mode, int depth, int32_t w, int32_t h, bool alpha, uint32_t seed) {
  auto doc = std::make_unique<Document>(w, h, mode, depth);
  Layer& l = doc->addLayer("Background", alpha);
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
        l.setSample(l.colorPlanes(), x, y, static_cast<uint32_t>(n > 1 ? i * max / (n - 1) : max));
      }
  }
  return doc;
}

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
  auto out = in.clone();
  Layer& l = out->layer(out->currentLayer());
  const int64_t max = l.maxValue();
  const bool deep = l.depth() == 16;
  for (int32_t y = 0; y < l.height(); ++y)
    for (int32_t x = 0; x < l.width(); ++x) {
      int64_t w = selection ? (*selection)[static_cast<size_t>(y) * l.width() + x] : 255;
      if (l.hasTransparency()) {
        uint32_t a = l.sample(l.colorPlanes(), x, y);
        w = std::min<int64_t>(w, deep ? (a * 255 + 16384) / 32768 : a);
      }
      for (int p = 0; p < l.colorPlanes(); ++p) {
        int64_t v = l.sample(p, x, y);
        l.setSample(p, x, y, static_cast<uint32_t>(v + (max - 2 * v) * amount * w / 25500));
      }
    }
  return out;
}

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
