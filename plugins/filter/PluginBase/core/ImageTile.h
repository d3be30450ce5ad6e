// One tile of a CImage: an inner rectangle of pixels it is responsible for,
// and an outer rectangle grown by the image's padding so that neighbourhood
// filters see real neighbours at tile borders. Every buffer of a tile covers
// its outer rectangle, rows top to bottom without gaps.
#pragma once

#include "core/BaseTypes.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CImage;
struct ZPFILTERMEMORY;  // the engine's per-tile work memory

// How the three colour channels of a tile buffer are laid out.
enum ImageColorSequence : int {
  icsPlanar = 0,  // all red, then all green, then all blue
  icsRGB = 1,     // interleaved red, green, blue
  icsBGR = 2,     // interleaved blue, green, red
};

// The buffers of one tile. The base holds the two engine work records that
// are lent to a tile while it is filtered; the host provider's tile data adds
// the pixel planes.
class CImageTileData {
 public:
  CImageTileData() = default;
  CImageTileData(const CImageTileData&) = delete;
  CImageTileData& operator=(const CImageTileData&) = delete;
  virtual ~CImageTileData() = default;

  virtual ZPFILTERMEMORY* GetFilterMemory() { return m_FilterMemory; }
  virtual void SetFilterMemory(ZPFILTERMEMORY* memory) { m_FilterMemory = memory; }
  virtual void* GetProfilerMemory() { return m_ProfilerMemory; }
  virtual void SetProfilerMemory(void* memory) { m_ProfilerMemory = memory; }

 private:
  ZPFILTERMEMORY* m_FilterMemory = nullptr;
  void* m_ProfilerMemory = nullptr;
};

class CImageTile {
 public:
  CImageTile();
  CImageTile(const CImageTile&) = delete;
  CImageTile& operator=(const CImageTile&) = delete;

  virtual _RECT GetOuterRect() { return m_OuterRect; }
  virtual _RECT* GetOuterRectPtr() { return &m_OuterRect; }
  virtual void SetOuterRect(const _RECT& rect) { m_OuterRect = rect; }
  virtual _RECT GetInnerRect() { return m_InnerRect; }
  virtual _RECT* GetInnerRectPtr() { return &m_InnerRect; }
  virtual void SetInnerRect(const _RECT& rect) { m_InnerRect = rect; }
  virtual int GetBpp() { return m_Bpp; }
  virtual int* GetBppPtr() { return &m_Bpp; }
  virtual void SetBpp(int bpp) { m_Bpp = bpp; }
  virtual CImageTileData* GetData() { return m_Data; }
  virtual void SetData(CImageTileData* data) { m_Data = data; }
  virtual ImageColorSequence GetColorSequence() { return m_ColorSequence; }
  virtual ImageColorSequence* GetColorSequencePtr() { return &m_ColorSequence; }
  virtual void SetColorSequence(ImageColorSequence sequence) { m_ColorSequence = sequence; }
  virtual CImage* GetImage() { return m_Image; }
  virtual void SetImage(CImage* image) { m_Image = image; }
  virtual int GetIndex() { return m_Index; }
  virtual int* GetIndexPtr() { return &m_Index; }
  virtual void SetIndex(int index) { m_Index = index; }
  virtual bool IsFilterChanged() { return m_FilterChanged; }
  virtual void SetFilterChanged(bool changed) { m_FilterChanged = changed; }
  virtual bool IsLABMode() { return m_LABMode; }
  virtual void SetLABMode(bool lab) { m_LABMode = lab; }
  virtual ~CImageTile() = default;

  // Outer (buffer) size and inner size.
  virtual int GetWidth();
  virtual int GetHeight();
  virtual int GetInnerWidth();
  virtual int GetInnerHeight();

  // Loading and releasing the tile's buffers; the host tile overrides them.
  virtual bool LoadData() { return true; }
  virtual void UnloadData() {}
  virtual void PreFilter() {}
  virtual void PostFilter() {}

  // Sample offsets of the three channels within a pixel and the step between
  // pixels, for the tile's colour sequence. An unknown sequence leaves the
  // outputs unchanged.
  virtual void GetColorElementOffset(int& red, int& green, int& blue, int& step);

 private:
  _RECT m_OuterRect{0, 0, 0, 0};
  _RECT m_InnerRect{0, 0, 0, 0};
  int m_Bpp = 0;
  CImageTileData* m_Data = nullptr;
  ImageColorSequence m_ColorSequence = icsPlanar;
  CImage* m_Image = nullptr;
  int m_Index = 0;
  bool m_FilterChanged = true;
  bool m_LABMode = false;
};

TARVELLO_NS_END
