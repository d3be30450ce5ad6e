// What every data provider over an image held in memory shares: tiles of the
// host's planar kind on one allocator, three planes one after the other in a
// tile, the image's size and depth, and no drawing.
#pragma once

#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/MemoryAllocator.h"

TARVELLO_NS_BEGIN

class CInMemoryProvider : public CImageCacheableDataProvider {
 public:
  CInMemoryProvider(int width, int height, bool sixteenBit)
      : m_Width(width), m_Height(height), m_SixteenBit(sixteenBit) {}
  ~CInMemoryProvider() override {
    ClearCache();
    m_Cache.clear();
  }

  CImageTile** CreateTiles(int count) override {
    auto** tiles = new CImageTile*[count];
    for (int i = 0; i < count; ++i) tiles[i] = new CImagePSTile(&m_Allocator);
    return tiles;
  }
  void DeleteTiles(CImageTile** tiles, int count) override {
    for (int i = 0; i < count; ++i) delete tiles[i];
    delete[] tiles;
  }
  bool InitCache() override { return true; }
  bool LoadTile(CImageTile* tile) override { return LoadSourceTile(tile); }

  void DisplayTile(MacControlDC*, CImageTile*, CDPointF*, double, bool, CDRect*) override {}
  bool CanDisplayTile(CImageTile*) override { return false; }
  void UndisplayTile(MacControlDC*, CImageTile*) override {}
  uint32_t GetPixel(CImageTile*, CDPoint*) override { return 0; }
  void GetImageCenter(CImage*, CDPoint*) override {}
  int GetRColorOffset(CImageTile*) override { return 0; }
  int GetGColorOffset(CImageTile* t) override { return t->GetWidth() * t->GetHeight(); }
  int GetBColorOffset(CImageTile* t) override { return 2 * t->GetWidth() * t->GetHeight(); }
  int GetImageWidth() override { return m_Width; }
  int GetImageHeight() override { return m_Height; }
  int GetImageBPP() override { return m_SixteenBit ? 48 : 24; }
  bool IsTransparencyAvailable() override { return false; }

  CGenericMemoryAllocator* Allocator() { return &m_Allocator; }

 protected:
  int m_Width, m_Height;
  bool m_SixteenBit;
  CGenericMemoryAllocator m_Allocator;
};

TARVELLO_NS_END
