#include "GrainFreqFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/FilterMemory.h"
#include "engine/MathEx.h"

TARVELLO_NS_BEGIN
namespace Grain {

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::bindLevel(int L) {
  ZPFILTERLEVEL& m = settings->filterMemory->level[L];
  Y = m.srcY;
  Cr = m.srcCr;
  Cb = m.srcCb;
  Yf = m.workY;
  Crf = m.workCr;
  Cbf = m.workCb;
}

template <class Depth, class Noise>
bool TGrainFreqFilter<Depth, Noise>::filter(FILTERSETTINGS* s, int L, bool skipWriteBack, bool finalRender) {
  settings = s;
  level = L;
  greyscale = bytesPerPixel == 1 || bytesPerPixel == 2;
  if (L == 0) {
    if (colorSequence < kColorSequencePlanar || colorSequence > kColorSequenceInterleavedBGR) return false;
    bindLevel(0);
  }
  if (L < s->levelCount && child != nullptr) {
    TGrainFreqFilter& c = *child;
    c.settings = s;
    c.level = L + 1;
    c.bytesPerPixel = bytesPerPixel;
    c.greyscale = greyscale;
    c.labMode = labMode;
    c.grainOriginX = grainOriginX;
    c.grainOriginY = grainOriginY;
    c.writeBack = writeBack;
    c.colorSequence = colorSequence;
    c.texture = texture;
    c.width = MathEx::Ceil(width * 0.5);
    c.height = MathEx::Ceil(height * 0.5);
    c.bindLevel(L + 1);
    c.alpha = alpha != nullptr ? s->filterMemory->level[L + 1].opacity : nullptr;
    c.parent = this;
  } else {
    child = nullptr;
  }
  if (L != 0) return true;
  addGrain(finalRender);
  if (parent == nullptr && !skipWriteBack) {
    const int n = width * height;
    const int step = greyscale ? 1 : 3;
    switch (colorSequence) {
      case kColorSequenceInterleavedBGR:
        updateMaster(2, 1, 0, step);
        break;
      case kColorSequenceInterleaved:
        updateMaster(0, 1, 2, step);
        break;
      default:
        if (labMode)
          updateLABMaster(0, n, 2 * n, 1);
        else
          updateMaster(0, n, 2 * n, 1);
        break;
    }
  }
  return true;
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::blur(const int32_t* const in[3], int planes) {
  GaussianKernel kernel;
  const float s = static_cast<float>(settings->noiseFilter->imageBlur * 0.05);
  PrepareGaussianBlur(kernel, s);
  const int taps = static_cast<int>(1.0f + s) + 5;
  double weight = kernel[0][0];
  for (int t = 1; t <= taps; ++t) weight += 2.0 * kernel[0][t];
  double weightDown = kernel[0][0];
  for (int t = 1; t <= taps; ++t) weightDown += 2.0 * kernel[t][0];
  ZPFILTERLEVEL& m = settings->filterMemory->level[0];
  int32_t* const temp[3] = {m.tempY, m.tempCr, m.tempCb};
  int32_t* const out[3] = {Yf, Crf, Cbf};
  const int w = width;
  const int h = height;
  std::vector<double> sums(static_cast<size_t>(w));
  for (int p = 0; p < planes; ++p) {
    // Across, with the edges repeated.
    for (int j = 0; j < h; ++j) {
      const int32_t* row = in[p] + static_cast<size_t>(j) * w;
      int32_t* dst = temp[p] + static_cast<size_t>(j) * w;
      for (int k = 0; k < w; ++k) {
        double sum = static_cast<double>(kernel[0][0]) * row[k];
        for (int t = 1; t <= taps; ++t)
          sum += static_cast<double>(kernel[0][t]) *
                 (static_cast<double>(row[std::max(0, k - t)]) + row[std::min(w - 1, k + t)]);
        dst[k] = static_cast<int32_t>(sum / weight);
      }
    }
    // Down, into the output plane, a row at a time (each sum still adds
    // its taps in the same order).
    for (int j = 0; j < h; ++j) {
      const int32_t* centre = temp[p] + static_cast<size_t>(j) * w;
      for (int k = 0; k < w; ++k) sums[k] = static_cast<double>(kernel[0][0]) * centre[k];
      for (int t = 1; t <= taps; ++t) {
        const int32_t* up = temp[p] + static_cast<size_t>(std::max(0, j - t)) * w;
        const int32_t* down = temp[p] + static_cast<size_t>(std::min(h - 1, j + t)) * w;
        const double weightT = kernel[t][0];
        for (int k = 0; k < w; ++k) sums[k] += weightT * (static_cast<double>(up[k]) + down[k]);
      }
      int32_t* dst = out[p] + static_cast<size_t>(j) * w;
      for (int k = 0; k < w; ++k) dst[k] = static_cast<int32_t>(sums[k] / weightDown);
    }
  }
}

// The grain response (0..128) at the luminance of the half-size level under
// (x, y), interpolated between band centres.
template <class Depth, class Noise>
int TGrainFreqFilter<Depth, Noise>::response(int x, int y) const {
  constexpr int kShift = Depth::kBandShift;
  constexpr int kWidth = 1 << kShift;
  const int32_t* table = settings->bandResponse[0][0];
  const int yc = child != nullptr ? child->Y[(y >> 1) * child->width + (x >> 1)] : Y[y * width + x];
  const int band = EngineBand(yc, kShift);
  if (band <= 9)
    return ((yc - kWidth * band) * table[band + 1] + (kWidth * (band + 1) - yc) * table[band]) >> kShift;
  return table[band];
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::addGrain(bool /*finalRender*/) {
  const ZPNOISEFILTER* r = settings->noiseFilter;
  const int w = width;
  const int h = height;
  const size_t count = static_cast<size_t>(w) * h;
  const int planes = greyscale ? 1 : 3;
  const int32_t* const in[3] = {Y, Cr, Cb};
  int32_t* const out[3] = {Yf, Crf, Cbf};
  if (r != nullptr && r->imageBlur > 0 && r->grainStyle == 0) {
    blur(in, planes);
  } else {
    for (int p = 0; p < planes; ++p)
      if (out[p] != in[p]) std::memmove(out[p], in[p], sizeof(int32_t) * count);
  }
  if (r == nullptr || texture == nullptr || texture->GetSide() <= 0) return;

  const int n = texture->GetSide();
  const int32_t* gy = texture->Layer(0, 0, n);
  const int32_t* gcr = texture->Layer(1, 0, n);
  const int32_t* gcb = texture->Layer(2, 0, n);
  const int amount = settings->grainAmount[0][0];
  const int knee = ((((amount * 3 / 2) * 16383) >> 8) * Depth::kMaxY) >> 14;
  const int kneeShift = amount / 8 + 1;
  for (int j = 0; j < h; ++j) {
    const int ty = ((j + grainOriginY) % n + n) % n;
    for (int k = 0; k < w; ++k) {
      const int tx = ((k + grainOriginX) % n + n) % n;
      const size_t g = static_cast<size_t>(ty) * n + tx;
      const size_t p = static_cast<size_t>(j) * w + k;
      int grainY = gy[g];
      int grainCr = gcr[g];
      int grainCb = gcb[g];
      const int i = response(k, j);
      if (i != 128) {
        grainY = (grainY * i) >> 7;
        if (!greyscale) {
          grainCr = (grainCr * i) >> 7;
          grainCb = (grainCb * i) >> 7;
        }
      }
      const int above = knee - (Depth::kMaxY - Yf[p]);
      if (above > 0) grainY -= above >> kneeShift;
      Yf[p] = std::clamp(Yf[p] + grainY, 0, Depth::kMaxY);
      if (!greyscale) {
        Crf[p] = std::clamp(Crf[p] + grainCr, Depth::kMinC, Depth::kMaxC);
        Cbf[p] = std::clamp(Cbf[p] + grainCb, Depth::kMinC, Depth::kMaxC);
      }
    }
  }
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::updateMaster(int r, int g, int b, int stride) {
  Sample* samples = reinterpret_cast<Sample*>(pixels);
  const int n = width * height;
  for (int p = 0; p < n; ++p) {
    int m = 255;
    if (selectionMask != nullptr) m = selectionMask[p];
    if (alpha != nullptr) m = std::min<int>(m, alpha[p]);
    // A pixel the selection leaves out, or a fully transparent one, keeps
    // its samples exactly.
    if (m == 0) continue;
    const int fy = Yf[p];
    const int fcr = greyscale ? Cr[p] : Crf[p];
    const int fcb = greyscale ? Cb[p] : Cbf[p];
    int c[3];
    Noise::ToRgb(fy, fcr, fcb, c[0], c[1], c[2]);
    if (m != 255) {
      int o[3];
      Noise::ToRgb(Y[p], Cr[p], Cb[p], o[0], o[1], o[2]);
      for (int i = 0; i < 3; ++i) c[i] = o[i] + ((m * (c[i] - o[i])) >> 8);
    }
    for (int i = 0; i < 3; ++i) c[i] = Depth::Store(c[i]);
    const size_t at = static_cast<size_t>(p) * stride;
    if (greyscale) {
      samples[at] = static_cast<Sample>((c[0] + c[1] + c[2]) / 3);
    } else {
      samples[at + r] = static_cast<Sample>(c[0]);
      samples[at + g] = static_cast<Sample>(c[1]);
      samples[at + b] = static_cast<Sample>(c[2]);
    }
  }
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::updateLABMaster(int l, int a, int b, int stride) {
  Sample* samples = reinterpret_cast<Sample*>(pixels);
  const int x0 = std::max(writeBack.left, 0), x1 = std::min(writeBack.right, width);
  const int y0 = std::max(writeBack.top, 0), y1 = std::min(writeBack.bottom, height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const int p = y * width + x;
      int m = 255;
      if (selectionMask != nullptr) m = selectionMask[p];
      if (alpha != nullptr) m = std::min<int>(m, alpha[p]);
      if (m == 0) continue;
      int c[3] = {Depth::LabL(Yf[p]), Depth::LabA(Crf[p]), Depth::LabB(Cbf[p])};
      if (m != 255) {
        const int o[3] = {Depth::LabL(Y[p]), Depth::LabA(Cr[p]), Depth::LabB(Cb[p])};
        for (int i = 0; i < 3; ++i) c[i] = o[i] + ((m * (c[i] - o[i])) >> 8);
      }
      const size_t at = static_cast<size_t>(p) * stride;
      samples[at + l] = static_cast<Sample>(Depth::Store(c[0]));
      samples[at + a] = static_cast<Sample>(Depth::Store(c[1]));
      samples[at + b] = static_cast<Sample>(Depth::Store(c[2]));
    }
}

template <class F>
void RunGrainFilterChain(ZPIMAGETILE* tile, FILTERSETTINGS* settings, int bitsPerPixel, const CGrainTexture* texture,
                         bool finalRender) {
  F chain[kGrainLevels];
  for (int i = 0; i + 1 < kGrainLevels; ++i) chain[i].child = &chain[i + 1];
  F& top = chain[0];
  const int w = tile->outerRect.right - tile->outerRect.left;
  const int h = tile->outerRect.bottom - tile->outerRect.top;
  top.bytesPerPixel = bitsPerPixel / 8;
  top.pixels = static_cast<uint8_t*>(tile->data);
  top.width = w;
  top.height = h;
  // The texture is laid over the whole image, not restarted in every tile:
  // a tile reads it from its own corner's place in the image, so the grain
  // runs on across the tiles whatever their size, order or task.
  top.grainOriginX = tile->imageX;
  top.grainOriginY = tile->imageY;
  top.writeBack = _RECT{std::max(0, tile->innerRect.left - 4), std::max(0, tile->innerRect.top - 4),
                        std::min(w, tile->innerRect.right + 8), std::min(h, tile->innerRect.bottom + 8)};
  top.selectionMask = tile->maskData;
  top.alpha = tile->transData;
  top.labMode = tile->labMode;
  top.colorSequence = tile->colorSequence;
  top.texture = texture;
  top.filter(settings, 0, false, finalRender);
}

void ProcessFreqFilter16(int /*width*/, int /*height*/, void* /*pixels*/, ZPIMAGETILE* tile, FILTERSETTINGS* settings,
                         int bitsPerPixel, bool /*labMode*/, const CGrainTexture* texture, bool finalRender) {
  RunGrainFilterChain<CFreqFilter16>(tile, settings, bitsPerPixel, texture, finalRender);
}

template class TGrainFreqFilter<FreqDepth8, TARVELLO_NS::CFreqFilter>;
template class TGrainFreqFilter<GrainDepth16, TARVELLO_NS::CFreqFilter16>;
template void RunGrainFilterChain<CFreqFilter>(ZPIMAGETILE*, FILTERSETTINGS*, int, const CGrainTexture*, bool);
template void RunGrainFilterChain<CFreqFilter16>(ZPIMAGETILE*, FILTERSETTINGS*, int, const CGrainTexture*, bool);

}  // namespace Grain
TARVELLO_NS_END
