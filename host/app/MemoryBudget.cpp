/*
 * Estimates the memory an image will take and refuses it with a HostFailure when that exceeds what
 * is available. MeasureAvailableMemory settles on the smallest of three bounds and keeps its
 * description for the error texts. ReadBudget holds that figure beside running totals for layers,
 * converted layers and reader buffers. The reserve calls raise these totals, so they must come
 * before the memory they stand for is used; nothing is allocated here.
 */
#include "MemoryBudget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostFailure.h"

namespace plughost {

namespace {

// The first line of a file; "" when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Requires a leading digit because strtoull would skip spaces and accept a minus sign. The word
// "max", which cgroup v2 writes for no limit, and the "" of an unreadable file therefore both give
// no number.
std::optional<uint64_t> Number(const std::string& text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

std::optional<uint64_t> MemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  while (in >> key >> kilobytes) {
    if (key == "MemAvailable:") return kilobytes * 1024;
    // Drops the rest of the line, such as " kB", so that the next read starts at a key.
    in.ignore(64, '\n');
  }
  return std::nullopt;
}

// The room left under the memory limits of plughost's control group and of
// every group above it (a limit set on a parent holds for its children).
std::optional<uint64_t> ControlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, v2Path, v1Path;
  while (std::getline(in, line)) {
    // Each line reads id:controllers:path. A v2 entry is like "0::/user.slice", a v1 entry like
    // "4:cpu,memory:/jobs".
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) v2Path = path;
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');)
      if (name == "memory") v1Path = path;
  }
  std::optional<uint64_t> room;
  auto limit = [&](std::optional<uint64_t> max, std::optional<uint64_t> used) {
    // cgroup v1 writes "no limit" as a number near 2^63.
    if (!max || *max >= (uint64_t(1) << 60)) return;
    // Usage may stand above the limit, so it is capped to keep the subtraction from wrapping;
    // unreadable usage counts as 0.
    const uint64_t left = *max - std::min(*max, used.value_or(0));
    room = room ? std::min(*room, left) : left;
  };
  // Climbs from the group to the root, keeping the least room: /a/b, then /a, then /, which is
  // /sys/fs/cgroup itself.
  for (std::string path = v2Path; !v2Path.empty();) {
    const std::string folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    limit(Number(FirstLine(folder + "/memory.max")), Number(FirstLine(folder + "/memory.current")));
    if (path == "/" || path.empty()) break;
    const size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  if (!v1Path.empty()) {
    const std::string folder = "/sys/fs/cgroup/memory" + (v1Path == "/" ? std::string() : v1Path);
    limit(Number(FirstLine(folder + "/memory.limit_in_bytes")), Number(FirstLine(folder + "/memory.usage_in_bytes")));
  }
  return room;
}

// TARVELLO_MEMORY_LIMIT: bytes, or a number with K, M or G (powers of 1024).
std::optional<uint64_t> LimitFromEnvironment() {
  const char* text = std::getenv("TARVELLO_MEMORY_LIMIT");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  // Fractions are accepted, and the suffix may be in either case: "1.5G" gives 1610612736 bytes.
  const double value = std::strtod(text, &end);
  if (end == text || value < 0) return std::nullopt;
  double factor = 1;
  switch (std::toupper(static_cast<unsigned char>(*end))) {
    case 'K': factor = 1024.0; ++end; break;
    case 'M': factor = 1024.0 * 1024; ++end; break;
    case 'G': factor = 1024.0 * 1024 * 1024; ++end; break;
    default: break;
  }
  if (*end == 'B' || *end == 'b') ++end;
  // Text left over after the suffix voids the whole setting, so "2GiB" sets no limit.
  if (*end) return std::nullopt;
  return static_cast<uint64_t>(value * factor);
}

int ColourPlanes(ColorMode mode) { return mode == ColorMode::Grey ? 1 : 3; }

// Bytes of uncompressed pixels, with transparency as one more plane: 1000 x 500 in three colours
// with transparency at 16 bits is 500000 * 4 * 2 = 4000000.
uint64_t LayerBytes(uint64_t width, uint64_t height, ColorMode mode, bool transparency, int depth) {
  return width * height * static_cast<uint64_t>(ColourPlanes(mode) + (transparency ? 1 : 0)) * (depth == 16 ? 2 : 1);
}

}  // namespace

AvailableMemory MeasureAvailableMemory() {
  AvailableMemory a;
  auto take = [&a](std::optional<uint64_t> bytes, const char* bound) {
    // A bound that could not be read is passed over, and on a tie the earlier one keeps its
    // description.
    if (bytes && *bytes < a.bytes) {
      a.bytes = *bytes;
      a.bound = bound;
    }
  };
  take(MemAvailable(), "the memory the system has available");
  take(ControlGroupRoom(), "what the limit of plughost's control group leaves");
  take(LimitFromEnvironment(), "TARVELLO_MEMORY_LIMIT");
  return a;
}

// Uses powers of 1000, unlike the environment setting, so a limit of "1G" is shown as "1.1 GB".
std::string MemoryAmount(uint64_t bytes) {
  char text[32];
  if (bytes >= 1000000000ull) std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else if (bytes >= 1000000ull) std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
  else std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  return text;
}

// A null run, or one without a filter, means that only reading is budgeted. The run is held by
// pointer and must outlive the budget.
ReadBudget::ReadBudget(const RunMemory* run, AvailableMemory available) : run_(run), available_(std::move(available)) {}

// Called once for each layer. The side limit is checked before any total changes, but the layer's
// bytes are added before the memory check and stay counted if that throws.
void ReadBudget::reserveLayer(const std::string& path, uint64_t width, uint64_t height, ColorMode mode,
                              bool transparency, int depth) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const bool filtering = run_ && !run_->filter.empty();
  if (filtering && run_->maxImageSide > 0 &&
      (width > static_cast<uint64_t>(run_->maxImageSide) || height > static_cast<uint64_t>(run_->maxImageSide)))
    throw HostFailure(kExitModeRefused, "the plug-in '" + run_->maxImageSideFilter + "' takes images of at most " +
                                            std::to_string(run_->maxImageSide) + " x " +
                                            std::to_string(run_->maxImageSide) + " pixels; '" + path + "' is " + size +
                                            " pixels (nothing was read)");

  layersBytes_ += LayerBytes(width, height, mode, transparency, depth);
  uint64_t needed = layersBytes_;
  if (filtering) {
    // The layer the filter runs on, as it will be when it runs.
    const ColorMode filteredMode = run_->convertTo.value_or(mode);
    const int filteredDepth = run_->convertDepth.value_or(depth);
    const uint64_t filtered = LayerBytes(width, height, filteredMode, transparency, filteredDepth);
    // Converted layers add up across calls, since they are held beside the originals; the filtered
    // layer is counted once more on its own below.
    if (run_->convertTo || run_->convertDepth) convertedBytes_ += filtered;
    // The rate per pixel is for three planes of 8 bits, hence the division by 3. At 12 bytes per
    // pixel, a 1000 x 1000 grey layer at 16 bits needs 12000000 * 1 * 2 / 3 = 8000000.
    const double working = run_->workingBytesPerPixel * static_cast<double>(width) * static_cast<double>(height) *
                           ColourPlanes(filteredMode) * (filteredDepth == 16 ? 2 : 1) / 3.0;
    needed += convertedBytes_ + filtered + static_cast<uint64_t>(working);
  }
  // While it reads, the reader's buffers are held beside the layers.
  needed = std::max(needed, layersBytes_ + buffersBytes_);
  if (needed <= available_.bytes) return;
  throw HostFailure(kExitInput, "'" + path + "' is " + size + " pixels: " +
                                    (filtering ? "filtering it with " + run_->filter : std::string("reading it")) +
                                    " needs about " + MemoryAmount(needed) + " of memory, but " + available_.bound +
                                    " is " + MemoryAmount(available_.bytes) + " (the image was not read)");
}

// Comparing with the room left, instead of adding first, keeps a huge size from wrapping past the
// check. A refused buffer leaves the totals as they were.
void ReadBudget::reserveBuffer(const std::string& path, uint64_t bytes) {
  if (bytes <= bufferRoom()) {
    buffersBytes_ += bytes;
    return;
  }
  const uint64_t needed = layersBytes_ + buffersBytes_ + bytes;
  throw HostFailure(kExitInput, "'" + path + "': reading it needs about " + MemoryAmount(needed) +
                                    " of memory for its pixels and the reader's buffers, but " + available_.bound +
                                    " is " + MemoryAmount(available_.bytes) + " (the image was not read)");
}

// Capped so that releasing more than is held ends at 0 instead of wrapping.
void ReadBudget::releaseBuffer(uint64_t bytes) { buffersBytes_ -= std::min(bytes, buffersBytes_); }

uint64_t ReadBudget::bufferRoom() const {
  const uint64_t held = layersBytes_ + buffersBytes_;
  // The total held can exceed what is available after a refused layer, so the room is then 0.
  return held >= available_.bytes ? 0 : available_.bytes - held;
}

}  // namespace plughost
