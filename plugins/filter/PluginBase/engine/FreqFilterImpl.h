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

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "engine/ColorTables.h"
#include "engine/EngineRecords.h"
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
  static int LabWrite(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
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
  static int LabWrite(int v) { return Store(v); }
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

template <class Derived, class Depth>
class TFreqFilter : public FreqFilterTables {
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

  // The region a step scans: processRect on level 0, the whole level above.
  _RECT scanRect() const { return level == 0 ? processRect : _RECT{0, 0, width, height}; }

  // Index of the coarser level's sample under (x, y).
  int childIndex(int x, int y) const { return (y >> 1) * child->width + (x >> 1); }

  // --- Edge detection ------------------------------------------------------

  void edgeDetector() {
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
    if (lumProtection != 0 && child != nullptr) {
      const int k = bandDamping[band];
      if (k != 0) {
        const int c = child->edgeY[ci];
        const bool chromaFlat = singleChannel || (child->edgeCr[ci] == 0 && child->edgeCb[ci] == 0);
        if (!(c == 0 && chromaFlat)) {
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
      }
    }
    if (!singleChannel) hueAdjust(band, rCr, rCb, TY, TCr, TCb);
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
    const int n = w * h;
    const int L = level;
    const _RECT r = scanRect();
    const int step = L == 0 ? 2 : 1;
    const int firstNb = L <= 1 ? 5 : 0;
    int nbOffset[12];
    for (int i = 0; i < 12; ++i) nbOffset[i] = kNbDy[i] * w + kNbDx[i];
    int k = 0;
    for (int y = r.top; y < r.bottom; y += step, ++k) {
      for (int x = r.left + (k % step); x < r.right; x += step) {
        const int p = y * w + x;
        int TY;
        int TCr;
        int TCb;
        edgeThresholds(x, y, p, TY, TCr, TCb);
        const int yp = workY[p];
        const int crp = workCr[p];
        const int cbp = workCb[p];
        const int ty3 = TY >> 3;
        const int ty2 = TY >> 2;
        const int tcr10 = TCr >> 10;
        const int tcr8 = TCr >> 8;
        const int tcb10 = TCb >> 10;
        const int tcb8 = TCb >> 8;
        for (int i = firstNb; i < 12; ++i) {
          const int nx = x + kNbDx[i];
          if (nx < 0 || nx >= w) continue;
          const int q = p + nbOffset[i];
          if (q < 0 || q >= n) continue;
          if (L > 0 || edgeY[p] == 0) {
            const int d = TY - std::abs(yp - workY[q]);
            if (d < ty3) {
              edgeY[p] = 3;
              edgeY[q] = 3;
            } else if (d < ty2) {
              if (edgeY[p] == 0) edgeY[p] = 4;
              if (edgeY[q] == 0) edgeY[q] = 4;
            }
          }
          if (!singleChannel) {
            if (L > 1 || edgeCr[p] == 0) {
              const int d = TCr - std::abs(crp - workCr[q]);
              if (d < tcr10) {
                edgeCr[p] = 3;
                edgeCr[q] = 3;
              } else if (d < tcr8) {
                edgeCr[p] = 4;
                edgeCr[q] = 4;
              }
            }
            if (L > 1 || edgeCb[p] == 0) {
              const int d = TCb - std::abs(cbp - workCb[q]);
              if (d < tcb10) {
                edgeCb[p] = 3;
                edgeCb[q] = 3;
              } else if (d < tcb8) {
                edgeCb[p] = 4;
                edgeCb[q] = 4;
              }
            }
          }
        }
      }
    }
  }

  // Turns candidates into confirmed edges (3 -> 1, 4 -> 2) when enough of
  // their window is marked, else clears them; in row order.
  void confirmEdges() {
    const int w = width;
    const int h = height;
    const int e = level > 0 ? 2 : 1;
    for (int y = e; y < h - e; ++y) {
      for (int x = e; x < w - e; ++x) {
        const int p = y * w + x;
        const int c = edgeY[p];
        if (c == 3 || c == 4) {
          int count = 0;
          for (int wy = -e; wy <= e && count < 3; ++wy) {
            const uint8_t* row = edgeY + p + wy * w;
            for (int wx = -e; wx <= e; ++wx) {
              if (row[wx] > 1 && ++count >= 3) break;
            }
          }
          if (count >= 3 || count > e) {
            for (int wy = -e; wy <= e; ++wy) std::memset(edgeY + p + wy * w - e, c - 2, 2 * e + 1);
          } else {
            edgeY[p] = 0;
          }
        }
        if (!singleChannel) {
          confirmChroma(edgeCr, p, w);
          confirmChroma(edgeCb, p, w);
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
  void removeClusters(uint8_t* map, int R) {
    if (R < 3) return;
    const int w = width;
    const int h = height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (map[y * w + x] == 0) continue;
        for (int k = 2; k <= R - 1; ++k) {
          if (ringHasMark(map, x, y, k)) continue;
          const int x0 = std::max(x - (k - 1), 0);
          const int x1 = std::min(x + (k - 1), w - 1);
          const int y0 = std::max(y - (k - 1), 0);
          const int y1 = std::min(y + (k - 1), h - 1);
          for (int yy = y0; yy <= y1; ++yy) std::memset(map + yy * w + x0, 0, x1 - x0 + 1);
          break;
        }
      }
    }
  }

  bool ringHasMark(const uint8_t* map, int x, int y, int k) const {
    const int w = width;
    const int h = height;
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

  void growRing(uint8_t* map, uint8_t from, uint8_t to) {
    const int w = width;
    const int h = height;
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        if (map[y * w + x] != from) continue;
        for (int dy = -1; dy <= 1; ++dy) {
          uint8_t* row = map + (y + dy) * w + x;
          for (int dx = -1; dx <= 1; ++dx) {
            if (row[dx] == 0) row[dx] = to;
          }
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

  void smoothen(bool second) {
    if (level == 0 && child != nullptr) inheritDirections();
    if (second) {
      estimateDirections();
      if (edgeMode == 0 && level != 0) voteDirections();
    }
    int n = 5;
    if (second) {
      if (edgeMode == 1) n = level == 0 ? 3 : 2;
      if (edgeMode == 2) n = level == 0 ? 1 : 2;
    }
    const int shortened = std::max(n - 2, 1);
    const ZPTILETABLE& tt = table();
    const int w = width;
    const _RECT r = scanRect();
    const int limitShift = level == 0 ? 9 : 8;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const int p = y * w + x;
        if (opacity != nullptr && opacity[p] == 0) continue;
        if (second && edgeY[p] == 0) continue;
        const int g = opacity != nullptr ? opacity[p] : 255;
        const int v = srcY[p];
        const int ref = child != nullptr ? child->srcY[childIndex(x, y)] : v;
        const int band = EngineBand(ref, kBandShift);
        const int T = tt.thresholdY[level][band];
        const int limit = T >> limitShift;
        const int w0 = T >> 6;
        int64_t sum = static_cast<int64_t>(w0) * v;
        int64_t total = w0;
        int dirFirst = 0;
        int dirLast = 3;
        int length = n;
        if (second) {
          const int vd = (votedDirection[p] & 15) - 1;
          if (vd >= 0 && vd <= 7) {
            dirFirst = dirLast = vd;
            length = std::max(edgeY[p] == 3 ? shortened : n, 1);
          }
        }
        walkLuma(x, p, v, w0, limit, dirFirst, dirLast, length, sum, total);
        if (total == 0) continue;
        const int64_t t = (4 * sum) / total;
        int res = static_cast<int>((t & 3) == 3 ? (t >> 2) + 1 : (t >> 2));
        if (isDeepest) res = v + (((res - v) * tt.strengthY[level][band]) >> 7);
        if (g < 255) res = (res * g + (255 - g) * v) / 255;
        workY[p] = res;
      }
    }
  }

  void walkLuma(int x, int p, int v, int w0, int limit, int dirFirst, int dirLast, int length,
                int64_t& sum, int64_t& total) const {
    for (int k = 1; k <= length; ++k) {
      for (int sign = 1; sign >= -1; sign -= 2) {
        for (int j = dirFirst; j <= dirLast; ++j) {
          const int dx = sign * StepDx(j, k);
          const int dy = sign * StepDy(j, k);
          if (!stepInside(x, p, dx, dy)) continue;
          const int q = p + dy * width + dx;
          int gq = 255;
          if (opacity != nullptr) {
            gq = opacity[q];
            if (gq == 0) continue;
          }
          const int sq = srcY[q];
          int weight = w0 - (std::abs(v - sq) >> 6);
          if (weight < limit) return;
          if (gq < 255) weight = weight * gq / 255;
          sum += static_cast<int64_t>(sq) * weight;
          total += weight;
        }
      }
    }
  }

  // Level 0 takes the directions of edges that continue on the coarser
  // level.
  void inheritDirections() {
    const int w = width;
    const int h = height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int p = y * w + x;
        if (edgeY[p] == 0) continue;
        const int ci = childIndex(x, y);
        if (child->edgeY[ci] == 0) continue;
        direction[p] = child->direction[ci];
        votedDirection[p] = child->votedDirection[ci];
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
  void estimateDirections() {
    const int w = width;
    const int candidates = edgeMode == 2 ? 4 : 8;
    const _RECT r = scanRect();
    for (int py = 0; py < 2; ++py) {
      for (int y = r.top + py; y < r.bottom; y += 2) {
        for (int px = 0; px < 2; ++px) {
          for (int x = r.left + px; x < r.right; x += 2) {
            const int p = y * w + x;
            if (edgeY[p] == 0 || direction[p] != 0) continue;
            const int best = bestDirection(x, p, candidates);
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

  int bestDirection(int x, int p, int candidates) const {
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

  // Replaces an edge sample's direction by the majority of its 5 x 5
  // window when its own direction is outvoted.
  void voteDirections() {
    const int w = width;
    const int h = height;
    for (int y = 2; y < h - 2; ++y) {
      for (int x = 2; x < w - 2; ++x) {
        const int p = y * w + x;
        if (edgeY[p] == 0) continue;
        int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        int lead = -1;
        int leadCount = 0;
        bool stop = false;
        for (int wy = -2; wy <= 2 && !stop; ++wy) {
          const uint8_t* row = direction + p + wy * w;
          for (int wx = -2; wx <= 2; ++wx) {
            const int d = row[wx] - 1;
            if (d < 0 || d > 7) continue;
            if (++counts[d] > leadCount) {
              lead = d;
              leadCount = counts[d];
            }
            if (counts[d] == 13) {
              stop = true;
              break;
            }
          }
        }
        const int own = direction[p] - 1;
        const int ownCount = (own >= 0 && own <= 7) ? counts[own] : 0;
        if (lead >= 0 && ownCount < leadCount) votedDirection[p] = static_cast<uint8_t>(lead + 1);
      }
    }
  }

  // --- Chroma smoothing ------------------------------------------------

  void smoothenColor(bool second) {
    if (singleChannel) return;
    const ZPTILETABLE& tt = table();
    const int w = width;
    const int h = height;
    const bool useEdgeY = level != 0 && edgeMode == 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int p = y * w + x;
        if (opacity != nullptr && opacity[p] < 255) continue;
        const int eCr = edgeCr[p];
        const int eCb = edgeCb[p];
        const int eY = useEdgeY ? edgeY[p] : 0;
        if (second && eCr == 0 && eCb == 0 && eY == 0) continue;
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
        for (int k = 1; k <= steps && !blocked && (openCr || openCb); ++k) {
          for (int sign = -1; sign <= 1 && !blocked && (openCr || openCb); sign += 2) {
            for (int j = dirFirst; j <= dirLast && (openCr || openCb); ++j) {
              const int sx = sign * k * kDirDx[j];
              const int sy = sign * k * kDirDy[j];
              const int dx = j <= 3 ? sx : sx >> 1;
              const int dy = j <= 3 ? sy : sy >> 1;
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
        if (blocked) continue;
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
    const int t = (4 * sum) / count;
    return (t & 3) == 3 ? (t >> 2) + 1 : (t >> 2);
  }

  // --- Merge of the coarser level ----------------------------------------

  // Called on the coarser object: merges its filtered result into its
  // parent, keeping the parent's own detail where it has edges.
  void supersample() {
    Derived& pp = *parent;
    const ZPTILETABLE& tt = table();
    const int D = level;
    const int levels = settings->levels;
    const int cw = width;
    const int ch = height;
    const int pw = pp.width;
    const _RECT r = D == 1 ? pp.processRect : _RECT{0, 0, pp.width, pp.height};
    for (int y = r.top; y < r.bottom; ++y) {
      const int gy = std::min(y >> 1, ch - 1);
      const bool oddY = (y & 1) != 0 && gy + 1 < ch;
      for (int x = r.left; x < r.right; ++x) {
        const int gx = std::min(x >> 1, cw - 1);
        const bool oddX = (x & 1) != 0 && gx + 1 < cw;
        const int p = y * pw + x;
        const int ci = gy * cw + gx;
        int H = 255;
        if (pp.opacity != nullptr) H = pp.opacity[p];
        if (opacity != nullptr) H = std::min(H, static_cast<int>(opacity[ci]));
        if (H != 255) continue;
        auto up = [&](const int32_t* plane) {
          int v0 = plane[ci];
          if (oddX) v0 = (v0 + plane[ci + 1]) >> 1;
          if (!oddY) return v0;
          int v1 = plane[ci + cw];
          if (oddX) v1 = (v1 + plane[ci + cw + 1]) >> 1;
          return (v0 + v1) >> 1;
        };
        const int cYw = up(workY);
        const int cYs = up(srcY);
        const int band = EngineBand(cYw, kBandShift);
        int sY = tt.strengthY[D - 1][band];
        int sCr = tt.strengthCr[D - 1][band];
        int sCb = tt.strengthCb[D - 1][band];
        const int pYw = pp.workY[p];
        int K = cYw - pYw;
        int cCrw = 0;
        int cCrs = 0;
        int cCbw = 0;
        int cCbs = 0;
        int Lc = 0;
        int J = 0;
        if (!singleChannel) {
          cCrw = up(workCr);
          cCrs = up(srcCr);
          cCbw = up(workCb);
          cCbs = up(srcCb);
          Lc = cCrw - pp.workCr[p];
          J = cCbw - pp.workCb[p];
        }
        const int cls = pp.edgeY[p] & 7;
        int eCr = pp.edgeCr[p];
        int eCb = pp.edgeCb[p];
        if (D < levels) {
          const int a = bandGain[band];
          if (cls == 1) {
            const int V = colorProtection;
            if (V != 0) {
              if (D > 2) {
                Lc -= (V * Lc) >> 7;
                J -= (V * J) >> 7;
              } else {
                Lc -= (V * (Lc >> 1)) >> 7;
                J -= (V * (J >> 1)) >> 7;
              }
            }
            K = K >> 3;
          } else if (cls == 2) {
            K = K >> 1;
          } else if (cls == 3) {
            K -= K >> 2;
          }
          if ((cls == 1 || cls == 2) && lumProtection != 0) {
            sY -= (a * sY) >> (D + 7);
            sCr -= (a * sCr) >> (D + 8);
            sCb -= (a * sCb) >> (D + 8);
          } else if (cls == 3 && lumProtection != 0) {
            sY -= (a * sY) >> (D + 8);
            sCr -= (a * sCr) >> (D + 8);
            sCb -= (a * sCb) >> (D + 8);
          }
        } else {
          if (cls != 0) {
            eCr = std::min(eCr, cls);
            eCb = std::min(eCb, cls);
          }
          if (cls == 3) {
            K = K >> 1;
          } else if (cls == 2) {
            K = K >> 2;
            if (D == 4) {
              Lc -= Lc >> 2;
              J -= J >> 2;
            }
          } else if (cls == 1) {
            K = 0;
            if (D == 4) {
              Lc = Lc >> 1;
              J = J >> 1;
            }
          }
        }
        const int pYs = pp.srcY[p];
        const int baseY = pYw + K;
        pp.workY[p] = std::max(0, baseY + (((128 - sY) * (cYw - cYs + pYs - baseY)) >> 7));
        if (!singleChannel) {
          Lc = ReduceByClass(Lc, eCr);
          J = ReduceByClass(J, eCb);
          if (D >= 2) {
            const int b2 = EngineBand(pYw, kBandShift);
            Lc = ClampSymmetric(Lc, settings->bandThreshold[D][1][b2]);
            J = ClampSymmetric(J, settings->bandThreshold[D][2][b2]);
          }
          const int baseCr = pp.workCr[p] + Lc;
          pp.workCr[p] = baseCr + (((128 - sCr) * (cCrw - cCrs + pp.srcCr[p] - baseCr)) >> 7);
          const int baseCb = pp.workCb[p] + J;
          pp.workCb[p] = baseCb + (((128 - sCb) * (cCbw - cCbs + pp.srcCb[p] - baseCb)) >> 7);
        }
      }
    }
  }

  static int ReduceByClass(int v, int cls) {
    switch (cls) {
      case 1: return 0;
      case 2: return v >> 3;
      case 3: return v >> 2;
      case 4: return v >> 1;
      default: return v;
    }
  }

  static int ClampSymmetric(int v, int limit) {
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    return v;
  }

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
    const double factor = 4096.0 - std::exp2((70 - a) * 0.17142857142857143);
    const int c = static_cast<int>(std::clamp(factor, -1.0e6, 4096.0));
    int divisor = 4096 - c;
    if (divisor <= 0) divisor = 1;
    const int w = width;
    const int h = height;
    std::memcpy(scratchY, workY, static_cast<size_t>(w) * h * sizeof(int32_t));
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const int p = y * w + x;
        const int cls = edgeY[p] & 7;
        if (cls != 1 && cls != 2) continue;
        if (opacity != nullptr && !windowOpaque(p)) continue;
        const int32_t* s = scratchY + p;
        const int v = s[0];
        const int64_t sum = static_cast<int64_t>(v) + s[-w - 1] + 2 * s[-w] + s[-w + 1] +
                            2 * s[-1] + 4 * s[0] + 2 * s[1] + s[w - 1] + 2 * s[w] + s[w + 1];
        const int64_t blur = sum / 17;
        int64_t res = std::max<int64_t>(0, 4096 * static_cast<int64_t>(v) - c * blur) / divisor;
        res = v - ((v - res) >> cls);
        workY[p] = static_cast<int32_t>(std::clamp<int64_t>(res, 0, Depth::kMaxY));
      }
    }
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

  // Filtered values of level-0 sample p after the tonal and colour-range
  // reductions; returns the coverage 0..255. A coverage of 0 means the
  // pixel is outside the selection or fully transparent and keeps its
  // original samples.
  int finalValues(int x, int y, int p, bool labReduction, int& fy, int& fcr, int& fcb) const {
    if (selectionMask != nullptr && selectionMask[p] == 0) return 0;
    int m = selectionMask != nullptr ? selectionMask[p] : 255;
    if (opacity != nullptr) m = std::min(m, static_cast<int>(opacity[p]));
    if (m == 0) return 0;
    const int ys = srcY[p];
    const int crs = srcCr[p];
    const int cbs = srcCb[p];
    fy = workY[p];
    fcr = singleChannel ? crs : workCr[p];
    fcb = singleChannel ? cbs : workCb[p];
    int rY = fy;
    int rCr = fcr;
    int rCb = fcb;
    if (child != nullptr) {
      const int ci = childIndex(x, y);
      rY = child->workY[ci];
      rCr = child->workCr[ci];
      rCb = child->workCb[ci];
    }
    const int band = EngineBand(rY, kBandShift);
    const int u = m_hueActive ? getFilvalue(band, rCr, rCb) : 0;
    const int v = labReduction ? bandReductionAt(band, rY) : table().reductionY[band];
    if (!(u == 0 && v == 128)) {
      const int wgt = v * (128 - u);
      fy = ys + static_cast<int>((static_cast<int64_t>(fy - ys) * wgt) >> 14);
      if (!singleChannel) {
        fcr = crs + static_cast<int>((static_cast<int64_t>(fcr - crs) * wgt) >> 14);
        fcb = cbs + static_cast<int>((static_cast<int64_t>(fcb - cbs) * wgt) >> 14);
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
    Sample* out = reinterpret_cast<Sample*>(pixelData);
    m_hueActive = anyHueReduction();
    const int w = width;
    const int h = height;
    const int advance = singleChannel ? 1 : step;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int p = y * w + x;
        const int pos = p * advance;
        int fy;
        int fcr;
        int fcb;
        const int m = finalValues(x, y, p, false, fy, fcr, fcb);
        if (m == 0) continue;
        int R;
        int G;
        int B;
        ToRgb(fy, fcr, fcb, R, G, B);
        if (m < 255) {
          int rs;
          int gs;
          int bs;
          ToRgb(srcY[p], srcCr[p], srcCb[p], rs, gs, bs);
          R = rs + ((m * (R - rs)) >> 8);
          G = gs + ((m * (G - gs)) >> 8);
          B = bs + ((m * (B - bs)) >> 8);
        }
        R = Depth::Store(R);
        G = Depth::Store(G);
        B = Depth::Store(B);
        if (singleChannel) {
          out[pos] = static_cast<Sample>((R + G + B) / 3);
        } else {
          out[pos + r] = static_cast<Sample>(R);
          out[pos + g] = static_cast<Sample>(G);
          out[pos + b] = static_cast<Sample>(B);
        }
      }
    }
  }

  // Writes the processing rectangle of level 0 back into Lab samples.
  void updateLABMaster(int l, int a, int b, int step) {
    Sample* out = reinterpret_cast<Sample*>(pixelData);
    m_hueActive = anyHueReduction();
    const int w = width;
    const int advance = singleChannel ? 1 : step;
    const _RECT rect = processRect;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const int p = y * w + x;
        const int pos = p * advance;
        int fy;
        int fcr;
        int fcb;
        const int m = finalValues(x, y, p, true, fy, fcr, fcb);
        if (m == 0) continue;
        int L = Depth::LabL(fy);
        int A = Depth::LabA(fcr);
        int B = Depth::LabB(fcb);
        if (m < 255) {
          const int ls = Depth::LabL(srcY[p]);
          const int as = Depth::LabA(srcCr[p]);
          const int bs = Depth::LabB(srcCb[p]);
          L = ls + ((m * (L - ls)) >> 8);
          A = as + ((m * (A - as)) >> 8);
          B = bs + ((m * (B - bs)) >> 8);
        }
        L = Depth::LabWrite(L);
        A = Depth::LabWrite(A);
        B = Depth::LabWrite(B);
        if (singleChannel) {
          out[pos] = static_cast<Sample>((L + A + B) / 3);
        } else {
          out[pos + l] = static_cast<Sample>(L);
          out[pos + a] = static_cast<Sample>(A);
          out[pos + b] = static_cast<Sample>(B);
        }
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

 protected:
  bool m_hueActive = false;
};

TARVELLO_NS_END
