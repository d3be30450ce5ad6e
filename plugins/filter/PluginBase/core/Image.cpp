/*
 * Divides a scaled image into padded tiles, finds the tile at a point, and fills the tiles of a
 * small image by sampling a larger one. Size, scale, tile size and padding are set first;
 * CreateTiles turns them into tile rectangles, and later changes reach the tiles only when it is
 * called again. A cacheable data provider makes and destroys the tile array, so it has to stay the
 * same and stay alive while tiles exist. ScaleFrom allocates on the calling thread, then lets
 * several threads run ScaleTileFrom, which works row by row through ScaleRow.
 */
#include "core/Image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/MPServices.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

CImage::CImage() = default;

CImage& CImage::operator=(const CImage& other) {
  CopyFrom(const_cast<CImage*>(&other));
  return *this;
}

CImage::~CImage() { DeleteTiles(); }

void CImage::SetFilterChanged(bool changed) {
  m_FilterChanged = changed;
  if (!changed) return;
  for (int i = 0; i < m_TileCount; ++i) m_Tiles[i]->SetFilterChanged(true);
}

void CImage::SetSize(int width, int height) {
  m_Width = width;
  m_Height = height;
}

void CImage::SetTileSize(int size, int padding) {
  m_TileSize = size;
  m_TilePadding = padding;
}

int CImage::GetScaledWidth() { return static_cast<int>(static_cast<float>(m_Width) * m_Scale); }
int CImage::GetScaledHeight() { return static_cast<int>(static_cast<float>(m_Height) * m_Scale); }

namespace {

// The column (or row) boundaries of one axis: a remainder smaller than a
// quarter tile is merged into the last tile.
std::vector<std::pair<int, int>> SplitAxis(int length, int tileSize) {
  std::vector<std::pair<int, int>> spans;
  if (length <= 0) return spans;
  const int quarter = tileSize / 4;
  int start = 0;
  int end = 0;
  do {
    end = start + tileSize;
    // With length 1050 and tileSize 256 the quarter is 64: the span from 768 would end at 1024 and
    // leave 26, so it is stretched to 1050. With length 1100 the 76 left over are enough for a
    // span of their own, whose end of 1280 is cut to 1100 because the difference is negative.
    if (length - end < quarter) end = length;
    spans.emplace_back(start, end);
    start = end;
  } while (end < length);
  return spans;
}

CImageCacheableDataProvider* Cacheable(CImageDataProvider* provider) {
  return dynamic_cast<CImageCacheableDataProvider*>(provider);
}

}  // namespace

bool CImage::CreateTiles() {
  DeleteTiles();  // tiles of an earlier geometry
  const int W = GetScaledWidth();
  const int H = GetScaledHeight();
  if (W <= 0 || H <= 0 || m_TileSize < 1) return false;
  if (W > kMaxImageSide || H > kMaxImageSide) return false;

  const auto columns = SplitAxis(W, m_TileSize);
  const auto rows = SplitAxis(H, m_TileSize);
  const int count = static_cast<int>(columns.size() * rows.size());

  CImageTile** tiles = nullptr;
  if (CImageCacheableDataProvider* provider = Cacheable(m_DataProvider)) {
    tiles = provider->CreateTiles(count);
  } else {
    tiles = new CImageTile*[count];
    for (int i = 0; i < count; ++i) tiles[i] = new CImageTile();
  }
  if (!tiles) return false;

  const int P = m_TilePadding;
  int index = 0;
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      CImageTile* tile = tiles[index];
      tile->SetInnerRect(_RECT{column.first, row.first, column.second, row.second});
      // The padding is cut off at the image border: with P = 16 and W = 1000, the column 256 to
      // 512 widens to 240 to 528, while the first column, 0 to 256, becomes 0 to 272.
      tile->SetOuterRect(_RECT{std::max(0, column.first - P), std::max(0, row.first - P),
                               std::min(W, column.second + P), std::min(H, row.second + P)});
      tile->SetImage(this);
      tile->SetIndex(index);
      ++index;
    }
  }
  // The members are set only once every tile is complete, so each earlier return leaves the image
  // without tiles.
  m_Tiles = tiles;
  m_TileCount = count;
  return true;
}

// Must see the same provider as CreateTiles did, since it decides whether the array goes back to
// the provider or is deleted here. A second call finds a null array and only resets the count.
void CImage::DeleteTiles() {
  if (!m_Tiles) {
    m_TileCount = 0;
    return;
  }
  for (int i = 0; i < m_TileCount; ++i) m_Tiles[i]->UnloadData();
  if (CImageCacheableDataProvider* provider = Cacheable(m_DataProvider)) {
    provider->DeleteTiles(m_Tiles, m_TileCount);
  } else {
    for (int i = 0; i < m_TileCount; ++i) delete m_Tiles[i];
    delete[] m_Tiles;
  }
  m_Tiles = nullptr;
  m_TileCount = 0;
}

// Existing tiles, the provider and the changed flag stay untouched, so CreateTiles has to follow
// before the tiles match the new geometry.
void CImage::CopyFrom(CImage* image) {
  if (!image || image == this) return;
  m_Width = image->GetWidth();
  m_Height = image->GetHeight();
  m_TileSize = image->GetTileSize();
  m_TilePadding = image->GetTilePadding();
  m_Scale = image->GetScale();
  m_Forced8Bit = image->IsForced8Bit();
}

// Compares exactly the fields CopyFrom copies, which lets the provider's cache recognise a copy of
// an image by its geometry. The scale is compared without a tolerance.
bool CImage::operator==(const CImage& other) const {
  return m_Width == other.m_Width && m_Height == other.m_Height && m_TileSize == other.m_TileSize &&
         m_TilePadding == other.m_TilePadding && m_Scale == other.m_Scale &&
         m_Forced8Bit == other.m_Forced8Bit;
}

int CImage::GetMaxTileWidth() {
  int result = 0;
  for (int i = 0; i < m_TileCount; ++i) result = std::max(result, m_Tiles[i]->GetWidth());
  return result;
}

int CImage::GetMaxTileHeight() {
  int result = 0;
  for (int i = 0; i < m_TileCount; ++i) result = std::max(result, m_Tiles[i]->GetHeight());
  return result;
}

CImageTile* CImage::GetTileAt(int h, int v, bool alreadyScaled) {
  if (!alreadyScaled) {
    h = static_cast<int>(static_cast<float>(h) * m_Scale);
    v = static_cast<int>(static_cast<float>(v) * m_Scale);
  }
  for (int i = 0; i < m_TileCount; ++i) {
    const _RECT r = m_Tiles[i]->GetInnerRect();
    // Inner rectangles of neighbours share an edge and both ends count as inside, so h = 256
    // between the columns 0 to 256 and 256 to 512 yields the left tile, the one with the lower
    // index.
    if (h >= r.left && h <= r.right && v >= r.top && v <= r.bottom) return m_Tiles[i];
  }
  return nullptr;
}

CImageTile* CImage::GetTile(CDPoint* point, bool alreadyScaled) {
  return point ? GetTileAt(point->h, point->v, alreadyScaled) : nullptr;
}

uint32_t CImage::GetPixel(CDPoint* point, bool alreadyScaled) {
  if (!point) return 0;
  int h = point->h, v = point->v;
  if (!alreadyScaled) {
    h = static_cast<int>(static_cast<float>(h) * m_Scale);
    v = static_cast<int>(static_cast<float>(v) * m_Scale);
  }
  CImageTile* tile = GetTileAt(h, v, true);
  CImageCacheableDataProvider* provider = Cacheable(m_DataProvider);
  if (!tile || !provider) return 0;
  // CDPoint takes v before h. The narrowing to 16 bits loses nothing because a tile was found and
  // CreateTiles keeps both sides at or below kMaxImageSide.
  CDPoint scaled{static_cast<int16_t>(v), static_cast<int16_t>(h)};
  return provider->GetPixel(tile, &scaled);
}

namespace {

// The buffer of one plane of a host tile: 0 colour, 1 mask, 2 transparency,
// 3 colour mask, 4 HSL (never held by host tiles).
uint8_t* PlaneBuffer(CImageTile* tile, int plane) {
  auto* data = dynamic_cast<CImagePSTileData*>(tile->GetData());
  if (!data) return nullptr;
  switch (plane) {
    case 0: return static_cast<uint8_t*>(data->GetSourceData());
    case 1: return static_cast<uint8_t*>(data->GetMaskData());
    case 2: return static_cast<uint8_t*>(data->GetTransData());
    case 3: return static_cast<uint8_t*>(data->GetColorMaskData());
    default: return nullptr;
  }
}

bool IsWide(int bpp) { return bpp == 48 || bpp == 16; }
bool IsColour(int bpp) { return bpp == 24 || bpp == 48; }

}  // namespace

namespace {
// Threads that fill the tiles of a scaled copy together.
constexpr int kMaxScaleThreads = 8;
}  // namespace

// The tiles of both images must exist, and those of the source must hold their samples. The first
// source tile stands for the rest: its depth, colour mode and set of planes are used for every
// destination tile.
bool CImage::ScaleFrom(CImage* source) {
  if (!source || source->GetTileCount() == 0 || m_TileCount == 0) return false;
  CImageTile* first = source->GetTile(0);
  const int bpp = first->GetBpp();
  // Decimation keeps the samples' colour space: a tile of Lab samples must
  // be filtered as Lab at every scale.
  const bool lab = first->IsLABMode();
  const int bytesPerPixel = IsWide(bpp) ? 6 : 3;
  bool hasPlane[4] = {true, false, false, false};
  for (int plane = 1; plane <= 3; ++plane) hasPlane[plane] = PlaneBuffer(first, plane) != nullptr;

  // The buffers come from the allocator on this thread ...
  for (int i = 0; i < m_TileCount; ++i) {
    CImageTile* tile = m_Tiles[i];
    auto* data = dynamic_cast<CImagePSTileData*>(tile->GetData());
    if (!data) return false;
    tile->SetBpp(bpp);
    tile->SetLABMode(lab);
    const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
    // A buffer left from an earlier fill is used again, so it must already have room for pixels *
    // bytesPerPixel bytes.
    if (!data->GetSourceData() && !data->AllocatePlane(CImagePSTileData::kSource, pixels * bytesPerPixel))
      return false;
    for (int plane = 1; plane <= 3; ++plane) {
      const auto which = static_cast<CImagePSTileData::Plane>(plane);
      if (hasPlane[plane] && !data->GetPlane(which) && !data->AllocatePlane(which, pixels)) return false;
    }
  }
  // ... and the tiles are filled on several threads at once: each writes
  // its own buffers and only reads the source's.
  std::atomic<int> next{0};
  auto fill = [&] {
    // next++ hands out each index once, so no two threads write the same tile.
    for (int i = next++; i < m_TileCount; i = next++) {
      CImageTile* tile = m_Tiles[i];
      auto* data = static_cast<CImagePSTileData*>(tile->GetData());
      const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
      std::memset(data->GetSourceData(), 0, pixels * bytesPerPixel);
      ScaleTileFrom(tile, source, 0);
      for (int plane = 1; plane <= 3; ++plane) {
        if (!hasPlane[plane]) continue;
        std::memset(data->GetPlane(static_cast<CImagePSTileData::Plane>(plane)), 0, pixels);
        ScaleTileFrom(tile, source, plane);
      }
    }
  };
  // The calling thread fills tiles as well, hence the minus one: 12 processors and 5 tiles give 4
  // helpers, and a single tile gives none.
  const int helpers = std::min(std::min(MPProcessors(), kMaxScaleThreads), m_TileCount) - 1;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(std::max(helpers, 0)));
  for (int t = 0; t < helpers; ++t) threads.emplace_back(fill);
  fill();
  // The threads use locals of this function by reference, so they must end before it returns.
  for (std::thread& t : threads) t.join();
  return true;
}

namespace {

// Where the channels of a pixel lie in a plane-0 buffer, in samples.
struct ChannelLayout {
  int offset[3] = {0, 0, 0};
  int step = 1;
  int channels = 1;
};

ChannelLayout LayoutOf(CImageTile* tile, int plane) {
  ChannelLayout layout;
  if (plane == 0 && IsColour(tile->GetBpp())) {
    layout.channels = 3;
    int r = 0, g = 0, b = 0, step = 1;
    tile->GetColorElementOffset(r, g, b, step);
    layout.offset[0] = r;
    layout.offset[1] = g;
    layout.offset[2] = b;
    layout.step = step;
  }
  return layout;
}

// One destination row: each sample (sx, y's source row) read from the
// source tile that holds it, kept while the samples stay inside its outer
// rectangle.
template <typename Sample>
bool ScaleRow(CImage* source, int plane, int s, int sy, int left, int width, const ChannelLayout& dl, Sample* dst,
              int rowStart) {
  CImageTile* from = nullptr;
  const Sample* src = nullptr;
  _RECT so{0, 0, 0, 0};
  int fw = 0;
  int sourceRow = 0;
  const Sample* channel[3] = {nullptr, nullptr, nullptr};
  int step = 1;
  for (int x = 0; x < width; ++x) {
    const int X = x + left;
    // The sample is taken from the middle of an s by s block, while the tile is looked up by the
    // block's first corner: with s = 4 and X = 10 that is sx = 42 and a lookup at 40.
    const int sx = s * X + s / 2;
    if (!from || sx < so.left || sx >= so.right || sy < so.top || sy >= so.bottom) {
      from = source->GetTileAt(s * X, sy - s / 2, true);
      if (!from) continue;  // outside the source image: stays zero
      src = reinterpret_cast<const Sample*>(PlaneBuffer(from, plane));
      if (!src) return false;
      const ChannelLayout sl = LayoutOf(from, plane);
      so = from->GetOuterRect();
      fw = from->GetWidth();
      const int fh = from->GetHeight();
      // This clamp and the one on sx are needed because the tile found by the block's corner may
      // end before the block's middle; the nearest sample inside its buffer is then used.
      sourceRow = std::min(std::max(sy - so.top, 0), fh - 1) * fw;
      for (int c = 0; c < dl.channels; ++c) channel[c] = src + sl.offset[c < sl.channels ? c : sl.channels - 1];
      step = sl.step;
    }
    const int si = sourceRow + std::min(std::max(sx - so.left, 0), fw - 1);
    const int di = rowStart + x;
    // Offsets and steps count samples, so the same line serves interleaved and planar buffers:
    // with offset 1 and step 3, pixel 5 lies at 1 + 5 * 3 = 16, while step 1 with a plane-sized
    // offset walks through one plane.
    for (int c = 0; c < dl.channels; ++c) dst[dl.offset[c] + di * dl.step] = channel[c][si * step];
  }
  return true;
}

}  // namespace

void CImage::ScaleTileFrom(CImageTile* tile, CImage* source, int plane) {
  if (!tile || !source || plane < 0 || plane > 3) return;
  uint8_t* dst = PlaneBuffer(tile, plane);
  if (!dst) return;
  const double ratio = static_cast<double>(source->GetScale()) / static_cast<double>(m_Scale);
  // Rounded to the nearest whole step, so a ratio that float scales turn into 3.9999 still gives
  // 4. A ratio below 0.5 gives 0 and leaves the tile as it is.
  const int s = static_cast<int>(std::floor(ratio + 0.5));
  if (s < 1) return;
  const bool wide = plane == 0 && IsWide(tile->GetBpp());
  const ChannelLayout dl = LayoutOf(tile, plane);

  const _RECT outer = tile->GetOuterRect();
  const int W = tile->GetWidth();
  const int H = tile->GetHeight();
  for (int y = 0; y < H; ++y) {
    const int sy = s * (y + outer.top) + s / 2;
    // A source tile without the plane's buffer ends the tile.
    const bool filled = wide ? ScaleRow(source, plane, s, sy, outer.left, W, dl, reinterpret_cast<uint16_t*>(dst), y * W)
                             : ScaleRow(source, plane, s, sy, outer.left, W, dl, dst, y * W);
    if (!filled) return;
  }
}

TARVELLO_NS_END
