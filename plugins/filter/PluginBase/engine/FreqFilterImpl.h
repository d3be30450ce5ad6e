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
//
// TFreqFilter is declared here with the chain of a level (filter); its steps
// are defined by family in the headers included at the end of this one:
// FreqFilterEdges.h and FreqFilterEdgeRings.h (edge detection),
// FreqFilterLuma.h, FreqFilterDirections.h and FreqFilterChroma.h (the
// smoothing), FreqFilterMerge.h (the merge of the coarser level),
// FreqFilterSharpen.h (sharpening), FreqFilterWriteBack.h (level 0 back into
// the tile), FreqFilterPortrait.h (steps of the portrait product's variant)
// and FreqFilterProfiling.h (the profiling run).
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "engine/ColorTables.h"
#include "engine/EngineRecords.h"
#include "engine/EngineSimd.h"
#include "engine/FilterMemory.h"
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

  // Edge detection: thresholds, marking of candidates, confirmation (FreqFilterEdges.h).
  void edgeDetector();
  void edgeThresholds(int x, int y, int p, int& TY, int& TCr, int& TCb) const;
  void protectThresholds(int ci, int band, int& TY, int& TCr, int& TCb) const;
  void hueAdjust(int band, int g, int h, int& TY, int& TCr, int& TCb) const;
  void markEdges();
  template <int kStep, bool kChroma>
  ENGINE_ROW_LOOP static void NeighbourCodesRow(const int32_t* __restrict y, const int32_t* __restrict cr,
                                                const int32_t* __restrict cb, int offset,
                                                const int32_t* __restrict ty, const int32_t* __restrict tcr,
                                                const int32_t* __restrict tcb, int n,
                                                uint8_t* __restrict codes, uint8_t* __restrict fired);
  template <int kStep, bool kChroma>
  ENGINE_ROW_LOOP static void NeighbourBitsRow(const int32_t* __restrict y, const int32_t* __restrict cr,
                                               const int32_t* __restrict cb, int offset, int bit,
                                               const int32_t* __restrict ty, const int32_t* __restrict tcr,
                                               const int32_t* __restrict tcb, int n, uint32_t* __restrict by,
                                               uint32_t* __restrict bcr, uint32_t* __restrict bcb);
  template <int kStep, bool kChroma>
  void rowBits(int p0, int padded, int firstNb, const int nbOffset[12], const int32_t* ty, const int32_t* tcr,
               const int32_t* tcb, uint32_t* by, uint32_t* bcr, uint32_t* bcb) const;
  void rowThresholds(int y, int x0, int step, int count, int32_t* ty, int32_t* tcr, int32_t* tcb) const;
  __attribute__((target("avx2"))) int thresholdLanes(int y, int x0, int step, int count, int32_t* ty,
                                                     int32_t* tcr, int32_t* tcb) const;
  void markRow(int y, int x0, int step, int count, int padded, int firstNb, const int nbOffset[12],
               int32_t* scratch);
  template <bool kChecked>
  int neighbourCodes(int x, int p, int firstNb, const int nbOffset[12], int TY, int TCr, int TCb,
                     uint8_t codes[12]) const;
  void applyMarks(int p, int firstNb, const int nbOffset[12], const uint8_t codes[12]);
  void applyMarkBits(int p, const int nbOffset[12], uint32_t by, uint32_t bcr, uint32_t bcb);
  static void MarkBits(uint8_t* map, int p, const int nbOffset[12], uint32_t bits, bool firstOnly,
                       bool weakKeepsMarks);
  template <bool kChecked>
  void compareNeighbours(int x, int p, int firstNb, const int nbOffset[12], int TY, int TCr, int TCb);
  void confirmEdges();
  static void confirmChroma(uint8_t* map, int p, int w);

  // Edge maps after confirmation: cluster removal, ring growth (FreqFilterEdgeRings.h).
  void removeClusters(uint8_t* map, int R);
  int clearIfIsolated(uint8_t* map, int x, int y, int R);
  bool ringHasMark(const uint8_t* map, int x, int y, int k) const;
  void growRings();
  void growRing(uint8_t* map, uint8_t from, uint8_t to);
  void growSample(uint8_t* map, int x, int y, uint8_t from, uint8_t to) const;

  // Luminance smoothing (FreqFilterLuma.h).
  bool stepInside(int x, int p, int dx, int dy) const;
  struct StepOffsets;
  struct LumaPass;
  void smoothen(bool second);
  void smoothLumaSample(const LumaPass& pass, const StepOffsets& steps, int x, int y);
  __attribute__((target("avx2"))) __m256i coarserY8(int x, int y) const;
  __attribute__((target("avx2"))) static __m256i Band8(__m256i y);
  __attribute__((target("avx2"))) static __m256i RoundedMean8(__m256i sum, __m256i count);
  __attribute__((target("avx2"))) static __m256i Strengthen8(__m256i v, __m256i res, const int32_t* strength,
                                                             __m256i band);

  // Source values up to this size keep every sum of a lane walk inside 32
  // bits: the sum adds at most eleven products of a value and a weight
  // below 1024 (thresholds are 16-bit, weights at most T >> 6), and four
  // times it must still fit.
  static constexpr int kLaneValueMax = INT32_MAX / (4 * 11 * 1024);

  __attribute__((target("avx2"))) void smoothLumaLanes(const LumaPass& pass, const StepOffsets& steps, int x,
                                                       int y);
  static int64_t Quotient(int64_t a, int64_t b);
  StepOffsets stepOffsets() const;
  void walkLumaInside(const int* offsets, int count, int p, int v, int w0, int limit, int64_t& sum,
                      int64_t& total) const;
  bool addLumaNeighbour(int q, int v, int w0, int limit, int64_t& sum, int64_t& total) const;
  bool allStepsInside(int x, int y) const;
  void walkLumaChecked(const StepOffsets& steps, int x, int p, int v, int w0, int limit, int dirFirst,
                       int dirLast, int length, int64_t& sum, int64_t& total) const;

  // Edge directions: inheritance, estimation, vote (FreqFilterDirections.h).
  void inheritDirections();
  int stepCost(int x, int p, int c, int dx, int dy) const;
  void estimateDirections();
  void propagateDirection(int x, int y, int dx, int dy, uint8_t value);
  int bestDirection(int x, int y, int p, int candidates) const;
  int bestDirectionInside(int p, int candidates) const;
  __attribute__((target("avx2"))) void bestDirectionsAhead(int y, int x0, int x1, int candidates,
                                                           uint8_t* best) const;
  void voteDirections();
  int leadingDirection(int p) const;

  // Chroma smoothing (FreqFilterChroma.h).
  static void ColorStep(int j, int step, int& dx, int& dy);
  struct ColorWalks;
  ColorWalks colorWalks() const;
  void smoothenColor(bool second);

  // Lanes of the vectorised chroma walk.
  static constexpr int kColorLanes = 32;

  struct ColorLaneTables;
  __attribute__((target("avx2"))) void smoothColorLanes8(const ColorWalks& walks, const ColorLaneTables& k,
                                                         int x0, int y, int n, int steps, bool second,
                                                         bool useEdgeY);
  void smoothColorLanes(const ColorWalks& walks, int x0, int y, int n, int steps, bool second, bool useEdgeY);
  ENGINE_ROW_LOOP static void ColorStepLanes(const int32_t* __restrict q, const int32_t* __restrict c0,
                                             const int32_t* __restrict t, const int32_t* __restrict limit,
                                             int32_t* __restrict open, int32_t* __restrict sum,
                                             int32_t* __restrict count);
  void smoothColorSample(const ColorWalks& walks, int x, int y, bool second, bool useEdgeY);
  static void gatherChroma(int q, int c0, int T, int limit, int& sum, int& count, bool& open);
  static int RoundedMean(int sum, int count);

  // Upsampling and merge of the coarser level (FreqFilterMerge.h).
  static void UpsampleRow(const int32_t* c, int cw, int32_t* out);
  static void AverageRows(const int32_t* a, const int32_t* b, int n, int32_t* out);
  class UpsampledRows;
  struct MergeConstants;
  MergeConstants mergeConstants() const;
  template <bool kChroma>
  ENGINE_ROW_LOOP static void MergeSample(const MergeConstants& k, bool deepest, bool clamp, int cy, int cys,
                                          int ccr, int ccrs, int ccb, int ccbs, int& yw, int& crw, int& cbw,
                                          int ys, int crs, int cbs, int cls, int eCr, int eCb);
  template <bool kChroma, bool kClamp>
  ENGINE_ROW_LOOP static void MergeRow(const MergeConstants& k, const int32_t* __restrict uYw,
                                       const int32_t* __restrict uYs, const int32_t* __restrict uCrw,
                                       const int32_t* __restrict uCrs, const int32_t* __restrict uCbw,
                                       const int32_t* __restrict uCbs, int32_t* __restrict pYw,
                                       int32_t* __restrict pCrw, int32_t* __restrict pCbw,
                                       const int32_t* __restrict pYs, const int32_t* __restrict pCrs,
                                       const int32_t* __restrict pCbs, const uint8_t* __restrict pEY,
                                       const uint8_t* __restrict pECr, const uint8_t* __restrict pECb,
                                       int from, int to);
  void supersample();
  static int ReduceByClass(int v, int cls);
  static int ClampSymmetric(int v, int limit);

  // Sharpening (FreqFilterSharpen.h).
  void unsharpMask();
  struct SharpenFactors;
  static SharpenFactors sharpenFactors(int amount);
  static int32_t sharpenSample(const int32_t* s, int w, const SharpenFactors& k, int shift);
  bool windowOpaque(int p) const;

  // Level 0: colour mask and write-back into the tile (FreqFilterWriteBack.h).
  void applyColorMask();
  int getFilvalue(int band, int cr, int cb) const;
  bool anyHueReduction() const;
  static void ToRgb(int y, int cr, int cb, int& r, int& g, int& b);
  struct WriteView;
  WriteView writeView(bool lab) const;
  int finalValues(const WriteView& v, int x, int y, int p, int& fy, int& fcr, int& fcb) const;
  int bandReductionAt(int band, int rY) const;
  void updateMaster(int r, int g, int b, int step);
  static void StorePixel(Sample* __restrict out, int pos, int o0, int o1, int o2, bool single, int m,
                         int c[3], const int src[3]);
  void updateMasterOpaque(const WriteView& v, Sample* __restrict out, int r, int g, int b, int advance);
  template <bool kSingle, bool kChild, int kStep>
  void updateMasterOpaqueRows(const WriteView& v, Sample* __restrict out, int r, int g, int b);
  template <bool kSingle, int kStep>
  ENGINE_ROW_LOOP static void WriteOpaqueRow(const int32_t* __restrict sy, const int32_t* __restrict scr,
                                             const int32_t* __restrict scb, const int32_t* __restrict wy,
                                             const int32_t* __restrict wcr, const int32_t* __restrict wcb,
                                             const int32_t* __restrict red, Sample* __restrict o, int n,
                                             int r, int g, int b);
  void updateLABMaster(int l, int a, int b, int step);

  // Steps of the portrait product's variant (FreqFilterPortrait.h).
  void glamourBlur();
  void convertLABToYCrCb(int l, int a, int b, int step);

  // Profiling: noise measured in blocks (FreqFilterProfiling.h).
  _RECT* createProfileRects(ZPFREQPROFILE*, _SECTIONFREQPROFILE*, int& count);
  struct PointStats;
  template <bool kInside>
  PointStats pointStats(int x, int y, int s) const;
  __attribute__((target("avx2"))) PointStats pointStatsLanes(int x, int y, int s) const;
  void prefetchBlock(const _RECT& rc) const;
  static int TruncMean(const int* v, int n);
  static int MeanDeviation(const int* v, int n);
  void analyze(_SECTIONFREQPROFILE* profile, _RECT* rects, int count);
  static void accumulate(_SECTIONFREQPROFILE* profile, int ch, const int32_t* values, const int32_t* weights,
                         const int32_t* bands, int count, const int* totals, int cap, uint64_t* keys);
};

TARVELLO_NS_END

#include "engine/FreqFilterEdges.h"
#include "engine/FreqFilterEdgeRings.h"
#include "engine/FreqFilterLuma.h"
#include "engine/FreqFilterDirections.h"
#include "engine/FreqFilterChroma.h"
#include "engine/FreqFilterMerge.h"
#include "engine/FreqFilterSharpen.h"
#include "engine/FreqFilterWriteBack.h"
#include "engine/FreqFilterPortrait.h"
#include "engine/FreqFilterProfiling.h"
