#include "GrainFreqFilter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/EngineSimd.h"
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
  // Every sum is of whole numbers, so its order does not change it. When
  // the largest possible sum (all weights times the largest sample) fits in
  // 32 bits, the sums are made in 32-bit integers, eight pixels at a time;
  // otherwise in double precision, where they are exact as well (far below
  // 2^53). Either way each is divided in double precision as before: the
  // result is the same bit for bit.
  int64_t weightSum = kernel[0][0], weightSumDown = kernel[0][0];
  for (int t = 1; t <= taps; ++t) {
    weightSum += 2 * static_cast<int64_t>(kernel[0][t]);
    weightSumDown += 2 * static_cast<int64_t>(kernel[t][0]);
  }
  const int64_t largest = std::max<int64_t>({Depth::kMaxY, -static_cast<int64_t>(Depth::kMinC), Depth::kMaxC});
  if (std::max(weightSum, weightSumDown) * largest <= INT32_MAX) {
    BlurRows<int32_t>(kernel, taps, weight, weightDown, in, temp, out, planes);
  } else {
    BlurRows<double>(kernel, taps, weight, weightDown, in, temp, out, planes);
  }
}

// Eight 32-bit sums at a time, and four doubles.
typedef int32_t BlurLanes __attribute__((vector_size(32)));
typedef double BlurHalves __attribute__((vector_size(32)));

// sum += weight * (a[0..7] + b[0..7]).
ENGINE_ROW_LOOP inline void AddTaps(BlurLanes& sum, int32_t weight, const int32_t* a, const int32_t* b) {
  BlurLanes x, y;
  std::memcpy(&x, a, sizeof(x));
  std::memcpy(&y, b, sizeof(y));
  sum += weight * (x + y);
}

// sum = weight * a[0..7].
ENGINE_ROW_LOOP inline void FirstTap(BlurLanes& sum, int32_t weight, const int32_t* a) {
  std::memcpy(&sum, a, sizeof(sum));
  sum *= weight;
}

// The eight sums divided by the weight in double precision and truncated.
ENGINE_ROW_LOOP inline void StoreQuotients(const BlurLanes& sum, double weight, int32_t* out) {
  typedef int32_t Quarter __attribute__((vector_size(16)));
  const Quarter low = {sum[0], sum[1], sum[2], sum[3]};
  const Quarter high = {sum[4], sum[5], sum[6], sum[7]};
  const BlurHalves qLow = __builtin_convertvector(low, BlurHalves) / weight;
  const BlurHalves qHigh = __builtin_convertvector(high, BlurHalves) / weight;
  const Quarter a = __builtin_convertvector(qLow, Quarter);
  const Quarter b = __builtin_convertvector(qHigh, Quarter);
  std::memcpy(out, &a, sizeof(a));
  std::memcpy(out + 4, &b, sizeof(b));
}

// One row of the blur across: the centre's weight times in[k] plus, for
// each tap t, its weight times in[k - t] + in[k + t], over a row padded
// with `taps` repeated values on either side, divided by the weight. Each
// sum is held in a register while its taps are added.
template <typename Sum>
ENGINE_ROW_LOOP inline void BlurAcross(const Sum* centre, int w, int taps, const Sum* weights, int32_t* out,
                                       double weight) {
  int k = 0;
  if constexpr (std::is_same_v<Sum, int32_t>) {
    for (; k + 8 <= w; k += 8) {
      BlurLanes sum;
      FirstTap(sum, weights[0], centre + k);
      for (int t = 1; t <= taps; ++t) AddTaps(sum, weights[t], centre + k - t, centre + k + t);
      StoreQuotients(sum, weight, out + k);
    }
  }
  for (; k < w; ++k) {
    Sum sum = weights[0] * centre[k];
    for (int t = 1; t <= taps; ++t) sum += weights[t] * (centre[k - t] + centre[k + t]);
    out[k] = static_cast<int32_t>(static_cast<double>(sum) / weight);
  }
}

// One row of the blur down: the same over the rows above and below (rows[0]
// the row itself, rows[2t - 1] and rows[2t] t rows up and down).
template <typename Sum>
ENGINE_ROW_LOOP inline void BlurDown(const int32_t* const* rows, int w, int taps, const Sum* weights, int32_t* out,
                                     double weight) {
  int k = 0;
  if constexpr (std::is_same_v<Sum, int32_t>) {
    for (; k + 8 <= w; k += 8) {
      BlurLanes sum;
      FirstTap(sum, weights[0], rows[0] + k);
      for (int t = 1; t <= taps; ++t) AddTaps(sum, weights[t], rows[2 * t - 1] + k, rows[2 * t] + k);
      StoreQuotients(sum, weight, out + k);
    }
  }
  for (; k < w; ++k) {
    Sum sum = weights[0] * static_cast<Sum>(rows[0][k]);
    for (int t = 1; t <= taps; ++t)
      sum += weights[t] * (static_cast<Sum>(rows[2 * t - 1][k]) + static_cast<Sum>(rows[2 * t][k]));
    out[k] = static_cast<int32_t>(static_cast<double>(sum) / weight);
  }
}

template <class Depth, class Noise>
template <typename Sum>
void TGrainFreqFilter<Depth, Noise>::BlurRows(const GaussianKernel& kernel, int taps, double weight, double weightDown,
                                               const int32_t* const in[3], int32_t* const temp[3],
                                               int32_t* const out[3], int planes) {
  const int w = width;
  // The rows and columns of the window; its edges are repeated.
  const int x0 = window.left, ww = window.right - window.left;
  const int y0 = window.top, y1 = window.bottom;
  std::vector<Sum> row(static_cast<size_t>(ww) + 2 * taps);
  std::vector<Sum> across(static_cast<size_t>(taps) + 1), down(static_cast<size_t>(taps) + 1);
  for (int t = 0; t <= taps; ++t) {
    across[t] = static_cast<Sum>(kernel[0][t]);
    down[t] = static_cast<Sum>(kernel[t][0]);
  }
  std::vector<const int32_t*> rows(2 * static_cast<size_t>(taps) + 1);
  for (int p = 0; p < planes; ++p) {
    // Across, with the edges repeated: each row padded with its first and
    // last value.
    for (int j = y0; j < y1; ++j) {
      const int32_t* src = in[p] + static_cast<size_t>(j) * w + x0;
      for (int t = 0; t < taps; ++t) {
        row[t] = static_cast<Sum>(src[0]);
        row[taps + ww + t] = static_cast<Sum>(src[ww - 1]);
      }
      for (int k = 0; k < ww; ++k) row[taps + k] = static_cast<Sum>(src[k]);
      int32_t* dst = temp[p] + static_cast<size_t>(j) * w + x0;
      EngineSimd::Run([&]() ENGINE_ROW_LOOP { BlurAcross<Sum>(row.data() + taps, ww, taps, across.data(), dst, weight); });
    }
    // Down, into the output plane, a row at a time; the rows above and
    // below the edges repeat the first and the last.
    for (int j = y0; j < y1; ++j) {
      rows[0] = temp[p] + static_cast<size_t>(j) * w + x0;
      for (int t = 1; t <= taps; ++t) {
        rows[2 * t - 1] = temp[p] + static_cast<size_t>(std::max(y0, j - t)) * w + x0;
        rows[2 * t] = temp[p] + static_cast<size_t>(std::min(y1 - 1, j + t)) * w + x0;
      }
      int32_t* dst = out[p] + static_cast<size_t>(j) * w + x0;
      EngineSimd::Run([&]() ENGINE_ROW_LOOP { BlurDown<Sum>(rows.data(), ww, taps, down.data(), dst, weightDown); });
    }
  }
}

// The grain response (0..128) at a luminance of the half-size level,
// interpolated between band centres.
template <class Depth, class Noise>
int TGrainFreqFilter<Depth, Noise>::response(int yc) const {
  constexpr int kShift = Depth::kBandShift;
  constexpr int kWidth = 1 << kShift;
  const int32_t* table = settings->bandResponse[0][0];
  const int band = EngineBand(yc, kShift);
  if (band <= 9)
    return ((yc - kWidth * band) * table[band + 1] + (kWidth * (band + 1) - yc) * table[band]) >> kShift;
  return table[band];
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::addGrain(bool /*finalRender*/) {
  const ZPNOISEFILTER* r = settings->noiseFilter;
  const int w = width;
  const size_t count = static_cast<size_t>(w) * height;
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
  // The response of every luminance of the eleven bands, once per tile;
  // luminances beyond them (there are none from the pyramid) are worked out
  // on their own.
  constexpr int kResponses = kEngineBands << Depth::kBandShift;
  std::vector<int32_t> responses(kResponses);
  for (int y = 0; y < kResponses; ++y) responses[y] = response(y);
  const int32_t* lut = responses.data();
  const bool colour = !greyscale;
  // The luminance under each pixel: the half-size level's, or the level's
  // own without a child.
  const int32_t* under = child != nullptr ? child->Y : Y;
  const int underWidth = child != nullptr ? child->width : width;
  const int underShift = child != nullptr ? 1 : 0;
  // The response under every pixel of a row (the half-size level's rows
  // serve two rows each).
  std::vector<int32_t> rowResponses(static_cast<size_t>(w));
  int responsesOf = -1;
  int32_t* fy = Yf;
  int32_t* fcr = Crf;
  int32_t* fcb = Cbf;
  for (int j = window.top; j < window.bottom; ++j) {
    const int ty = ((j + grainOriginY) % n + n) % n;
    const int32_t* rowY = gy + static_cast<size_t>(ty) * n;
    const int32_t* rowCr = gcr + static_cast<size_t>(ty) * n;
    const int32_t* rowCb = gcb + static_cast<size_t>(ty) * n;
    if ((j >> underShift) != responsesOf) {
      responsesOf = j >> underShift;
      const int32_t* underRow = under + static_cast<size_t>(responsesOf) * underWidth;
      for (int x = window.left; x < window.right; ++x) {
        const int yc = underRow[x >> underShift];
        rowResponses[x] = static_cast<unsigned>(yc) < static_cast<unsigned>(kResponses) ? lut[yc] : response(yc);
      }
    }
    const int32_t* responseAt = rowResponses.data();
    int32_t* rowFy = fy + static_cast<size_t>(j) * w;
    int32_t* rowFcr = colour ? fcr + static_cast<size_t>(j) * w : nullptr;
    int32_t* rowFcb = colour ? fcb + static_cast<size_t>(j) * w : nullptr;
    // The row in runs that read the texture without wrapping around.
    int tx = ((window.left + grainOriginX) % n + n) % n;
    for (int k = window.left; k < window.right;) {
      const int run = std::min(window.right - k, n - tx);
      EngineSimd::Run([&]() ENGINE_ROW_LOOP {
        const int32_t* __restrict textureY = rowY + tx;
        const int32_t* __restrict resp = responseAt + k;
        int32_t* __restrict outY = rowFy + k;
        for (int i = 0; i < run; ++i) {
          // A response of 128 leaves the grain as it is: (g * 128) >> 7 is g.
          int grainY = (textureY[i] * resp[i]) >> 7;
          const int above = knee - (Depth::kMaxY - outY[i]);
          grainY -= EngineSimd::Select(above > 0, above >> kneeShift, 0);
          outY[i] = std::min(std::max(outY[i] + grainY, 0), Depth::kMaxY);
        }
        if (!colour) return;
        const int32_t* __restrict textureCr = rowCr + tx;
        const int32_t* __restrict textureCb = rowCb + tx;
        int32_t* __restrict outCr = rowFcr + k;
        int32_t* __restrict outCb = rowFcb + k;
        for (int i = 0; i < run; ++i) {
          outCr[i] = std::min(std::max(outCr[i] + ((textureCr[i] * resp[i]) >> 7), Depth::kMinC), Depth::kMaxC);
          outCb[i] = std::min(std::max(outCb[i] + ((textureCb[i] * resp[i]) >> 7), Depth::kMinC), Depth::kMaxC);
        }
      });
      k += run;
      tx = 0;
    }
  }
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::updateMaster(int r, int g, int b, int stride) {
  Sample* samples = reinterpret_cast<Sample*>(pixels);
  for (int y = window.top; y < window.bottom; ++y) {
    const int first = y * width + window.left, end = y * width + window.right;
    if (selectionMask == nullptr && alpha == nullptr) {
      // Every pixel is written from its filtered values alone.
      const int32_t* fy = Yf;
      const int32_t* fcr = greyscale ? Cr : Crf;
      const int32_t* fcb = greyscale ? Cb : Cbf;
      const bool single = greyscale;
      EngineSimd::Run([&]() ENGINE_ROW_LOOP {
        for (int p = first; p < end; ++p) {
          int c0, c1, c2;
          Noise::ToRgb(fy[p], fcr[p], fcb[p], c0, c1, c2);
          c0 = Depth::Store(c0);
          c1 = Depth::Store(c1);
          c2 = Depth::Store(c2);
          const size_t at = static_cast<size_t>(p) * stride;
          if (single) {
            samples[at] = static_cast<Sample>((c0 + c1 + c2) / 3);
          } else {
            samples[at + r] = static_cast<Sample>(c0);
            samples[at + g] = static_cast<Sample>(c1);
            samples[at + b] = static_cast<Sample>(c2);
          }
        }
      });
      continue;
    }
    for (int p = first; p < end; ++p) {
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
}

template <class Depth, class Noise>
void TGrainFreqFilter<Depth, Noise>::updateLABMaster(int l, int a, int b, int stride) {
  Sample* samples = reinterpret_cast<Sample*>(pixels);
  const int x0 = std::max(writeBack.left, window.left), x1 = std::min(writeBack.right, window.right);
  const int y0 = std::max(writeBack.top, window.top), y1 = std::min(writeBack.bottom, window.bottom);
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
                         bool finalRender, const _RECT& window) {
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
  top.window = _RECT{std::max(window.left, 0), std::max(window.top, 0), std::min(window.right, w),
                     std::min(window.bottom, h)};
  top.filter(settings, 0, false, finalRender);
}

void ProcessFreqFilter16(int /*width*/, int /*height*/, void* /*pixels*/, ZPIMAGETILE* tile, FILTERSETTINGS* settings,
                         int bitsPerPixel, bool /*labMode*/, const CGrainTexture* texture, bool finalRender,
                         const _RECT& window) {
  RunGrainFilterChain<CFreqFilter16>(tile, settings, bitsPerPixel, texture, finalRender, window);
}

template class TGrainFreqFilter<FreqDepth8, TARVELLO_NS::CFreqFilter>;
template class TGrainFreqFilter<GrainDepth16, TARVELLO_NS::CFreqFilter16>;
template void RunGrainFilterChain<CFreqFilter>(ZPIMAGETILE*, FILTERSETTINGS*, int, const CGrainTexture*, bool,
                                               const _RECT&);
template void RunGrainFilterChain<CFreqFilter16>(ZPIMAGETILE*, FILTERSETTINGS*, int, const CGrainTexture*, bool,
                                                 const _RECT&);

}  // namespace Grain
TARVELLO_NS_END
