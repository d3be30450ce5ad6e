// A data provider that serves the tiles of a synthetic photograph the way
// the host does (planar samples, 16-bit on 0..65535) and writes filtered
// tiles into a separate output image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Image.h"
#include "core/tests/InMemoryProvider.h"
#include "engine/ColorTables.h"
#include "engine/ImageZPFilter.h"
#include "SyntheticPhoto.h"

namespace bench {

TARVELLO_USING_NS

// The colour conversion tables, built for as long as the object lives.
struct ColorTablesScope {
  ColorTablesScope() { CreateLAB2YCrCbCTables(false); }
  ~ColorTablesScope() { DeleteLAB2YCrCbCTables(); }
};

// Serves tiles of a SourceImage and collects the filtered inner rectangles.
class BenchProvider : public CInMemoryProvider {
 public:
  explicit BenchProvider(const SourceImage& source)
      : CInMemoryProvider(source.width, source.height, source.sixteen), m_source(source) {}

  void KeepOutput(bool keep) {
    if (!keep) {
      m_out8.clear();
      m_out16.clear();
      return;
    }
    const size_t n = static_cast<size_t>(m_source.width) * m_source.height * 3;
    if (m_source.sixteen) {
      m_out16.assign(n, 0);
    } else {
      m_out8.assign(n, 0);
    }
  }

  bool LoadSourceTile(CImageTile* tile) override {
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const int w = tile->GetWidth();
    const int h = tile->GetHeight();
    const size_t n = static_cast<size_t>(w) * h;
    const bool sixteen = m_source.sixteen;
    tile->SetBpp(sixteen ? 48 : 24);
    if (!data->AllocatePlane(CImagePSTileData::kSource, n * 3 * (sixteen ? 2 : 1))) return false;
    if (!data->AllocatePlane(CImagePSTileData::kColorMask, n)) return false;
    const _RECT o = tile->GetOuterRect();
    if (sixteen) {
      Deinterleave(m_source.px16.data(), static_cast<uint16_t*>(data->GetSourceData()), o, w, h);
    } else {
      Deinterleave(m_source.px8.data(), static_cast<uint8_t*>(data->GetSourceData()), o, w, h);
    }
    return true;
  }

  bool SaveTile(CImageTile* tile) override {
    if (m_out8.empty() && m_out16.empty()) {
      tile->UnloadData();
      return true;
    }
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const int w = tile->GetWidth();
    const size_t n = static_cast<size_t>(w) * tile->GetHeight();
    const _RECT o = tile->GetOuterRect();
    const _RECT in = tile->GetInnerRect();
    if (m_source.sixteen) {
      Interleave(static_cast<const uint16_t*>(data->GetSourceData()), m_out16.data(), o, in, w, n);
    } else {
      Interleave(static_cast<const uint8_t*>(data->GetSourceData()), m_out8.data(), o, in, w, n);
    }
    tile->UnloadData();
    return true;
  }

  const std::vector<uint8_t>& Output8() const { return m_out8; }

 private:
  // Interleaved image rows into the tile's three planes.
  template <typename T>
  void Deinterleave(const T* image, T* planes, const _RECT& o, int w, int h) const {
    const size_t n = static_cast<size_t>(w) * h;
    for (int y = 0; y < h; ++y) {
      const T* src = image + (static_cast<size_t>(o.top + y) * m_source.width + o.left) * 3;
      T* r = planes + static_cast<size_t>(y) * w;
      T* g = r + n;
      T* b = g + n;
      for (int x = 0; x < w; ++x) {
        r[x] = src[3 * x];
        g[x] = src[3 * x + 1];
        b[x] = src[3 * x + 2];
      }
    }
  }

  // The tile's inner rectangle back into the interleaved output image.
  template <typename T>
  void Interleave(const T* planes, T* image, const _RECT& o, const _RECT& in, int w,
                  size_t n) const {
    for (int y = in.top; y < in.bottom; ++y) {
      const size_t row = static_cast<size_t>(y - o.top) * w + (in.left - o.left);
      const T* r = planes + row;
      const T* g = r + n;
      const T* b = g + n;
      T* dst = image + (static_cast<size_t>(y) * m_source.width + in.left) * 3;
      for (int x = 0; x < in.right - in.left; ++x) {
        dst[3 * x] = r[x];
        dst[3 * x + 1] = g[x];
        dst[3 * x + 2] = b[x];
      }
    }
  }

 public:
  const std::vector<uint16_t>& Output16() const { return m_out16; }

 private:
  const SourceImage& m_source;
  std::vector<uint8_t> m_out8;
  std::vector<uint16_t> m_out16;
};

// The final apply: the whole image in 600-pixel tiles with 92 pixels of
// padding through the noise filter's scheduler, on `tasks` tasks.
inline void FilterWholeImage(BenchProvider& provider, ZPNOISEPROFILE* profile, CImageFilterValueProvider* definitions,
                             CValueDataList* parameters, int tasks) {
  CImage image;
  image.SetSize(provider.GetImageWidth(), provider.GetImageHeight());
  image.SetTileSize(600, 92);
  image.SetDataProvider(&provider);
  image.CreateTiles();
  CImageZPFilter filter;
  filter.SetProfile(profile);
  filter.SetValueProvider(definitions);
  filter.Init(tasks);
  filter.SetFilterParam(parameters);
  for (int i = 0; i < image.GetTileCount(); ++i) filter.AddTile(image.GetTile(i), true, nullptr);
  filter.StartFilter(true, &image);
  image.DeleteTiles();
}

}  // namespace bench
