// Tiles of the host data provider and their buffers.
//
// For a tile of outer size W x H the buffers are: the colour samples (three
// planes one after the other, W x H samples each, 8-bit for a 24-bit tile,
// 16-bit 0..65535 for a 48-bit tile), the host's selection mask, the layer's
// transparency and the colour mask (the engine's output transparency), each
// W x H bytes with 255 meaning selected or opaque, and the tile's rendered
// display context. Every buffer comes from the application's allocator.
#pragma once

#include <cstddef>

#include "core/FrameworkNamespace.h"
#include "core/ImageTile.h"

TARVELLO_NS_BEGIN

class CGenericMemoryAllocator;

class CImagePSTileData : public CImageTileData {
 public:
  enum Plane { kSource = 0, kMask = 1, kTrans = 2, kColorMask = 3, kPlaneCount = 4 };

  explicit CImagePSTileData(CGenericMemoryAllocator* allocator);
  // Frees every buffer still held.
  ~CImagePSTileData() override;

  virtual void* GetSourceData() { return m_Planes[kSource]; }
  virtual void* GetMaskData() { return m_Planes[kMask]; }
  virtual void* GetTransData() { return m_Planes[kTrans]; }
  virtual void* GetColorMaskData() { return m_Planes[kColorMask]; }
  // The output transparency is the colour-mask buffer.
  virtual void* GetOutTransData() { return m_Planes[kColorMask]; }
  virtual void* GetHSLData() { return nullptr; }
  virtual void SetSourceData(void* data) { m_Planes[kSource] = data; }
  virtual void SetMaskData(void* data) { m_Planes[kMask] = data; }
  virtual void SetTransData(void* data) { m_Planes[kTrans] = data; }
  virtual void SetColorMaskData(void* data) { m_Planes[kColorMask] = data; }
  // Frees the colour-mask buffer and stores data in its place.
  virtual void SetOutTransData(void* data);
  virtual void SetHSLData(void* data) { (void)data; }
  virtual void* GetDisplayData() { return m_DisplayData; }
  virtual void** GetDisplayDataPtr() { return &m_DisplayData; }
  virtual void SetDisplayData(void* data) { m_DisplayData = data; }
  // How the display context was rendered: from the cached copy's samples,
  // reduced by a whole factor (1: the whole tile at full size), or from the
  // tile's own samples at full size (factor 1, not from the cache).
  int GetDisplayReduction() const { return m_DisplayReduction; }
  bool IsDisplayFromCache() const { return m_DisplayFromCache; }
  void SetDisplayRendering(int reduction, bool fromCache) {
    m_DisplayReduction = reduction;
    m_DisplayFromCache = fromCache;
  }
  // A rendering of newly filtered samples made ahead, shown at the next
  // redraw of the tile.
  void* GetPendingDisplayData() { return m_PendingDisplayData; }
  void SetPendingDisplayData(void* data) { m_PendingDisplayData = data; }
  virtual void** GetSourceDataPtr() { return &m_Planes[kSource]; }
  virtual void** GetMaskDataPtr() { return &m_Planes[kMask]; }
  virtual void** GetTransDataPtr() { return &m_Planes[kTrans]; }
  virtual void** GetColorMaskDataPtr() { return &m_Planes[kColorMask]; }

  void* GetPlane(Plane plane) { return m_Planes[plane]; }
  // Replaces the plane by a new buffer of `bytes` bytes from the allocator.
  // False, with the plane empty, when the allocation fails.
  bool AllocatePlane(Plane plane, size_t bytes);
  void FreePlane(Plane plane);
  // Hands a buffer over without freeing it: Detach empties the plane and
  // returns its buffer; Attach frees the plane's buffer and takes `buffer`,
  // which must come from the same allocator.
  void* DetachPlane(Plane plane);
  void AttachPlane(Plane plane, void* buffer);
  // Frees the four pixel buffers (the display context stays).
  void FreePlanes();
  CGenericMemoryAllocator* GetAllocator() { return m_Allocator; }

 private:
  CGenericMemoryAllocator* m_Allocator;
  void* m_Planes[kPlaneCount] = {nullptr, nullptr, nullptr, nullptr};
  void* m_DisplayData = nullptr;
  int m_DisplayReduction = 1;
  bool m_DisplayFromCache = false;
  void* m_PendingDisplayData = nullptr;
};

// A tile of the host provider: planar colour, buffers in CImagePSTileData.
class CImagePSTile : public CImageTile {
 public:
  explicit CImagePSTile(CGenericMemoryAllocator* allocator);
  // Deletes the tile data object (UnloadData has released the buffers).
  ~CImagePSTile() override;

  // The owning image's provider loads the tile; false without one.
  bool LoadData() override;
  // Frees the source, mask, transparency and colour-mask buffers.
  void UnloadData() override;

  CImagePSTileData* GetPSData() { return static_cast<CImagePSTileData*>(GetData()); }
};

TARVELLO_NS_END
