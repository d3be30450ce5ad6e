// A data provider over an image held in memory, for tests of images, tiles
// and the scheduler: tiles are read from a synthetic source image and saved
// into an output image of the same size, with failures injectable.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "InMemoryProvider.h"

TARVELLO_USING_NS

class FakeImageProvider : public CInMemoryProvider {
 public:
  // Sample c (0..2) of pixel (x, y) of the source image.
  using SourceFn = std::function<int(int x, int y, int c)>;

  FakeImageProvider(int width, int height, bool sixteenBit, SourceFn source)
      : CInMemoryProvider(width, height, sixteenBit), m_Source(std::move(source)),
        m_Output(static_cast<size_t>(width) * height * 3, -1) {}

  bool LoadSourceTile(CImageTile* tile) override {
    ++loads;
    if (failLoadAt.count(tile->GetIndex())) return false;
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const int W = tile->GetWidth(), H = tile->GetHeight();
    const size_t n = static_cast<size_t>(W) * H;
    const bool wide = m_SixteenBit && !tile->GetImage()->IsForced8Bit();
    tile->SetBpp(wide ? 48 : 24);
    if (!data->AllocatePlane(CImagePSTileData::kSource, n * 3 * (wide ? 2 : 1))) return false;
    if (withMask && !data->AllocatePlane(CImagePSTileData::kMask, n)) return false;
    if (!data->AllocatePlane(CImagePSTileData::kColorMask, n)) return false;
    // Opaque, as the host provider leaves it: an engine that writes no
    // output transparency changes nothing.
    std::memset(data->GetColorMaskData(), 255, n);
    const float scale = tile->GetImage()->GetScale();
    const int step = static_cast<int>(1.0f / scale + 0.5f);
    const _RECT o = tile->GetOuterRect();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int sx = (o.left + x) * step + step / 2, sy = (o.top + y) * step + step / 2;
        for (int c = 0; c < 3; ++c) {
          const int v = m_Source(sx, sy, c);
          const size_t i = c * n + static_cast<size_t>(y) * W + x;
          if (wide)
            static_cast<uint16_t*>(data->GetSourceData())[i] = static_cast<uint16_t>(v);
          else
            static_cast<uint8_t*>(data->GetSourceData())[i] = static_cast<uint8_t>(v);
        }
        if (withMask) static_cast<uint8_t*>(data->GetMaskData())[y * W + x] = static_cast<uint8_t>((sx + sy) & 0xFF);
      }
    return true;
  }

  bool SaveTile(CImageTile* tile) override {
    ++saveCalls;
    if (failSaveAt >= 0 && saveCalls > failSaveAt) return false;
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const int W = tile->GetWidth(), H = tile->GetHeight();
    const size_t n = static_cast<size_t>(W) * H;
    const _RECT o = tile->GetOuterRect(), in = tile->GetInnerRect();
    for (int y = in.top; y < in.bottom; ++y)
      for (int x = in.left; x < in.right; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = c * n + static_cast<size_t>(y - o.top) * W + (x - o.left);
          const int v = tile->GetBpp() == 48 ? static_cast<uint16_t*>(data->GetSourceData())[i]
                                             : static_cast<uint8_t*>(data->GetSourceData())[i];
          m_Output[(static_cast<size_t>(y) * m_Width + x) * 3 + c] = v;
        }
    savedTiles.push_back(tile->GetIndex());
    tile->UnloadData();
    return true;
  }

  int Output(int x, int y, int c) const { return m_Output[(static_cast<size_t>(y) * m_Width + x) * 3 + c]; }
  const std::vector<int>& OutputPixels() const { return m_Output; }

  std::set<int> failLoadAt;  // tile indices whose load fails
  int failSaveAt = -1;       // saves after this many succeed fail
  bool withMask = false;
  int loads = 0;
  int saveCalls = 0;
  std::vector<int> savedTiles;

 private:
  SourceFn m_Source;
  std::vector<int> m_Output;
};
