// Steps the portrait product's variant of the frequency filter uses (steps
// of TFreqFilter, declared in FreqFilterImpl.h): the glamour blur of level 0
// and the conversion of Lab samples into level 0.
#pragma once

#include "engine/FreqFilterImpl.h"
#include "engine/GaussianBlur.h"

TARVELLO_NS_BEGIN

// Blurs level 0's working planes (the portrait product's glamour blur).
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::glamourBlur() {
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
template <class Derived, class Depth>
inline void TFreqFilter<Derived, Depth>::convertLABToYCrCb(int l, int a, int b, int step) {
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

TARVELLO_NS_END
