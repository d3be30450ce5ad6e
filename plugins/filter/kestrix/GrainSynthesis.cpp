#include "GrainSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/MPServices.h"
#include "core/RandomGenerator.h"
#include "engine/EngineSimd.h"
#include "engine/ColorTables.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

constexpr size_t kPlaneElements = static_cast<size_t>(kGrainLayers) * kGrainSide * kGrainSide;

// The resampler of the engine, told whether only the luminance plane exists.
void Resample(int n, bool greyscale, int a, int b, const CGrainTexture& texture, int from,
              CGrainTexture& into, int to) {
  TARVELLO_NS::FILTERSETTINGS channels{};
  channels.singleChannel = greyscale;
  ScaleGrain(n, &channels, a, b, texture.Layer(0, from, n), texture.Layer(1, from, n),
             texture.Layer(2, from, n), into.Layer(0, to, n), into.Layer(1, to, n), into.Layer(2, to, n));
}

void ClearLayer(CGrainTexture& texture, int layer, int n) {
  for (int p = 0; p < 3; ++p)
    std::memset(texture.Layer(p, layer, n), 0, sizeof(int32_t) * static_cast<size_t>(n) * n);
}

// One noise pass of a group: the level whose amounts it draws, its kind
// and its number.
struct Pass {
  int layer;
  int kind;
  int pass;
};

// Threads that draw a group of passes together, and the rows between them.
int SynthesisThreads(int n) {
  return std::min(MPProcessors(), std::min(8, n / 16 + 1));
}

// Runs work(first, end) over the rows 0..n split into one band per thread.
template <class Work>
void InBands(int n, const Work& work) {
  const int threads = SynthesisThreads(n);
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, n * t / threads, n * (t + 1) / threads);
  work(0, n / threads);
  for (std::thread& h : helpers) h.join();
}

// Adds a group of noise passes to three planes: each thread draws every
// pass for a band of rows, its generators skipped to the band's first
// number, so the planes get exactly the numbers of drawing them in one go.
void AddPasses(int n, FILTERSETTINGS* s, const std::vector<Pass>& passes, int32_t* y, int32_t* cr, int32_t* cb,
               bool final, const GrainPreview& preview) {
  if (passes.empty()) return;
  InBands(n, [&](int first, int end) {
    for (const Pass& p : passes) AddFineGrainRows(n, s, p.layer, p.kind, y, cr, cb, p.pass, final, preview, first, end);
  });
}

// The density passes of one level into the work layer.
void DensityPasses(int n, FILTERSETTINGS* s, int layer, CGrainTexture& texture, bool final,
                   const GrainPreview& preview) {
  std::vector<Pass> passes;
  switch (s->noiseFilter->grainDensity) {
    case 0:
      passes.push_back(Pass{layer, 0, 0});
      break;
    case 1:
      for (int pass = 0; pass < 4; ++pass) passes.push_back(Pass{layer, 1, pass});
      break;
    case 2:
      passes.push_back(Pass{layer, 0, 0});
      for (int pass = 1; pass <= 9; ++pass) passes.push_back(Pass{layer, 2, pass});
      break;
    default:
      break;  // no density pass
  }
  AddPasses(n, s, passes, texture.Layer(0, 1, n), texture.Layer(1, 1, n), texture.Layer(2, 1, n), final, preview);
}

// Blends the wrap-around seam of a magnified luminance plane: the two rows
// (then columns) on either side of the edge move toward their mean.
void BlendSeam(int32_t* y, int n) {
  auto blend = [](int32_t& a, int32_t& b, int32_t& c, int32_t& d) {
    const int32_t t = (a + b + c + d) >> 2;
    a = (a + 3 * t) >> 2;
    b = (b + t) >> 1;
    c = (c + t) >> 1;
    d = (d + 3 * t) >> 2;
  };
  const size_t N = static_cast<size_t>(n);
  for (size_t c = 0; c < N; ++c) blend(y[c], y[N + c], y[(N - 2) * N + c], y[(N - 1) * N + c]);
  for (size_t r = 0; r < N; ++r) {
    int32_t* row = y + r * N;
    blend(row[0], row[1], row[N - 2], row[N - 1]);
  }
}

// Mixes every value of rows first..end of `plane` with a damped mean of its
// neighbours in `copy` (the plane before this step), wrapping around every
// edge.
void SmoothTorus(int32_t* plane, const int32_t* copy, int n, int u, int first, int end) {
  const int v = 256 - u;
  for (int r = first; r < end; ++r) {
    const int32_t* up = copy + static_cast<size_t>(r == 0 ? n - 1 : r - 1) * n;
    const int32_t* mid = copy + static_cast<size_t>(r) * n;
    const int32_t* down = copy + static_cast<size_t>(r == n - 1 ? 0 : r + 1) * n;
    int32_t* out = plane + static_cast<size_t>(r) * n;
    for (int c = 0; c < n; ++c) {
      const int l = c == 0 ? n - 1 : c - 1;
      const int rr = c == n - 1 ? 0 : c + 1;
      const int32_t edges = (up[c] >> 1) + (down[c] >> 1) + (mid[l] >> 1) + (mid[rr] >> 1);
      const int32_t diagonals = up[l] + up[rr] + down[l] + down[rr];
      const int32_t s = (edges + diagonals + (mid[c] >> 2)) >> 4;
      out[c] = (u * s + v * out[c]) >> 8;
    }
  }
}

}  // namespace

int ViewZoomClass(float zoom) {
  if (zoom > 50.0f) return 100;
  if (zoom > 25.0f) return 50;
  return 25;
}

int GrainTextureSide(const GrainPreview& preview, bool final) {
  return preview.fastPreview && !final && preview.viewZoom < 100 ? kReducedGrainSide : kGrainSide;
}

int GrainShiftDrop(const GrainPreview& preview, bool final) {
  if (!preview.fastPreview || final) return 0;
  if (preview.viewZoom == 25) return 2;
  if (preview.viewZoom == 50) return 1;
  return 0;
}

void CGrainTexture::Allocate() {
  if (IsAllocated()) return;
  m_Y = std::make_unique<int32_t[]>(kPlaneElements);
  m_Cr = std::make_unique<int32_t[]>(kPlaneElements);
  m_Cb = std::make_unique<int32_t[]>(kPlaneElements);
}

int32_t* CGrainTexture::Layer(int plane, int layer, int n) {
  int32_t* base = plane == 0 ? m_Y.get() : (plane == 1 ? m_Cr.get() : m_Cb.get());
  return base + static_cast<size_t>(layer) * n * n;
}

const int32_t* CGrainTexture::Layer(int plane, int layer, int n) const {
  return const_cast<CGrainTexture*>(this)->Layer(plane, layer, n);
}

void AddFineGrain(int n, FILTERSETTINGS* s, int layer, int kind, int32_t* y, int32_t* cr, int32_t* cb,
                  int pass, bool final, const GrainPreview& preview) {
  AddFineGrainRows(n, s, layer, kind, y, cr, cb, pass, final, preview, 0, n);
}

void AddFineGrainRows(int n, FILTERSETTINGS* s, int layer, int kind, int32_t* y, int32_t* cr, int32_t* cb, int pass,
                      bool final, const GrainPreview& preview, int firstRow, int endRow) {
  const ZPNOISEFILTER* f = s->noiseFilter;
  const int32_t aY = s->grainAmount[layer][0];
  const bool mono = f->monochrome == 1;
  const int32_t aCr = mono ? 0 : s->grainAmount[layer][1];
  const int32_t aCb = mono ? 0 : s->grainAmount[layer][2];
  const int32_t aY3 = (3 * aY) / 2;
  const int drop = GrainShiftDrop(preview, final);
  const int sC = std::max((f->grainStyle == 1 ? 9 - layer + kind : layer + kind + 7) - drop, 0);
  const int sY = std::max(layer + kind + 8 - drop, 0);
  // A balance of 128 leaves its sign's values as they are: (t * 128) >> 7
  // is t, so every value is scaled by its sign's balance.
  const int32_t yNegative = f->darkLightNegative, yPositive = f->darkLightPositive;
  const int32_t crNegative = f->greenRedNegative2, crPositive = f->greenRedPositive;
  const int32_t cbNegative = f->blueYellowPositive, cbPositive = f->blueYellowNegative;
  CRandomGenerator random(static_cast<unsigned int>(pass * 4095 + layer + kind * 5 + 2));
  // One row of draws at a time: per element Cr, Cb and Y (Y alone for a
  // single channel), each reduced to -16383..16384.
  const int perElement = s->greyscale ? 1 : 3;
  std::vector<int32_t> draws(static_cast<size_t>(n) * perElement);
  random.Skip(static_cast<uint64_t>(firstRow) * draws.size());
  for (int row = firstRow; row < endRow; ++row) {
    random.Generate(draws.data(), draws.size());
    const size_t at = static_cast<size_t>(row) * n;
    int32_t* yr = y + at;
    const int32_t* d = draws.data();
    EngineSimd::Run([&]() ENGINE_ROW_LOOP {
      // t scaled by its sign's balance.
      auto balanced = [](int32_t t, int32_t negative, int32_t positive) {
        return (t * EngineSimd::Select(t < 0, negative, positive)) >> 7;
      };
      if (s->greyscale) {
        for (int i = 0; i < n; ++i) {
          const int32_t t = ((((d[i] >> 16) - 16383) * aY3 >> sY) * 16429) >> 14;
          yr[i] += balanced(t, yNegative, yPositive);
        }
        return;
      }
      int32_t* crr = cr + at;
      int32_t* cbr = cb + at;
      for (int i = 0; i < n; ++i) {
        const int32_t tr = ((((d[3 * i] >> 16) - 16383) * aCr >> sC) * 8397) >> 14;
        crr[i] += balanced(tr, crNegative, crPositive);
        const int32_t tb = ((((d[3 * i + 1] >> 16) - 16383) * aCb >> sC) * 8397) >> 14;
        cbr[i] += balanced(tb, cbNegative, cbPositive);
        const int32_t ty = ((((d[3 * i + 2] >> 16) - 16383) * aY3 >> sY) * 16429) >> 14;
        yr[i] += balanced(ty, yNegative, yPositive);
      }
    });
  }
}

void PrepareGrain(CGrainTexture& texture, FILTERSETTINGS* s, bool final, const GrainPreview& preview) {
  SynthesiseGrain(texture, s, GrainTextureSide(preview, final), final, preview);
}

void SynthesiseGrain(CGrainTexture& texture, FILTERSETTINGS* s, int n, bool final, const GrainPreview& preview) {
  if (s == nullptr || s->noiseFilter == nullptr || n < 4 || n > kGrainSide) return;
  const ZPNOISEFILTER* f = s->noiseFilter;
  texture.Allocate();
  const size_t count = static_cast<size_t>(n) * n;
  const bool digitalNoise = f->grainStyle == 1;
  // Every layer starts at zero. Layer 0 is written whole by the last
  // resampling (but for the colour planes of a single channel); layers 2
  // and 3 hold something only in the Digital Noise style.
  ClearLayer(texture, 1, n);
  if (digitalNoise) {
    ClearLayer(texture, 2, n);
    ClearLayer(texture, 3, n);
  }
  if (s->greyscale) ClearLayer(texture, 0, n);
  texture.SetSide(n);

  if (digitalNoise) {
    // Two enlarged sizes of noise from the coarser levels' amounts.
    DensityPasses(n, s, 1, texture, final, preview);
    Resample(n, s->greyscale, 1, 2, texture, 1, texture, 2);
    ClearLayer(texture, 1, n);
    DensityPasses(n, s, 2, texture, final, preview);
    Resample(n, s->greyscale, 1, 2, texture, 1, texture, 3);
    ClearLayer(texture, 1, n);
  }
  DensityPasses(n, s, 0, texture, final, preview);
  if (digitalNoise) {
    for (int p = 0; p < 3; ++p) {
      int32_t* work = texture.Layer(p, 1, n);
      const int32_t* second = texture.Layer(p, 2, n);
      const int32_t* third = texture.Layer(p, 3, n);
      for (size_t i = 0; i < count; ++i) work[i] += second[i] + third[i];
    }
    Resample(n, s->greyscale, 1, 1, texture, 1, texture, 0);
    return;
  }

  // Film grain: the texture is magnified by the film's resolution, the
  // finer the denser the grain.
  const int resolution = std::max(f->resolution, 1200);
  const int magnified = 1200 + (6 - f->grainDensity) * (resolution - 1200) / 6;
  Resample(n, s->greyscale, 1200, magnified, texture, 1, texture, 0);
  if (resolution > 1200) BlendSeam(texture.Layer(0, 0, n), n);

  AddPasses(n, s, {Pass{0, 2, 0}, Pass{0, 2, 1}}, texture.Layer(0, 0, n), texture.Layer(1, 0, n),
            texture.Layer(2, 0, n), final, preview);

  // Smoothing, stronger for stronger grain.
  const int m = std::max<int>(s->grainAmount[0][0], s->grainAmount[0][1]);
  const int u = ((m * 6 / 4) * 192 + 12288) / 256;
  const int planes = s->greyscale ? 1 : 3;
  for (int p = 0; p < planes; ++p) std::memcpy(texture.Layer(p, 1, n), texture.Layer(p, 0, n), sizeof(int32_t) * count);
  InBands(n, [&](int first, int end) {
    for (int p = 0; p < planes; ++p) SmoothTorus(texture.Layer(p, 0, n), texture.Layer(p, 1, n), n, u, first, end);
  });

  // Fine detail on top, sharper for strong grain.
  const int amount = s->grainAmount[0][0];
  const int kind = amount > 19 ? 5 : amount / 4;
  AddPasses(n, s, {Pass{0, kind, 0}, Pass{0, kind, 1}, Pass{0, kind, 2}, Pass{0, kind, 3}},
            texture.Layer(0, 0, n), texture.Layer(1, 0, n), texture.Layer(2, 0, n), final, preview);
}

void PrepareGaussianBlur(GaussianKernel& kernel, float s) {
  std::memset(kernel, 0, sizeof(kernel));
  const int n = static_cast<int>(s);
  if (n + 4 < 0 || !(s > 0.0f)) return;
  const int last = std::min(n + 4, kGaussianKernelSide - 1);
  const double c = 1591.5963711602737 / s;
  for (int i = 0; i <= last; ++i)
    for (int j = 0; j <= last; ++j)
      kernel[i][j] = static_cast<int32_t>(c * std::pow(2.7183, -(i * i + j * j) / (2.0 * s)));
}

}  // namespace Grain
TARVELLO_NS_END
