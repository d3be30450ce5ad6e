// Data providers: where an image's tiles come from and where they go.
//
// CImageDataProvider is the root an image holds its provider by.
// CImageCacheableDataProvider adds the tile operations and a cache of scaled
// copies of the image, so that preview tiles are served without asking the
// host again. The host-bound provider (CImagePSDataProvider) implements the
// pixel operations.
#pragma once

#include <cstdint>
#include <list>

#include "core/FrameworkNamespace.h"
#include "core/Image.h"

TARVELLO_NS_BEGIN

class MacControlDC;
struct CDPoint;
struct CDPointF;
struct CDRect;

class CImageDataProvider {
 public:
  virtual ~CImageDataProvider() = default;
};

// A cached copy of an image: it owns its tiles and their buffers. A transient
// copy hands its buffers over to the tiles loaded from it instead of copying.
class CCacheImage : public CImage {
 public:
  virtual bool IsTransient() { return m_Transient; }
  virtual void SetTransient(bool transient) { m_Transient = transient; }

 private:
  bool m_Transient = false;
};

class CImageCacheableDataProvider : public CImageDataProvider {
 public:
  // Derived providers must empty the cache in their own destructor: the
  // copies' tiles are deleted through DeleteTiles.
  ~CImageCacheableDataProvider() override;

  virtual CImageTile** CreateTiles(int count) = 0;
  virtual void DeleteTiles(CImageTile** tiles, int count) = 0;
  virtual bool InitCache() = 0;
  // Caches a copy of the image (true when an equal copy exists already): a
  // copy below scale 1 is decimated from a larger cached copy with the same
  // forced 8-bit flag when there is one, otherwise every tile is loaded from
  // the source. False, and no copy kept, when a tile cannot be filled.
  virtual bool CacheImage(CImage* image, bool transient);
  // Removes the first copy equal to the image; a null image removes all.
  virtual bool UncacheImage(CImage* image);
  // Deletes the tiles (and buffers) of every copy; the copies stay listed.
  virtual void ClearCache();
  virtual bool IsImageCached(CImage* image);
  virtual bool LoadTile(CImageTile* tile) = 0;
  virtual bool SaveTile(CImageTile* tile) = 0;
  // Draws a tile into the image view: position is the view point of the
  // tile's outer top-left corner, zoom in percent; outRect (when given)
  // receives the drawn rectangle.
  virtual void DisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom, bool redraw,
                           CDRect* outRect) = 0;
  // Renders a tile's freshly filtered samples ahead of the redraw that
  // shows them (DisplayTile with redraw, at the position and zoom given
  // here), so that a view can spread the rendering of many tiles over the
  // time they finish; false when the provider does not.
  virtual bool PrepareDisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom) {
    (void)dc;
    (void)tile;
    (void)position;
    (void)zoom;
    return false;
  }
  virtual bool CanDisplayTile(CImageTile* tile) = 0;
  virtual void UndisplayTile(MacControlDC* dc, CImageTile* tile) = 0;
  virtual int GetRColorOffset(CImageTile* tile) = 0;
  virtual int GetGColorOffset(CImageTile* tile) = 0;
  virtual int GetBColorOffset(CImageTile* tile) = 0;
  // The colour at a point of the tile (scaled-image coordinates): red in
  // bits 0-7, green 8-15, blue 16-23.
  virtual uint32_t GetPixel(CImageTile* tile, CDPoint* point) = 0;
  virtual int GetImageWidth() = 0;
  virtual int GetImageHeight() = 0;
  virtual int GetImageBPP() = 0;
  virtual bool IsTransparencyAvailable() = 0;
  // The point (full-size pixels) the view centres the preview on.
  virtual void GetImageCenter(CImage* image, CDPoint* point) = 0;
  virtual bool LoadSourceTile(CImageTile* tile) = 0;

  // The newest cached copy equal to the image, or null. A copy listed by
  // CacheImageOnFirstUse is filled first.
  CCacheImage* FindCachedImage(CImage* image);
  int GetCachedImageCount() const { return static_cast<int>(m_Cache.size()); }
  // Whether the copy listed by CacheImageOnFirstUse still waits for its
  // samples.
  bool HasCopyOnFirstUse() const { return m_OnFirstUse != nullptr; }

 protected:
  // Lists a copy of the image with its tiles made but no sample read: its
  // tiles are loaded from the source when the copy is first found equal to
  // an image or is the source a smaller copy is decimated from. Until then
  // it costs no pixel transfer and no sample memory, so a run that never
  // asks for it (a silent apply) never reads it; one that does gets the
  // same copy as if it had been read at once. A fill that fails removes the
  // copy, as CacheImage would have. False when its tiles cannot be made.
  bool CacheImageOnFirstUse(CImage* image);

  std::list<CCacheImage> m_Cache;  // newest first

 private:
  // Reads the samples of the copy listed by CacheImageOnFirstUse.
  void FillCopyOnFirstUse();
  void RemoveCopy(CCacheImage* copy);

  CCacheImage* m_OnFirstUse = nullptr;
};

TARVELLO_NS_END
