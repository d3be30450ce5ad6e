#include "LuminanceHistogram.h"

#include <algorithm>
#include <vector>

#include "core/HostSuites.h"
#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/ImageTile.h"
#include "tvsdk/ColorSpaceSuite.h"

TARVELLO_NS_BEGIN
namespace Grain {

void CLuminanceHistogram::Reset() {
  std::fill(m_Counts, m_Counts + kBins, 0);
  m_Built = false;
}

int64_t CLuminanceHistogram::GetMaxCount() const { return *std::max_element(m_Counts, m_Counts + kBins); }

int CLuminanceHistogram::BarHeight(int64_t count, int64_t maxCount, int height) {
  if (maxCount <= 0 || count <= 0 || height <= 0) return 0;
  return static_cast<int>(std::min(count, maxCount) * height / maxCount);
}

bool CLuminanceHistogram::Build(CImageCacheableDataProvider* provider) {
  if (m_Built) return true;
  Reset();
  if (provider == nullptr) return false;
  const int width = provider->GetImageWidth();
  const int height = provider->GetImageHeight();
  if (width <= 0 || height <= 0) {
    m_Built = true;
    return true;
  }
  // Tiles without padding, 8 bits per sample whatever the host's depth.
  CImage image;
  image.SetSize(width, height);
  image.SetTileSize(kTileSide, 0);
  image.SetForced8Bit(true);
  image.SetDataProvider(provider);
  if (!image.CreateTiles()) return false;

  std::vector<uint8_t> colours(static_cast<size_t>(kBatch) * 4, 0);
  const HostColorSpaceSuite* suite = nullptr;
  for (int t = 0; t < image.GetTileCount(); ++t) {
    CImageTile* tile = image.GetTile(t);
    tile->UnloadData();
    if (!tile->LoadData()) {
      Reset();
      return false;
    }
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const auto* samples = static_cast<const uint8_t*>(data->GetSourceData());
    const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
    if (tile->IsLABMode()) {
      for (size_t i = 0; i < pixels; ++i) ++m_Counts[samples[i]];
    } else {
      if (suite == nullptr) suite = sPSColor.Get();
      const size_t g = static_cast<size_t>(provider->GetGColorOffset(tile));
      const size_t b = static_cast<size_t>(provider->GetBColorOffset(tile));
      for (size_t start = 0; start < pixels; start += kBatch) {
        const size_t count = std::min<size_t>(kBatch, pixels - start);
        for (size_t i = 0; i < count; ++i) {
          const size_t p = start + i;
          colours[i * 4 + 1] = samples[p];
          colours[i * 4 + 2] = samples[g + p];
          colours[i * 4 + 3] = samples[b + p];
        }
        suite->Convert8(kHostColorSpaceRGB, kHostColorSpaceLab, colours.data(), static_cast<int16_t>(count));
        for (size_t i = 0; i < count; ++i) ++m_Counts[colours[i * 4 + 1]];
      }
    }
    tile->UnloadData();
  }
  m_Built = true;
  return true;
}

}  // namespace Grain
TARVELLO_NS_END
