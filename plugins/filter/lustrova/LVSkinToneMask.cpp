/*
 * Turns the colours of a tile into a byte mask, softens that mask and paints it over an image.
 * ComputeColorRangeMask prepares three lookup tables per mask entry and runs ComputeMask, which
 * reduces a pixel to three table indexes and keeps its best match among the entries.
 * FeatherColorRangeMask then blurs the finished plane in place, with a radius such as
 * FeatheringSigma gives. ShowMask reads the plane without changing it, so it has to run after the
 * other two. The 8-bit and 16-bit paths share their code through templates.
 */
#include "LVSkinToneMask.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ColorToneMask.h"

TARVELLO_NS_BEGIN

SkinHsl ToSkinHsl(int r, int g, int b) {
  // Samples must already be on the 16-bit scale. Example: 8-bit 200, 150, 120 become 51200, 38400,
  // 30720, so l is 40960, s is (20480 << 15) / 24575 = 27307 and h is 7680 * 10922 / 20480 = 4095.
  // The largest spread, 65535 << 15, still fits a signed 32-bit int.
  const int max = std::max(r, std::max(g, b));
  const int min = std::min(r, std::min(g, b));
  SkinHsl c{0, 0, (max + min) >> 1};
  if (max == min) return c;
  const int delta = max - min;
  // Lightness can be 0 for a colour that is not grey, for instance channels 1, 0, 0, and the test
  // keeps that from dividing by zero. The upper divisor is at least 1, because unequal channels
  // keep l below 65535.
  if (c.l != 0) c.s = (delta << 15) / (c.l <= 32767 ? c.l : 65535 - c.l);
  if (max == r) {
    c.h = (g - b) * 10922 / delta + (g >= b ? 0 : 65535);
  } else if (max == g) {
    c.h = (b - r) * 10922 / delta + 21845;
  } else {
    c.h = (r - g) * 10922 / delta + 43690;
  }
  return c;
}

namespace {

// Offsets of the three channels of pixel 0 and the step between pixels.
struct Layout {
  size_t offset[3];
  size_t step;
};

// The default case takes the planes to follow one another without a gap, so planeSamples must be
// the full padded size of one plane.
Layout LayoutOf(int colorSequence, size_t planeSamples) {
  switch (colorSequence) {
    case kColorSequenceInterleaved:
      return Layout{{0, 1, 2}, 3};
    case kColorSequenceInterleavedBGR:
      return Layout{{2, 1, 0}, 3};
    default:
      return Layout{{0, planeSamples, 2 * planeSamples}, 1};
  }
}

// The three tables of each entry, looked up by the high bytes of a pixel's
// hue, saturation and lightness.
struct EntryTables {
  const int32_t* hue;
  const int32_t* saturation;
  const int32_t* lightness;
};

// The table indexes of an 8-bit colour, as ToSkinHsl of its samples shifted
// left by 8 gives them, without a division per pixel: both divisions of
// ToSkinHsl are by the spread max - min (or the lightness) times 256, and
// so have the quotients of the 8-bit values, which two tables made once
// hold. Hue: (diff * 10922) / spread for 0 <= diff <= spread (a negative
// diff truncates to the negated quotient); saturation: the index of
// (spread << 15) / lightness-or-its-distance for each spread and max + min.
struct SkinIndexTables {
  // A quotient is at most 10922 and fits 16 bits. Example: spread 80 and difference 30 give 4095,
  // the same as the shifted samples would.
  uint16_t hueQuotient[256][256];  // [spread][|diff|]
  uint8_t saturationIndex[256][511];  // [spread][max + min]
  SkinIndexTables() {
    for (int spread = 0; spread < 256; ++spread) {
      for (int diff = 0; diff < 256; ++diff)
        hueQuotient[spread][diff] = spread == 0 || diff > spread ? 0 : static_cast<uint16_t>(diff * 10922 / spread);
      for (int sum = 0; sum < 511; ++sum) {
        // max - min <= max + min; other entries are never read.
        const int max = (sum + spread) / 2, min = sum - max;
        // max + min and max - min are both even or both odd, so a mixed pair cannot occur and gets
        // 0. The cap matters for fully saturated dark colours: their saturation comes out as
        // 65536, whose high byte would wrap to 0 instead of 255.
        saturationIndex[spread][sum] =
            sum < spread || (sum + spread) % 2 != 0
                ? 0
                : static_cast<uint8_t>(std::min(ToSkinHsl(max << 8, min << 8, min << 8).s, 65535) >> 8);
      }
    }
  }
};

// The tables are built on the first call; the language guarantees a single construction even when
// several threads arrive together.
const SkinIndexTables& IndexTables() {
  static const SkinIndexTables tables;
  return tables;
}

struct SkinIndexes {
  int hi, si, li;
};

inline SkinIndexes IndexesOf8(int r, int g, int b, const SkinIndexTables& t) {
  const int max = std::max(r, std::max(g, b));
  const int min = std::min(r, std::min(g, b));
  const int spread = max - min;
  // Lightness (max + min) << 7, its index its high byte.
  SkinIndexes x{0, 0, (max + min) >> 1};
  if (spread == 0) return x;
  x.si = t.saturationIndex[spread][max + min];
  // The difference of two channels never exceeds the spread, so the entry read is a filled one.
  // Negating the quotient matches integer division, which truncates toward zero.
  auto quotient = [&](int diff) { return diff >= 0 ? t.hueQuotient[spread][diff] : -t.hueQuotient[spread][-diff]; };
  int h;
  if (max == r) {
    h = quotient(g - b) + (g >= b ? 0 : 65535);
  } else if (max == g) {
    h = quotient(b - r) + 21845;
  } else {
    h = quotient(r - g) + 43690;
  }
  x.hi = std::min(h, 65535) >> 8;
  return x;
}

template <typename Sample, int kShift>
void ComputeMask(const EntryTables* entries, size_t count, const Sample* pixels, const Layout& layout, size_t n,
                 int opacity, uint8_t* plane) {
  // Opacity sets how low the mask can fall. At 128 the base is 0 and a weight of 0 gives 0; at 64
  // the base alone gives 128; at 0 it gives 256, capped to 255, so every pixel counts as fully
  // inside.
  const int base = (128 - opacity) << 16;
  const SkinIndexTables* indexTables = kShift == 8 ? &IndexTables() : nullptr;
  for (size_t p = 0; p < n; ++p) {
    const Sample* px = pixels + p * layout.step;
    int hi, si, li;
    if (kShift == 8) {
      const SkinIndexes x = IndexesOf8(px[layout.offset[0]], px[layout.offset[1]], px[layout.offset[2]], *indexTables);
      hi = x.hi;
      si = x.si;
      li = x.li;
    } else {
      const SkinHsl c = ToSkinHsl(px[layout.offset[0]] << kShift, px[layout.offset[1]] << kShift,
                                  px[layout.offset[2]] << kShift);
      hi = std::min(c.h, 65535) >> 8;
      si = std::min(c.s, 65535) >> 8;
      li = c.l >> 8;
    }
    // The smallest of the three weights decides within an entry, so a colour must match in hue,
    // saturation and lightness at once. The largest result across entries wins, so matching one
    // entry is enough.
    int best = 0;
    for (size_t k = 0; k < count; ++k) {
      const EntryTables& t = entries[k];
      const int w = std::min(t.hue[hi], std::min(t.saturation[si], t.lightness[li]));
      const int b = std::min((w * opacity + base) >> 15, 255);
      best = std::max(best, b);
    }
    plane[p] = static_cast<uint8_t>(best);
  }
}

// Masks built on the stack; more entries than this go to the heap.
constexpr size_t kInlineMasks = 4;

template <typename Sample, int kMax>
void ShowMask(int colorSequence, const uint8_t* mask, Sample* pixels, const uint8_t* transparency, int width,
              int height, int stride, int rows, int matte, bool singleChannel) {
  if (matte == 0 || singleChannel || mask == nullptr || pixels == nullptr) return;
  // Example in 8 bits with the white matte: mask 128 and sample 200 give (128 * 200 + 127 * 255)
  // >> 8 = 226.
  const int M = matte == 1 ? kMax : 0;
  const bool interleaved = colorSequence == kColorSequenceInterleaved || colorSequence == kColorSequenceInterleavedBGR;
  // Planes are spaced by the padded row count, not by the visible height; the loops below touch
  // just width x height pixels.
  const size_t plane = static_cast<size_t>(stride) * rows;
  const size_t step = interleaved ? 3 : 1;
  const size_t second = interleaved ? 1 : plane;
  const size_t rowSamples = interleaved ? 3 * static_cast<size_t>(stride) : stride;
  for (int y = 0; y < height; ++y) {
    Sample* row = pixels + y * rowSamples;
    const uint8_t* m = mask + static_cast<size_t>(y) * stride;
    const uint8_t* a = transparency != nullptr ? transparency + static_cast<size_t>(y) * stride : nullptr;
    for (int x = 0; x < width; ++x) {
      const int mv = m[x];
      Sample* px = row + x * step;
      for (size_t c = 0; c < 3; ++c) {
        Sample& s = px[c * second];
        const int v = s;
        int t = v;
        // A mask of 255 skips the mix because the shift divides by 256: a sample of 200 would
        // otherwise drop to 199.
        if (mv != 255) t = (mv * v + (255 - mv) * M) >> 8;
        // Transparency 0 leaves the pixel as it was and 255 takes the full matte mix; at 128 the
        // step from 200 to 226 ends at 213.
        if (a != nullptr && a[x] != 255) t = v + (((t - v) * a[x]) >> 8);
        s = static_cast<Sample>(t);
      }
    }
  }
}

}  // namespace

void ComputeColorRangeMask(const ZPNOISEFILTER* records, size_t count, const void* pixels, int colorSequence,
                           bool sixteen, int w, int h, int opacity, uint8_t* plane) {
  if (plane == nullptr) return;
  const size_t n = static_cast<size_t>(w) * h;
  // Clearing comes before the other checks, so missing pixels or an empty entry list still leave a
  // defined mask of zeros.
  std::fill(plane, plane + n, 0);
  if (pixels == nullptr || records == nullptr || count == 0) return;
  // The table pointers gathered below come from these objects, so the masks must stay alive until
  // ComputeMask returns, whether they sit on the stack or on the heap.
  CColorToneMask inlineMasks[kInlineMasks];
  std::unique_ptr<CColorToneMask[]> heapMasks;
  CColorToneMask* masks = inlineMasks;
  EntryTables inlineTables[kInlineMasks];
  std::unique_ptr<EntryTables[]> heapTables;
  EntryTables* tables = inlineTables;
  if (count > kInlineMasks) {
    heapMasks.reset(new CColorToneMask[count]);
    heapTables.reset(new EntryTables[count]);
    masks = heapMasks.get();
    tables = heapTables.get();
  }
  for (size_t k = 0; k < count; ++k) {
    const ZPNOISEFILTER& r = records[k];
    // An entry without latitude keeps zero tables.
    if (r.maskLatitude > 0) {
      masks[k].Init(r.maskHue, r.maskSaturation, r.maskLuminance, r.maskLatitude, r.maskFuzziness);
    }
    tables[k] = EntryTables{masks[k].GetHueTable(), masks[k].GetSaturationTable(), masks[k].GetLightnessTable()};
  }
  const Layout layout = LayoutOf(colorSequence, n);
  if (sixteen) {
    ComputeMask<uint16_t, 0>(tables, count, static_cast<const uint16_t*>(pixels), layout, n, opacity, plane);
  } else {
    ComputeMask<uint8_t, 8>(tables, count, static_cast<const uint8_t*>(pixels), layout, n, opacity, plane);
  }
}

float FeatheringSigma(int feathering, float scale) {
  const float x = static_cast<float>(feathering) * scale;
  float sigma = 0.25f * x;
  // The divisor is 1 at x = 8, where sigma is exactly 2, so the two branches meet without a jump.
  // Example: feathering 40 at scale 1 gives 10 / (0.5 ln 5 + 1), about 5.5 instead of 10.
  if (sigma > 2.0f) sigma = static_cast<float>(sigma / (0.5 * std::log(0.125 * x) + 1.0));
  return sigma;
}

void FeatherColorRangeMask(uint8_t* plane, int w, int h, float sigma, const ZPFILTERMEMORY* memory) {
  // Written as a negated comparison so that a NaN sigma is turned away along with 0 and negative
  // values.
  if (plane == nullptr || !(sigma > 0.0f)) return;
  // The handler combines old and blurred bytes: old 100 with blurred 200 becomes 200, while old
  // 200 with blurred 100 becomes (200 + 300) >> 2 = 125.
  TGaussianBlur<CMaskFeatheringHandler> blur;
  blur.SetScaleShift(0);
  blur.SetFastBlurEnabled(true);
  blur.Init(sigma);
  const ZPFILTERLEVEL* level0 = memory != nullptr ? &memory->level[0] : nullptr;
  uint8_t* temp = level0 != nullptr ? level0->maskTemp : nullptr;
  double* lineA = level0 != nullptr ? level0->blurBufferA : nullptr;
  double* lineB = level0 != nullptr ? level0->blurBufferB : nullptr;
  blur.Blur<uint8_t, 255, 0>(plane, plane, temp, lineA, lineB, w, h);
}

void ShowColorRangeMask8(int colorSequence, const uint8_t* mask, uint8_t* pixels, const uint8_t* transparency,
                         int width, int height, int stride, int rows, int matte, bool singleChannel) {
  ShowMask<uint8_t, 255>(colorSequence, mask, pixels, transparency, width, height, stride, rows, matte,
                         singleChannel);
}

void ShowColorRangeMask16(int colorSequence, const uint8_t* mask, uint16_t* pixels, const uint8_t* transparency,
                          int width, int height, int stride, int rows, int matte, bool singleChannel) {
  ShowMask<uint16_t, 65535>(colorSequence, mask, pixels, transparency, width, height, stride, rows, matte,
                            singleChannel);
}

TARVELLO_NS_END
