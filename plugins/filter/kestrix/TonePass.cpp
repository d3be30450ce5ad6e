#include "TonePass.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ToneMaths.h"
#include "engine/ColorTables.h"
#include "engine/FilterMemory.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

constexpr int kMax15 = 32767;

inline int Clamp15(int v) { return v < 0 ? 0 : (v > kMax15 ? kMax15 : v); }
// 16383 at the middle of the range, falling to 0 at both ends.
inline int Tent(int v) { return 16383 - std::abs(v - 16383); }

// The engine's tables on the pass's scales: a 15-bit sample to engine
// luminance and back (the inverse kept inside the 15-bit range), and chroma
// to polar Lab.
inline int LumaOf(int v) { return LAB2YCrCb16_L[v]; }
inline int SampleOfLuma(int y) { return std::min<int>(YCrCb2LAB16_L[std::clamp(y, 0, kEngineY16Max)], kMax15); }
inline int LabAOf(int cr) {
  return std::min<int>(YCrCb2LAB16_a[std::clamp(cr, kEngineC16Min, kEngineC16Max) - kEngineC16Min], kMax15);
}
inline int LabBOf(int cb) {
  return std::min<int>(YCrCb2LAB16_b[std::clamp(cb, kEngineC16Min, kEngineC16Max) - kEngineC16Min], kMax15);
}

// Where the three channels of pixel p lie in the tile's samples.
struct SampleLayout {
  size_t offset[3];
  size_t step;
};

SampleLayout LayoutOf(const ZPIMAGETILE* tile, bool greyscale, size_t plane) {
  if (greyscale) return SampleLayout{{0, 0, 0}, 1};
  switch (tile->colorSequence) {
    case kColorSequenceInterleaved:
      return SampleLayout{{0, 1, 2}, 3};
    case kColorSequenceInterleavedBGR:
      return SampleLayout{{2, 1, 0}, 3};
    default:
      return SampleLayout{{0, plane, 2 * plane}, 1};
  }
}

// The pass's settings and tables.
struct PassSettings {
  const GRAINTONETABLES* tables;
  bool greyscale;
  bool monochrome;
  bool lensOn;
  int saturation;
  int masterHue;
  int lensHue;  // on the 0..32767 hue scale
  int lensDensity;
  int balance;
  uint16_t lensColour[4];  // the filter's colour as RGB16
};

// Moves every pixel toward the lens filter's colour and brings its weighted
// sum back to the pixel's own luminance.
void ApplyLensFilter(const PassSettings& p, uint16_t* px, int count) {
  for (int i = 0; i < count; ++i, px += 4) {
    const int r = px[1], g = px[2], b = px[3];
    const int64_t own = (1645 * r + 3226 * g + 627 * b) >> 12;
    const int mr = r + (((p.lensColour[1] - r) * p.lensDensity) >> 8);
    const int mg = g + (((p.lensColour[2] - g) * p.lensDensity) >> 8);
    const int mb = b + (((p.lensColour[3] - b) * p.lensDensity) >> 8);
    const int64_t sum = 627 * static_cast<int64_t>(mb) + 3226 * static_cast<int64_t>(mg) + 1645 * static_cast<int64_t>(mr);
    if (sum < 4096) {
      px[1] = px[2] = px[3] = 0;
      continue;
    }
    auto scaled = [&](int c) { return static_cast<uint16_t>(std::min<int64_t>(c * own * 4096 / sum, kMax15)); };
    px[1] = scaled(mr);
    px[2] = scaled(mg);
    px[3] = scaled(mb);
  }
}

// The tone curve on each channel, weighted by f (0..512).
void ChannelTone(const PassSettings& p, uint16_t* px, int count, int f) {
  if (f == 0) return;
  const int32_t* curve = p.tables->yContrast16;
  for (int i = 0; i < count; ++i, px += 4)
    for (int c = 1; c <= 3; ++c) {
      const int y = LumaOf(px[c]);
      px[c] = static_cast<uint16_t>(SampleOfLuma(y + ((f * curve[y]) >> 9)));
    }
}

// Hue, saturation and lightness changes (or the black-and-white mix) of one
// HSL pixel; original holds the pixel's HSL before the tone curve.
void ColourChange(const PassSettings& p, uint16_t* px, const uint16_t* original) {
  const GRAINTONETABLES* t = p.tables;
  const int h = px[1], s = px[2], l = px[3];
  const int lightness = t->lightnessTable[h];
  auto lighter = [&](int value, int sat) {
    return (value * (1024 + Tent(value) * lightness / 16383 * sat / 262136)) >> 10;
  };
  if (!p.monochrome) {
    int hue = h + ((t->hueTable[h] * kMax15 / 360) >> 7) + ((p.masterHue * kMax15) >> 11);
    while (hue < 0) hue += kMax15;
    while (hue > kMax15) hue -= kMax15;
    px[1] = static_cast<uint16_t>(hue);
    px[2] = static_cast<uint16_t>(Clamp15((s * (1024 + ((p.saturation + t->saturationTable[h]) >> 3))) >> 10));
    px[3] = static_cast<uint16_t>(Clamp15(lighter(l, s)));
    return;
  }
  if (!p.lensOn) {
    px[3] = static_cast<uint16_t>(Clamp15(lighter(l, s)));
    return;
  }
  // Black and white through a coloured lens: colours far from the filter's
  // hue darken with their saturation.
  int d = std::abs(p.lensHue - original[1]);
  if (d > 16383) d = std::max(kMax15 - d, 0);
  d = std::min(d, 16383);
  const int x = (d * 1024) / 16384;
  const int z = 1024 - ((p.lensDensity * (x * Tent(l) / 16383 * original[2] / kMax15)) >> 6);
  const int l1 = (std::max(z, 0) * l) >> 10;
  const int l2 = (l1 * (1024 + s * ((16383 - std::abs(l1 - 16383)) * lightness / 16383) / 262136)) >> 10;
  px[3] = static_cast<uint16_t>(Clamp15(l2));
}

// The luminance tone (its share 512 - f) and the toning, on polar Lab.
void LumaToneAndToning(const PassSettings& p, uint16_t* px, int count, int f) {
  const GRAINTONETABLES* t = p.tables;
  for (int i = 0; i < count; ++i, px += 4) {
    const int l = px[1];
    const int y = LumaOf(l);
    int cr = t->crToning16[y];
    int cb = t->cbToning16[y];
    if (!p.monochrome) {
      cr = ((cr * Tent(l)) >> 14) + LAB2YCrCb16_a[px[2]];
      cb = ((cb * Tent(l)) >> 14) + LAB2YCrCb16_b[px[3]];
    }
    px[1] = static_cast<uint16_t>(SampleOfLuma(y + ((t->yContrast16[y] * (512 - f)) >> 9)));
    px[2] = static_cast<uint16_t>(LabAOf(cr));
    px[3] = static_cast<uint16_t>(LabBOf(cb));
  }
}

// The results of an 8-bit tile's pass by colour: a pixel the selection
// covers fully comes out of the pass as a function of its three samples
// alone, so a colour met before in the tile takes that result. A
// direct-mapped table of the last colour seen at each slot; a colour met
// again in the same row before its result is known waits for the pixel
// that computes it.
class CColourResults {
 public:
  static constexpr int kBits = 16;
  // What Find says besides a result.
  static constexpr int kMissing = -1;

  CColourResults() : m_Entries(size_t{1} << kBits, 0) {}

  // The result (its samples packed red, green, blue from the low byte up),
  // or kMissing; a pending colour gives the pixel of the row that
  // computes it as -2 - pixel.
  int Find(uint32_t colour, uint32_t& slot) const {
    slot = (colour * 2654435761u) >> (32 - kBits);
    const uint64_t e = m_Entries[slot];
    if ((e >> 32) != (colour | kKnown)) return kMissing;
    const uint32_t value = static_cast<uint32_t>(e);
    return (value & kPending) != 0 ? -2 - static_cast<int>(value & ~kPending) : static_cast<int>(value);
  }
  // The colour is being computed by pixel x of the row.
  void Expect(uint32_t slot, uint32_t colour, int x) {
    m_Entries[slot] = static_cast<uint64_t>(colour | kKnown) << 32 | kPending | static_cast<uint32_t>(x);
  }
  void Store(uint32_t slot, uint32_t colour, uint32_t result) {
    m_Entries[slot] = static_cast<uint64_t>(colour | kKnown) << 32 | result;
  }

 private:
  static constexpr uint32_t kKnown = 1u << 24;
  static constexpr uint32_t kPending = 1u << 31;
  std::vector<uint64_t> m_Entries;
};

template <typename Sample>
void TonePassBody(FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width, int height, int rowLength, int rows,
                  const PassSettings& p) {
  constexpr bool kEightBit = sizeof(Sample) == 1;
  if (tile == nullptr || tile->data == nullptr || width <= 0 || rows <= 0) return;
  auto* samples = static_cast<Sample*>(tile->data);
  const size_t plane = static_cast<size_t>(rowLength) * height;
  const SampleLayout layout = LayoutOf(tile, p.greyscale, plane);
  const bool lab = tile->labMode && !p.greyscale;
  const uint8_t* colourMask = tile->colorMaskData;
  const uint8_t* selection = tile->maskData;
  const int f = p.greyscale ? 512 : p.balance;
  const int channels = p.greyscale ? 1 : 3;
  (void)settings;

  // The pixels of a row that go through the pass, one after the other.
  std::vector<uint16_t> work(static_cast<size_t>(width) * 4, 0);
  std::vector<uint16_t> original(static_cast<size_t>(width) * 4, 0);
  std::vector<uint16_t> before(static_cast<size_t>(width) * 4, 0);
  std::vector<uint8_t> coverage(static_cast<size_t>(width), 255);
  // Per pixel of the row: where its result comes from (kLeftOut,
  // kKnownResult, or a place in the pass), its known result, its colour and
  // table slot, and its own place in the pass when it computes its colour
  // (-1 otherwise).
  constexpr int kLeftOut = -1;
  constexpr int kKnownResult = -2;
  std::vector<int> source(static_cast<size_t>(width));
  std::vector<uint32_t> known(static_cast<size_t>(width));
  std::vector<uint32_t> colourOf(static_cast<size_t>(width));
  std::vector<uint32_t> slotOf(static_cast<size_t>(width));
  std::vector<int> passOf(static_cast<size_t>(width));
  std::unique_ptr<CColourResults> results;
  if (kEightBit) results = std::make_unique<CColourResults>();
  const bool lensMix = p.lensOn && !p.greyscale && p.monochrome;

  for (int row = 0; row < rows; ++row) {
    const size_t first = static_cast<size_t>(row) * rowLength;
    bool partial = false;
    int n = 0;
    for (int x = 0; x < width; ++x) {
      const size_t at = first + x;
      int m = colourMask != nullptr ? colourMask[at] : 255;
      if (selection != nullptr) m = std::min<int>(m, selection[at]);
      passOf[x] = -1;
      // A pixel the selection leaves out keeps its samples exactly.
      if (m == 0) {
        source[x] = kLeftOut;
        continue;
      }
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = samples[at * layout.step + layout.offset[c]];
      if (kEightBit && m == 255) {
        const uint32_t colour = static_cast<uint32_t>(v[0]) << 16 | static_cast<uint32_t>(v[1]) << 8 | v[2];
        uint32_t slot = 0;
        const int found = results->Find(colour, slot);
        if (found >= 0) {
          source[x] = kKnownResult;
          known[x] = static_cast<uint32_t>(found);
          continue;
        }
        if (found != CColourResults::kMissing) {
          // Computed by an earlier pixel of this row.
          source[x] = passOf[-2 - found];
          continue;
        }
        results->Expect(slot, colour, x);
        colourOf[x] = colour;
        slotOf[x] = slot;
      } else {
        colourOf[x] = 0;
        slotOf[x] = ~0u;
      }
      source[x] = n;
      passOf[x] = n;
      coverage[n] = static_cast<uint8_t>(m);
      partial |= m != 255;
      uint16_t* px = &work[static_cast<size_t>(n) * 4];
      for (int c = 0; c < 3; ++c) px[c + 1] = static_cast<uint16_t>(kEightBit ? v[c] << 7 : std::min(v[c], kMax15));
      ++n;
    }
    if (n > 0) {
      // The unchanged pixels, in the form the masks blend in (polar Lab for
      // colour rows).
      if (partial || lensMix) std::copy(work.begin(), work.begin() + 4 * n, original.begin());
      if (lab) {
        ConvertLabToHSL16(work.data(), n);
        ConvertHSLToRGB16(work.data(), n);
      }
      if (lensMix) {
        std::copy(work.begin(), work.begin() + 4 * n, before.begin());
        ConvertRGBToHSL16(before.data(), n);
        ApplyLensFilter(p, work.data(), n);
      }
      ChannelTone(p, work.data(), n, f);
      if (!p.greyscale) {
        ConvertRGBToHSL16(work.data(), n);
        for (int i = 0; i < n; ++i) ColourChange(p, &work[static_cast<size_t>(i) * 4], &before[static_cast<size_t>(i) * 4]);
        ConvertHSLToRGB16(work.data(), n);
        ConvertRGBToHSL16(work.data(), n);
        ConvertHSLToLab16(work.data(), n);
        LumaToneAndToning(p, work.data(), n, p.balance);
      }
      if (partial) {
        if (!p.greyscale && !lab) {
          ConvertRGBToHSL16(original.data(), n);
          ConvertHSLToLab16(original.data(), n);
        }
        for (int i = 0; i < n; ++i) {
          const int m = coverage[i];
          if (m == 255) continue;
          uint16_t* px = &work[static_cast<size_t>(i) * 4];
          const uint16_t* old = &original[static_cast<size_t>(i) * 4];
          for (int c = 1; c <= 3; ++c) px[c] = static_cast<uint16_t>(old[c] + ((m * (px[c] - old[c])) >> 8));
        }
      }
      if (!p.greyscale && !lab) {
        ConvertLabToHSL16(work.data(), n);
        ConvertHSLToRGB16(work.data(), n);
      }
    }
    for (int x = 0; x < width; ++x) {
      const int from = source[x];
      if (from == kLeftOut) continue;
      const size_t at = first + x;
      if (kEightBit && from == kKnownResult) {
        const uint32_t value = known[x];
        for (int c = 0; c < channels; ++c)
          samples[at * layout.step + layout.offset[c]] = static_cast<Sample>((value >> (8 * c)) & 0xFF);
        continue;
      }
      const uint16_t* px = &work[static_cast<size_t>(from) * 4];
      uint32_t value = 0;
      for (int c = 0; c < channels; ++c) {
        const int v = px[c + 1];
        const int out = kEightBit ? std::min((v >> 7) + ((v >> 6) & 1), 255) : std::min(v, kMax15);
        samples[at * layout.step + layout.offset[c]] = static_cast<Sample>(out);
        value |= static_cast<uint32_t>(out) << (8 * c);
      }
      if (kEightBit && passOf[x] >= 0 && slotOf[x] != ~0u) results->Store(slotOf[x], colourOf[x], value);
    }
  }
}

PassSettings MakePassSettings(const GRAINTONETABLES* tables, bool greyscale, int saturation, int masterHue,
                              int lensHue, int lensDensity, bool lensOn, int balance, bool monochrome) {
  PassSettings p{};
  p.tables = tables;
  p.greyscale = greyscale;
  p.monochrome = monochrome;
  p.lensOn = lensOn;
  p.saturation = saturation;
  p.masterHue = masterHue;
  p.lensHue = lensHue * kMax15 / 360;
  p.lensDensity = lensDensity;
  p.balance = balance;
  p.lensColour[1] = static_cast<uint16_t>(Clamp15(p.lensHue));
  p.lensColour[2] = static_cast<uint16_t>(Clamp15((lensDensity * kMax15) >> 8));
  p.lensColour[3] = 20479;
  ConvertHSLToRGB16(p.lensColour, 1);
  return p;
}

const GRAINTONETABLES* TablesOf(FILTERSETTINGS* settings) {
  if (settings == nullptr || settings->filterMemory == nullptr) return nullptr;
  const auto* tables = static_cast<const GRAINTONETABLES*>(settings->filterMemory->productTables);
  return tables != nullptr && tables->built ? tables : nullptr;
}

}  // namespace

void BrightnessContrastSaturation2Lab8s(FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width, int height,
                                        int rowLength, int rows, bool greyscale, int saturation, int masterHue,
                                        int lensHue, int lensDensity, bool lensOn, int balance, bool monochrome) {
  const GRAINTONETABLES* tables = TablesOf(settings);
  if (tables == nullptr) return;
  TonePassBody<uint8_t>(settings, tile, width, height, rowLength, rows,
                        MakePassSettings(tables, greyscale, saturation, masterHue, lensHue, lensDensity, lensOn,
                                         balance, monochrome));
}

void BrightnessContrastSaturation2Lab16s(FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width, int height,
                                         int rowLength, int rows, bool greyscale, int saturation, int masterHue,
                                         int lensHue, int lensDensity, bool lensOn, int balance, bool monochrome) {
  const GRAINTONETABLES* tables = TablesOf(settings);
  if (tables == nullptr) return;
  TonePassBody<uint16_t>(settings, tile, width, height, rowLength, rows,
                         MakePassSettings(tables, greyscale, saturation, masterHue, lensHue, lensDensity, lensOn,
                                          balance, monochrome));
}

void ProcessBCS2(int bits, FILTERSETTINGS* settings, ZPIMAGETILE* tile, int width, int height, int rowLength,
                 int rows) {
  if (settings == nullptr || settings->noiseFilter == nullptr) return;
  const ZPNOISEFILTER* r = settings->noiseFilter;
  const int saturation = r->masterSaturation >= 0 ? r->masterSaturation << 7 : r->masterSaturation * 64;
  const bool greyscale = bits == 8 || bits == 16;
  const bool monochrome = r->monochrome == 1;
  if (bits == 16 || bits == 48)
    BrightnessContrastSaturation2Lab16s(settings, tile, width, height, rowLength, rows, greyscale, saturation,
                                        r->masterHue, r->lensFilterHue, r->lensFilterDensity, r->lensFilterOn != 0,
                                        r->lumaColorsBalance, monochrome);
  else
    BrightnessContrastSaturation2Lab8s(settings, tile, width, height, rowLength, rows, greyscale, saturation,
                                       r->masterHue, r->lensFilterHue, r->lensFilterDensity, r->lensFilterOn != 0,
                                       r->lumaColorsBalance, monochrome);
}

}  // namespace Grain
TARVELLO_NS_END
