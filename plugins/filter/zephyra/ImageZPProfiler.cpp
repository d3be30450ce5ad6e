/*
 * Turns per-tile noise sums into one smoothed profile by level, band and channel. ProfileImage
 * tiles the provider's image and queues the tiles; BuildProfile then sizes m_Sections and starts
 * the pass, during which InitFilterProcessor gives a tile's processor its own record to write.
 * After a pass without error, FillProfile and then SmoothenProfile reduce those records into the
 * profile, which has to be set beforehand. The pre and post hooks move work records between
 * m_FreeRecords and the tiles, so a new one is allocated just when the pool is empty.
 */
#include "ImageZPProfiler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "core/ImageTile.h"
#include "engine/FilterProcessor.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int kBands = kEngineBands;

// Rows of a profile level: noise values first, then the weights.
int16_t& Noise(ZPNOISEPROFILE* profile, int level, int band, int channel) {
  return profile->level[level].threshold[band][channel];
}

int16_t& Weight(ZPNOISEPROFILE* profile, int level, int band, int channel) {
  return profile->level[level].threshold[kBands + band][channel];
}

int16_t Saturate16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// A real number truncated toward zero and then to 16 bits; values outside
// the 32-bit range (which the model cannot reach with 16-bit inputs) are
// kept at its ends first, so the conversion is always defined.
int16_t TruncateTo16(double v) {
  const double t = std::trunc(v);
  const int32_t i = t >= 2147483647.0 ? INT32_MAX : (t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t));
  return static_cast<int16_t>(i);
}

// Every level record gets its band count and its index.
void LabelLevels(ZPNOISEPROFILE* profile) {
  profile->count = kEngineLevels;
  for (int k = 0; k < kEngineLevels; ++k) {
    profile->level[k].bands = kBands;
    profile->level[k].index = k;
  }
}

// Fills bands without weight from their nearest measured neighbours.
void FillGaps(ZPNOISEPROFILE* profile, int k, int channels) {
  int16_t measured[kBands][3];
  for (int j = 0; j < kBands; ++j)
    for (int c = 0; c < 3; ++c) measured[j][c] = Noise(profile, k, j, c);
  for (int c = 0; c < channels; ++c) {
    for (int j = 0; j < kBands; ++j) {
      const int weight = Weight(profile, k, j, c);
      if (weight >= 1) continue;
      // With no measured band above, next stays 0 and the distance runs to just past the last
      // band; prev does the same below band 0.
      int next = 0, dNext = kBands - j;
      for (int d = 1; j + d < kBands; ++d) {
        if (Weight(profile, k, j + d, c) > 0) {
          next = measured[j + d][c];
          dNext = d;
          break;
        }
      }
      int prev = 0, dPrev = j + 1;
      for (int m = 1; j - m >= 0; ++m) {
        if (Weight(profile, k, j - m, c) > 0) {
          prev = measured[j - m][c];
          dPrev = m;
          break;
        }
      }
      // A missing side is replaced by a faded copy of the other. If the band below holds 100 and
      // this is the last band, next = 100 / 2 = 50 and the result is (50 * 1 + 100 * 1) / 2 = 75.
      // With nothing measured at all, both stay 0.
      if (next == 0) next = prev / (dNext + 1);
      if (prev == 0) prev = next / (dPrev + 1);
      // Each neighbour is multiplied by the distance to the other one, so the nearer counts more:
      // prev 100 at distance 1 and next 40 at distance 2 add (40 * 1 + 100 * 2) / 3 = 80.
      int value = Noise(profile, k, j, c) + (next * dPrev + prev * dNext) / (dPrev + dNext);
      if (weight < 0) value /= 2;
      Noise(profile, k, j, c) = Saturate16(value);
    }
  }
  // Zero noise is raised to 1 in measured bands too, so a channel without any measurement ends as
  // all ones.
  for (int c = 0; c < channels; ++c)
    for (int j = 0; j < kBands; ++j)
      if (Noise(profile, k, j, c) == 0) Noise(profile, k, j, c) = 1;
}

// The finest level's luminance: the measured curve blended with a model
// curve of evenly changing slope, each band by how much it was measured.
void ModelLuminance(ZPNOISEPROFILE* profile) {
  constexpr int n = kBands;
  int Y[n];
  for (int j = 0; j < n; ++j) Y[j] = Noise(profile, 0, j, 0);

  double D[n];
  D[0] = 0.0;
  double total = 0.0;
  for (int j = 1; j < n; ++j) {
    D[j] = static_cast<double>(Y[j] - Y[j - 1]);
    total += D[j];
  }
  // E holds the change of slope from band to band. D[0] is only a placeholder, so E[0] has no
  // difference of its own and borrows E[1].
  int E[n - 1];
  for (int j = 1; j <= n - 2; ++j) E[j] = TruncateTo16(D[j] - D[j - 1]);
  E[0] = E[1];
  int sumE = 0;
  for (int j = 0; j <= n - 2; ++j) sumE += E[j];
  const int C2 = sumE / (n - 1);
  // A negative mean bends the model: the slope starts at the measured D[1] and falls by C2 per
  // band, while the last step keeps its measured value. Otherwise the model is a straight line
  // from the first to the last band. The division truncates, so a negative sum smaller in size
  // than n - 1 also gives the line.
  if (C2 < 0) {
    if (n - 1 >= 3)
      for (int j = 2; j <= n - 2; ++j) D[j] = D[j - 1] + C2;
  } else {
    for (int j = 1; j <= n - 1; ++j) D[j] = total / (n - 1);
  }

  int M[n];
  int Z[n];
  std::copy(Y, Y + n, M);
  Z[0] = Y[0];
  for (int j = 1; j < n; ++j) Z[j] = static_cast<int>(std::trunc(Z[j - 1] + D[j]));

  double sumW = 0.0, sumM = 0.0;
  for (int j = 0; j < n; ++j) {
    sumW += Weight(profile, 0, j, 0);
    sumM += M[j];
  }
  const double avgW = sumW / n;
  const double avgM = sumM / n;
  const double c = avgW == 0.0 ? 1.0 : avgW;
  // The model's error at band n - 2 is taken out as a ramp growing with j, so the model meets the
  // measured curve exactly there and band 0 stays put. With off = 30, a band halfway along loses
  // 15.
  const int off = Z[n - 2] - M[n - 2];

  for (int j = 1; j < n; ++j) {
    Z[j] -= (off * j) / (n - 2);
    if (Z[j] == M[j]) continue;
    const int weight = Weight(profile, 0, j, 0);
    int r;
    // Handled apart because the blend below divides by the distance between the model and the
    // average.
    if (static_cast<double>(Z[j]) == avgM) {
      r = weight != 0 ? M[j] : Z[j];
    } else {
      // The measured value gains influence with its weight and as the model nears the average. For
      // M = 130, Z = 100, avgM = 110 and weight = c = 50, w is 50 * 110 / 10 = 550 and the blend
      // (71500 + 5000) / 600 = 127.5, kept as 127.
      const double w = weight * avgM / std::fabs(Z[j] - avgM);
      const double blended = (M[j] * w + Z[j] * c) / (w + c);
      // No usable blend (both weights cancel): the measured value stands.
      r = (w + c == 0.0 || !std::isfinite(blended)) ? M[j] : TruncateTo16(blended);
    }
    if (r <= 0) r = 1;
    // In a band with weight the model may lower the measured noise but not raise it; only bands
    // without weight can end above their gap-filled value.
    if (weight != 0 && M[j] < r) r = M[j];
    Z[j] = r;
  }
  for (int j = 1; j < n; ++j) Noise(profile, 0, j, 0) = Saturate16(Z[j]);
}

// A coarser level never holds more noise than the finer one (luminance:
// than the larger average of the finer luminance with this level's colour).
void LimitLevel(ZPNOISEPROFILE* profile, int k) {
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < kBands; ++j) {
      const int self = Noise(profile, k, j, c);
      int limit;
      if (c == 0) {
        const int finer = Noise(profile, k - 1, j, 0);
        limit = std::max((Noise(profile, k, j, 1) + finer) / 2, (Noise(profile, k, j, 2) + finer) / 2);
      } else {
        limit = Noise(profile, k - 1, j, c);
      }
      Noise(profile, k, j, c) = static_cast<int16_t>(std::min(self, limit));
    }
  }
}

}  // namespace

CImageZPProfiler::~CImageZPProfiler() {
  // Running tiles have to be collected here, while this class's overrides are still in effect; the
  // base destructor could no longer reach OnPostFilter.
  StopFilter();
  for (ZPPROFILERMEMORY* record : m_FreeRecords) DeleteRecord(record);
  m_FreeRecords.clear();
}

void CImageZPProfiler::DeleteRecord(ZPPROFILERMEMORY* record) {
  if (!record) return;
  ZPFreeProfilerMemory(record);
  delete record;
}

// The pool is changed without a lock, so this hook and OnPostFilter must not run at the same time.
void CImageZPProfiler::OnPreFilter(CImageFilterEntry* entry) {
  CImageZPBaseFilter::OnPreFilter(entry);
  CImageTile* tile = entry ? entry->GetTile() : nullptr;
  CImageTileData* data = tile ? tile->GetData() : nullptr;
  if (!data) return;
  ZPPROFILERMEMORY* record = nullptr;
  if (!m_FreeRecords.empty()) {
    record = m_FreeRecords.back();
    m_FreeRecords.pop_back();
  } else {
    // Sized for the image's largest tile, not this one, because the record is later reused for
    // other tiles.
    CImage* image = tile->GetImage();
    const int width = image ? image->GetMaxTileWidth() : tile->GetWidth();
    const int height = image ? image->GetMaxTileHeight() : tile->GetHeight();
    record = new ZPPROFILERMEMORY{};
    try {
      ZPInitProfilerMemory(record);
      ZPAllocateProfilerMemory(record, 1, width, height);
    } catch (...) {
      DeleteRecord(record);
      // The scheduler does not post-filter a tile whose preparation failed:
      // the filter memory lent above goes back here.
      CImageZPBaseFilter::OnPostFilter(entry);
      throw;
    }
  }
  data->SetProfilerMemory(record);
}

void CImageZPProfiler::OnPostFilter(CImageFilterEntry* entry) {
  CImageZPBaseFilter::OnPostFilter(entry);
  CImageTile* tile = entry ? entry->GetTile() : nullptr;
  CImageTileData* data = tile ? tile->GetData() : nullptr;
  if (!data) return;
  // The tile's pointer is cleared after the hand-back, so a repeated call cannot put the same
  // record into the pool twice.
  if (auto* record = static_cast<ZPPROFILERMEMORY*>(data->GetProfilerMemory())) m_FreeRecords.push_back(record);
  data->SetProfilerMemory(nullptr);
  // A measured tile's samples are never read again: freed now, their memory
  // serves the next tile's load instead of every tile of the image staying
  // loaded until the pass ends (fresh memory costs the loading main thread
  // a page fault every 4 KB).
  tile->UnloadData();
}

// Frees only what is in the pool; a record still attached to a tile is not touched.
void CImageZPProfiler::CleanUp() {
  CImageZPBaseFilter::CleanUp();
  for (ZPPROFILERMEMORY* record : m_FreeRecords) DeleteRecord(record);
  m_FreeRecords.clear();
}

CValue CImageZPProfiler::RetrieveFilterParamValue(long) { return CValue(); }

// The processor gets a raw pointer into m_Sections, so the vector must not be resized while tiles
// run. Tiles with different indices write to different records. An index outside the table gives a
// null output.
void CImageZPProfiler::InitFilterProcessor(CImageTile* tile, CGenericFilterProcessor* processor, CValueDataList*) {
  if (!processor) return;
  const int index = tile ? tile->GetIndex() : -1;
  processor->sectionProfile =
      index >= 0 && static_cast<size_t>(index) < m_Sections.size() ? &m_Sections[static_cast<size_t>(index)] : nullptr;
}

bool CImageZPProfiler::BuildProfile(CImage* image) {
  ZPNOISEPROFILE* profile = GetProfile();
  if (!profile) return false;
  SetProfiling(true);
  const int tiles = image ? image->GetTileCount() : 0;
  // Must precede StartFilter, since InitFilterProcessor hands out addresses within this table.
  m_Sections.assign(static_cast<size_t>(std::max(tiles, 0)), _SECTIONPROFILE{});

  LabelLevels(profile);
  // Cleared here because FillProfile skips the clearing for scaled input. After a failed pass the
  // profile therefore stays labelled but zeroed.
  for (ZPNOISEPROFILELEVEL& level : profile->level) std::memset(level.threshold, 0, sizeof(level.threshold));
  // Has to follow LabelLevels, which sets the count to kEngineLevels.
  profile->count = kProfileLevels;

  StartFilter(true, nullptr);
  // A tile that could not be measured stopped the pass: the measurements
  // cover part of the image only.
  const bool measured = GetError() == 0;
  if (measured) {
    FillProfile(profile, true, false, m_Sections.data(), static_cast<int>(m_Sections.size()));
    SmoothenProfile(profile, true);
  }

  // Pointers handed out by InitFilterProcessor are invalid from here on.
  m_Sections.clear();
  m_Sections.shrink_to_fit();
  return measured;
}

bool CImageZPProfiler::ProfileImage(CImageCacheableDataProvider* provider, int tasks) {
  if (!GetProfile()) return false;
  CImage image;
  if (provider) image.SetSize(provider->GetImageWidth(), provider->GetImageHeight());
  image.SetTileSize(kTileSize, kTilePadding);
  image.SetForced8Bit(false);
  image.SetDataProvider(provider);
  // Without tiles the reduction still runs: empty sums give zeros, FillGaps raises them to 1, and
  // the model, the limits and the smoothing all leave 1 unchanged.
  if (provider) image.CreateTiles();
  Init(tasks);
  for (int i = 0; i < image.GetTileCount(); ++i) AddTile(image.GetTile(i), false, nullptr);
  const bool built = BuildProfile(&image);
  // The finished entries refer to the tiles deleted below.
  StopFilter();
  image.DeleteTiles();
  return built;
}

// Works from the finest level up, because LimitLevel compares each level with the completed one
// before it. Scaled input is not cleared first, so values that the loops do not write keep what
// the caller left there.
void CImageZPProfiler::FillProfile(ZPNOISEPROFILE* profile, bool scaled, bool luminanceOnly,
                                   const _SECTIONPROFILE* sections, int tiles) {
  if (!profile) return;
  LabelLevels(profile);
  if (!scaled)
    for (ZPNOISEPROFILELEVEL& level : profile->level) std::memset(level.threshold, 0, sizeof(level.threshold));
  profile->count = kProfileLevels;
  profile->luminanceOnly = luminanceOnly ? 1 : 0;
  const int channels = luminanceOnly ? 1 : 3;
  if (!sections) tiles = 0;

  for (int k = 0; k < kProfileLevels; ++k) {
    for (int c = 0; c < channels; ++c) {
      for (int j = 0; j < kBands; ++j) {
        int64_t samples = 0, noiseSum = 0, weightSum = 0;
        for (int t = 0; t < tiles; ++t) {
          const _SECTIONFREQPROFILE& m = sections[t].level[k];
          samples += m.blockCount[j][c];
          noiseSum += m.medianSum[j][c];
          weightSum += m.weightSum[j][c];
        }
        // The stored weight is the block count; weightSum serves only as the divisor of the
        // average.
        Weight(profile, k, j, c) = Saturate16(samples);
        // Dividing the totals lets tiles with more weight count more than an average of tile
        // averages would. For scaled input, 4800 / 10 = 480 becomes 480 >> 4 = 30.
        const int64_t v = weightSum > 0 ? noiseSum / weightSum : noiseSum;
        Noise(profile, k, j, c) = Saturate16(scaled ? v >> 4 : v);
      }
    }
    if (scaled) {
      FillGaps(profile, k, channels);
      if (k == 0) ModelLuminance(profile);
    }
    if (k >= 1) LimitLevel(profile, k);
    // Raised to 1 only at the end, because FillGaps and ModelLuminance recognise unmeasured bands
    // by their zero weight.
    for (int j = 0; j < kBands; ++j)
      for (int c = 0; c < 3; ++c)
        if (Weight(profile, k, j, c) < 1) Weight(profile, k, j, c) = 1;
  }
}

void CImageZPProfiler::SmoothenProfile(ZPNOISEPROFILE* profile, bool twice) {
  if (!profile) return;
  // The count comes from the profile, so it is clamped to keep the loop inside the level array.
  const int levels = std::clamp(profile->count, 0, kEngineLevels);
  constexpr int n = kBands;
  for (int k = 0; k < levels; ++k) {
    for (int c = 0; c < 3; ++c) {
      for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        // Each pass reads from a copy, so a band is smoothed with its neighbours' old values and
        // not with ones just written.
        int64_t V[n];
        for (int j = 0; j < n; ++j) V[j] = Noise(profile, k, j, c);
        for (int j = 0; j < n; ++j) {
          int64_t value;
          if (j == 0) {
            value = (V[0] + V[1]) >> 1;
          } else if (j == n - 1) {
            value = (V[n - 1] + V[n - 2]) >> 1;
          } else {
            // Each neighbour is weighted by the pair sum of the opposite side, which damps a jump.
            // For 10, 20, 90: a = 30, b = m = 110, and (2200 + 1100 + 2700) / 250 = 24, where a
            // plain mean gives 40.
            const int64_t a = std::llabs(V[j - 1] + V[j]);
            const int64_t b = std::llabs(V[j] + V[j + 1]);
            const int64_t m = std::max(a, b);
            value = V[j];
            // If both pair sums are 0 the divisor would be 0 as well, so the band keeps its value.
            if (m > 0) {
              // Computed in sixteenths to allow rounding: a remainder above 8 rounds up, exactly
              // half rounds down.
              const int64_t x = 16 * (m * V[j] + b * V[j - 1] + a * V[j + 1]) / (a + b + m);
              value = x / 16 + (x % 16 > 8 ? 1 : 0);
            }
          }
          if (value >= kMaxNoiseValue + 1) value = kMaxNoiseValue;
          Noise(profile, k, j, c) = Saturate16(value);
        }
      }
    }
  }
}

TARVELLO_NS_END
