// One view of the host's image (the whole image for the final apply, a scaled
// copy for a preview, the navigator's thumbnail), cut into padded tiles. An
// image holds no pixels itself: its data provider creates the tile objects and
// fills and writes back their buffers.
#pragma once

#include <cstdint>

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"
#include "core/ImageTile.h"

TARVELLO_NS_BEGIN

class CImageDataProvider;
struct CDPoint;

// Tile coordinates are kept below the signed 16-bit limit: larger scaled
// images are refused instead of being cut into tiles.
constexpr int kMaxImageSide = 32767;

class CImage {
 public:
  CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage& other);  // CopyFrom

  virtual int GetWidth() { return m_Width; }
  virtual int* GetWidthPtr() { return &m_Width; }
  virtual void SetWidth(int width) { m_Width = width; }
  virtual int GetHeight() { return m_Height; }
  virtual int* GetHeightPtr() { return &m_Height; }
  virtual void SetHeight(int height) { m_Height = height; }
  virtual int GetTileCount() { return m_TileCount; }
  virtual int* GetTileCountPtr() { return &m_TileCount; }
  virtual void SetTileCount(int count) { m_TileCount = count; }
  virtual int GetTileSize() { return m_TileSize; }
  virtual int* GetTileSizePtr() { return &m_TileSize; }
  virtual void SetTileSize(int size) { m_TileSize = size; }
  virtual int GetTilePadding() { return m_TilePadding; }
  virtual int* GetTilePaddingPtr() { return &m_TilePadding; }
  virtual void SetTilePadding(int padding) { m_TilePadding = padding; }
  virtual float GetScale() { return m_Scale; }
  virtual float* GetScalePtr() { return &m_Scale; }
  virtual void SetScale(float scale) { m_Scale = scale; }
  virtual bool IsForced8Bit() { return m_Forced8Bit; }
  virtual void SetForced8Bit(bool forced) { m_Forced8Bit = forced; }
  // The tile array (one pointer per tile, in index order); null without tiles.
  virtual CImageTile** GetTiles() { return m_Tiles; }
  virtual void SetTiles(CImageTile** tiles) { m_Tiles = tiles; }
  virtual CImageDataProvider* GetDataProvider() { return m_DataProvider; }
  virtual void SetDataProvider(CImageDataProvider* provider) { m_DataProvider = provider; }
  virtual bool IsFilterChanged() { return m_FilterChanged; }
  // Stores the flag; true also marks every tile changed.
  virtual void SetFilterChanged(bool changed);
  virtual ~CImage();

  virtual void SetSize(int width, int height);
  virtual void SetTileSize(int size, int padding);

  // Cuts the scaled image into padded tiles (tiles it had are deleted
  // first). Returns false, leaving no tiles, for an empty image, a tile size below 1
  // or a scaled side beyond kMaxImageSide.
  virtual bool CreateTiles();
  virtual void DeleteTiles();
  virtual CImageTile* GetTile(int index) { return m_Tiles[index]; }
  virtual float GetScalePerc() { return m_Scale * 100.0f; }
  // Copies the geometry: size, tile size, padding, scale, forced 8-bit flag.
  virtual void CopyFrom(CImage* image);
  // Fills this image's tiles by nearest-sample decimation of a larger image
  // whose tile buffers are loaded; the tiles take the source's depth and Lab
  // flag. False when a buffer cannot be allocated.
  virtual bool ScaleFrom(CImage* source);
  virtual void ScaleTileFrom(CImageTile* tile, CImage* source, int plane);
  virtual int GetMaxTileWidth();
  virtual int GetMaxTileHeight();

  // Scaled size: the full-resolution size times the scale, truncated.
  int GetScaledWidth();
  int GetScaledHeight();

  // The first tile, in index order, whose inner rectangle contains the point
  // (right and bottom edges included); null when none. Unless alreadyScaled,
  // the point is in full-resolution pixels and is scaled first.
  CImageTile* GetTileAt(int h, int v, bool alreadyScaled);
  CImageTile* GetTile(CDPoint* point, bool alreadyScaled);
  // The provider's colour at the point (red in bits 0-7, green 8-15, blue
  // 16-23); 0 when no tile holds it.
  uint32_t GetPixel(CDPoint* point, bool alreadyScaled);

  bool operator==(const CImage& other) const;
  bool operator!=(const CImage& other) const { return !(*this == other); }

 private:
  int m_Width = 0;
  int m_Height = 0;
  int m_TileCount = 0;
  int m_TileSize = 0;
  int m_TilePadding = 0;
  float m_Scale = 1.0f;
  bool m_Forced8Bit = false;
  CImageTile** m_Tiles = nullptr;
  CImageDataProvider* m_DataProvider = nullptr;
  bool m_FilterChanged = false;
};

TARVELLO_NS_END
