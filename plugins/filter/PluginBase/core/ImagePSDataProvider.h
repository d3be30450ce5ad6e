// The host image data provider: the only code that touches the host's pixels.
//
// It creates the tiles of every image, loads a padded tile from the host
// plane by plane through the filter record's advance-state callback, turns
// host samples into the framework's working format (three planes, 8 bits or
// 16 bits 0..65535, or the host's 0..32768 when asked; Lab or RGB), writes filtered tiles back, reports progress
// and keeps scaled copies of the image for the preview. Everything runs on
// the host's main thread.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/MemoryAllocator.h"
#include "tvsdk/FilterRecord.h"

TARVELLO_NS_BEGIN

class CApplication;

class CImagePSDataProvider : public CImageCacheableDataProvider {
 public:
  // Binds to the running filter record (gFilterRecord) and lists the
  // full-size 8-bit copy of the image in the cache (ListInitialCopy), unless
  // the image is outside the supported size.
  explicit CImagePSDataProvider(CApplication* application);
  ~CImagePSDataProvider() override;

  // The tiles of that copy: an image of the host image's size with these
  // tiles, forced to 8 bits, is loaded from the copy without the host.
  static constexpr int kCacheTileSize = 600;
  static constexpr int kCacheTilePadding = 92;
  // Gives the image that copy's size, tiles and depth, bound to provider:
  // the full-size 8-bit copy the preview and the reduced copies are made
  // from. Its tiles are still to be made (CreateTiles).
  static void DescribeInitialCopy(CImage& image, CImageCacheableDataProvider* provider);

  CImageTile** CreateTiles(int count) override;
  void DeleteTiles(CImageTile** tiles, int count) override;
  // Reads the full-size 8-bit copy of the image into the cache at once.
  bool InitCache() override;
  // Lists that copy to be read when it is first asked for (the preview's
  // full-size level, a reduced copy decimated from it): a silent apply,
  // which never shows it, reads no sample for it.
  bool ListInitialCopy();
  bool LoadTile(CImageTile* tile) override;
  bool SaveTile(CImageTile* tile) override;
  void DisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom, bool redraw,
                   CDRect* outRect) override;
  bool PrepareDisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom) override;
  bool CanDisplayTile(CImageTile* tile) override;
  void UndisplayTile(MacControlDC* dc, CImageTile* tile) override;
  int GetRColorOffset(CImageTile* tile) override;
  int GetGColorOffset(CImageTile* tile) override;
  int GetBColorOffset(CImageTile* tile) override;
  uint32_t GetPixel(CImageTile* tile, CDPoint* point) override;
  int GetImageWidth() override;
  int GetImageHeight() override;
  int GetImageBPP() override;
  bool IsTransparencyAvailable() override;
  void GetImageCenter(CImage* image, CDPoint* point) override;
  bool LoadSourceTile(CImageTile* tile) override;

  virtual HostFilterRecord* GetFilterRecord() { return m_FilterRecord; }
  virtual void SetFilterRecord(HostFilterRecord* record) { m_FilterRecord = record; }
  virtual int GetProgressCount() { return m_ProgressCount; }
  virtual int* GetProgressCountPtr() { return &m_ProgressCount; }
  virtual void SetProgressCount(int count) { m_ProgressCount = count; }
  virtual CApplication* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplication* application) { m_Application = application; }

  // Converts a tile's samples in place through the host's colour suite:
  // Lab to RGB when toRGB, else RGB to Lab. Throws the host's code when the
  // suite is missing.
  void ConvertLAB(CImageTile* tile, bool toRGB);
  // The image mode announced to the host's display callback.
  int GetColorDisplayMode();
  // Hands the tile's pixels to the host's display callback, drawing into dc
  // with the tile's top-left corner at point.
  void DrawTile(MacControlDC* dc, CImageTile* tile, CDPoint* point);
  // Hands planar samples (8-bit, or 16-bit when wide) of width x height,
  // with an optional selection mask, to the host's display callback.
  void DrawPixels(MacControlDC* dc, void* samples, void* mask, int width, int height, bool wide, CDPoint* point);

  // Whether 16-bit tiles hold the host's own samples (0..32768) instead of
  // the working range 0..65535: loads copy them as they are and saves write
  // them back capped at 32768. For an engine that works on the host's range.
  void SetKeepsHostRange16(bool keep) { m_KeepsHostRange16 = keep; }
  bool KeepsHostRange16() const { return m_KeepsHostRange16; }

  // Whether the host's filter area fits the framework's tile coordinates
  // (each side 1..kMaxImageSide). An image outside is refused before any
  // pixel is read or written.
  bool IsImageSupported();

  // Empties the record's input, output and mask requests, so that the host
  // hands over no more pixels.
  static void ClearRequests(HostFilterRecord* record);

 private:
  bool IsLabImage();
  int GetLabPreference();
  void OnHostResult(int16_t code);
  // Asks the host for one plane of the input (or output) request; false,
  // with the requests cleared, when the host fails.
  bool RequestPlane(int plane, bool output);
  void AfterLoad(CImageTile* tile);
  // The tile of an equal cached copy holding 8-bit samples (never one whose
  // buffers are handed over), or null.
  CImageTile* CachedDisplayTile(CImageTile* tile);
  // A new display context holding the tile rendered at full size.
  void* RenderTile(MacControlDC* dc, CImageTile* tile);
  // A new display context holding the part of a tile that is shown (from
  // the inner rectangle's top-left corner to the outer bottom-right)
  // reduced by `reduction`, each pixel the mean of its block of samples.
  void* RenderReducedTile(MacControlDC* dc, CImageTile* tile, int reduction);
  // Gives a full-size rendering of a tile the reduced copy the zoom shows
  // it with (nothing at 100 % or more).
  void PrepareReducedCopy(MacControlDC* dc, CImageTile* tile, void* context, CDRect destination, double zoom);
  // Drops a rendering made ahead: the tile's samples are replaced.
  void DropPendingDisplay(CImageTile* tile);
  void BeforeSave(CImageTile* tile);
  CGenericMemoryAllocator* Allocator();

  HostFilterRecord* m_FilterRecord;
  int m_ProgressCount = 0;
  CApplication* m_Application;
  bool m_KeepsHostRange16 = false;
  // Used when the application has no allocator (a provider made on its own).
  CGenericMemoryAllocator m_OwnAllocator;
};

TARVELLO_NS_END
