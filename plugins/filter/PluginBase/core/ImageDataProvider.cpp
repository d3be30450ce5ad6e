#include "core/ImageDataProvider.h"

TARVELLO_NS_BEGIN

CImageCacheableDataProvider::~CImageCacheableDataProvider() = default;

CCacheImage* CImageCacheableDataProvider::FindCachedImage(CImage* image) {
  if (!image) return nullptr;
  for (CCacheImage& copy : m_Cache)
    if (copy == *image) return &copy;
  return nullptr;
}

bool CImageCacheableDataProvider::IsImageCached(CImage* image) { return FindCachedImage(image) != nullptr; }

bool CImageCacheableDataProvider::CacheImage(CImage* image, bool transient) {
  if (!image) return false;
  if (IsImageCached(image)) return true;

  m_Cache.emplace_front();
  auto removeCopy = [this]() { m_Cache.pop_front(); };
  CCacheImage& copy = m_Cache.front();
  copy.CopyFrom(image);
  copy.SetTransient(transient);
  copy.SetDataProvider(this);
  if (!copy.CreateTiles()) {
    removeCopy();
    return false;
  }

  if (image->GetScale() < 1.0f) {
    // Decimate from the full-size copy of the same depth, else from any
    // larger one; copies emptied by ClearCache cannot serve.
    CCacheImage* source = nullptr;
    for (CCacheImage& other : m_Cache) {
      if (&other == &copy || other.GetTileCount() == 0) continue;
      if (other.GetScale() == 1.0f && other.IsForced8Bit() == image->IsForced8Bit()) {
        source = &other;
        break;
      }
    }
    if (!source) {
      for (CCacheImage& other : m_Cache) {
        if (&other == &copy || other.GetTileCount() == 0) continue;
        if (other.GetScale() > image->GetScale() && other.IsForced8Bit() == image->IsForced8Bit()) {
          source = &other;
          break;
        }
      }
    }
    if (source) {
      if (copy.ScaleFrom(source)) return true;
      removeCopy();
      return false;
    }
  }

  for (int i = 0; i < copy.GetTileCount(); ++i) {
    if (!LoadSourceTile(copy.GetTile(i))) {
      removeCopy();
      return false;
    }
  }
  return true;
}

bool CImageCacheableDataProvider::UncacheImage(CImage* image) {
  if (!image) {
    m_Cache.clear();
    return true;
  }
  for (auto it = m_Cache.begin(); it != m_Cache.end(); ++it) {
    if (*it == *image) {
      m_Cache.erase(it);
      return true;
    }
  }
  return false;
}

void CImageCacheableDataProvider::ClearCache() {
  for (CCacheImage& copy : m_Cache) copy.DeleteTiles();
}

TARVELLO_NS_END
