// The grain texture: three tileable square planes of signed offsets (Y, Cr,
// Cb on the engine's 8-bit scale) synthesised from seeded noise in several
// sizes and layers, magnified by the film resolution and smoothed. The
// texture is built on the main thread once for a batch of tiles and only
// read while their tasks run; the pixel (x, y) of the image reads it at
// (x mod N) + (y mod N) * N, so the grain runs on from one tile into the
// next.
//
// Every noise pass seeds a generator of its own with the C library's
// algorithm, so a texture depends on its settings alone: never on the task
// count, the order of tiles or any other use of random numbers.
#pragma once

#include <cstdint>
#include <memory>

#include "GrainRecords.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN
namespace Grain {

// Side of the full texture and of the reduced one of fast previews.
constexpr int kGrainSide = 1024;
constexpr int kReducedGrainSide = 512;
// Layers of every plane: 0 the finished texture, 1 the work layer, 2 and 3
// the enlarged extra sizes of the Digital Noise style.
constexpr int kGrainLayers = 4;

// What a synthesis reads of the preview: whether it is a fast preview, and
// the zoom class of the view (100, 50 or 25).
struct GrainPreview {
  bool fastPreview = true;
  int viewZoom = 100;
};

// The zoom class of a preview at `zoom` percent: 100 above 50 %, 50 above
// 25 %, else 25.
int ViewZoomClass(float zoom);
// Side of the texture a run synthesises: the reduced one for a fast
// preview below 100 % that is not the final apply.
int GrainTextureSide(const GrainPreview& preview, bool final);
// How much smaller the noise shifts of a pass are: 2 for a fast preview at
// 25 %, 1 at 50 %, 0 otherwise and for the final apply.
int GrainShiftDrop(const GrainPreview& preview, bool final);

// The three planes of four layers each (N x N values per layer, layer k
// from element k N^2), allocated on first use.
class CGrainTexture {
 public:
  CGrainTexture() = default;
  CGrainTexture(const CGrainTexture&) = delete;
  CGrainTexture& operator=(const CGrainTexture&) = delete;

  // Allocates the planes (16 MiB each) unless they are; throws
  // std::bad_alloc.
  void Allocate();
  bool IsAllocated() const { return m_Y != nullptr; }
  // Plane 0 Y, 1 Cr, 2 Cb at layer `layer` for a texture of side n.
  int32_t* Layer(int plane, int layer, int n);
  const int32_t* Layer(int plane, int layer, int n) const;

  // Side of the finished texture in layer 0; 0 before the first synthesis.
  int GetSide() const { return m_Side; }
  void SetSide(int side) { m_Side = side; }


 private:
  std::unique_ptr<int32_t[]> m_Y;
  std::unique_ptr<int32_t[]> m_Cr;
  std::unique_ptr<int32_t[]> m_Cb;
  int m_Side = 0;
};

// Synthesises the texture for the settings into layer 0 of the planes
// (allocating them when needed). Does nothing without a grain record.
void PrepareGrain(CGrainTexture& texture, FILTERSETTINGS* settings, bool final,
                  const GrainPreview& preview);
// The synthesis for a texture of side n (4..1024).
void SynthesiseGrain(CGrainTexture& texture, FILTERSETTINGS* settings, int n, bool final,
                     const GrainPreview& preview);

// One seeded noise pass added to three n x n planes: level `layer`'s
// amounts, the pass's kind and number choose seed and strength.
void AddFineGrain(int n, FILTERSETTINGS* settings, int layer, int kind, int32_t* y, int32_t* cr,
                  int32_t* cb, int pass, bool final, const GrainPreview& preview);
// The same pass over rows firstRow..endRow (exclusive) only: the numbers
// of those rows, as the whole pass draws them.
void AddFineGrainRows(int n, FILTERSETTINGS* settings, int layer, int kind, int32_t* y, int32_t* cr, int32_t* cb,
                      int pass, bool final, const GrainPreview& preview, int firstRow, int endRow);

// Side of the Gaussian kernel table of the image blur.
constexpr int kGaussianKernelSide = 128;
using GaussianKernel = int32_t[kGaussianKernelSide][kGaussianKernelSide];
// Fills one quadrant (centre at [0][0]) of the Gaussian of the variance s,
// offsets 0..int(s) + 4 in both directions (kept inside the table), scaled
// to 10000 / (2 pi s) at the centre; every other entry is 0.
void PrepareGaussianBlur(GaussianKernel& kernel, float s);

}  // namespace Grain
TARVELLO_NS_END
