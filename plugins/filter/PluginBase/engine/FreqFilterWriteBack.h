// Level 0's last steps (steps of TFreqFilter, declared in FreqFilterImpl.h):
// the colour mask, and the write-back of the filtered planes into the tile's
// RGB, grey or Lab samples with the tonal and colour-range reductions.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::applyColorMask() {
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

// Colour-range weight (0..128) of a sample: how much of the filtering
// the hue-sector reductions take back.
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::getFilvalue(int band, int cr, int cb) const {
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

template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::anyHueReduction() const {
  if (singleChannel) return false;
  for (int i = 0; i < 9; ++i) {
    if (settings->hueReduction[i] != 0) return true;
  }
  return false;
}

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::ToRgb(int y, int cr, int cb, int& r, int& g, int& b) {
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
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::WriteView {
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

template <class Derived, class Depth>
inline typename TFreqFilter<Derived, Depth>::WriteView
TFreqFilter<Derived, Depth>::writeView(bool lab) const {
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
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::finalValues(const WriteView& v, int x, int y, int p, int& fy,
                                                    int& fcr, int& fcb) const {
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
template <class Derived, class Depth>
inline int TFreqFilter<Derived, Depth>::bandReductionAt(int band, int rY) const {
  const int32_t* v = settings->bandReduction[0][0];
  if (child != nullptr && band <= 9) {
    return static_cast<int>(((static_cast<int64_t>(rY) - kBandWidth * band) * v[band + 1] +
                             (static_cast<int64_t>(kBandWidth) * (band + 1) - rY) * v[band]) >>
                            kBandShift);
  }
  return v[band];
}

// Writes level 0 back into the tile's RGB (or grey) samples.
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::updateMaster(int r, int g, int b, int step) {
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
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::StorePixel(Sample* __restrict out, int pos, int o0, int o1, int o2,
                                                    bool single, int m, int c[3], const int src[3]) {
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
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::updateMasterOpaque(const WriteView& v, Sample* __restrict out, int r,
                                                            int g, int b, int advance) {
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
template <class Derived, class Depth>
template <bool kSingle, bool kChild, int kStep>
inline void TFreqFilter<Derived, Depth>::updateMasterOpaqueRows(const WriteView& v, Sample* __restrict out,
                                                                int r, int g, int b) {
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
template <class Derived, class Depth>
template <bool kSingle, int kStep>
ENGINE_ROW_LOOP inline void
TFreqFilter<Derived, Depth>::WriteOpaqueRow(const int32_t* __restrict sy, const int32_t* __restrict scr,
                                            const int32_t* __restrict scb, const int32_t* __restrict wy,
                                            const int32_t* __restrict wcr, const int32_t* __restrict wcb,
                                            const int32_t* __restrict red, Sample* __restrict o, int n, int r,
                                            int g, int b) {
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
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::updateLABMaster(int l, int a, int b, int step) {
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

TARVELLO_NS_END
