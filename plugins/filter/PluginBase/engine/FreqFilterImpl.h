// The frequency filter's algorithm, written once for both sample depths.
//
// One object per pyramid level; level 0 is the padded tile. Each level finds
// edges, smooths along edges (the deepest level also in flat areas), merges
// the filtered coarser level back into itself and optionally sharpens; level
// 0 finally converts the filtered YCrCb planes back into the tile's samples.
// In a profiling run the chain measures noise in 8 x 8 blocks instead.
//
// All arithmetic is 32-bit signed integer arithmetic with truncating
// division and arithmetic (flooring) shifts, except where a sum can exceed
// 32 bits: those sums are 64-bit. Steps that read and write different planes
// run in any order; edge detection's neighbour marking, confirmation,
// cluster removal and the direction estimation with its propagation depend
// on scan order and are kept in it.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "engine/ColorTables.h"
#include "engine/EngineRecords.h"
#include "engine/EngineSimd.h"
#include "engine/FilterMemory.h"
#include "engine/GaussianBlur.h"
#include "engine/MathEx.h"

TARVELLO_NS_BEGIN

// 8-bit tiles: Y 0..21906, Cr and Cb -11192..11196, bands 2048 wide.
struct FreqDepth8 {
  using Sample = uint8_t;
  static constexpr int kBandShift = 11;
  static constexpr int kMaxY = kEngineY8Max;
  static constexpr int kMinC = kEngineC8Min;
  static constexpr int kMaxC = kEngineC8Max;
  static constexpr int kRgbShift = 17;  // (x >> 17) + ((x >> 16) & 1)
  static constexpr int kLabOffset = 11192;
  static constexpr int kLabBHeadroom = kInverseB8Headroom;

  // A converted channel as written into the tile.
  static int Store(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
  static int LabL(int y) { return YCrCb2LAB8_L[InverseLIndex(y)]; }
  static int LabA(int cr) { return YCrCb2LAB8_a[InverseAIndex(cr, kLabOffset)]; }
  static int LabB(int cb) { return YCrCb2LAB8_b[InverseBIndex(cb, kLabOffset, kLabBHeadroom)]; }
  static int FromLabL(int v) { return LAB2YCrCb8_L[v & 255]; }
  static int FromLabA(int v) { return LAB2YCrCb8_a[v & 255]; }
  static int FromLabB(int v) { return LAB2YCrCb8_b[v & 255]; }
};

// 16-bit tiles (samples 0..65535, the host's doubled scale): Y 0..43982,
// Cr and Cb -22471..22479, bands 4096 wide. Channels are converted to
// 0..32767 and written back doubled.
struct FreqDepth16 {
  using Sample = uint16_t;
  static constexpr int kBandShift = 12;
  static constexpr int kMaxY = kEngineY16Max;
  static constexpr int kMinC = kEngineC16Min;
  static constexpr int kMaxC = kEngineC16Max;
  static constexpr int kRgbShift = 11;  // (x >> 11) + ((x >> 10) & 1)
  static constexpr int kLabOffset = 22471;
  static constexpr int kLabBHeadroom = kInverseB16Headroom;

  static int Store(int v) { return v < 0 ? 0 : (v > 32767 ? 65534 : 2 * v); }
  static int LabL(int y) { return YCrCb2LAB16_L[InverseLIndex(y)]; }
  static int LabA(int cr) { return YCrCb2LAB16_a[InverseAIndex(cr, kLabOffset)]; }
  static int LabB(int cb) { return YCrCb2LAB16_b[InverseBIndex(cb, kLabOffset, kLabBHeadroom)]; }
  static int FromLabL(int v) { return LAB2YCrCb16_L[(v >> 1) & 0xFFFF]; }
  static int FromLabA(int v) { return LAB2YCrCb16_a[(v >> 1) & 0xFFFF]; }
  static int FromLabB(int v) { return LAB2YCrCb16_b[(v >> 1) & 0xFFFF]; }
};

// Step tables shared by every level.
struct FreqFilterTables {
  // The eight smoothing directions: 0..3 diagonals, horizontal, vertical;
  // 4..7 the steep and shallow intermediate directions.
  static constexpr int kDirDx[8] = {1, 1, 1, 0, 2, 2, 1, 1};
  static constexpr int kDirDy[8] = {1, -1, 0, 1, 1, -1, 2, -2};
  // Neighbours compared by the edge detector; levels 0 and 1 use the seven
  // far ones from index 5 on.
  static constexpr int kNbDx[12] = {0, -1, 1, 1, 0, 0, -2, 2, -3, 2, -1, 1};
  static constexpr int kNbDy[12] = {-2, -1, -1, 0, 1, -3, -2, -2, 0, 0, 2, 2};
  // Per-level shifts of the profiling limits.
  static constexpr int kLumaShift[6] = {0, 2, 3, 3, 4, 5};
  static constexpr int kChromaShift[6] = {0, 0, 1, 2, 3, 4};
  // Level factor of the detail-protection damping.
  static constexpr int kDampingFactor[6] = {32, 64, 128, 32, 8, 2};

  // Offset of step k (1..5) along direction j; intermediate directions
  // halve it, truncating toward zero.
  static int StepDx(int j, int k) { return j <= 3 ? k * kDirDx[j] : (k * kDirDx[j]) / 2; }
  static int StepDy(int j, int k) { return j <= 3 ? k * kDirDy[j] : (k * kDirDy[j]) / 2; }
};

// Word-at-a-time tests over byte maps, for skipping empty stretches.
struct FreqMapScan {
  static uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  // Some byte of v (each at most 7) is 3 or more.
  static bool AnyAtLeast3(uint64_t v) {
    return ((v + 0x7D7D7D7D7D7D7D7Dull) & 0x8080808080808080ull) != 0;
  }
  // Index of the first non-zero byte of map[from, to), or `to`.
  static int NextMarked(const uint8_t* map, int from, int to) {
    int x = from;
    while (x + 8 <= to && Load8(map + x) == 0) x += 8;
    while (x < to && map[x] == 0) ++x;
    return x;
  }
};

// An edge map as bit rows, for the cluster removal: plane 0 holds one bit
// per sample, set where the map is not 0; plane k (1 .. farthest) holds the
// same rows spread sideways by k, bit x set where the row has a mark within
// x - k .. x + k. The rows above and below the level and the bits past its
// width are empty, so rings reaching outside the level find nothing there,
// as the clipped rings of the sample-by-sample test do.
class RingBits {
 public:
  // store: ZPMapBitsWords(w', h') words for some w' >= width, h' >= height.
  RingBits(uint64_t* store, int width, int height, int farthest)
      : m_store(store),
        m_width(width),
        m_height(height),
        m_words((width + 63) / 64),
        m_rows(height + 2 * kMapBitsMargin),
        m_farthest(farthest) {}

  // Bits of plane `plane`, row y (-kMapBitsMargin <= y < height + kMapBitsMargin).
  uint64_t* row(int plane, int y) const {
    return m_store + (static_cast<size_t>(plane) * m_rows + y + kMapBitsMargin) * m_words;
  }
  int words() const { return m_words; }

  void build(const uint8_t* map) {
    for (int plane = 0; plane <= m_farthest; ++plane) {
      std::memset(row(plane, -kMapBitsMargin), 0, sizeof(uint64_t) * m_words * kMapBitsMargin);
      std::memset(row(plane, m_height), 0, sizeof(uint64_t) * m_words * kMapBitsMargin);
    }
    for (int y = 0; y < m_height; ++y) {
      uint64_t* bits = row(0, y);
      const uint8_t* bytes = map + static_cast<size_t>(y) * m_width;
      for (int i = 0; i < m_words; ++i) bits[i] = MarkBits(bytes, i * 64, m_width);
      spread(y, 0, m_words - 1);
    }
  }

  // Bit x set where every ring 2 .. farthest around (x, y) holds a mark.
  const uint64_t* ringsHoldMarks(int y) {
    uint64_t* keep = spare(0);
    uint64_t* side = spare(1);  // rows y - (k - 1) .. y + (k - 1) together
    const uint64_t* up = row(0, y - 1);
    const uint64_t* mid = row(0, y);
    const uint64_t* down = row(0, y + 1);
    for (int i = 0; i < m_words; ++i) {
      side[i] = up[i] | mid[i] | down[i];
      keep[i] = ~uint64_t{0};
    }
    for (int k = 2; k <= m_farthest; ++k) {
      if (k > 2) {
        const uint64_t* a = row(0, y - k + 1);
        const uint64_t* b = row(0, y + k - 1);
        for (int i = 0; i < m_words; ++i) side[i] |= a[i] | b[i];
      }
      const uint64_t* top = row(k, y - k);
      const uint64_t* bottom = row(k, y + k);
      for (int i = 0; i < m_words; ++i) {
        // Columns x - k and x + k of the side rows.
        const uint64_t left = (side[i] << k) | (i > 0 ? side[i - 1] >> (64 - k) : 0);
        const uint64_t right = (side[i] >> k) | (i + 1 < m_words ? side[i + 1] << (64 - k) : 0);
        keep[i] &= top[i] | bottom[i] | left | right;
      }
    }
    return keep;
  }

  // The map was cleared over x0..x1, y0..y1 (inside the level).
  void clear(int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      uint64_t* bits = row(0, y);
      for (int x = x0; x <= x1;) {
        const int i = x >> 6;
        const int last = std::min(x1, i * 64 + 63);
        const int n = last - x + 1;
        const uint64_t mask = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << (x & 63);
        bits[i] &= ~mask;
        x = last + 1;
      }
      // Spreading reaches `farthest` bits to either side.
      spread(y, std::max(x0 - m_farthest, 0) >> 6, std::min(x1 + m_farthest, m_width - 1) >> 6);
    }
  }

 private:
  uint64_t* spare(int i) const {
    return m_store + (static_cast<size_t>(kMapBitsPlanes) * m_rows + i) * m_words;
  }

  // Bit j set where bytes[from + j] (from + j < width) is not 0.
  static uint64_t MarkBits(const uint8_t* bytes, int from, int width) {
    uint64_t bits = 0;
    int j = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= 64 && from + j + 16 <= width; j += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from + j));
      const uint32_t empty = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
      bits |= static_cast<uint64_t>(~empty & 0xFFFFu) << j;
    }
    for (; j < 64 && from + j < width; ++j) {
      if (bytes[from + j] != 0) bits |= uint64_t{1} << j;
    }
    return bits;
  }

  // Recomputes words lo..hi of the spread planes of row y.
  void spread(int y, int lo, int hi) {
    for (int k = 1; k <= m_farthest; ++k) {
      const uint64_t* in = row(k - 1, y);
      uint64_t* out = row(k, y);
      for (int i = lo; i <= hi; ++i) {
        uint64_t v = in[i] | (in[i] << 1) | (in[i] >> 1);
        if (i > 0) v |= in[i - 1] >> 63;
        if (i + 1 < m_words) v |= in[i + 1] << 63;
        out[i] = v;
      }
    }
  }

  uint64_t* m_store;
  int m_width;
  int m_height;
  int m_words;
  int m_rows;
  int m_farthest;
};

template <class Derived, class Depth>
class TFreqFilter : public FreqFilterTables, protected FreqMapScan {
 public:
  using Sample = typename Depth::Sample;
  static constexpr int kBandShift = Depth::kBandShift;
  static constexpr int kBandWidth = 1 << kBandShift;

  FILTERSETTINGS* settings = nullptr;
  Derived* parent = nullptr;
  Derived* child = nullptr;
  int32_t level = 0;
  int32_t width = 0;
  int32_t height = 0;
  _RECT processRect{0, 0, 0, 0};
  int32_t bytesPerPixel = 0;
  bool singleChannel = false;
  bool labData = false;
  bool active = false;
  uint8_t* pixelData = nullptr;
  uint8_t* selectionMask = nullptr;
  uint8_t* opacity = nullptr;
  uint8_t* colorMask = nullptr;
  int32_t* srcY = nullptr;
  int32_t* srcCr = nullptr;
  int32_t* srcCb = nullptr;
  int32_t* workY = nullptr;
  int32_t* workCr = nullptr;
  int32_t* workCb = nullptr;
  int32_t* scratchY = nullptr;
  uint8_t* edgeY = nullptr;
  uint8_t* direction = nullptr;
  uint8_t* votedDirection = nullptr;
  uint8_t* edgeCr = nullptr;
  uint8_t* edgeCb = nullptr;
  int32_t sharpening = 0;
  int32_t edgeMode = 0;
  int32_t lumProtection = 0;
  int32_t colorProtection = 0;
  int32_t bandGain[kEngineBands] = {};
  int32_t bandDamping[kEngineBands] = {};
  bool isDeepest = false;

  Derived& self() { return static_cast<Derived&>(*this); }

 protected:
  bool m_hueLevels = false;  // some hue sector has a level of its own

 public:

  // Filters (or profiles) this level and, recursively, every coarser one.
  bool filter(FILTERSETTINGS* s, int L, bool profiling, _SECTIONPROFILE* sections) {
    settings = s;
    level = L;
    isDeepest = (L == s->levels);
    singleChannel = (bytesPerPixel - 1) < 2;
    if (L == 0) {
      const ZPIMAGETILE* tile = s->tiles->tile;
      if (tile->colorSequence >= 0 && tile->colorSequence <= 2) {
        bindLevel(0);
        active = true;
      }
    } else {
      colorMask = nullptr;
    }
    if (!profiling) {
      sharpening = s->sharpening[L];
      edgeMode = s->edgeMode[L];
      lumProtection = s->lumDetailProtection;
      colorProtection = singleChannel ? 0 : s->colorDetailProtection;
      const int e = s->lumDetailProtection;
      const int f = L < 6 ? kDampingFactor[L] : 0;
      for (int d = 0; d < kEngineBands; ++d) {
        bandGain[d] = e;
        bandDamping[d] = e * f / 128;
        if (L > 0) {
          const int m = d == 0 ? 6 : (d == 1 ? 7 : 8);
          bandDamping[d] = std::min(128, m + (m << L) + bandDamping[d]);
          bandGain[d] = std::min(128, e + (8 << L) + 8);
        }
      }
    } else if (active && s->profilerMemory != nullptr && sections != nullptr) {
      int count = 0;
      _RECT* rects = self().createProfileRects(&s->profilerMemory->level[L], &sections->level[L], count);
      if (count > 0) self().analyze(&sections->level[L], rects, count);
    }

    if (L < s->levels && child != nullptr) {
      Derived& c = *child;
      c.bytesPerPixel = bytesPerPixel;
      c.active = active;
      c.labData = labData;
      c.pixelData = pixelData;
      c.selectionMask = nullptr;
      c.width = MathEx::Ceil(width * 0.5);
      c.height = MathEx::Ceil(height * 0.5);
      c.processRect = _RECT{0, 0, c.width, c.height};
      c.parent = &self();
      c.settings = s;
      if (active) c.bindLevel(L + 1);
      c.opacity = (opacity != nullptr) ? s->filterMemory->level[L + 1].opacity : nullptr;
      c.filter(s, L + 1, profiling, sections);
      if (profiling) return true;
      if (active) {
        self().edgeDetector();
        self().smoothen(true);
        self().smoothenColor(true);
        c.supersample();
      }
    } else {
      child = nullptr;
      isDeepest = true;
      if (profiling) return true;
      if (active) {
        self().edgeDetector();
        self().smoothen(false);
        self().smoothenColor(false);
        self().smoothen(true);
        self().smoothenColor(true);
      }
    }
    if (L == 0 && active) self().applyColorMask();
    if (active) self().unsharpMask();
    if (L == 0 && active) {
      self().beforeWriteBack();
      const int seq = s->tiles->tile->colorSequence;
      if (seq == kColorSequenceInterleavedBGR) {
        self().updateMaster(2, 1, 0, 3);
      } else if (seq == kColorSequenceInterleaved) {
        self().updateMaster(0, 1, 2, 3);
      } else {
        const int n = width * height;
        if (labData) {
          self().updateLABMaster(0, n, 2 * n, 1);
        } else {
          self().updateMaster(0, n, 2 * n, 1);
        }
      }
    }
    return true;
  }

  // Level 0's last step before its planes are written back into the tile;
  // nothing here, a product's variant adds its own finishing step.
  void beforeWriteBack() {}

  void bindLevel(int L) {
    const ZPFILTERLEVEL& m = settings->filterMemory->level[L];
    srcY = m.srcY;
    srcCr = m.srcCr;
    srcCb = m.srcCb;
    workY = m.workY;
    workCr = m.workCr;
    workCb = m.workCb;
    scratchY = m.scratchY;
    edgeY = m.edgeY;
    direction = m.direction;
    votedDirection = m.votedDirection;
    edgeCr = m.edgeCr;
    edgeCb = m.edgeCb;
  }

  const ZPTILETABLE& table() const { return *settings->tileTable; }

  // Bytes of the work memory's row buffers (0 without them).
  size_t rowScratchBytes() const {
    const ZPFILTERMEMORY* fm = settings->filterMemory;
    return fm->rowScratch != nullptr ? ZPRowScratchElements(fm->allocWidth) * sizeof(int32_t) : 0;
  }

  // The region a step scans: processRect on level 0, the whole level above.
  _RECT scanRect() const { return level == 0 ? processRect : _RECT{0, 0, width, height}; }

  // Index of the coarser level's sample under (x, y).
  int childIndex(int x, int y) const { return (y >> 1) * child->width + (x >> 1); }

  // --- Edge detection ------------------------------------------------------

  void edgeDetector() {
    m_hueLevels = false;
    for (int i = 0; i < 9; ++i) m_hueLevels = m_hueLevels || settings->hueLevel[i] != 0;
    const int w = width;
    const int h = height;
    const size_t n = static_cast<size_t>(w) * h;
    std::memset(edgeY, 0, n);
    std::memset(direction, 0, n);
    std::memset(votedDirection, 0, n);
    std::memset(edgeCr, 0, n);
    std::memset(edgeCb, 0, n);
    markEdges();
    confirmEdges();
    if (!singleChannel && level <= 5) {
      removeClusters(edgeCr, 8 - level);
      removeClusters(edgeCb, 8 - level);
    }
    if (level <= 1) removeClusters(edgeY, 6 - 2 * level);
    growRings();
  }

  // Thresholds of sample (x, y) after interpolation, detail protection and
  // the hue-sector adjustments.
  void edgeThresholds(int x, int y, int p, int& TY, int& TCr, int& TCb) const {
    const ZPTILETABLE& tt = table();
    const int L = level;
    int rY;
    int rCr;
    int rCb;
    int ci = 0;
    if (child != nullptr) {
      ci = childIndex(x, y);
      rY = child->srcY[ci];
      rCr = child->srcCr[ci];
      rCb = child->srcCb[ci];
    } else {
      rY = workY[p];
      rCr = workCr[p];
      rCb = workCb[p];
    }
    const int band = EngineBand(rY, kBandShift);
    TY = tt.thresholdY[L][band];
    TCr = tt.thresholdCr[L][band];
    TCb = tt.thresholdCb[L][band];
    if (child != nullptr && band <= 9) {
      TY = ((rY - kBandWidth * band) * tt.thresholdY[L][band + 1] +
            (kBandWidth * (band + 1) - rY) * tt.thresholdY[L][band]) >> kBandShift;
    }
    if (child != nullptr) protectThresholds(ci, band, TY, TCr, TCb);
    if (!singleChannel && (level >= 2 || m_hueLevels)) hueAdjust(band, rCr, rCb, TY, TCr, TCb);
  }

  // Detail protection: thresholds of a sample over an edge of the coarser
  // level (its sample ci) are lowered by the band's damping and raised by
  // its gain, the more the stronger that edge's class.
  void protectThresholds(int ci, int band, int& TY, int& TCr, int& TCb) const {
    if (lumProtection == 0 || child == nullptr) return;
    const int L = level;
    const int k = bandDamping[band];
    if (k == 0) return;
    const int c = child->edgeY[ci];
    const bool chromaFlat = singleChannel || (child->edgeCr[ci] == 0 && child->edgeCb[ci] == 0);
    if (c == 0 && chromaFlat) return;
    const int m = bandGain[band];
    const int tp = c >= 1 ? ((128 - (k >> (c - 1))) * TY) >> 7 : TY;
    TY = tp + ((tp * m) >> (c + 8));
    if (colorProtection != 0 && !singleChannel) {
      const int t = 128 - (k >> (c + L));
      const int tcr = (TCr * t) >> 7;
      TCr = tcr + ((tcr * m) >> (c + 8 + L));
      const int tcb = (TCb * t) >> 7;
      TCb = tcb + ((tcb * m) >> (c + 8 + L));
    }
  }

  void hueAdjust(int band, int g, int h, int& TY, int& TCr, int& TCb) const {
    const int L = level;
    const int t = 6 - std::abs(band - 5);
    const int s = L + 7;
    const int32_t* a = settings->hueLevel;
    const int ag = std::abs(g);
    const int ah = std::abs(h);
    if (L >= 2 && g > 0) TCr -= (std::max(g - ah, 0) * t * std::min(16 * L, 64)) >> s;
    if (a[0] != 0 && g > 0) {
      const int d = (std::max(g - ah, 0) * t * a[0]) >> s;
      TY += d;
      TCr += d >> 1;
      TCb += d >> 1;
    }
    if (a[1] != 0 && g > 0 && h < 0) {
      const int d = ((t * g * a[1]) >> s) - ((t * h * a[1]) >> s);
      TY += d >> 1;
      TCr += d >> 2;
      TCb += d >> 2;
    }
    if (a[2] != 0 && h < 0) {
      const int d = (std::min(ag + h, 0) * t * a[2]) >> s;
      TY -= d;
      TCr += (-d) >> 1;
      TCb += (-d) >> 1;
    }
    if (a[3] != 0 && g < 0 && h < 0) {
      const int d = -(((t * g * a[3]) >> s) + ((t * h * a[3]) >> s));
      TY += d >> 1;
      TCr += d >> 2;
      TCb += d >> 2;
    }
    if (a[4] != 0 && g < 0) {
      const int d = (std::min(ah + g, 0) * t * a[4]) >> s;
      TY -= d;
      TCr += (-d) >> 1;
      TCb += (-d) >> 1;
    }
    if (a[5] != 0 && g < 0 && h > 0) {
      const int d = ((t * h * a[5]) >> s) - ((t * g * a[5]) >> s);
      TY += d >> 1;
      TCr += d >> 2;
      TCb += d >> 2;
    }
    if (a[6] != 0 && h > 0) {
      const int d = (std::max(h - ag, 0) * t * a[6]) >> s;
      TY += d;
      TCr += d >> 1;
      TCb += d >> 1;
    }
    if (a[7] != 0 && g > 0 && h > 0) {
      const int d = ((t * g * a[7]) >> s) + ((t * h * a[7]) >> s);
      TY += d >> 1;
      TCr += d >> 2;
      TCb += d >> 2;
    }
    if (a[8] != 0 && ag <= 1023 && ah <= 1023) {
      const int q = (a[8] * (2048 - ah - ag)) >> 8;
      TY += (q * TY) >> 10;
      TCr += (q * TCr) >> 11;
      TCb += (q * TCb) >> 11;
    }
  }

  // Marks strong (3) and weak (4) candidates by comparing each scanned
  // sample with its neighbours. Sequential: a level-0 sample already marked
  // skips its remaining luma comparisons.
  void markEdges() {
    const int w = width;
    const int h = height;
    const _RECT r = scanRect();
    const int step = level == 0 ? 2 : 1;
    const int firstNb = level <= 1 ? 5 : 0;
    int nbOffset[12];
    for (int i = 0; i < 12; ++i) nbOffset[i] = kNbDy[i] * w + kNbDx[i];
    int32_t* scratch = settings->filterMemory->rowScratch;
    const size_t scratchBytes = rowScratchBytes();
    int k = 0;
    for (int y = r.top; y < r.bottom; y += step, ++k) {
      const int x0 = r.left + (k % step);
      if (x0 >= r.right) continue;
      const int count = (r.right - x0 + step - 1) / step;
      const int padded = (count + 3) & ~3;
      // Rows whose neighbours all lie inside the level compare four samples
      // at a time; the marks are then set in scan order as before. The
      // loads reach two samples left of a row's first one two rows up,
      // which stays inside the plane only on levels a few samples wide.
      if (scratch != nullptr && w >= 4 && y >= 3 && y < h - 2 && 7 * sizeof(int32_t) * padded <= scratchBytes) {
        markRow(y, x0, step, count, padded, firstNb, nbOffset, scratch);
        continue;
      }
      for (int x = x0; x < r.right; x += step) {
        const int p = y * w + x;
        int TY;
        int TCr;
        int TCb;
        edgeThresholds(x, y, p, TY, TCr, TCb);
        if (x >= 3 && x < w - 2 && y >= 3 && y < h - 2) {
          compareNeighbours<false>(x, p, firstNb, nbOffset, TY, TCr, TCb);
        } else {
          compareNeighbours<true>(x, p, firstNb, nbOffset, TY, TCr, TCb);
        }
      }
    }
  }

  // The comparison codes of the samples y[j * kStep] (and chroma cr, cb)
  // of a row with their neighbours at `offset`, per channel a strong bit
  // where T - |c - q| is below T >> strongShift and a weak bit where below
  // T >> weakShift (the marking tests the first before the second): bits
  // 1/2 luma (shifts 3, 2), 4/8 Cr and 16/32 Cb (shifts 10, 8). Codes go to
  // codes[j] and are or-ed into fired[j].
  template <int kStep, bool kChroma>
  ENGINE_ROW_LOOP static void NeighbourCodesRow(const int32_t* __restrict y, const int32_t* __restrict cr,
                                                const int32_t* __restrict cb, int offset,
                                                const int32_t* __restrict ty, const int32_t* __restrict tcr,
                                                const int32_t* __restrict tcb, int n,
                                                uint8_t* __restrict codes, uint8_t* __restrict fired) {
    for (int j = 0; j < n; ++j) {
      const int i = j * kStep;
      const int dy = ty[j] - std::abs(y[i] - y[i + offset]);
      int code = (dy < (ty[j] >> 3) ? 1 : 0) | (dy < (ty[j] >> 2) ? 2 : 0);
      if (kChroma) {
        const int dcr = tcr[j] - std::abs(cr[i] - cr[i + offset]);
        code |= (dcr < (tcr[j] >> 10) ? 4 : 0) | (dcr < (tcr[j] >> 8) ? 8 : 0);
        const int dcb = tcb[j] - std::abs(cb[i] - cb[i + offset]);
        code |= (dcb < (tcb[j] >> 10) ? 16 : 0) | (dcb < (tcb[j] >> 8) ? 32 : 0);
      }
      codes[j] = static_cast<uint8_t>(code);
      fired[j] = static_cast<uint8_t>(fired[j] | code);
    }
  }

  template <int kStep, bool kChroma>
  void rowCodes(int p0, int padded, int firstNb, const int nbOffset[12], const int32_t* ty,
                const int32_t* tcr, const int32_t* tcb, uint8_t* codes, uint8_t* fired) const {
    const int32_t* wy = workY + p0;
    const int32_t* wcr = workCr + p0;
    const int32_t* wcb = workCb + p0;
    EngineSimd::Run([&]() ENGINE_ROW_LOOP {
      std::memset(fired, 0, padded);
      for (int i = firstNb; i < 12; ++i) {
        NeighbourCodesRow<kStep, kChroma>(wy, wcr, wcb, nbOffset[i], ty, tcr, tcb, padded,
                                          codes + i * padded, fired);
      }
    });
  }

  // One scanned row: thresholds per sample, then the comparison codes of
  // every neighbour for the whole row, then the marks in order.
  void markRow(int y, int x0, int step, int count, int padded, int firstNb,
               const int nbOffset[12], int32_t* scratch) {
    const int w = width;
    int32_t* ty = scratch;
    int32_t* tcr = ty + padded;
    int32_t* tcb = tcr + padded;
    uint8_t* codes = reinterpret_cast<uint8_t*>(tcb + padded);  // [neighbour][sample]
    const int p0 = y * w + x0;
    for (int j = 0; j < count; ++j) {
      edgeThresholds(x0 + j * step, y, p0 + j * step, ty[j], tcr[j], tcb[j]);
    }
    for (int j = count; j < padded; ++j) ty[j] = tcr[j] = tcb[j] = 0;
    uint8_t* fired = codes + 12 * padded;  // union of a sample's codes
    const bool chroma = !singleChannel;
    if (step == 1) {
      if (chroma) {
        rowCodes<1, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
      } else {
        rowCodes<1, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
      }
    } else if (chroma) {
      rowCodes<2, true>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
    } else {
      rowCodes<2, false>(p0, padded, firstNb, nbOffset, ty, tcr, tcb, codes, fired);
    }
    for (int j = 0; j < count; ++j) {
      const int x = x0 + j * step;
      const int p = p0 + j * step;
      uint8_t own[12];
      if (x >= 3 && x < w - 2) {
        if (fired[j] == 0) continue;
        for (int i = firstNb; i < 12; ++i) own[i] = codes[i * padded + j];
      } else if (neighbourCodes<true>(x, p, firstNb, nbOffset, ty[j], tcr[j], tcb[j], own) == 0) {
        continue;
      }
      applyMarks(p, firstNb, nbOffset, own);
    }
  }

  // Comparison codes of p with each neighbour (bits 1/2 luma strong/weak,
  // 4/8 Cr, 16/32 Cb; 0 for a neighbour outside the level); returns their
  // union. The comparisons do not depend on the marks.
  template <bool kChecked>
  int neighbourCodes(int x, int p, int firstNb, const int nbOffset[12], int TY, int TCr, int TCb,
                     uint8_t codes[12]) const {
    const int w = width;
    const int n = w * height;
    const bool chroma = !singleChannel;
    const int32_t* __restrict wy = workY;
    const int32_t* __restrict wcr = workCr;
    const int32_t* __restrict wcb = workCb;
    const int yp = wy[p];
    const int crp = wcr[p];
    const int cbp = wcb[p];
    const int ty3 = TY >> 3;
    const int ty2 = TY >> 2;
    const int tcr10 = TCr >> 10;
    const int tcr8 = TCr >> 8;
    const int tcb10 = TCb >> 10;
    const int tcb8 = TCb >> 8;
    int fired = 0;
    for (int i = firstNb; i < 12; ++i) {
      const int q = p + nbOffset[i];
      if (kChecked) {
        const int nx = x + kNbDx[i];
        if (nx < 0 || nx >= w || q < 0 || q >= n) {
          codes[i] = 0;
          continue;
        }
      }
      const int dy = TY - std::abs(yp - wy[q]);
      int code = (dy < ty3 ? 1 : 0) | (dy < ty2 ? 2 : 0);
      if (chroma) {
        const int dcr = TCr - std::abs(crp - wcr[q]);
        code |= (dcr < tcr10 ? 4 : 0) | (dcr < tcr8 ? 8 : 0);
        const int dcb = TCb - std::abs(cbp - wcb[q]);
        code |= (dcb < tcb10 ? 16 : 0) | (dcb < tcb8 ? 32 : 0);
      }
      codes[i] = static_cast<uint8_t>(code);
      fired |= code;
    }
    return fired;
  }

  // Marks p and its neighbours from the comparison codes, in neighbour
  // order: strong differences make both 3; weak ones make an unmarked luma
  // sample 4 and overwrite chroma marks with 4. On level 0 a luma sample
  // already marked compares no further (level 0 and 1 likewise for chroma).
  void applyMarks(int p, int firstNb, const int nbOffset[12], const uint8_t codes[12]) {
    const int L = level;
    uint8_t* __restrict ey = edgeY;
    uint8_t* __restrict ecr = edgeCr;
    uint8_t* __restrict ecb = edgeCb;
    uint8_t markY = ey[p];
    uint8_t markCr = ecr[p];
    uint8_t markCb = ecb[p];
    for (int i = firstNb; i < 12; ++i) {
      const int code = codes[i];
      if (code == 0) continue;
      const int q = p + nbOffset[i];
      if (L > 0 || markY == 0) {
        if (code & 1) {
          markY = 3;
          ey[q] = 3;
        } else if (code & 2) {
          if (markY == 0) markY = 4;
          if (ey[q] == 0) ey[q] = 4;
        }
      }
      if (L > 1 || markCr == 0) {
        if (code & 4) {
          markCr = 3;
          ecr[q] = 3;
        } else if (code & 8) {
          markCr = 4;
          ecr[q] = 4;
        }
      }
      if (L > 1 || markCb == 0) {
        if (code & 16) {
          markCb = 3;
          ecb[q] = 3;
        } else if (code & 32) {
          markCb = 4;
          ecb[q] = 4;
        }
      }
    }
    ey[p] = markY;
    ecr[p] = markCr;
    ecb[p] = markCb;
  }

  template <bool kChecked>
  void compareNeighbours(int x, int p, int firstNb, const int nbOffset[12], int TY, int TCr,
                         int TCb) {
    uint8_t codes[12];
    if (neighbourCodes<kChecked>(x, p, firstNb, nbOffset, TY, TCr, TCb, codes) != 0) {
      applyMarks(p, firstNb, nbOffset, codes);
    }
  }

  // Turns candidates into confirmed edges (3 -> 1, 4 -> 2) when enough of
  // their window is marked, else clears them; in row order.
  void confirmEdges() {
    const int w = width;
    const int h = height;
    const int e = level > 0 ? 2 : 1;
    const bool chroma = !singleChannel;
    uint8_t* __restrict ey = edgeY;
    uint8_t* __restrict ecr = edgeCr;
    uint8_t* __restrict ecb = edgeCb;
    for (int y = e; y < h - e; ++y) {
      const int row = y * w;
      for (int x = e; x < w - e; ++x) {
        const int p = row + x;
        // Nothing to confirm in the next eight samples of any map: skip them
        // (earlier confirmations are already visible in the maps).
        if (x + 8 <= w - e) {
          uint64_t v = Load8(ey + p);
          if (chroma) v |= Load8(ecr + p) | Load8(ecb + p);
          if (!AnyAtLeast3(v)) {
            x += 7;
            continue;
          }
        }
        const int c = ey[p];
        if (c == 3 || c == 4) {
          int count = 0;
          for (int wy = -e; wy <= e && count < 3; ++wy) {
            const uint8_t* r = ey + p + wy * w;
            for (int wx = -e; wx <= e; ++wx) {
              if (r[wx] > 1 && ++count >= 3) break;
            }
          }
          if (count >= 3 || count > e) {
            for (int wy = -e; wy <= e; ++wy) std::memset(ey + p + wy * w - e, c - 2, 2 * e + 1);
          } else {
            ey[p] = 0;
          }
        }
        if (chroma) {
          confirmChroma(ecr, p, w);
          confirmChroma(ecb, p, w);
        }
      }
    }
  }

  static void confirmChroma(uint8_t* map, int p, int w) {
    const int c = map[p];
    if (c != 3 && c != 4) return;
    int count = 0;
    for (int wy = -1; wy <= 1 && count < 2; ++wy) {
      const uint8_t* row = map + p + wy * w;
      for (int wx = -1; wx <= 1; ++wx) {
        if (row[wx] != 0 && ++count >= 2) break;
      }
    }
    if (count >= 2) {
      for (int wy = -1; wy <= 1; ++wy) std::memset(map + p + wy * w - 1, c - 2, 3);
    } else {
      map[p] = 0;
    }
  }

  // Clears small isolated clusters: around each marked sample, the first
  // empty square ring at distance 2..R-1 erases everything inside it.
  // Samples are visited in row order on the map as earlier clearings left
  // it. Most marked samples find a mark on every ring; the bit rows tell
  // those apart for a whole row at once, and only the others are tested
  // one by one (after a clearing the row's answer is taken again).
  void removeClusters(uint8_t* map, int R) {
    if (R < 3) return;
    const int w = width;
    const int h = height;
    uint64_t* store = settings->filterMemory->mapBits;
    if (store == nullptr || R - 1 > kMapBitsMargin) {
      for (int y = 0; y < h; ++y) {
        const uint8_t* row = map + y * w;
        for (int x = NextMarked(row, 0, w); x < w; x = NextMarked(row, x + 1, w)) {
          clearIfIsolated(map, x, y, R);
        }
      }
      return;
    }
    RingBits bits(store, w, h, R - 1);
    bits.build(map);
    for (int y = 0; y < h; ++y) {
      const uint64_t* marks = bits.row(0, y);
      const uint64_t* keep = bits.ringsHoldMarks(y);
      for (int i = 0; i < bits.words(); ++i) {
        uint64_t pending = marks[i] & ~keep[i];
        while (pending != 0) {
          const int bit = __builtin_ctzll(pending);
          const int x = i * 64 + bit;
          const int r = clearIfIsolated(map, x, y, R);
          pending &= pending - 1;
          if (r > 0) {
            bits.clear(std::max(x - r, 0), std::min(x + r, w - 1), std::max(y - r, 0),
                       std::min(y + r, h - 1));
            keep = bits.ringsHoldMarks(y);
            const uint64_t later = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
            pending = marks[i] & ~keep[i] & later;
          }
        }
      }
    }
  }

  // The test of one marked sample: clears the square inside the first ring
  // without a mark and returns its half side (0 when every ring has one).
  int clearIfIsolated(uint8_t* map, int x, int y, int R) {
    const int w = width;
    const int h = height;
    for (int k = 2; k <= R - 1; ++k) {
      if (ringHasMark(map, x, y, k)) continue;
      const int x0 = std::max(x - (k - 1), 0);
      const int x1 = std::min(x + (k - 1), w - 1);
      const int y0 = std::max(y - (k - 1), 0);
      const int y1 = std::min(y + (k - 1), h - 1);
      for (int yy = y0; yy <= y1; ++yy) std::memset(map + yy * w + x0, 0, x1 - x0 + 1);
      return k - 1;
    }
    return 0;
  }

  bool ringHasMark(const uint8_t* map, int x, int y, int k) const {
    const int w = width;
    const int h = height;
    // Edges run through the ring's corners or the middles of its sides
    // most of the time: look there first.
    for (int dy = -k; dy <= k; dy += k) {
      const int yy = y + dy;
      if (yy < 0 || yy >= h) continue;
      for (int dx = -k; dx <= k; dx += k) {
        const int xx = x + dx;
        if ((dx != 0 || dy != 0) && xx >= 0 && xx < w && map[yy * w + xx] != 0) return true;
      }
    }
    const int x0 = std::max(x - k, 0);
    const int x1 = std::min(x + k, w - 1);
    // Top and bottom rows of the ring.
    for (const int yy : {y - k, y + k}) {
      if (yy < 0 || yy >= h) continue;
      const uint8_t* row = map + yy * w;
      for (int xx = x0; xx <= x1; ++xx) {
        if (row[xx] != 0) return true;
      }
    }
    // Left and right columns between them.
    const int y0 = std::max(y - k + 1, 0);
    const int y1 = std::min(y + k - 1, h - 1);
    for (const int xx : {x - k, x + k}) {
      if (xx < 0 || xx >= w) continue;
      for (int yy = y0; yy <= y1; ++yy) {
        if (map[yy * w + xx] != 0) return true;
      }
    }
    return false;
  }

  // Grows rings around confirmed edges: cores make 2, then (unless level 0
  // runs a reduced edge mode) 2 makes 3 and 3 makes 4.
  void growRings() {
    const bool full = !(level == 0 && edgeMode != 0);
    uint8_t* maps[3] = {edgeY, edgeCr, edgeCb};
    const int mapCount = singleChannel ? 1 : 3;
    for (int i = 0; i < mapCount; ++i) {
      growRing(maps[i], 1, 2);
      if (full) {
        growRing(maps[i], 2, 3);
        growRing(maps[i], 3, 4);
      }
    }
  }

  // Every `from` sample of rows 1..h-2 and columns 1..w-2 turns its 0
  // neighbours into `to`. The samples made are `to`, never `from` or 0, so
  // which samples are centres never changes during the pass and the scan
  // order does not matter: a sample becomes `to` when it is 0 and one of
  // its 3 x 3 neighbourhood is an interior `from` sample. Rows are done
  // sixteen samples at a time from three rolling rows that mark, for each
  // column, a centre in it or beside it.
  void growRing(uint8_t* map, uint8_t from, uint8_t to) {
    const int w = width;
    const int h = height;
    if (w < 3 || h < 3) return;  // no interior sample
    auto* scratch = reinterpret_cast<uint8_t*>(settings->filterMemory->rowScratch);
    const int chunks = (w + 15) / 16;
    const int stride = 16 * chunks + 32;
    if (scratch == nullptr ||
        4 * static_cast<size_t>(stride) > rowScratchBytes()) {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) growSample(map, x, y, from, to);
      }
      return;
    }
    const __m128i centre = _mm_set1_epi8(static_cast<char>(from));
    const __m128i made = _mm_set1_epi8(static_cast<char>(to));
    const __m128i zero = _mm_setzero_si128();
    uint8_t* flags = scratch + 16;  // centres of one row, 0 past both ends
    uint8_t* near[3] = {scratch + stride, scratch + 2 * stride, scratch + 3 * stride};
    // near[x] of row r: a centre at (x - 1, r), (x, r) or (x + 1, r).
    auto nearRow = [&](int r, uint8_t* out) {
      if (r < 1 || r > h - 2) {
        std::memset(out, 0, 16 * chunks);
        return;
      }
      // Whole chunks read past the row into the next one (still inside the
      // plane); those flags are cleared again below.
      const uint8_t* m = map + r * w;
      for (int c = 0; c < chunks; ++c) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + 16 * c), _mm_cmpeq_epi8(v, centre));
      }
      flags[-1] = 0;
      flags[0] = 0;
      std::memset(flags + w - 1, 0, 16 * chunks + 16 - (w - 1));
      for (int c = 0; c < chunks; ++c) {
        const uint8_t* f = flags + 16 * c;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f - 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), _mm_or_si128(a, _mm_or_si128(b, d)));
      }
    };
    nearRow(-1, near[0]);
    nearRow(0, near[1]);
    for (int y = 0; y < h; ++y) {
      nearRow(y + 1, near[2]);
      uint8_t* row = map + y * w;
      int x = 0;
      for (; x + 16 <= w; x += 16) {
        const __m128i any = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(near[0] + x)),
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near[1] + x)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(near[2] + x))));
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i cur = _mm_loadu_si128(at);
        const __m128i grow = _mm_and_si128(any, _mm_cmpeq_epi8(cur, zero));
        _mm_storeu_si128(at, _mm_or_si128(cur, _mm_and_si128(grow, made)));
      }
      for (; x < w; ++x) {
        if (row[x] == 0 && (near[0][x] | near[1][x] | near[2][x]) != 0) row[x] = to;
      }
      std::swap(near[0], near[1]);
      std::swap(near[1], near[2]);
    }
  }

  // growRing for one sample.
  void growSample(uint8_t* map, int x, int y, uint8_t from, uint8_t to) const {
    const int w = width;
    if (map[y * w + x] != 0) return;
    for (int cy = std::max(y - 1, 1); cy <= std::min(y + 1, height - 2); ++cy) {
      for (int cx = std::max(x - 1, 1); cx <= std::min(x + 1, w - 2); ++cx) {
        if (map[cy * w + cx] == from) {
          map[y * w + x] = to;
          return;
        }
      }
    }
  }

  // --- Luminance smoothing ---------------------------------------------

  // True when step (dx, dy) from (x, p) stays inside the level.
  bool stepInside(int x, int p, int dx, int dy) const {
    const int nx = x + dx;
    if (nx < 0 || nx >= width) return false;
    const int q = p + dy * width + dx;
    return q >= 0 && q < width * height;
  }

  // Linear offsets of every smoothing step on this level: [direction]
  // [step - 1][0 forward, 1 backward]; and the same steps laid out in walk
  // order (step +1, -1, +2, ..., and within a step the walked directions):
  // the four main directions, and each direction alone.
  struct StepOffsets {
    int linear[8][5][2];
    int mainWalk[40];
    int singleWalk[8][10];
  };
  // The settings of one luma smoothing pass.
  struct LumaPass {
    bool second;     // the pass along edges (only marked samples)
    int n;           // steps walked in each direction
    int shortened;   // steps of a voted sample in a strong candidate's ring
    int limitShift;  // the walk ends at a weight below T >> limitShift
    // For the lanes: thresholds and strengths by band, and the offset of
    // each step of a single-direction walk by direction.
    alignas(32) int32_t thresholds[16];
    alignas(32) int32_t strengths[16];
    alignas(32) int32_t walkByStep[10][8];
  };

  void smoothen(bool second) {
    if (level == 0 && child != nullptr) inheritDirections();
    if (second) {
      estimateDirections();
      if (edgeMode == 0 && level != 0) voteDirections();
    }
    LumaPass pass;
    pass.second = second;
    pass.n = 5;
    if (second) {
      if (edgeMode == 1) pass.n = level == 0 ? 3 : 2;
      if (edgeMode == 2) pass.n = level == 0 ? 1 : 2;
    }
    pass.shortened = std::max(pass.n - 2, 1);
    pass.limitShift = level == 0 ? 9 : 8;
    const _RECT r = scanRect();
    const StepOffsets steps = stepOffsets();
    const ZPTILETABLE& tt = table();
    for (int b = 0; b < 16; ++b) {
      pass.thresholds[b] = b < kEngineBands ? tt.thresholdY[level][b] : 0;
      pass.strengths[b] = b < kEngineBands ? tt.strengthY[level][b] : 0;
    }
    for (int i = 0; i < 10; ++i) {
      for (int d = 0; d < 8; ++d) pass.walkByStep[i][d] = steps.singleWalk[d][i];
    }
    // Samples with a voted direction, eight at a time, where every step of
    // all eight stays inside the level.
    const bool lanes = second && opacity == nullptr && EngineSimd::Avx2() && pass.n <= 5;
    const int laneEnd = std::min(r.right, width - 5);
    for (int y = r.top; y < r.bottom; ++y) {
      int x = r.left;
      if (lanes && y >= 5 && y < height - 5) {
        for (; x < r.right && x < 5; ++x) smoothLumaSample(pass, steps, x, y);
        for (; x + 8 <= laneEnd; x += 8) {
          if (Load8(edgeY + y * width + x) != 0) smoothLumaLanes(pass, steps, x, y);
        }
      }
      for (; x < r.right; ++x) {
        if (second && x + 8 <= r.right && Load8(edgeY + y * width + x) == 0) {
          x += 7;
          continue;
        }
        smoothLumaSample(pass, steps, x, y);
      }
    }
  }

  // The luma smoothing of one sample.
  void smoothLumaSample(const LumaPass& pass, const StepOffsets& steps, int x, int y) {
    const ZPTILETABLE& tt = table();
    const int p = y * width + x;
    if (pass.second && edgeY[p] == 0) return;
    if (opacity != nullptr && opacity[p] == 0) return;
    const int g = opacity != nullptr ? opacity[p] : 255;
    const int v = srcY[p];
    const int ref = child != nullptr ? child->srcY[childIndex(x, y)] : v;
    const int band = EngineBand(ref, kBandShift);
    const int T = tt.thresholdY[level][band];
    const int limit = T >> pass.limitShift;
    const int w0 = T >> 6;
    int64_t sum = static_cast<int64_t>(w0) * v;
    int64_t total = w0;
    int dirFirst = 0;
    int dirLast = 3;
    int length = pass.n;
    if (pass.second) {
      const int vd = (votedDirection[p] & 15) - 1;
      if (vd >= 0 && vd <= 7) {
        dirFirst = dirLast = vd;
        length = std::max(edgeY[p] == 3 ? pass.shortened : pass.n, 1);
      }
    }
    if (allStepsInside(x, y)) {
      if (dirFirst == dirLast) {
        walkLumaInside(steps.singleWalk[dirFirst], 2 * length, p, v, w0, limit, sum, total);
      } else {
        walkLumaInside(steps.mainWalk, 8 * length, p, v, w0, limit, sum, total);
      }
    } else {
      walkLumaChecked(steps, x, p, v, w0, limit, dirFirst, dirLast, length, sum, total);
    }
    if (total == 0) return;
    const int64_t t = Quotient(4 * sum, total);
    int res = static_cast<int>(MathEx::QuarterRound(t));
    if (isDeepest) res = v + (((res - v) * tt.strengthY[level][band]) >> 7);
    if (g < 255) res = (res * g + (255 - g) * v) / 255;
    workY[p] = res;
  }

  // --- Lanes of eight samples (AVX2) --------------------------------------

  // The coarser level's source luma under samples x .. x + 7 of row y.
  __attribute__((target("avx2"))) __m256i coarserY8(int x, int y) const {
    // Coarser samples x >> 1 .. (x + 7) >> 1: five values at most.
    const int32_t* c = child->srcY + (y >> 1) * child->width + (x >> 1);
    const __m256i coarse = _mm256_maskload_epi32(c, _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_permutevar8x32_epi32(coarse, _mm256_srli_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(x & 1)), 1));
  }

  // EngineBand of eight luma values.
  __attribute__((target("avx2"))) static __m256i Band8(__m256i y) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(y, kBandShift), _mm256_setzero_si256()),
                            _mm256_set1_epi32(kEngineBands - 1));
  }

  // (4 sum) / count (count > 0, 4 sum inside 32 bits) truncated, then
  // rounded up only where the remainder is three quarters, as the
  // sample-by-sample walks do. The quotient is taken in double precision,
  // exact for 32-bit operands.
  __attribute__((target("avx2"))) static __m256i RoundedMean8(__m256i sum, __m256i count) {
    const __m256i a = _mm256_slli_epi32(sum, 2);
    const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                                          _mm256_cvtepi32_pd(_mm256_castsi256_si128(count))));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(count, 1))));
    const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i up = _mm256_cmpeq_epi32(_mm256_and_si256(t, _mm256_set1_epi32(3)), _mm256_set1_epi32(3));
    return _mm256_sub_epi32(_mm256_srai_epi32(t, 2), up);
  }

  // The deepest level's strength: v + (((res - v) * strength[band]) >> 7).
  __attribute__((target("avx2"))) static __m256i Strengthen8(__m256i v, __m256i res, const int32_t* strength,
                                                             __m256i band) {
    const __m256i k = _mm256_i32gather_epi32(strength, band, 4);
    return _mm256_add_epi32(v, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(res, v), k), 7));
  }

  // Source values up to this size keep every sum of a lane walk inside 32
  // bits: the sum adds at most eleven products of a value and a weight
  // below 1024 (thresholds are 16-bit, weights at most T >> 6), and four
  // times it must still fit.
  static constexpr int kLaneValueMax = INT32_MAX / (4 * 11 * 1024);

  // smoothLumaSample for samples x .. x + 7 of row y (all of whose steps
  // stay inside the level, no opacity), in the second pass: those with a
  // voted direction walk together, each lane with its own direction,
  // length and open state; the others are smoothed one by one. The sums
  // are 32-bit, which the values checked against kLaneValueMax allow (a
  // group with larger ones is smoothed sample by sample).
  __attribute__((target("avx2"))) void smoothLumaLanes(const LumaPass& pass, const StepOffsets& steps,
                                                       int x, int y) {
    const int p = y * width + x;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p)));
    const __m256i voted = _mm256_sub_epi32(
        _mm256_and_si256(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(votedDirection + p))),
            _mm256_set1_epi32(15)),
        one);
    const __m256i marked = _mm256_xor_si256(_mm256_cmpeq_epi32(marks, zero), _mm256_set1_epi32(-1));
    const __m256i hasDirection = _mm256_cmpeq_epi32(_mm256_andnot_si256(seven, voted), zero);
    const __m256i walked = _mm256_and_si256(marked, hasDirection);
    int single = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(hasDirection, marked)));
    const int walkedBits = _mm256_movemask_ps(_mm256_castsi256_ps(walked));
    if (walkedBits != 0) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcY + p));
      const __m256i band = Band8(child != nullptr ? coarserY8(x, y) : v);
      const __m256i T = _mm256_i32gather_epi32(pass.thresholds, band, 4);
      const __m256i limit = _mm256_sra_epi32(T, _mm_cvtsi32_si128(pass.limitShift));
      const __m256i w0 = _mm256_srai_epi32(T, 6);
      __m256i sum = _mm256_mullo_epi32(w0, v);
      __m256i total = w0;
      __m256i largest = _mm256_abs_epi32(v);
      // Steps of each lane: twice its length.
      const __m256i strong = _mm256_cmpeq_epi32(marks, _mm256_set1_epi32(3));
      const __m256i length = _mm256_max_epi32(
          _mm256_blendv_epi8(_mm256_set1_epi32(pass.n), _mm256_set1_epi32(pass.shortened), strong), one);
      const __m256i stepCount = _mm256_add_epi32(length, length);
      __m256i open = walked;
      const int maxSteps = 2 * std::max(pass.n, 1);
      // Every lane's direction (a lane without one reads some direction's
      // samples, all inside the level, and adds nothing).
      const __m256i first = _mm256_permutevar8x32_epi32(voted, _mm256_set1_epi32(__builtin_ctz(walkedBits)));
      const bool shared = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(
                              _mm256_cmpeq_epi32(voted, first), walked))) == 0;
      const int sharedDirection = shared ? _mm256_cvtsi256_si32(first) : 0;
      for (int i = 0; i < maxSteps; ++i) {
        const __m256i active = _mm256_and_si256(open, _mm256_cmpgt_epi32(stepCount, _mm256_set1_epi32(i)));
        if (_mm256_testz_si256(active, active)) break;
        __m256i sq;
        if (shared) {
          sq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcY + p + pass.walkByStep[i][sharedDirection]));
        } else {
          const __m256i offset = _mm256_permutevar8x32_epi32(
              _mm256_load_si256(reinterpret_cast<const __m256i*>(pass.walkByStep[i])), voted);
          sq = _mm256_i32gather_epi32(srcY + p, _mm256_add_epi32(lane, offset), 4);
        }
        largest = _mm256_max_epi32(largest, _mm256_abs_epi32(sq));
        const __m256i weight = _mm256_sub_epi32(w0, _mm256_srai_epi32(_mm256_abs_epi32(_mm256_sub_epi32(v, sq)), 6));
        const __m256i add = _mm256_andnot_si256(_mm256_cmpgt_epi32(limit, weight), active);
        sum = _mm256_add_epi32(sum, _mm256_and_si256(add, _mm256_mullo_epi32(sq, weight)));
        total = _mm256_add_epi32(total, _mm256_and_si256(add, weight));
        open = add;
      }
      const __m256i tooLarge = _mm256_and_si256(walked, _mm256_cmpgt_epi32(largest, _mm256_set1_epi32(kLaneValueMax)));
      if (!_mm256_testz_si256(tooLarge, tooLarge)) {
        single |= walkedBits;
      } else {
        const __m256i written = _mm256_andnot_si256(_mm256_cmpeq_epi32(total, zero), walked);
        __m256i res = RoundedMean8(sum, _mm256_blendv_epi8(one, total, written));
        if (isDeepest) res = Strengthen8(v, res, pass.strengths, band);
        _mm256_maskstore_epi32(workY + p, written, res);
      }
    }
    while (single != 0) {
      smoothLumaSample(pass, steps, x + __builtin_ctz(single), y);
      single &= single - 1;
    }
  }

  // a / b (b > 0), truncated; in 32 bits when both fit, which is most
  // often and much quicker than the 64-bit division.
  static int64_t Quotient(int64_t a, int64_t b) {
    if (a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b)) {
      return static_cast<int32_t>(a) / static_cast<int32_t>(b);
    }
    return a / b;
  }



  StepOffsets stepOffsets() const {
    StepOffsets o;
    for (int j = 0; j < 8; ++j) {
      for (int k = 1; k <= 5; ++k) {
        o.linear[j][k - 1][0] = StepDy(j, k) * width + StepDx(j, k);
        o.linear[j][k - 1][1] = -o.linear[j][k - 1][0];
      }
    }
    int i = 0;
    for (int k = 0; k < 5; ++k) {
      for (int side = 0; side < 2; ++side) {
        for (int j = 0; j < 4; ++j) o.mainWalk[i++] = o.linear[j][k][side];
      }
    }
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 5; ++k) {
        o.singleWalk[j][2 * k] = o.linear[j][k][0];
        o.singleWalk[j][2 * k + 1] = o.linear[j][k][1];
      }
    }
    return o;
  }

  // The walk of a sample whose every step stays inside the level: `count`
  // offsets in walk order.
  void walkLumaInside(const int* offsets, int count, int p, int v, int w0, int limit,
                      int64_t& sum, int64_t& total) const {
    for (int i = 0; i < count; ++i) {
      if (!addLumaNeighbour(p + offsets[i], v, w0, limit, sum, total)) return;
    }
  }

  // Adds neighbour q to a luma walk; false when its weight ends the walk.
  // A transparent neighbour is passed over, a partly transparent one counts
  // by its opacity.
  bool addLumaNeighbour(int q, int v, int w0, int limit, int64_t& sum, int64_t& total) const {
    int gq = 255;
    if (opacity != nullptr) {
      gq = opacity[q];
      if (gq == 0) return true;
    }
    const int sq = srcY[q];
    int weight = w0 - (std::abs(v - sq) >> 6);
    if (weight < limit) return false;
    if (gq < 255) weight = weight * gq / 255;
    sum += static_cast<int64_t>(sq) * weight;
    total += weight;
    return true;
  }

  // Every smoothing step from (x, y) stays inside the level (steps reach 5
  // samples at most in each direction).
  bool allStepsInside(int x, int y) const {
    return x >= 5 && x < width - 5 && y >= 5 && y < height - 5;
  }

  // The walk of a sample near the level's border: steps leaving the level
  // are skipped.
  void walkLumaChecked(const StepOffsets& steps, int x, int p, int v, int w0, int limit,
                       int dirFirst, int dirLast, int length, int64_t& sum, int64_t& total) const {
    for (int k = 1; k <= length; ++k) {
      for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? 1 : -1;
        for (int j = dirFirst; j <= dirLast; ++j) {
          if (!stepInside(x, p, sign * StepDx(j, k), sign * StepDy(j, k))) continue;
          if (!addLumaNeighbour(p + steps.linear[j][k - 1][side], v, w0, limit, sum, total)) {
            return;
          }
        }
      }
    }
  }

  // Level 0 takes the directions of edges that continue on the coarser
  // level.
  void inheritDirections() {
    const int w = width;
    const int h = height;
    const int cw = child->width;
    const uint8_t* __restrict ey = edgeY;
    const uint8_t* __restrict cey = child->edgeY;
    const uint8_t* __restrict cdir = child->direction;
    const uint8_t* __restrict cvote = child->votedDirection;
    uint8_t* __restrict dir = direction;
    uint8_t* __restrict vote = votedDirection;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = ey + y * w;
      const int crow = (y >> 1) * cw;
      for (int x = NextMarked(row, 0, w); x < w; x = NextMarked(row, x + 1, w)) {
        const int ci = crow + (x >> 1);
        if (cey[ci] == 0) continue;
        dir[y * w + x] = cdir[ci];
        vote[y * w + x] = cvote[ci];
      }
    }
  }

  // Cost of one estimation step, or -1 when the step leaves the level.
  int stepCost(int x, int p, int c, int dx, int dy) const {
    if (!stepInside(x, p, dx, dy)) return -1;
    const int d = (workY[p + dy * width + dx] - c) >> 6;
    return d * d;
  }

  // Picks the direction of least variation for every edge sample without
  // one and hands it to the samples along that direction. The visiting
  // order (even rows and columns first) is part of the result.
  // The direction of least variation depends on the working luma alone, so
  // each row's are found ahead of the visits, for every group of eight
  // samples inside the level where one may need it (an edge sample
  // without a direction yet: the visits only ever give directions).
  void estimateDirections() {
    const int w = width;
    const int candidates = edgeMode == 2 ? 4 : 8;
    const _RECT r = scanRect();
    const ZPFILTERMEMORY* fm = settings->filterMemory;
    uint8_t* ahead = nullptr;  // best direction by column of the row
    if (fm->rowScratch != nullptr && static_cast<size_t>(w) <= rowScratchBytes()) {
      ahead = reinterpret_cast<uint8_t*>(fm->rowScratch);
    }
    const bool avx2 = EngineSimd::Avx2();
    // Offsets of the samples a direction is handed to, in order.
    int spread[8][4];
    for (int j = 0; j < 8; ++j) {
      const int hx = j <= 3 ? kDirDx[j] : kDirDx[j] >> 1;
      const int hy = j <= 3 ? kDirDy[j] : kDirDy[j] >> 1;
      const int fx = j <= 3 ? 2 * kDirDx[j] : kDirDx[j];
      const int fy = j <= 3 ? 2 * kDirDy[j] : kDirDy[j];
      spread[j][0] = hy * w + hx;
      spread[j][1] = -spread[j][0];
      spread[j][2] = fy * w + fx;
      spread[j][3] = -spread[j][2];
    }
    // Columns found ahead: x0 .. x1 - 1, in whole groups of eight.
    const int x0 = std::max(r.left, 2);
    const int x1 = x0 + std::max(std::min(r.right, w - 2) - x0, 0) / 8 * 8;
    for (int py = 0; py < 2; ++py) {
      for (int y = r.top + py; y < r.bottom; y += 2) {
        const bool rowAhead = ahead != nullptr && avx2 && y >= 2 && y < height - 2;
        if (rowAhead) bestDirectionsAhead(y, x0, x1, candidates, ahead);
        for (int px = 0; px < 2; ++px) {
          for (int x = r.left + px; x < r.right; x += 2) {
            const int p = y * w + x;
            if (edgeY[p] == 0) continue;
            if (rowAhead && x >= x0 && x < x1) {
              // Inside the level (every sample handed a direction too):
              // an edge sample's visit as selections, stored back whether
              // it applies or not. A group found ahead holds every sample that needs
              // a direction; other groups' entries are only masked to a
              // direction here and go unused.
              const bool needs = direction[p] == 0;
              const int best = ahead[x] & 7;
              const int value = best + 1;
              direction[p] = static_cast<uint8_t>(EngineSimd::Select(needs, value, direction[p]));
              votedDirection[p] = static_cast<uint8_t>(EngineSimd::Select(needs, value, votedDirection[p]));
              for (int i = 0; i < 4; ++i) {
                const int q = p + spread[best][i];
                const bool hand = needs && direction[q] == 0;
                direction[q] = static_cast<uint8_t>(EngineSimd::Select(hand, value, direction[q]));
                votedDirection[q] = static_cast<uint8_t>(EngineSimd::Select(hand, value, votedDirection[q]));
              }
              continue;
            }
            if (direction[p] != 0) continue;
            const int best = bestDirection(x, y, p, candidates);
            const uint8_t value = static_cast<uint8_t>(best + 1);
            direction[p] = value;
            votedDirection[p] = value;
            const int hx = best <= 3 ? kDirDx[best] : kDirDx[best] >> 1;
            const int hy = best <= 3 ? kDirDy[best] : kDirDy[best] >> 1;
            const int fx = best <= 3 ? 2 * kDirDx[best] : kDirDx[best];
            const int fy = best <= 3 ? 2 * kDirDy[best] : kDirDy[best];
            propagateDirection(x, y, hx, hy, value);
            propagateDirection(x, y, -hx, -hy, value);
            propagateDirection(x, y, fx, fy, value);
            propagateDirection(x, y, -fx, -fy, value);
          }
        }
      }
    }
  }

  void propagateDirection(int x, int y, int dx, int dy, uint8_t value) {
    const int nx = x + dx;
    const int ny = y + dy;
    if (nx < 0 || nx >= width || ny < 0 || ny >= height) return;
    const int q = ny * width + nx;
    if (direction[q] != 0) return;
    direction[q] = value;
    votedDirection[q] = value;
  }

  // The direction of least variation around p: the main directions sum the
  // terms of steps +1, -1, +2, -2, the intermediate ones add their +2 and -2
  // terms to the +1/-1 terms of direction 2 (4, 5) or 3 (6, 7). A direction
  // is abandoned once its cost passes the best so far; ties keep the
  // earlier direction.
  int bestDirection(int x, int y, int p, int candidates) const {
    if (x >= 2 && x < width - 2 && y >= 2 && y < height - 2) {
      return bestDirectionInside(p, candidates);
    }
    const int c = workY[p];
    int best = INT_MAX;
    int bestIndex = 0;
    int partial[2] = {0, 0};  // the +1/-1 terms of directions 2 and 3
    for (int j = 0; j < candidates; ++j) {
      int cost = 0;
      bool abandoned = false;
      if (j <= 3) {
        for (int k = 1; k <= 2 && !abandoned; ++k) {
          for (int sign = 1; sign >= -1; sign -= 2) {
            const int t = stepCost(x, p, c, sign * k * kDirDx[j], sign * k * kDirDy[j]);
            if (t < 0) continue;
            cost += t;
            if (k == 1 && j >= 2) partial[j - 2] += t;
            if (cost > best) {
              abandoned = true;
              break;
            }
          }
        }
      } else {
        cost = partial[j <= 5 ? 0 : 1];
        for (int sign = 1; sign >= -1; sign -= 2) {
          const int t = stepCost(x, p, c, sign * kDirDx[j], sign * kDirDy[j]);
          if (t < 0) continue;
          cost += t;
          if (cost > best) {
            abandoned = true;
            break;
          }
        }
      }
      if (!abandoned && cost < best) {
        best = cost;
        bestIndex = j;
      }
    }
    return bestIndex;
  }

  // bestDirection where every step of the estimation stays inside the
  // level. Abandoning a direction early never changes the winner (a cost
  // that passed the best cannot end below it), so every cost is summed.
  int bestDirectionInside(int p, int candidates) const {
    const int32_t* __restrict wy = workY;
    const int w = width;
    const int c = wy[p];
    auto term = [wy, c, p](int offset) {
      const int d = (wy[p + offset] - c) >> 6;
      return d * d;
    };
    int cost[8];
    for (int j = 0; j < 4; ++j) {
      const int o = kDirDy[j] * w + kDirDx[j];
      cost[j] = term(o) + term(-o) + term(2 * o) + term(-2 * o);
    }
    int best = cost[0];
    int bestIndex = 0;
    for (int j = 1; j < 4; ++j) {
      if (cost[j] < best) {
        best = cost[j];
        bestIndex = j;
      }
    }
    if (candidates > 4) {
      const int horizontal = term(1) + term(-1);
      const int vertical = term(w) + term(-w);
      for (int j = 4; j < 8; ++j) {
        const int o = kDirDy[j] * w + kDirDx[j];
        const int total = (j <= 5 ? horizontal : vertical) + term(o) + term(-o);
        if (total < best) {
          best = total;
          bestIndex = j;
        }
      }
    }
    return bestIndex;
  }

  // bestDirectionInside of the samples x0 .. x1 - 1 (whole groups of eight,
  // all two samples or more inside the level) of row y into best[x], for
  // the groups holding an edge sample without a direction; eight lanes of
  // the same sums, the least cost taken in direction order with ties
  // keeping the earlier direction.
  __attribute__((target("avx2"))) void bestDirectionsAhead(int y, int x0, int x1, int candidates,
                                                           uint8_t* best) const {
    const int w = width;
    int o[8];
    for (int j = 0; j < 8; ++j) o[j] = kDirDy[j] * w + kDirDx[j];
    const __m128i zero = _mm_setzero_si128();
    for (int x = x0; x < x1; x += 8) {
      const int p = y * w + x;
      const __m128i e = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p));
      const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(direction + p));
      const __m128i need = _mm_andnot_si128(_mm_cmpeq_epi8(e, zero), _mm_cmpeq_epi8(d, zero));
      if ((_mm_movemask_epi8(need) & 255) == 0) continue;
      const int32_t* c = workY + p;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
      auto term = [c, v](int offset) __attribute__((always_inline, target("avx2"))) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + offset));
        const __m256i t = _mm256_srai_epi32(_mm256_sub_epi32(q, v), 6);
        return _mm256_mullo_epi32(t, t);
      };
      __m256i bestCost = _mm256_setzero_si256();
      __m256i bestIndex = _mm256_setzero_si256();
      for (int k = 0; k < 4; ++k) {
        const __m256i cost = _mm256_add_epi32(_mm256_add_epi32(term(o[k]), term(-o[k])),
                                              _mm256_add_epi32(term(2 * o[k]), term(-2 * o[k])));
        if (k == 0) {
          bestCost = cost;
          continue;
        }
        const __m256i lower = _mm256_cmpgt_epi32(bestCost, cost);
        bestCost = _mm256_blendv_epi8(bestCost, cost, lower);
        bestIndex = _mm256_blendv_epi8(bestIndex, _mm256_set1_epi32(k), lower);
      }
      if (candidates > 4) {
        const __m256i horizontal = _mm256_add_epi32(term(1), term(-1));
        const __m256i vertical = _mm256_add_epi32(term(w), term(-w));
        for (int k = 4; k < 8; ++k) {
          const __m256i cost = _mm256_add_epi32(k <= 5 ? horizontal : vertical,
                                                _mm256_add_epi32(term(o[k]), term(-o[k])));
          const __m256i lower = _mm256_cmpgt_epi32(bestCost, cost);
          bestCost = _mm256_blendv_epi8(bestCost, cost, lower);
          bestIndex = _mm256_blendv_epi8(bestIndex, _mm256_set1_epi32(k), lower);
        }
      }
      const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(bestIndex), _mm256_extracti128_si256(bestIndex, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(best + x), _mm_packus_epi16(packed, packed));
    }
  }

  // Replaces an edge sample's direction by the majority of its 5 x 5
  // window when its own direction is outvoted. The window is counted row by
  // row; the leading direction is the first whose running count passes the
  // leader's, and counting stops once a direction reaches 13. That stop
  // never changes the outcome (13 is a majority of 25), so the counts are
  // taken whole, eight 8-bit lanes in one word, and the scan order is only
  // replayed when two directions share the highest count. The pass reads
  // only `direction`, so the counts of each column's five rows roll down
  // the level from row to row and a window adds five of them.
  void voteDirections() {
    const int w = width;
    const int h = height;
    uint64_t lane[256];
    for (int v = 0; v < 256; ++v) lane[v] = (v >= 1 && v <= 8) ? uint64_t{1} << (8 * (v - 1)) : 0;
    uint64_t* columns = nullptr;  // counts of rows y - 2 .. y + 2, per column
    const ZPFILTERMEMORY* fm = settings->filterMemory;
    if (fm->rowScratch != nullptr && h >= 5 && sizeof(uint64_t) * w <= rowScratchBytes()) {
      columns = reinterpret_cast<uint64_t*>(fm->rowScratch);
      for (int x = 0; x < w; ++x) {
        uint64_t c = 0;
        for (int r = 0; r < 4; ++r) c += lane[direction[r * w + x]];
        columns[x] = c;  // rows 0..3; row 4 is added for y = 2 below
      }
    }
    for (int y = 2; y < h - 2; ++y) {
      const uint8_t* row = edgeY + y * w;
      if (columns != nullptr) {
        const uint8_t* in = direction + (y + 2) * w;
        if (y == 2) {
          for (int x = 0; x < w; ++x) columns[x] += lane[in[x]];
        } else {
          const uint8_t* out = direction + (y - 3) * w;
          for (int x = 0; x < w; ++x) columns[x] += lane[in[x]] - lane[out[x]];
        }
      }
      for (int x = NextMarked(row, 2, w - 2); x < w - 2; x = NextMarked(row, x + 1, w - 2)) {
        const int p = y * w + x;
        uint64_t packed = 0;
        if (columns != nullptr) {
          packed = columns[x - 2] + columns[x - 1] + columns[x] + columns[x + 1] + columns[x + 2];
        } else {
          for (int wy = -2; wy <= 2; ++wy) {
            const uint8_t* d = direction + p + wy * w;
            packed += lane[d[-2]] + lane[d[-1]] + lane[d[0]] + lane[d[1]] + lane[d[2]];
          }
        }
        // The highest count and the directions that have it, from the
        // eight lanes at once.
        const __m128i counts = _mm_cvtsi64_si128(static_cast<long long>(packed));
        __m128i top = _mm_max_epu8(counts, _mm_srli_epi64(counts, 32));
        top = _mm_max_epu8(top, _mm_srli_epi64(top, 16));
        top = _mm_max_epu8(top, _mm_srli_epi64(top, 8));
        const int best = _mm_cvtsi128_si32(top) & 255;
        const int own = direction[p] - 1;
        const int ownCount = (own >= 0 && own <= 7) ? static_cast<int>((packed >> (8 * own)) & 255) : 0;
        if (best == 0 || ownCount >= best) continue;
        const int leaders =
            _mm_movemask_epi8(_mm_cmpeq_epi8(counts, _mm_set1_epi8(static_cast<char>(best)))) & 255;
        const int lead = (leaders & (leaders - 1)) == 0 ? __builtin_ctz(leaders) : leadingDirection(p);
        votedDirection[p] = static_cast<uint8_t>(lead + 1);
      }
    }
  }

  // The leading direction of the 5 x 5 window around p in scan order.
  int leadingDirection(int p) const {
    const int w = width;
    int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int lead = -1;
    int leadCount = 0;
    for (int wy = -2; wy <= 2; ++wy) {
      const uint8_t* row = direction + p + wy * w;
      for (int wx = -2; wx <= 2; ++wx) {
        const int d = row[wx] - 1;
        if (d < 0 || d > 7) continue;
        if (++counts[d] > leadCount) {
          lead = d;
          leadCount = counts[d];
        }
        if (counts[d] == 13) return lead;
      }
    }
    return lead;
  }

  // --- Chroma smoothing ------------------------------------------------

  // The offset of a chroma smoothing step: the main directions move by
  // step x (dx, dy), the intermediate ones by that shifted right by one.
  static void ColorStep(int j, int step, int& dx, int& dy) {
    dx = step * kDirDx[j];
    dy = step * kDirDy[j];
    if (j > 3) {
      dx >>= 1;
      dy >>= 1;
    }
  }

  // Chroma walks in walk order (step 1 backward, forward, then step 2): the
  // four main directions, and one step of each direction alone.
  struct ColorWalks {
    int main[16];
    int single[8][2];
  };

  ColorWalks colorWalks() const {
    ColorWalks c;
    int i = 0;
    for (int k = 1; k <= 2; ++k) {
      for (int sign = -1; sign <= 1; sign += 2) {
        for (int j = 0; j < 4; ++j) {
          int dx;
          int dy;
          ColorStep(j, sign * k, dx, dy);
          c.main[i++] = dy * width + dx;
        }
      }
    }
    for (int j = 0; j < 8; ++j) {
      for (int side = 0; side < 2; ++side) {
        int dx;
        int dy;
        ColorStep(j, side == 0 ? -1 : 1, dx, dy);
        c.single[j][side] = dy * width + dx;
      }
    }
    return c;
  }

  void smoothenColor(bool second) {
    if (singleChannel) return;
    const int w = width;
    const int h = height;
    const ColorWalks walks = colorWalks();
    const bool useEdgeY = level != 0 && edgeMode == 0;
    const int steps = level == 0 ? 2 : 1;
    const bool avx2 = EngineSimd::Avx2();
    ColorLaneTables lanes;
    if (avx2) {
      const ZPTILETABLE& tt = table();
      for (int b = 0; b < 16; ++b) {
        const bool inside = b < kEngineBands;
        lanes.threshold[0][b] = inside ? tt.thresholdCr[level][b] : 0;
        lanes.threshold[1][b] = inside ? tt.thresholdCb[level][b] : 0;
        lanes.strength[0][b] = inside ? tt.strengthCr[level][b] : 0;
        lanes.strength[1][b] = inside ? tt.strengthCb[level][b] : 0;
      }
      for (int side = 0; side < 2; ++side) {
        for (int j = 0; j < 8; ++j) lanes.single[side][j] = walks.single[j][side];
      }
    }
    for (int y = 0; y < h; ++y) {
      // Rows away from the border of a level without opacity: runs of
      // samples step together.
      int x = 0;
      if (opacity == nullptr && y >= 2 && y < h - 2) {
        for (; x < std::min(2, w); ++x) smoothColorSample(walks, x, y, second, useEdgeY);
        if (avx2) {
          for (; x < w - 2; x += 8) {
            smoothColorLanes8(walks, lanes, x, y, std::min(8, w - 2 - x), steps, second, useEdgeY);
          }
        }
        for (; x < w - 2; x += kColorLanes) {
          const int n = std::min(kColorLanes, w - 2 - x);
          const int p = y * w + x;
          // The second pass visits only marked samples.
          if (second && n == kColorLanes) {
            uint64_t marks = 0;
            for (int i = 0; i < kColorLanes; i += 8) {
              marks |= Load8(edgeCr + p + i) | Load8(edgeCb + p + i);
              if (useEdgeY) marks |= Load8(edgeY + p + i);
            }
            if (marks == 0) continue;
          }
          smoothColorLanes(walks, x, y, n, steps, second, useEdgeY);
        }
        x = std::max(std::min(2, w), w - 2);
      }
      for (; x < w; ++x) smoothColorSample(walks, x, y, second, useEdgeY);
    }
  }

  // Lanes of the vectorised chroma walk.
  static constexpr int kColorLanes = 32;

  // The tables of one level's chroma lanes: thresholds and strengths of Cr
  // (0) and Cb (1) by band, and the backward (0) and forward (1) step of
  // each direction.
  struct ColorLaneTables {
    alignas(32) int32_t threshold[2][16];
    alignas(32) int32_t strength[2][16];
    alignas(32) int32_t single[2][8];
  };

  // The chroma smoothing of samples x0 .. x0 + n - 1 (n <= 8) of row y,
  // all at least two samples inside the level, no opacity, in one AVX2
  // pass: every lane walks its own steps (the four main directions, or in
  // the second pass the one voted direction of a luma edge sample), each
  // channel with its own open state, as smoothColorSample does one by one.
  // Sums stay below 32 bits (17 values of at most 16 bits).
  __attribute__((target("avx2"))) void smoothColorLanes8(const ColorWalks& walks, const ColorLaneTables& k,
                                                         int x0, int y, int n, int steps, bool second,
                                                         bool useEdgeY) {
    const int p = y * width + x0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
    const __m256i eCr = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeCr + p)));
    const __m256i eCb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeCb + p)));
    const __m256i eY = useEdgeY ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(edgeY + p))) : zero;
    __m256i walked = valid;
    __m256i single = zero;  // lanes walking one voted direction
    __m256i voted = zero;
    if (second) {
      const __m256i any = _mm256_or_si256(eCr, _mm256_or_si256(eCb, eY));
      walked = _mm256_andnot_si256(_mm256_cmpeq_epi32(any, zero), valid);
      if (_mm256_testz_si256(walked, walked)) return;
      voted = _mm256_sub_epi32(_mm256_and_si256(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(votedDirection + p))), _mm256_set1_epi32(15)),
                               _mm256_set1_epi32(1));
      const __m256i hasDirection = _mm256_cmpeq_epi32(_mm256_andnot_si256(_mm256_set1_epi32(7), voted), zero);
      single = _mm256_andnot_si256(_mm256_cmpeq_epi32(eY, zero), _mm256_and_si256(hasDirection, walked));
    }
    const __m256i band = Band8(child != nullptr ? coarserY8(x0, y) : _mm256_maskload_epi32(workY + p, valid));
    const __m256i stepCount = _mm256_blendv_epi8(_mm256_set1_epi32(8 * steps), _mm256_set1_epi32(2), single);
    const bool anySingle = !_mm256_testz_si256(single, single);
    // Every walked lane walks one voted direction, the same for all.
    bool sharedSingle = false;
    int sharedDirection = 0;
    if (anySingle) {
      const int singleBits = _mm256_movemask_ps(_mm256_castsi256_ps(single));
      if (singleBits == _mm256_movemask_ps(_mm256_castsi256_ps(walked))) {
        const __m256i first = _mm256_permutevar8x32_epi32(voted, _mm256_set1_epi32(__builtin_ctz(singleBits)));
        sharedSingle = _mm256_movemask_ps(_mm256_castsi256_ps(
                           _mm256_andnot_si256(_mm256_cmpeq_epi32(voted, first), single))) == 0;
        sharedDirection = _mm256_cvtsi256_si32(first);
      }
    }
    const int32_t* planes[2] = {srcCr + p, srcCb + p};
    const __m256i marks[2] = {eCr, eCb};
    __m256i c0[2];
    __m256i t[2];
    __m256i limit[2];
    __m256i open[2];
    __m256i sum[2];
    __m256i count[2];
    for (int c = 0; c < 2; ++c) {
      c0[c] = _mm256_maskload_epi32(planes[c], valid);
      t[c] = _mm256_i32gather_epi32(k.threshold[c], band, 4);
      limit[c] = _mm256_blendv_epi8(_mm256_srai_epi32(t[c], 3), _mm256_srai_epi32(t[c], 1), single);
      open[c] = second ? _mm256_andnot_si256(_mm256_cmpeq_epi32(marks[c], zero), walked) : walked;
      sum[c] = c0[c];
      count[c] = _mm256_set1_epi32(1);
    }
    for (int i = 0; i < 8 * steps; ++i) {
      const __m256i inWalk = _mm256_cmpgt_epi32(stepCount, _mm256_set1_epi32(i));
      const __m256i any = _mm256_and_si256(_mm256_or_si256(open[0], open[1]), inWalk);
      if (_mm256_testz_si256(any, any)) break;
      // One offset for every lane unless lanes of both kinds, or voted
      // lanes of different directions, take their first two steps.
      int offset = walks.main[i];
      bool gather = false;
      __m256i index = zero;
      if (anySingle && i < 2) {
        if (sharedSingle) {
          offset = k.single[i][sharedDirection];
        } else {
          const __m256i own = _mm256_permutevar8x32_epi32(
              _mm256_load_si256(reinterpret_cast<const __m256i*>(k.single[i])), voted);
          index = _mm256_blendv_epi8(_mm256_add_epi32(lane, _mm256_set1_epi32(offset)), _mm256_add_epi32(lane, own), single);
          gather = true;
        }
      }
      for (int c = 0; c < 2; ++c) {
        const __m256i active = _mm256_and_si256(open[c], inWalk);
        const __m256i q = gather ? _mm256_mask_i32gather_epi32(zero, planes[c], index, valid, 4)
                          : n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes[c] + offset))
                                   : _mm256_maskload_epi32(planes[c] + offset, valid);
        const __m256i r = _mm256_sub_epi32(t[c], _mm256_srai_epi32(_mm256_abs_epi32(_mm256_sub_epi32(q, c0[c])), 6));
        const __m256i add = _mm256_and_si256(active, _mm256_cmpgt_epi32(r, zero));
        sum[c] = _mm256_add_epi32(sum[c], _mm256_and_si256(add, q));
        count[c] = _mm256_sub_epi32(count[c], add);
        open[c] = _mm256_andnot_si256(_mm256_cmpgt_epi32(limit[c], r), add);
      }
    }
    int32_t* work[2] = {workCr + p, workCb + p};
    for (int c = 0; c < 2; ++c) {
      const __m256i written = _mm256_and_si256(walked, _mm256_cmpgt_epi32(count[c], _mm256_set1_epi32(1)));
      if (_mm256_testz_si256(written, written)) continue;
      __m256i res = RoundedMean8(sum[c], count[c]);
      if (isDeepest) res = Strengthen8(c0[c], res, k.strength[c], band);
      _mm256_maskstore_epi32(work[c], written, res);
    }
  }

  // The chroma smoothing of samples x0..x0+n-1 of row y (all at least two
  // samples inside the level, no opacity). Those that walk the four main
  // directions take their steps together, every channel of every lane with
  // its own open state (a closed channel adds nothing more, so walking on
  // past the point where the sample-by-sample walk stops changes nothing);
  // the others are smoothed one by one. Processors with AVX2 take
  // smoothColorLanes8 instead.
  void smoothColorLanes(const ColorWalks& walks, int x0, int y, int n, int steps, bool second,
                        bool useEdgeY) {
    const ZPTILETABLE& tt = table();
    const int p0 = y * width + x0;
    int32_t c0[2][kColorLanes];
    int32_t t[2][kColorLanes];
    int32_t limit[2][kColorLanes];
    int32_t open[2][kColorLanes];
    int32_t sum[2][kColorLanes];
    int32_t count[2][kColorLanes];
    int32_t band[kColorLanes];
    bool lanes = false;
    for (int j = 0; j < kColorLanes; ++j) {
      open[0][j] = open[1][j] = 0;
      c0[0][j] = c0[1][j] = t[0][j] = t[1][j] = limit[0][j] = limit[1][j] = 0;
      sum[0][j] = sum[1][j] = 0;
      count[0][j] = count[1][j] = 1;
      band[j] = -1;  // not walked here
      if (j >= n) continue;
      const int x = x0 + j;
      const int p = p0 + j;
      const int eCr = edgeCr[p];
      const int eCb = edgeCb[p];
      const int eY = useEdgeY ? edgeY[p] : 0;
      if (second && eCr == 0 && eCb == 0 && eY == 0) continue;
      if (second && eY != 0 && (votedDirection[p] & 15) - 1 >= 0 && (votedDirection[p] & 15) - 1 <= 7) {
        smoothColorSample(walks, x, y, second, useEdgeY);  // one voted direction
        continue;
      }
      const int refY = child != nullptr ? child->srcY[childIndex(x, y)] : workY[p];
      band[j] = EngineBand(refY, kBandShift);
      c0[0][j] = sum[0][j] = srcCr[p];
      c0[1][j] = sum[1][j] = srcCb[p];
      t[0][j] = tt.thresholdCr[level][band[j]];
      t[1][j] = tt.thresholdCb[level][band[j]];
      limit[0][j] = t[0][j] >> 3;
      limit[1][j] = t[1][j] >> 3;
      open[0][j] = eCr != 0 || !second;
      open[1][j] = eCb != 0 || !second;
      lanes = true;
    }
    if (!lanes) return;
    const int32_t* planes[2] = {srcCr + p0, srcCb + p0};
    EngineSimd::RunBaseline([&]() ENGINE_ROW_LOOP {
      for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 8 * steps; ++i) {
          ColorStepLanes(planes[c] + walks.main[i], c0[c], t[c], limit[c], open[c], sum[c],
                         count[c]);
        }
      }
    });
    int32_t* work[2] = {workCr + p0, workCb + p0};
    const uint8_t* strength[2] = {tt.strengthCr[level], tt.strengthCb[level]};
    for (int j = 0; j < n; ++j) {
      if (band[j] < 0) continue;
      for (int c = 0; c < 2; ++c) {
        if (count[c][j] < 2) continue;
        int res = RoundedMean(sum[c][j], count[c][j]);
        if (isDeepest) res = c0[c][j] + (((res - c0[c][j]) * strength[c][band[j]]) >> 7);
        work[c][j] = res;
      }
    }
  }

  // One walk step of every lane: neighbour values q[j], the lane's source
  // value, threshold and limit (see gatherChroma).
  ENGINE_ROW_LOOP static void ColorStepLanes(const int32_t* __restrict q,
                                             const int32_t* __restrict c0,
                                             const int32_t* __restrict t,
                                             const int32_t* __restrict limit,
                                             int32_t* __restrict open, int32_t* __restrict sum,
                                             int32_t* __restrict count) {
    for (int j = 0; j < kColorLanes; ++j) {
      const int r = t[j] - (std::abs(q[j] - c0[j]) >> 6);
      const int add = open[j] & static_cast<int>(r > 0);
      sum[j] += EngineSimd::Select(add != 0, q[j], 0);
      count[j] += add;
      open[j] = add & static_cast<int>(r >= limit[j]);
    }
  }

  // The chroma smoothing of one sample (see smoothenColor).
  void smoothColorSample(const ColorWalks& walks, int x, int y, bool second, bool useEdgeY) {
    const ZPTILETABLE& tt = table();
    const int w = width;
    const int h = height;
    const int p = y * w + x;
    if (opacity != nullptr && opacity[p] < 255) return;
    const int eCr = edgeCr[p];
    const int eCb = edgeCb[p];
    const int eY = useEdgeY ? edgeY[p] : 0;
    if (second && eCr == 0 && eCb == 0 && eY == 0) return;
    const int cr0 = srcCr[p];
    const int cb0 = srcCb[p];
    const int refY = child != nullptr ? child->srcY[childIndex(x, y)] : workY[p];
    const int band = EngineBand(refY, kBandShift);
    const int TCr = tt.thresholdCr[level][band];
    const int TCb = tt.thresholdCb[level][band];
    int dirFirst = 0;
    int dirLast = 3;
    int steps = level == 0 ? 2 : 1;
    int limCr = TCr >> 3;
    int limCb = TCb >> 3;
    if (second && eY != 0) {
      const int vd = (votedDirection[p] & 15) - 1;
      if (vd >= 0 && vd <= 7) {
        dirFirst = dirLast = vd;
        steps = 1;
        limCr = TCr >> 1;
        limCb = TCb >> 1;
      }
    }
    int sumCr = cr0;
    int countCr = 1;
    bool openCr = eCr != 0 || !second;
    int sumCb = cb0;
    int countCb = 1;
    bool openCb = eCb != 0 || !second;
    bool blocked = false;
    if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2) {
      // No step leaves the level: walk the precomputed offsets.
      const int* walk = dirFirst == dirLast ? walks.single[dirFirst] : walks.main;
      const int walkLength = dirFirst == dirLast ? 2 : 8 * steps;
      for (int i = 0; i < walkLength && (openCr || openCb); ++i) {
        const int q = p + walk[i];
        if (opacity != nullptr && opacity[q] < 255) {
          blocked = true;
          break;
        }
        if (openCr) gatherChroma(srcCr[q], cr0, TCr, limCr, sumCr, countCr, openCr);
        if (openCb) gatherChroma(srcCb[q], cb0, TCb, limCb, sumCb, countCb, openCb);
      }
    } else {
      for (int k = 1; k <= steps && !blocked && (openCr || openCb); ++k) {
        for (int sign = -1; sign <= 1 && !blocked && (openCr || openCb); sign += 2) {
          for (int j = dirFirst; j <= dirLast && (openCr || openCb); ++j) {
            int dx;
            int dy;
            ColorStep(j, sign * k, dx, dy);
            const int nx = std::clamp(x + dx, 0, w - 1);
            const int ny = std::clamp(y + dy, 0, h - 1);
            const int q = ny * w + nx;
            if (opacity != nullptr && opacity[q] < 255) {
              blocked = true;
              break;
            }
            if (openCr) gatherChroma(srcCr[q], cr0, TCr, limCr, sumCr, countCr, openCr);
            if (openCb) gatherChroma(srcCb[q], cb0, TCb, limCb, sumCb, countCb, openCb);
          }
        }
      }
    }
    if (blocked) return;
    if (countCr >= 2) {
      int res = RoundedMean(sumCr, countCr);
      if (isDeepest) res = cr0 + (((res - cr0) * tt.strengthCr[level][band]) >> 7);
      workCr[p] = res;
    }
    if (countCb >= 2) {
      int res = RoundedMean(sumCb, countCb);
      if (isDeepest) res = cb0 + (((res - cb0) * tt.strengthCb[level][band]) >> 7);
      workCb[p] = res;
    }
  }

  static void gatherChroma(int q, int c0, int T, int limit, int& sum, int& count, bool& open) {
    const int r = T - (std::abs(q - c0) >> 6);
    if (r <= 0) {
      open = false;
      return;
    }
    sum += q;
    ++count;
    if (r < limit) open = false;
  }

  // (4 sum) / count, rounded up only when the remainder is three quarters.
  static int RoundedMean(int sum, int count) {
    return MathEx::QuarterRound((4 * sum) / count);
  }

  // --- Merge of the coarser level ----------------------------------------

  // The coarser row `c` (cw samples) upsampled to parent columns 0..2cw-1:
  // even columns take the sample, odd ones the floor mean with the next
  // (the last odd column, past the row's end, the sample itself).
  static void UpsampleRow(const int32_t* c, int cw, int32_t* out) {
    int gx = 0;
    for (; gx + 4 <= cw; gx += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + gx));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + gx + 1));
      const __m128i m = _mm_srai_epi32(_mm_add_epi32(a, b), 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * gx), _mm_unpacklo_epi32(a, m));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * gx + 4), _mm_unpackhi_epi32(a, m));
    }
    for (; gx < cw; ++gx) {
      out[2 * gx] = c[gx];
      out[2 * gx + 1] = (c[gx] + c[gx + 1]) >> 1;
    }
    out[2 * cw - 1] = c[cw - 1];
  }

  // out[x] = (a[x] + b[x]) >> 1 for x < n.
  static void AverageRows(const int32_t* a, const int32_t* b, int n, int32_t* out) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_srai_epi32(_mm_add_epi32(va, vb), 1));
    }
    for (; x < n; ++x) out[x] = (a[x] + b[x]) >> 1;
  }

  // Upsampled rows of one coarser plane for the parent's rows in order:
  // each coarser row is upsampled across once and kept while the parent's
  // next rows need it (an even parent row takes it as it is, an odd one the
  // floor mean with the next coarser row).
  class UpsampledRows {
   public:
    // Two kept rows and one for the means, each 2cw + 8 elements or more.
    UpsampledRows() = default;
    UpsampledRows(const int32_t* plane, int cw, int ch, int32_t* kept0, int32_t* kept1, int32_t* mean)
        : m_plane(plane), m_cw(cw), m_ch(ch), m_kept{kept0, kept1}, m_mean(mean) {}

    // The upsampled coarser values of parent row y.
    const int32_t* row(int y) {
      const int gy = std::min(y >> 1, m_ch - 1);
      const int32_t* first = across(gy);
      if ((y & 1) == 0 || gy + 1 >= m_ch) return first;
      AverageRows(first, across(gy + 1), 2 * m_cw, m_mean);
      return m_mean;
    }

   private:
    // Coarser row gy upsampled across, replacing the lower of the two kept.
    const int32_t* across(int gy) {
      for (int s = 0; s < 2; ++s) {
        if (m_row[s] == gy) return m_kept[s];
      }
      const int s = m_row[0] < m_row[1] ? 0 : 1;
      UpsampleRow(m_plane + gy * m_cw, m_cw, m_kept[s]);
      m_row[s] = gy;
      return m_kept[s];
    }

    const int32_t* m_plane = nullptr;
    int m_cw = 0;
    int m_ch = 0;
    int32_t* m_kept[2] = {nullptr, nullptr};
    int32_t* m_mean = nullptr;
    int m_row[2] = {-1, -1};
  };

  // The constants of one merge: the strengths of the parent's level and the
  // child's band gains by band, the chroma limits by the parent's band, and
  // the settings the corrections depend on.
  struct MergeConstants {
    int32_t sY[kEngineBands];
    int32_t sCr[kEngineBands];
    int32_t sCb[kEngineBands];
    int32_t gain[kEngineBands];
    int32_t limitCr[kEngineBands];
    int32_t limitCb[kEngineBands];
    int D;
    bool childIsDeepest;
    int V;
    bool lumProt;
  };

  MergeConstants mergeConstants() const {
    const ZPTILETABLE& tt = table();
    MergeConstants k;
    const int D = level;
    for (int b = 0; b < kEngineBands; ++b) {
      k.sY[b] = tt.strengthY[D - 1][b];
      k.sCr[b] = tt.strengthCr[D - 1][b];
      k.sCb[b] = tt.strengthCb[D - 1][b];
      k.gain[b] = bandGain[b];
      k.limitCr[b] = settings->bandThreshold[D][1][b];
      k.limitCb[b] = settings->bandThreshold[D][2][b];
    }
    k.D = D;
    k.childIsDeepest = D >= settings->levels;
    k.V = colorProtection;
    k.lumProt = lumProtection != 0;
    return k;
  }

  // The merge of one fully opaque parent sample: the child's upsampled
  // working and source values (cy, cys, ccr, ccrs, ccb, ccbs), the parent's
  // working values (updated), its source values and its edge classes. The
  // class-dependent corrections are written as selections, so that rows of
  // samples vectorise; `deepest` (the child is the deepest level) and
  // `clamp` (D >= 2) are constants there.
  template <bool kChroma>
  ENGINE_ROW_LOOP static void MergeSample(const MergeConstants& k, bool deepest, bool clamp,
                                          int cy, int cys, int ccr, int ccrs, int ccb, int ccbs,
                                          int& yw, int& crw, int& cbw, int ys, int crs, int cbs,
                                          int cls, int eCr, int eCb) {
    const int D = k.D;
    const int band = EngineBand(cy, kBandShift);
    int sY = k.sY[band];
    int sCr = k.sCr[band];
    int sCb = k.sCb[band];
    const int py = yw;
    int K = cy - py;
    int Lc = kChroma ? ccr - crw : 0;
    int J = kChroma ? ccb - cbw : 0;
    const bool c1 = cls == 1;
    const bool c2 = cls == 2;
    const bool c3 = cls == 3;
    if (!deepest) {
      using EngineSimd::Select;
      // Class 1 takes V / 128 off the chroma corrections (off half of them
      // up to level 2) and keeps an eighth of the luma one; class 2 half of
      // it, class 3 three quarters.
      const int half = D > 2 ? 0 : 1;
      Lc = Select(c1, Lc - ((k.V * (Lc >> half)) >> 7), Lc);
      J = Select(c1, J - ((k.V * (J >> half)) >> 7), J);
      K = Select(c1, K >> 3, Select(c2, K >> 1, Select(c3, K - (K >> 2), K)));
      // With detail protection edges keep more of their own detail.
      const int a = k.gain[band];
      const bool reduce = k.lumProt & (c1 | c2 | c3);
      sY = Select(reduce, Select(c1 | c2, sY - ((a * sY) >> (D + 7)), sY - ((a * sY) >> (D + 8))),
                  sY);
      sCr = Select(reduce, sCr - ((a * sCr) >> (D + 8)), sCr);
      sCb = Select(reduce, sCb - ((a * sCb) >> (D + 8)), sCb);
    } else if (cls != 0) {
      eCr = std::min(eCr, cls);
      eCb = std::min(eCb, cls);
      K = c3 ? K >> 1 : (c2 ? K >> 2 : (c1 ? 0 : K));
      if (D == 4) {
        Lc = c2 ? Lc - (Lc >> 2) : (c1 ? Lc >> 1 : Lc);
        J = c2 ? J - (J >> 2) : (c1 ? J >> 1 : J);
      }
    }
    const int baseY = py + K;
    yw = std::max(0, baseY + (((128 - sY) * (cy - cys + ys - baseY)) >> 7));
    if (kChroma) {
      Lc = ReduceByClass(Lc, eCr);
      J = ReduceByClass(J, eCb);
      if (clamp) {
        const int b2 = EngineBand(py, kBandShift);
        Lc = ClampSymmetric(Lc, k.limitCr[b2]);
        J = ClampSymmetric(J, k.limitCb[b2]);
      }
      const int baseCr = crw + Lc;
      crw = baseCr + (((128 - sCr) * (ccr - ccrs + crs - baseCr)) >> 7);
      const int baseCb = cbw + J;
      cbw = baseCb + (((128 - sCb) * (ccb - ccbs + cbs - baseCb)) >> 7);
    }
  }

  // MergeSample over parent samples from..to-1 of a fully opaque row whose
  // child is not the deepest level: the upsampled child rows (u*) and the
  // parent's row planes (p*), all indexed by column.
  template <bool kChroma, bool kClamp>
  ENGINE_ROW_LOOP static void MergeRow(
      const MergeConstants& k, const int32_t* __restrict uYw, const int32_t* __restrict uYs,
      const int32_t* __restrict uCrw, const int32_t* __restrict uCrs,
      const int32_t* __restrict uCbw, const int32_t* __restrict uCbs, int32_t* __restrict pYw,
      int32_t* __restrict pCrw, int32_t* __restrict pCbw, const int32_t* __restrict pYs,
      const int32_t* __restrict pCrs, const int32_t* __restrict pCbs,
      const uint8_t* __restrict pEY, const uint8_t* __restrict pECr,
      const uint8_t* __restrict pECb, int from, int to) {
    for (int x = from; x < to; ++x) {
      int yw = pYw[x];
      int crw = kChroma ? pCrw[x] : 0;
      int cbw = kChroma ? pCbw[x] : 0;
      MergeSample<kChroma>(k, false, kClamp, uYw[x], uYs[x], kChroma ? uCrw[x] : 0,
                           kChroma ? uCrs[x] : 0, kChroma ? uCbw[x] : 0, kChroma ? uCbs[x] : 0, yw,
                           crw, cbw, pYs[x], kChroma ? pCrs[x] : 0, kChroma ? pCbs[x] : 0,
                           pEY[x] & 7, kChroma ? pECr[x] : 0, kChroma ? pECb[x] : 0);
      pYw[x] = yw;
      if (kChroma) {
        pCrw[x] = crw;
        pCbw[x] = cbw;
      }
    }
  }

  // Called on the coarser object: merges its filtered result into its
  // parent, keeping the parent's own detail where it has edges. Every
  // sample reads the coarser planes and writes only its own parent sample.
  void supersample() {
    Derived& pp = *parent;
    const bool chroma = !singleChannel;
    const int cw = width;
    const int ch = height;
    const int pw = pp.width;
    const _RECT r = level == 1 ? pp.processRect : _RECT{0, 0, pp.width, pp.height};
    const MergeConstants k = mergeConstants();
    const bool clamp = level >= 2;
    // Rows of upsampled coarser values (work Y, source Y, work Cr, source
    // Cr, work Cb, source Cb): per plane the means of odd rows, then two
    // kept coarser rows upsampled across each; parent columns 0..2cw-1
    // cover the parent's width.
    int32_t* rows = settings->filterMemory->rowScratch;
    const int rowStride = settings->filterMemory->allocWidth + kRowScratchPad;
    const bool byRows = rows != nullptr && 2 * cw + 8 <= rowStride;
    const bool vectorRows = pp.opacity == nullptr && opacity == nullptr && !k.childIsDeepest;
    const int32_t* planes[6] = {workY, srcY, workCr, srcCr, workCb, srcCb};
    const int planeCount = chroma ? 6 : 2;
    UpsampledRows upsampled[6];
    if (byRows) {
      for (int i = 0; i < planeCount; ++i) {
        upsampled[i] = UpsampledRows(planes[i], cw, ch, rows + (6 + 2 * i) * rowStride,
                                     rows + (7 + 2 * i) * rowStride, rows + i * rowStride);
      }
    }
    const int32_t* u[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int y = r.top; y < r.bottom; ++y) {
      if (byRows) {
        for (int i = 0; i < planeCount; ++i) u[i] = upsampled[i].row(y);
      }
      if (byRows && vectorRows) {
        const int base = y * pw;
        auto merge = [&](auto chromaTag, auto clampTag) {
          constexpr bool kC = decltype(chromaTag)::value;
          constexpr bool kL = decltype(clampTag)::value;
          EngineSimd::Run([&]() ENGINE_ROW_LOOP {
            MergeRow<kC, kL>(k, u[0], u[1], u[2], u[3], u[4], u[5], pp.workY + base,
                             pp.workCr + base, pp.workCb + base, pp.srcY + base, pp.srcCr + base,
                             pp.srcCb + base, pp.edgeY + base, pp.edgeCr + base, pp.edgeCb + base,
                             r.left, r.right);
          });
        };
        using Yes = std::true_type;
        using No = std::false_type;
        if (chroma) {
          clamp ? merge(Yes{}, Yes{}) : merge(Yes{}, No{});
        } else {
          clamp ? merge(No{}, Yes{}) : merge(No{}, No{});
        }
        continue;
      }
      const int gy = std::min(y >> 1, ch - 1);
      const int rowStep = ((y & 1) != 0 && gy + 1 < ch) ? cw : 0;
      const int crow = gy * cw;
      for (int x = r.left; x < r.right; ++x) {
        const int gx = std::min(x >> 1, cw - 1);
        const int colStep = ((x & 1) != 0 && gx + 1 < cw) ? 1 : 0;
        const int p = y * pw + x;
        const int ci = crow + gx;
        int H = pp.opacity != nullptr ? pp.opacity[p] : 255;
        if (opacity != nullptr) H = std::min(H, static_cast<int>(opacity[ci]));
        if (H != 255) continue;
        // Upsampled coarser value: floor means across odd columns and rows.
        auto up = [byRows, &u, x, ci, colStep, rowStep](const int32_t* plane, int row) {
          if (byRows) return u[row][x];
          int v0 = plane[ci];
          if (colStep != 0) v0 = (v0 + plane[ci + 1]) >> 1;
          if (rowStep == 0) return v0;
          int v1 = plane[ci + rowStep];
          if (colStep != 0) v1 = (v1 + plane[ci + rowStep + 1]) >> 1;
          return (v0 + v1) >> 1;
        };
        int yw = pp.workY[p];
        if (chroma) {
          int crw = pp.workCr[p];
          int cbw = pp.workCb[p];
          MergeSample<true>(k, k.childIsDeepest, clamp, up(workY, 0), up(srcY, 1), up(workCr, 2),
                            up(srcCr, 3), up(workCb, 4), up(srcCb, 5), yw, crw, cbw, pp.srcY[p],
                            pp.srcCr[p], pp.srcCb[p], pp.edgeY[p] & 7, pp.edgeCr[p],
                            pp.edgeCb[p]);
          pp.workCr[p] = crw;
          pp.workCb[p] = cbw;
        } else {
          int unused = 0;
          MergeSample<false>(k, k.childIsDeepest, clamp, up(workY, 0), up(srcY, 1), 0, 0, 0, 0, yw,
                             unused, unused, pp.srcY[p], 0, 0, pp.edgeY[p] & 7, 0, 0);
        }
        pp.workY[p] = yw;
      }
    }
  }

  // A chroma correction reduced by the sample's chroma edge class.
  static int ReduceByClass(int v, int cls) {
    using EngineSimd::Select;
    return Select(cls == 1, 0,
                  Select(cls == 2, v >> 3, Select(cls == 3, v >> 2, Select(cls == 4, v >> 1, v))));
  }

  // v limited to -limit..limit (limit first from above, then from below).
  static int ClampSymmetric(int v, int limit) { return std::max(std::min(v, limit), -limit); }

  // --- Level-0 steps -----------------------------------------------------

  void applyColorMask() {
    if (colorMask == nullptr || !active) return;
    const int w = width;
    const _RECT r = processRect;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const int p = y * w + x;
        const int m = colorMask[p];
        workY[p] = (workY[p] * m + (255 - m) * srcY[p]) / 255;
        workCr[p] = (workCr[p] * m + (255 - m) * srcCr[p]) / 255;
        workCb[p] = (workCb[p] * m + (255 - m) * srcCb[p]) / 255;
      }
    }
  }

  void unsharpMask() {
    const int a = sharpening;
    if (level > 2 || a == 0) return;
    const SharpenFactors k = sharpenFactors(a);
    const int w = width;
    const int h = height;
    std::memcpy(scratchY, workY, static_cast<size_t>(w) * h * sizeof(int32_t));
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const int p = y * w + x;
        const int cls = edgeY[p] & 7;
        if (cls != 1 && cls != 2) continue;
        if (opacity != nullptr && !windowOpaque(p)) continue;
        workY[p] = sharpenSample(scratchY + p, w, k, cls);
      }
    }
  }

  // The sharpening of an amount: the weight c of the blurred value and the
  // divisor that keeps flat areas unchanged.
  struct SharpenFactors {
    int c;
    int divisor;
  };
  static SharpenFactors sharpenFactors(int amount) {
    const double factor = 4096.0 - std::exp2((70 - amount) * 0.17142857142857143);
    SharpenFactors k;
    k.c = static_cast<int>(std::clamp(factor, -1.0e6, 4096.0));
    k.divisor = 4096 - k.c;
    if (k.divisor <= 0) k.divisor = 1;
    return k;
  }

  // The sample s[0] (rows w apart) sharpened against its weighted 3 x 3 mean
  // (weights 1 2 1 / 2 4 2 / 1 2 1 and the centre once more, over 17), the
  // correction shifted right by `shift`, kept in the luminance range.
  static int32_t sharpenSample(const int32_t* s, int w, const SharpenFactors& k, int shift) {
    const int v = s[0];
    const int64_t sum = static_cast<int64_t>(v) + s[-w - 1] + 2 * s[-w] + s[-w + 1] + 2 * s[-1] +
                        4 * s[0] + 2 * s[1] + s[w - 1] + 2 * s[w] + s[w + 1];
    const int64_t blur = sum / 17;
    int64_t res = std::max<int64_t>(0, 4096 * static_cast<int64_t>(v) - k.c * blur) / k.divisor;
    res = v - ((v - res) >> shift);
    return static_cast<int32_t>(std::clamp<int64_t>(res, 0, Depth::kMaxY));
  }

  bool windowOpaque(int p) const {
    const int w = width;
    for (int dy = -1; dy <= 1; ++dy) {
      const uint8_t* row = opacity + p + dy * w;
      if (row[-1] != 255 || row[0] != 255 || row[1] != 255) return false;
    }
    return true;
  }

  // Colour-range weight (0..128) of a sample: how much of the filtering
  // the hue-sector reductions take back.
  int getFilvalue(int band, int cr, int cb) const {
    if (singleChannel) return 0;
    const int32_t* red = settings->hueReduction;
    const int t = 6 - std::abs(band - 5);
    const int acr = std::abs(cr);
    const int acb = std::abs(cb);
    int sumVW = 0;
    int sumW = 0;
    auto add = [&](int s, int w) {
      const int v = std::clamp((w * t * s) >> 12, 0, 128);
      sumVW += v * w;
      sumW += w;
    };
    if (red[0] != 0 && cr > 0) add(red[0], std::max(cr - acb, 0));
    if (red[1] != 0 && cr > 0 && cb < 0) add(red[1], (cr - cb) >> 1);
    if (red[2] != 0 && cb < 0) add(red[2], std::max(-cb - acr, 0));
    if (red[3] != 0 && cr < 0 && cb < 0) add(red[3], (-(cb + cr)) >> 1);
    if (red[4] != 0 && cr < 0) add(red[4], std::max(-cr - acb, 0));
    if (red[5] != 0 && cr < 0 && cb > 0) add(red[5], (cb - cr) >> 1);
    if (red[6] != 0 && cb > 0) add(red[6], std::max(cb - acr, 0));
    if (red[7] != 0 && cr > 0 && cb > 0) add(red[7], (cb + cr) >> 1);
    if (red[8] != 0 && acr <= 1023 && acb <= 1023) {
      const int w = (2048 - acr - acb) >> 1;
      const int v = std::clamp((red[8] * w) >> 10, 0, 128);
      sumVW += v * w;
      sumW += w;
    }
    return sumW == 0 ? 0 : sumVW / sumW;
  }

  bool anyHueReduction() const {
    if (singleChannel) return false;
    for (int i = 0; i < 9; ++i) {
      if (settings->hueReduction[i] != 0) return true;
    }
    return false;
  }

  static void ToRgb(int y, int cr, int cb, int& r, int& g, int& b) {
    constexpr int s = Depth::kRgbShift;
    const int yy = 1526 * y;
    const int rr = yy + 2092 * cr;
    const int gg = yy - 1066 * cr - 516 * cb;
    const int bb = yy + 2644 * cb;
    r = (rr >> s) + ((rr >> (s - 1)) & 1);
    g = (gg >> s) + ((gg >> (s - 1)) & 1);
    b = (bb >> s) + ((bb >> (s - 1)) & 1);
  }

  // What the write-back reads, in locals (stores into the 8-bit tile could
  // otherwise alias every member).
  struct WriteView {
    const int32_t* sy;
    const int32_t* scr;
    const int32_t* scb;
    const int32_t* wy;
    const int32_t* wcr;
    const int32_t* wcb;
    const uint8_t* mask;
    const uint8_t* opacity;
    const int32_t* cwy;  // the coarser level's working planes, or null
    const int32_t* cwcr;
    const int32_t* cwcb;
    int cw;
    const uint8_t* reduction;  // per band, RGB write-back
    bool lab;
    bool single;
    bool hueActive;
  };

  WriteView writeView(bool lab) const {
    WriteView v{srcY, srcCr, srcCb, workY, workCr, workCb, selectionMask, opacity, nullptr, nullptr,
                nullptr, 0, table().reductionY, lab, singleChannel, anyHueReduction()};
    if (child != nullptr) {
      v.cwy = child->workY;
      v.cwcr = child->workCr;
      v.cwcb = child->workCb;
      v.cw = child->width;
    }
    return v;
  }

  // Filtered values of level-0 sample p after the tonal and colour-range
  // reductions; returns the coverage 0..255. A coverage of 0 means the
  // pixel is outside the selection or fully transparent and keeps its
  // original samples.
  int finalValues(const WriteView& v, int x, int y, int p, int& fy, int& fcr, int& fcb) const {
    int m = 255;
    if (v.mask != nullptr) {
      m = v.mask[p];
      if (m == 0) return 0;
    }
    if (v.opacity != nullptr) {
      m = std::min(m, static_cast<int>(v.opacity[p]));
      if (m == 0) return 0;
    }
    const int ys = v.sy[p];
    const int crs = v.scr[p];
    const int cbs = v.scb[p];
    fy = v.wy[p];
    fcr = v.single ? crs : v.wcr[p];
    fcb = v.single ? cbs : v.wcb[p];
    int rY = fy;
    int rCr = fcr;
    int rCb = fcb;
    if (v.cwy != nullptr) {
      const int ci = (y >> 1) * v.cw + (x >> 1);
      rY = v.cwy[ci];
      rCr = v.cwcr[ci];
      rCb = v.cwcb[ci];
    }
    const int band = EngineBand(rY, kBandShift);
    const int u = v.hueActive ? getFilvalue(band, rCr, rCb) : 0;
    const int red = v.lab ? bandReductionAt(band, rY) : v.reduction[band];
    if (!(u == 0 && red == 128)) {
      const int64_t wgt = static_cast<int64_t>(red) * (128 - u);
      fy = ys + static_cast<int>(((fy - ys) * wgt) >> 14);
      if (!v.single) {
        fcr = crs + static_cast<int>(((fcr - crs) * wgt) >> 14);
        fcb = cbs + static_cast<int>(((fcb - cbs) * wgt) >> 14);
      }
    }
    return m;
  }

  // Tonal strength of the Lab write-back: the settings' level-0 reduction
  // of the band, interpolated across bands when a coarser level exists.
  int bandReductionAt(int band, int rY) const {
    const int32_t* v = settings->bandReduction[0][0];
    if (child != nullptr && band <= 9) {
      return static_cast<int>(((static_cast<int64_t>(rY) - kBandWidth * band) * v[band + 1] +
                               (static_cast<int64_t>(kBandWidth) * (band + 1) - rY) * v[band]) >>
                              kBandShift);
    }
    return v[band];
  }

  // Writes level 0 back into the tile's RGB (or grey) samples.
  void updateMaster(int r, int g, int b, int step) {
    Sample* __restrict out = reinterpret_cast<Sample*>(pixelData);
    const WriteView view = writeView(false);
    const int w = width;
    const int h = height;
    const bool single = singleChannel;
    const int advance = single ? 1 : step;
    if (view.mask == nullptr && view.opacity == nullptr && !view.hueActive) {
      updateMasterOpaque(view, out, r, g, b, advance);
      return;
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int p = y * w + x;
        const int pos = p * advance;
        int fy;
        int fcr;
        int fcb;
        const int m = finalValues(view, x, y, p, fy, fcr, fcb);
        if (m == 0) continue;
        int c[3];
        ToRgb(fy, fcr, fcb, c[0], c[1], c[2]);
        int src[3] = {0, 0, 0};
        if (m < 255) ToRgb(view.sy[p], view.scr[p], view.scb[p], src[0], src[1], src[2]);
        StorePixel(out, pos, r, g, b, single, m, c, src);
      }
    }
  }

  // Blends a converted pixel with its converted source by the coverage m
  // (when below 255), keeps each channel in the sample range and writes it
  // (grey: the mean of the three).
  static void StorePixel(Sample* __restrict out, int pos, int o0, int o1, int o2, bool single,
                         int m, int c[3], const int src[3]) {
    for (int i = 0; i < 3; ++i) {
      if (m < 255) c[i] = src[i] + ((m * (c[i] - src[i])) >> 8);
      c[i] = Depth::Store(c[i]);
    }
    if (single) {
      out[pos] = static_cast<Sample>((c[0] + c[1] + c[2]) / 3);
    } else {
      out[pos + o0] = static_cast<Sample>(c[0]);
      out[pos + o1] = static_cast<Sample>(c[1]);
      out[pos + o2] = static_cast<Sample>(c[2]);
    }
  }

  // updateMaster for the common case: every pixel fully covered and no
  // colour-range strength, so only the tonal reduction of the band applies.
  // A reduction of 128 keeps the filtered value exactly ((d x 16384) >> 14
  // is d), so it is applied to every sample without a test.
  void updateMasterOpaque(const WriteView& v, Sample* __restrict out, int r, int g, int b,
                          int advance) {
    const bool child = v.cwy != nullptr;
    if (v.single) {
      child ? updateMasterOpaqueRows<true, true, 1>(v, out, r, g, b)
            : updateMasterOpaqueRows<true, false, 1>(v, out, r, g, b);
    } else if (advance == 1) {
      child ? updateMasterOpaqueRows<false, true, 1>(v, out, r, g, b)
            : updateMasterOpaqueRows<false, false, 1>(v, out, r, g, b);
    } else {
      child ? updateMasterOpaqueRows<false, true, 3>(v, out, r, g, b)
            : updateMasterOpaqueRows<false, false, 3>(v, out, r, g, b);
    }
  }

  // One row at a time: the band reductions into a row buffer, then the
  // conversion of the row as one vectorised loop.
  template <bool kSingle, bool kChild, int kStep>
  void updateMasterOpaqueRows(const WriteView& v, Sample* __restrict out, int r, int g, int b) {
    const int w = width;
    const int h = height;
    const uint8_t* __restrict reduction = v.reduction;
    int32_t* __restrict red = settings->filterMemory->rowScratch;
    for (int y = 0; y < h; ++y) {
      const int base = y * w;
      if (kChild) {
        // Both rows over one coarser row share its reductions.
        if ((y & 1) == 0) {
          const int32_t* crow = v.cwy + (y >> 1) * v.cw;
          for (int x = 0; x + 1 < w; x += 2) {
            red[x] = red[x + 1] = reduction[EngineBand(crow[x >> 1], kBandShift)];
          }
          if ((w & 1) != 0) red[w - 1] = reduction[EngineBand(crow[(w - 1) >> 1], kBandShift)];
        }
      } else {
        for (int x = 0; x < w; ++x) red[x] = reduction[EngineBand(v.wy[base + x], kBandShift)];
      }
      Sample* o = out + base * kStep;
      EngineSimd::Run([&]() ENGINE_ROW_LOOP {
        WriteOpaqueRow<kSingle, kStep>(v.sy + base, v.scr + base, v.scb + base, v.wy + base,
                                       v.wcr + base, v.wcb + base, red, o, w, r, g, b);
      });
    }
  }

  // n pixels of one row: source and working planes, each sample's band
  // reduction, and the output samples (kStep 1: planar or grey, 3:
  // interleaved; r, g, b the channel offsets).
  template <bool kSingle, int kStep>
  ENGINE_ROW_LOOP static void WriteOpaqueRow(const int32_t* __restrict sy,
                                             const int32_t* __restrict scr,
                                             const int32_t* __restrict scb,
                                             const int32_t* __restrict wy,
                                             const int32_t* __restrict wcr,
                                             const int32_t* __restrict wcb,
                                             const int32_t* __restrict red, Sample* __restrict o,
                                             int n, int r, int g, int b) {
    for (int x = 0; x < n; ++x) {
      const int ys = sy[x];
      // (d x red x 128) >> 14 is exactly (d x red) >> 7.
      const int fy = ys + (((wy[x] - ys) * red[x]) >> 7);
      int fcr = scr[x];
      int fcb = scb[x];
      if (!kSingle) {
        fcr += ((wcr[x] - fcr) * red[x]) >> 7;
        fcb += ((wcb[x] - fcb) * red[x]) >> 7;
      }
      int R;
      int G;
      int B;
      ToRgb(fy, fcr, fcb, R, G, B);
      R = Depth::Store(R);
      G = Depth::Store(G);
      B = Depth::Store(B);
      if (kSingle) {
        o[x] = static_cast<Sample>((R + G + B) / 3);
      } else {
        o[kStep * x + r] = static_cast<Sample>(R);
        o[kStep * x + g] = static_cast<Sample>(G);
        o[kStep * x + b] = static_cast<Sample>(B);
      }
    }
  }

  // Writes the processing rectangle of level 0 back into Lab samples.
  void updateLABMaster(int l, int a, int b, int step) {
    Sample* __restrict out = reinterpret_cast<Sample*>(pixelData);
    const WriteView view = writeView(true);
    const int w = width;
    const bool single = singleChannel;
    const int advance = single ? 1 : step;
    const _RECT rect = processRect;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const int p = y * w + x;
        const int pos = p * advance;
        int fy;
        int fcr;
        int fcb;
        const int m = finalValues(view, x, y, p, fy, fcr, fcb);
        if (m == 0) continue;
        int c[3] = {Depth::LabL(fy), Depth::LabA(fcr), Depth::LabB(fcb)};
        int src[3] = {0, 0, 0};
        if (m < 255) {
          src[0] = Depth::LabL(view.sy[p]);
          src[1] = Depth::LabA(view.scr[p]);
          src[2] = Depth::LabB(view.scb[p]);
        }
        StorePixel(out, pos, l, a, b, single, m, c, src);
      }
    }
  }

  // --- Portrait-only steps -------------------------------------------------

  // Blurs level 0's working planes (the portrait product's glamour blur).
  void glamourBlur() {
    if (settings->softness <= 0) return;
    const ZPFILTERLEVEL& m = settings->filterMemory->level[0];
    TGaussianBlur<CBlurWithTransparencyHandler> blur;
    blur.GetHandler().SetTransBuffer(opacity);
    blur.GetHandler().SetBlending(96);
    blur.SetFastBlurEnabled(true);
    blur.Init(static_cast<float>(settings->softness) * 0.33333334f);
    blur.template Blur<int, Depth::kMaxY, 0>(workY, workY, m.tempY, m.blurBufferA, m.blurBufferB,
                                             width, height);
    blur.template Blur<int, Depth::kMaxC, Depth::kMinC>(workCr, workCr, m.tempCr, m.blurBufferA,
                                                        m.blurBufferB, width, height);
    blur.template Blur<int, Depth::kMaxC, Depth::kMinC>(workCb, workCb, m.tempCb, m.blurBufferA,
                                                        m.blurBufferB, width, height);
  }

  // Builds level 0 from Lab samples (the portrait product's first level).
  void convertLABToYCrCb(int l, int a, int b, int step) {
    bindLevel(0);
    const Sample* in = reinterpret_cast<const Sample*>(pixelData);
    const int n = width * height;
    const int advance = singleChannel ? 1 : step;
    for (int p = 0; p < n; ++p) {
      const int pos = p * advance;
      const int lv = in[pos + (singleChannel ? 0 : l)];
      const int av = in[pos + (singleChannel ? 0 : a)];
      const int bv = in[pos + (singleChannel ? 0 : b)];
      srcY[p] = Depth::FromLabL(lv);
      srcCr[p] = Depth::FromLabA(av);
      srcCb[p] = Depth::FromLabB(bv);
    }
    active = selectionMask == nullptr;
    for (int p = 0; p < n && !active; ++p) active = selectionMask[p] != 0;
    std::memcpy(workY, srcY, n * sizeof(int32_t));
    std::memcpy(workCr, srcCr, n * sizeof(int32_t));
    std::memcpy(workCb, srcCb, n * sizeof(int32_t));
  }

  // --- Profiling -----------------------------------------------------------

  // The level's 8 x 8 measuring blocks (a sparse grid on level 0).
  _RECT* createProfileRects(ZPFREQPROFILE* /*unused*/, _SECTIONFREQPROFILE* /*unused*/,
                            int& count) {
    count = 0;
    ZPPROFILERMEMORY* pm = settings->profilerMemory;
    if (pm == nullptr) return nullptr;
    ZPPROFILERLEVEL& pl = pm->level[level];
    const int capacity = pm->blockCapacity[level];
    int f = 1;
    if (level == 0) f = std::min(std::max(settings->tiles->count / 20 + 2, 1), 3);
    for (int gy = 0; gy < (height >> 3); gy += f) {
      for (int gx = 0; gx < (width >> 3); gx += f) {
        if (count >= capacity) return pl.blockRects;
        pl.blockRects[count++] = _RECT{8 * gx, 8 * gy, std::min(8 * gx + 8, width - 1),
                                       std::min(8 * gy + 8, height - 1)};
      }
    }
    return pl.blockRects;
  }

  struct PointStats {
    int maxY, madY, meanY, maxCr, madCr, maxCb, madCb;
  };

  // Statistics of the 8 neighbours at distance s (luma) and 3 (chroma).
  PointStats pointStats(int x, int y, int s) const {
    static constexpr int kOx[8] = {-1, 1, -1, 1, 0, 0, 1, -1};
    static constexpr int kOy[8] = {-1, 1, 1, -1, 1, -1, 0, 0};
    const int w = width;
    const int h = height;
    const int p = y * w + x;
    PointStats st{0, 0, 0, 0, 0, 0, 0};
    auto spread = [&](const int32_t* plane, int dist, int& maxOut, int& madOut, int* meanOut) {
      int d[8];
      int cnt = 0;
      int64_t sumD = 0;
      int64_t sumV = 0;
      const int v = plane[p];
      for (int i = 0; i < 8; ++i) {
        const int nx = x + kOx[i] * dist;
        const int ny = y + kOy[i] * dist;
        if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
        const int nv = plane[ny * w + nx];
        d[cnt] = std::abs(v - nv);
        sumD += d[cnt];
        sumV += nv;
        ++cnt;
      }
      if (cnt == 0) {
        maxOut = madOut = 0;
        if (meanOut != nullptr) *meanOut = v;
        return;
      }
      const int mean = static_cast<int>(sumD / cnt);
      int mx = 0;
      int64_t dev = 0;
      for (int i = 0; i < cnt; ++i) {
        mx = std::max(mx, d[i]);
        dev += std::abs(d[i] - mean);
      }
      maxOut = mx;
      madOut = static_cast<int>(dev / cnt);
      if (meanOut != nullptr) *meanOut = static_cast<int>(sumV / cnt);
    };
    spread(srcY, s, st.maxY, st.madY, &st.meanY);
    if (!singleChannel) {
      spread(srcCr, 3, st.maxCr, st.madCr, nullptr);
      spread(srcCb, 3, st.maxCb, st.madCb, nullptr);
    }
    return st;
  }

  static int TruncMean(const int* v, int n) {
    int64_t s = 0;
    for (int i = 0; i < n; ++i) s += v[i];
    return static_cast<int>(s / n);
  }

  static int MeanDeviation(const int* v, int n) {
    const int mean = TruncMean(v, n);
    int64_t s = 0;
    for (int i = 0; i < n; ++i) s += std::abs(v[i] - mean);
    return static_cast<int>(s / n);
  }

  // Measures the level's blocks and accumulates per band and channel the
  // weighted-median block noise into the tile's section record.
  void analyze(_SECTIONFREQPROFILE* profile, _RECT* rects, int count) {
    ZPPROFILERLEVEL& pl = settings->profilerMemory->level[level];
    for (int i = 0; i < count; ++i) {
      pl.blockValueY[i] = pl.blockValueCr[i] = pl.blockValueCb[i] = 0;
      pl.blockWeightY[i] = pl.blockWeightCr[i] = pl.blockWeightCb[i] = 0;
      pl.blockBandY[i] = pl.blockBandCr[i] = pl.blockBandCb[i] = -1;
    }
    const int lv = std::min(level, 5);
    bool doneY = false;
    bool doneCr = singleChannel;
    bool doneCb = singleChannel;
    int totalY[kEngineBands] = {};
    int totalCr[kEngineBands] = {};
    int totalCb[kEngineBands] = {};
    static constexpr int kKY[3] = {192, 220, 256};
    static constexpr int kKC[3] = {256, 384, 512};
    const int w = width;
    const int h = height;
    for (int P = 1; P <= 3; ++P) {
      if (P > 1 && doneY && doneCr && doneCb) break;
      const int s = level == 0 ? 2 : (P == 1 ? 1 : 2);
      const int KY = kKY[P - 1] >> kLumaShift[lv];
      const int KC = kKC[P - 1] >> kChromaShift[lv];
      const int FY = 1 << std::max(P + 8 - level, 0);
      const int FC = 1 << (P + 8 + level);
      for (int i = 0; i < count; ++i) {
        const bool wantY = P == 1 || !doneY;
        const bool wantCr = !singleChannel && (P == 1 || !doneCr);
        const bool wantCb = !singleChannel && (P == 1 || !doneCb);
        if (!wantY && !wantCr && !wantCb) break;
        const _RECT& rc = rects[i];
        int px[9];
        int py[9];
        int N = 0;
        for (int yy = rc.top; yy < rc.bottom && N < 9; yy += 3) {
          for (int xx = rc.left; xx < rc.right && N < 9; xx += 3) {
            px[N] = xx;
            py[N] = yy;
            ++N;
          }
        }
        if (N == 0) continue;
        // Block band: mean luma over the points' 3 x 3 neighbourhoods.
        int64_t bandSum = 0;
        int bandCount = 0;
        for (int j = 0; j < N; ++j) {
          for (int dy = -1; dy <= 1; ++dy) {
            const int yy = py[j] + dy;
            if (yy < 0 || yy >= h) continue;
            for (int dx = -1; dx <= 1; ++dx) {
              const int xx = px[j] + dx;
              if (xx < 0 || xx >= w) continue;
              bandSum += srcY[yy * w + xx];
              ++bandCount;
            }
          }
        }
        const int band = EngineBand(static_cast<int>(bandSum / bandCount), 11);
        pl.blockBandY[i] = pl.blockBandCr[i] = pl.blockBandCb[i] = band;
        int maxY[9], madY[9], meanY[9], maxCr[9], madCr[9], maxCb[9], madCb[9];
        for (int j = 0; j < N; ++j) {
          const PointStats st = pointStats(px[j], py[j], s);
          maxY[j] = st.maxY;
          madY[j] = st.madY;
          meanY[j] = st.meanY;
          maxCr[j] = st.maxCr;
          madCr[j] = st.madCr;
          maxCb[j] = st.maxCb;
          madCb[j] = st.madCb;
        }
        const int flat = MeanDeviation(meanY, N);
        if (wantCr) {
          const int dCr = MeanDeviation(madCr, N);
          if (flat < FC && KC > dCr) {
            const int weight = std::max((KC - dCr) >> 4, 1) >> (P - 1);
            pl.blockValueCr[i] = TruncMean(maxCr, N);
            pl.blockWeightCr[i] = weight;
            totalCr[band] += weight;
            doneCr = true;
          }
        }
        if (wantCb) {
          const int dCb = MeanDeviation(madCb, N);
          if (flat < FC && KC > dCb) {
            const int weight = std::max((KC - dCb) >> 4, 1) >> (P - 1);
            int value = TruncMean(maxCb, N);
            if (level > 0 && band <= 1) {
              int sorted[9];
              std::copy(maxCb, maxCb + N, sorted);
              std::sort(sorted, sorted + N, [](int x1, int x2) { return x1 > x2; });
              const int q = sorted[N < 4 ? 0 : (N < 9 ? 1 : 2)];
              value = ((2 - band) * q + band * value) >> 1;
            }
            pl.blockValueCb[i] = value;
            pl.blockWeightCb[i] = weight;
            totalCb[band] += weight;
            doneCb = true;
          }
        }
        if (wantY) {
          const int dY = MeanDeviation(madY, N);
          if (flat < FY && KY > dY) {
            int sorted[9];
            std::copy(maxY, maxY + N, sorted);
            std::sort(sorted, sorted + N);
            pl.blockValueY[i] = sorted[(N - 1) / 2];
            const int weight = std::clamp(((KY - dY) * 4) >> (P - 1), 1, 2048);
            pl.blockWeightY[i] = weight;
            totalY[band] += weight;
            doneY = true;
          }
        }
      }
    }
    accumulate(profile, 0, pl.blockValueY, pl.blockWeightY, pl.blockBandY, count, totalY, 16383);
    if (!singleChannel) {
      accumulate(profile, 1, pl.blockValueCr, pl.blockWeightCr, pl.blockBandCr, count, totalCr, 32767);
      accumulate(profile, 2, pl.blockValueCb, pl.blockWeightCb, pl.blockBandCb, count, totalCb, 32767);
    }
  }

  static void accumulate(_SECTIONFREQPROFILE* profile, int ch, int32_t* values, int32_t* weights,
                         int32_t* bands, int count, const int* totals, int cap) {
    MathEx::QuicksortW(values, weights, bands, 0, count - 1);
    for (int b = 0; b < kEngineBands; ++b) {
      const int F = totals[b];
      if (F <= 0) continue;
      const int M = std::max(F >> 8, 1);
      profile->blockCount[b][ch] = std::min(profile->blockCount[b][ch] + M, cap);
      int64_t bandWeight = 0;
      for (int i = 0; i < count; ++i) {
        if (bands[i] == b) bandWeight += weights[i];
      }
      const int64_t half = bandWeight >> 1;
      int median = values[count - 1];
      int64_t running = 0;
      for (int i = 0; i < count; ++i) {
        if (bands[i] != b) continue;
        running += weights[i];
        if (running >= half) {
          median = values[i];
          break;
        }
      }
      profile->medianSum[b][ch] =
          static_cast<int32_t>(profile->medianSum[b][ch] + static_cast<int64_t>(median) * M);
      profile->weightSum[b][ch] = static_cast<int32_t>(profile->weightSum[b][ch] + int64_t{M});
    }
  }

};

TARVELLO_NS_END
