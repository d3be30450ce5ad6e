/*
 * Keeps a list of image copies, matched by their geometry, whose tiles are loaded from the source
 * or decimated from a larger copy. New copies go to the front, and the list does not move its
 * elements, which the raw pointer m_OnFirstUse depends on. That pointer marks a copy whose tiles
 * exist but hold no samples yet. FindCachedImage fills it when it is asked for, CacheImage when it
 * may serve as a source, and whatever removes or empties the copy must clear the pointer.
 */
#include "core/ImageDataProvider.h"

TARVELLO_NS_BEGIN

CImageCacheableDataProvider::~CImageCacheableDataProvider() = default;

CCacheImage* CImageCacheableDataProvider::FindCachedImage(CImage* image) {
  if (!image) return nullptr;
  for (CCacheImage& copy : m_Cache) {
    if (!(copy == *image)) continue;
    if (&copy != m_OnFirstUse) return &copy;
    FillCopyOnFirstUse();
    // A failed fill removed the copy: look again without it.
    return FindCachedImage(image);
  }
  return nullptr;
}

bool CImageCacheableDataProvider::CacheImageOnFirstUse(CImage* image) {
  if (!image) return false;
  if (IsImageCached(image)) return true;
  m_Cache.emplace_front();
  CCacheImage& copy = m_Cache.front();
  copy.CopyFrom(image);
  copy.SetDataProvider(this);
  if (!copy.CreateTiles()) {
    m_Cache.pop_front();
    return false;
  }
  m_OnFirstUse = &copy;
  return true;
}

void CImageCacheableDataProvider::RemoveCopy(CCacheImage* copy) {
  for (auto it = m_Cache.begin(); it != m_Cache.end(); ++it) {
    if (&*it != copy) continue;
    it->DeleteTiles();
    m_Cache.erase(it);
    return;
  }
}

void CImageCacheableDataProvider::FillCopyOnFirstUse() {
  CCacheImage* copy = m_OnFirstUse;
  if (!copy) return;
  // Cleared before loading, so that a failed fill leaves no pointer to an erased copy and a lookup
  // made during the load does not start it again.
  m_OnFirstUse = nullptr;
  try {
    for (int i = 0; i < copy->GetTileCount(); ++i) {
      if (!LoadSourceTile(copy->GetTile(i))) {
        RemoveCopy(copy);
        return;
      }
    }
  } catch (...) {
    RemoveCopy(copy);
    throw;
  }
}

// Not a plain query: a copy still waiting for its samples is loaded by the lookup.
bool CImageCacheableDataProvider::IsImageCached(CImage* image) { return FindCachedImage(image) != nullptr; }

bool CImageCacheableDataProvider::CacheImage(CImage* image, bool transient) {
  if (!image) return false;
  if (IsImageCached(image)) return true;

  m_Cache.emplace_front();
  // Relies on the new copy staying at the front: filling the waiting copy may erase an element,
  // but nothing may be added before this runs.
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
    // A waiting copy has tiles but no samples, so it would pass the tile count test below and be
    // decimated as if it were filled.
    if (m_OnFirstUse && m_OnFirstUse->GetScale() > image->GetScale() &&
        m_OnFirstUse->IsForced8Bit() == image->IsForced8Bit())
      FillCopyOnFirstUse();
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
    m_OnFirstUse = nullptr;
    m_Cache.clear();
    return true;
  }
  // Searched directly, because FindCachedImage would load a waiting copy just to have it erased.
  for (auto it = m_Cache.begin(); it != m_Cache.end(); ++it) {
    if (*it == *image) {
      if (&*it == m_OnFirstUse) m_OnFirstUse = nullptr;
      m_Cache.erase(it);
      return true;
    }
  }
  return false;
}

void CImageCacheableDataProvider::ClearCache() {
  // A copy not read yet stays listed without tiles, like the others.
  m_OnFirstUse = nullptr;
  for (CCacheImage& copy : m_Cache) copy.DeleteTiles();
}

TARVELLO_NS_END
