/*
 * Counts how many pixels of the image have each lightness. Begin sets up the tiles, then Continue
 * works in small steps until its deadline: first one tile at a time, then one batch of colours at
 * a time. Lab tiles go straight into the bins, while RGB tiles are tallied per distinct colour, so
 * each colour is converted to Lab only once. Build runs the same steps without a deadline. A
 * failure or exception clears the counts.
 */
#include "LuminanceHistogram.h"

#include <algorithm>
#include <vector>

#include "core/HostSuites.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/ImageTile.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

constexpr uint32_t kColours = 1u << 24;
// Colours per bit of the occupied map.
constexpr int kRunShift = 6;
// 262144 runs of 64 neighbouring colours, one bit each.
constexpr uint32_t kRuns = kColours >> kRunShift;

}  // namespace

CLuminanceHistogram::CLuminanceHistogram() = default;

CLuminanceHistogram::~CLuminanceHistogram() = default;

void CLuminanceHistogram::Reset() {
  std::fill(m_Counts, m_Counts + kBins, 0);
  m_Built = false;
  Finish();
}

// Releases the working state but keeps m_Counts and m_Built, so it serves both a reset and a
// completed count.
void CLuminanceHistogram::Finish() {
  m_Provider = nullptr;
  m_Image.DeleteTiles();
  m_Colours.reset();
  m_Occupied.reset();
  m_NextTile = 0;
  m_NextColour = 0;
  m_Suite = nullptr;
}

int64_t CLuminanceHistogram::GetMaxCount() const { return *std::max_element(m_Counts, m_Counts + kBins); }

// Rounds down: 50 of 200 at height 100 gives 25, but 1 of 1000 gives 0.
int CLuminanceHistogram::BarHeight(int64_t count, int64_t maxCount, int height) {
  if (maxCount <= 0 || count <= 0 || height <= 0) return 0;
  return static_cast<int>(std::min(count, maxCount) * height / maxCount);
}

bool CLuminanceHistogram::Build(CImageCacheableDataProvider* provider) {
  Progress progress = Begin(provider);
  while (progress == Progress::Counting) progress = Continue(std::chrono::steady_clock::time_point::max());
  return progress == Progress::Done;
}

CLuminanceHistogram::Progress CLuminanceHistogram::Fail() {
  Reset();
  return Progress::Failed;
}

CLuminanceHistogram::Progress CLuminanceHistogram::Begin(CImageCacheableDataProvider* provider) {
  if (m_Built) return Progress::Done;
  Reset();
  if (provider == nullptr) return Progress::Failed;
  const int width = provider->GetImageWidth();
  const int height = provider->GetImageHeight();
  // An empty image is a finished histogram with all counts zero, not a failure.
  if (width <= 0 || height <= 0) {
    m_Built = true;
    return Progress::Done;
  }
  // The tiles of the provider's full-size copy, 8 bits per sample whatever
  // the host's depth: they are read from that copy. Only their inner
  // rectangles are counted.
  CImagePSDataProvider::DescribeInitialCopy(m_Image, provider);
  if (!m_Image.CreateTiles()) return Fail();
  m_Provider = provider;
  return Progress::Counting;
}

bool CLuminanceHistogram::CountTile() {
  CImageTile* tile = m_Image.GetTile(m_NextTile++);
  tile->UnloadData();
  if (!tile->LoadData()) return false;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const auto* samples = static_cast<const uint8_t*>(data->GetSourceData());
  const int width = tile->GetWidth();
  const _RECT outer = tile->GetOuterRect();
  const _RECT inner = tile->GetInnerRect();
  const int left = inner.left - outer.left, right = inner.right - outer.left;
  const int top = inner.top - outer.top, bottom = inner.bottom - outer.top;
  if (tile->IsLABMode()) {
    for (int y = top; y < bottom; ++y) {
      const uint8_t* row = samples + static_cast<size_t>(y) * width;
      // The first plane is the lightness; a sample can be 255, so kBins must be at least 256.
      for (int x = left; x < right; ++x) ++m_Counts[row[x]];
    }
  } else {
    // Allocated at the first RGB tile only, as the counters take 64 MiB. The zero fill matters,
    // since both arrays are only added to.
    if (!m_Colours) {
      m_Colours.reset(static_cast<uint32_t*>(std::calloc(kColours, sizeof(uint32_t))));
      m_Occupied.reset(static_cast<uint64_t*>(std::calloc(kRuns / 64, sizeof(uint64_t))));
      if (!m_Colours || !m_Occupied) throw std::bad_alloc();
    }
    const uint8_t* red = samples;
    const uint8_t* green = samples + m_Provider->GetGColorOffset(tile);
    const uint8_t* blue = samples + m_Provider->GetBColorOffset(tile);
    uint32_t* colours = m_Colours.get();
    uint64_t* occupied = m_Occupied.get();
    for (int y = top; y < bottom; ++y)
      for (size_t p = static_cast<size_t>(y) * width + left, end = p + (right - left); p < end; ++p) {
        const uint32_t c = static_cast<uint32_t>(red[p]) << 16 | static_cast<uint32_t>(green[p]) << 8 | blue[p];
        ++colours[c];
        // Colour 5000 is in run 78, which is bit 14 of word 1.
        occupied[c >> (kRunShift + 6)] |= uint64_t{1} << ((c >> kRunShift) & 63);
      }
  }
  tile->UnloadData();
  return true;
}

void CLuminanceHistogram::ConvertBatch() {
  if (m_Suite == nullptr) m_Suite = sPSColor.Get();
  uint8_t batch[kBatch * 4] = {};
  uint32_t counts[kBatch];
  int n = 0;
  const uint32_t* colours = m_Colours.get();
  const uint64_t* occupied = m_Occupied.get();
  while (m_NextColour < kColours && n < kBatch) {
    const uint32_t run = m_NextColour >> kRunShift;
    if ((occupied[run >> 6] >> (run & 63) & 1) == 0) {
      // An unmarked run holds no counted colour, so all 64 are skipped at once.
      m_NextColour = (run + 1) << kRunShift;
      continue;
    }
    const uint32_t c = m_NextColour++;
    if (colours[c] == 0) continue;
    // Each pixel takes four bytes with the colour in bytes 1 to 3; after the conversion in place,
    // byte 1 is the lightness.
    batch[n * 4 + 1] = static_cast<uint8_t>(c >> 16);
    batch[n * 4 + 2] = static_cast<uint8_t>(c >> 8);
    batch[n * 4 + 3] = static_cast<uint8_t>(c);
    counts[n++] = colours[c];
  }
  // The rest of the map can be empty; m_NextColour has then reached the end and Continue finishes.
  if (n == 0) return;
  m_Suite->Convert8(kHostColorSpaceRGB, kHostColorSpaceLab, batch, static_cast<int16_t>(n));
  for (int i = 0; i < n; ++i) m_Counts[batch[i * 4 + 1]] += counts[i];
}

CLuminanceHistogram::Progress CLuminanceHistogram::Continue(std::chrono::steady_clock::time_point until) {
  if (m_Built) return Progress::Done;
  if (m_Provider == nullptr) return Progress::Failed;
  try {
    // The deadline is tested after a step, so even a past one makes progress.
    do {
      if (m_NextTile < m_Image.GetTileCount()) {
        if (!CountTile()) return Fail();
      } else if (m_Colours && m_NextColour < kColours) {
        ConvertBatch();
      } else {
        Finish();
        m_Built = true;
        return Progress::Done;
      }
    } while (std::chrono::steady_clock::now() < until);
  } catch (...) {
    Reset();
    throw;
  }
  return Progress::Counting;
}

}  // namespace Grain
TARVELLO_NS_END
