// The frequency filter's sharpening (steps of TFreqFilter, declared in
// FreqFilterImpl.h): an unsharp mask of the edge samples of levels 0 to 2.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::unsharpMask() {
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
template <class Derived, class Depth>
struct TFreqFilter<Derived, Depth>::SharpenFactors {
  int c;
  int divisor;
};

template <class Derived, class Depth>
inline typename TFreqFilter<Derived, Depth>::SharpenFactors
TFreqFilter<Derived, Depth>::sharpenFactors(int amount) {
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
template <class Derived, class Depth>
inline int32_t TFreqFilter<Derived, Depth>::sharpenSample(const int32_t* s, int w, const SharpenFactors& k,
                                                          int shift) {
  const int v = s[0];
  const int64_t sum = static_cast<int64_t>(v) + s[-w - 1] + 2 * s[-w] + s[-w + 1] + 2 * s[-1] +
                      4 * s[0] + 2 * s[1] + s[w - 1] + 2 * s[w] + s[w + 1];
  const int64_t blur = sum / 17;
  int64_t res = std::max<int64_t>(0, 4096 * static_cast<int64_t>(v) - k.c * blur) / k.divisor;
  res = v - ((v - res) >> shift);
  return static_cast<int32_t>(std::clamp<int64_t>(res, 0, Depth::kMaxY));
}

template <class Derived, class Depth>
inline bool TFreqFilter<Derived, Depth>::windowOpaque(int p) const {
  const int w = width;
  for (int dy = -1; dy <= 1; ++dy) {
    const uint8_t* row = opacity + p + dy * w;
    if (row[-1] != 255 || row[0] != 255 || row[1] != 255) return false;
  }
  return true;
}

TARVELLO_NS_END
