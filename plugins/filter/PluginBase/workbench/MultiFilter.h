// Small filtered pictures of the whole image, one per value list: the
// thumbnails of preview tabs, history steps and presets.
//
// A picture (CMultiFilterImage) is a reduced copy of the image made by the
// data provider, cut into a single tile and handed to the application's
// image filter with its own values; the scheduler filters it on a worker
// task like a preview tile and reports back through CImageFilterHandler,
// and CMultiFilter then marks it ready and asks its owner to redraw. The
// pictures form a cache ordered by last use, which the owner trims.
#pragma once

#include <list>
#include <string>

#include "core/Image.h"
#include "core/ImageFilter.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CApplication;
class CImageDataProvider;
class MacControlDC;

// Told when an asynchronous loader has the pixels of a picture.
class CImageLoadHandler {
 public:
  virtual ~CImageLoadHandler() = default;
  virtual void OnImageLoaded(int id) = 0;
};

// A source that delivers a picture's pixels later. Nothing in the filters
// uses one: every picture is loaded when it is added.
class CImageLoad {
 public:
  virtual ~CImageLoad() = default;
  virtual bool IsLoaded(int id) = 0;
  // Loads the pixels of id and tells the handler.
  virtual void Load(int id, CImageLoadHandler* handler) = 0;
  virtual void Forget(int id) = 0;
};

class CMultiFilterImage : public CImage {
 public:
  CMultiFilterImage(CImageDataProvider* provider, CValueDataList* values, const wchar_t* name, int id,
                    CImageLoad* loader, bool loaded, bool ready);
  ~CMultiFilterImage() override;

  CImageDataProvider* GetPictureProvider() { return m_dataProvider; }
  CValueDataList* GetValues() { return m_values; }
  const std::wstring& GetName() const { return m_name; }
  int GetId() const { return m_id; }
  CImageLoad* GetLoader() { return m_loader; }
  bool IsLoaded() const { return m_loaded; }
  void SetLoaded(bool loaded) { m_loaded = loaded; }
  bool IsReady() const { return m_ready; }
  void SetReady(bool ready) { m_ready = ready; }

 private:
  CImageDataProvider* m_dataProvider;  // not owned
  CValueDataList* m_values;            // not owned; read when prepared
  std::wstring m_name;
  int m_id;
  CImageLoad* m_loader;  // not owned
  bool m_loaded;
  bool m_ready;
};

class CMultiFilter : public CImageLoadHandler, public CImageFilterHandler {
 public:
  CMultiFilter();
  // Removes every picture and stops listening to the image filter.
  ~CMultiFilter() override;

  void OnImageLoaded(int id) override;
  // Pictures whose tile the image filter finished become ready; the owner
  // is told once.
  void OnTileFiltered() override;
  // The owner redraws; nothing here.
  virtual void OnImageReady() {}

  // Adds a picture at the front and returns it. With a limit, the cache is
  // first trimmed to limit - 1 pictures. Without `filter` it is ready at
  // once; otherwise it is filtered with its values, completed from the
  // current values, on the image filter.
  virtual CMultiFilterImage* AddImage(CImageDataProvider* provider, CValueDataList* values, const wchar_t* name,
                                      int id, int limit, CImageLoad* loader, bool filter);
  // Drops pictures from the least recently used end until at most `keep`
  // remain, withdrawing their tiles (and waiting for a task still on one).
  virtual void RemoveImages(int keep);

  // Detaches from the old image filter (every picture is removed first) and
  // listens to the new one; null detaches.
  void SetImageFilter(CImageFilter* filter);
  CImageFilter* GetImageFilter() { return m_imageFilter; }
  // The application whose current values complete the pictures' values;
  // the running application when none is set.
  void SetApplication(CApplication* application) { m_application = application; }
  void SetThumbSizeLimits(int minSize, int maxSize) {
    m_minThumbSize = minSize;
    m_maxThumbSize = maxSize;
  }
  void SetThumbSize(int size) { m_thumbSize = size; }
  int GetMinThumbSize() const { return m_minThumbSize; }
  int GetMaxThumbSize() const { return m_maxThumbSize; }
  int GetThumbSize() const { return m_thumbSize; }

  // The picture with the id, or null; `touch` moves it to the front.
  CMultiFilterImage* FindImage(int id, bool touch);
  // Draws a ready picture centred in the cell of thumbnail size whose
  // top-left corner is (x, y).
  void DisplayImage(MacControlDC* dc, CMultiFilterImage* image, int x, int y);
  // Appends to the list, for every current value whose key it lacks, that
  // value's key and integer.
  void FillMissing(CValueDataList* values);

  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The pictures, most recently used first.
  const std::list<CMultiFilterImage*>& GetImages() const { return m_images; }

  // How a picture is reduced: by d so that its long side E is at least the
  // maximum thumbnail size (or the whole image when that is smaller).
  static void ReductionOf(int width, int height, int maxThumbSize, int& divisor, int& longSide);

 private:
  void AddLoadedImage(CMultiFilterImage* image);

  std::list<CMultiFilterImage*> m_images;  // owned
  CImageFilter* m_imageFilter;
  CApplication* m_application;
  int m_minThumbSize;
  int m_maxThumbSize;
  int m_thumbSize;
};

TARVELLO_NS_END
