/*
 * Takes each picture from AddImage through loading, reduction to a single tile and filtering to
 * the ready flag that DisplayImage requires. AddLoadedImage does the preparation, either directly
 * from AddImage or later from OnImageLoaded, and OnTileFiltered sets the flag for filtered
 * pictures. DisplayImage works out the reduction again from m_maxThumbSize, so that limit must not
 * change while pictures exist.
 */
#include "workbench/MultiFilter.h"

#include <algorithm>

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/PluginMain.h"
#include "core/Session.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

CMultiFilterImage::CMultiFilterImage(CImageDataProvider* provider, CValueDataList* values, const wchar_t* name, int id,
                                     CImageLoad* loader, bool loaded, bool ready)
    : m_dataProvider(provider), m_values(values), m_name(name ? name : L""), m_id(id), m_loader(loader),
      m_loaded(loaded), m_ready(ready) {}

CMultiFilterImage::~CMultiFilterImage() = default;

CMultiFilter::CMultiFilter()
    : m_imageFilter(nullptr), m_application(nullptr), m_minThumbSize(120), m_maxThumbSize(640), m_thumbSize(200) {}

// In a destructor the virtual RemoveImages resolves to this class's version, not to an override.
CMultiFilter::~CMultiFilter() { SetImageFilter(nullptr); }

void CMultiFilter::SetImageFilter(CImageFilter* filter) {
  // The pictures go first, because RemoveImages withdraws their tiles from the filter still held
  // in m_imageFilter.
  RemoveImages(0);
  if (m_imageFilter) m_imageFilter->RemoveFilterHandler(this);
  m_imageFilter = filter;
  if (m_imageFilter) m_imageFilter->AddFilterHandler(this);
}

// With 4000 x 3000 and a maximum of 640, the divisor is 4000 / 640 = 6 and the long side 666. A
// long side of 500 gives 0, raised to 1, so the size stays 500.
void CMultiFilter::ReductionOf(int width, int height, int maxThumbSize, int& divisor, int& longSide) {
  const int m = std::max(width, height);
  divisor = maxThumbSize > 0 ? m / maxThumbSize : 0;
  if (divisor == 0) divisor = 1;
  longSide = m / divisor;
}

CMultiFilterImage* CMultiFilter::AddImage(CImageDataProvider* provider, CValueDataList* values, const wchar_t* name,
                                          int id, int limit, CImageLoad* loader, bool filter) {
  // A limit of 0 means no trimming; a limit of 1 empties the cache first.
  if (limit != 0) RemoveImages(limit - 1);
  const bool loaded = !loader || loader->IsLoaded(id);
  auto* image = new CMultiFilterImage(provider, values, name, id, loader, loaded, !filter);
  // The picture is listed before Load is called, since OnImageLoaded looks it up by id and could
  // be called from within Load.
  m_images.push_front(image);
  if (loaded)
    AddLoadedImage(image);
  else
    loader->Load(id, this);
  return image;
}

void CMultiFilter::AddLoadedImage(CMultiFilterImage* image) {
  auto* provider = dynamic_cast<CImageCacheableDataProvider*>(image->GetPictureProvider());
  if (!provider) return;
  const int W = provider->GetImageWidth(), H = provider->GetImageHeight();
  image->SetDataProvider(provider);
  image->SetSize(W, H);
  int d = 1, e = 0;
  ReductionOf(W, H, m_maxThumbSize, d, e);
  const int m = std::max(W, H);
  image->SetScale(m > 0 ? static_cast<float>(e) / static_cast<float>(m) : 1.0f);
  // A tile as large as the reduced long side lets one tile hold the whole picture.
  image->SetTileSize(e, 0);
  image->SetForced8Bit(true);
  if (!provider->IsImageCached(image)) provider->CacheImage(image, false);
  if (!image->CreateTiles() || image->GetTileCount() == 0) return;
  CImageTile* tile = image->GetTile(0);
  tile->LoadData();
  // Unfiltered pictures were created ready and need only the loaded tile.
  if (!m_imageFilter || image->IsReady()) return;
  m_imageFilter->RegisterImage(image);
  // The values are completed in a copy, so the list the caller supplied stays as it was.
  CValueDataList values;
  if (image->GetValues()) values = *image->GetValues();
  FillMissing(&values);
  m_imageFilter->AddTile(tile, false, &values);
  m_imageFilter->StartFilter(false, nullptr);
}

void CMultiFilter::FillMissing(CValueDataList* values) {
  if (!values) return;
  CApplication* application = m_application ? m_application : gApplication;
  if (!application) return;
  for (CValue& current : application->GetSession()->GetCurrent()->GetValues()) {
    if (values->GetByKey(current.GetValueKey())) continue;
    values->GetValues().push_back(CValueData(current.GetValueKey(), current.GetInt()));
  }
}

void CMultiFilter::RemoveImages(int keep) {
  while (static_cast<int>(m_images.size()) > std::max(0, keep)) {
    CMultiFilterImage* image = m_images.back();
    m_images.pop_back();
    if (m_imageFilter) {
      // A worker task may still be using a tile, so tiles are withdrawn before the picture is
      // unregistered and deleted.
      for (int i = 0; i < image->GetTileCount(); ++i) m_imageFilter->RemoveOrWaitTile(image->GetTile(i));
      m_imageFilter->UnregisterImage(image);
    }
    if (image->GetLoader()) image->GetLoader()->Forget(image->GetId());
    delete image;
  }
}

CMultiFilterImage* CMultiFilter::FindImage(int id, bool touch) {
  for (auto it = m_images.begin(); it != m_images.end(); ++it) {
    if ((*it)->GetId() != id) continue;
    CMultiFilterImage* image = *it;
    // Splicing moves the node without copying it; returning at once keeps the loop from going on
    // from its new place.
    if (touch) m_images.splice(m_images.begin(), m_images, it);
    return image;
  }
  return nullptr;
}

void CMultiFilter::OnTileFiltered() {
  if (!m_imageFilter) return;
  for (CMultiFilterImage* image : m_images) {
    if (image->IsReady() || image->GetTileCount() == 0) continue;
    if (m_imageFilter->IsTileFiltered(image->GetTile(0))) image->SetReady(true);
  }
  // Called once per notification, even when no picture changed state.
  OnImageReady();
}

void CMultiFilter::OnImageLoaded(int id) {
  for (CMultiFilterImage* image : m_images) {
    if (image->GetId() != id) continue;
    image->SetLoaded(true);
    AddLoadedImage(image);
    // A picture that needs filtering is not ready yet; OnTileFiltered reports it later.
    if (image->IsReady()) OnImageReady();
    return;
  }
}

void CMultiFilter::DisplayImage(MacControlDC* dc, CMultiFilterImage* image, int x, int y) {
  if (!dc || !image || !image->IsReady() || image->GetTileCount() == 0) return;
  auto* provider = dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider());
  if (!provider) return;
  int d = 1, e = 0;
  ReductionOf(image->GetWidth(), image->GetHeight(), m_maxThumbSize, d, e);
  if (e <= 0) return;
  CImageTile* tile = image->GetTile(0);
  // Scales the long side to the thumbnail size: with e = 666 and a size of 200, a 666 x 500 tile
  // becomes 200 x 150 and is drawn 25 below y.
  const int w = tile->GetWidth() * m_thumbSize / e;
  const int h = tile->GetHeight() * m_thumbSize / e;
  CDPointF at{static_cast<float>(w < m_thumbSize ? x + (m_thumbSize - w) / 2 : x),
              static_cast<float>(h < m_thumbSize ? y + (m_thumbSize - h) / 2 : y)};
  provider->DisplayTile(dc, tile, &at, static_cast<double>(m_thumbSize) * 100.0 / e, false, nullptr);
}

TARVELLO_NS_END
