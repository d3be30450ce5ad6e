/*
 * Owns a tile's four pixel buffers and routes loading to the image's provider. The tile creates
 * its data object up front, the provider fills the planes during LoadData, and UnloadData empties
 * them while the object stays for another load.
 */
#include "core/ImagePSTile.h"

#include <climits>
#include <new>

#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/MemoryAllocator.h"

TARVELLO_NS_BEGIN

CImagePSTileData::CImagePSTileData(CGenericMemoryAllocator* allocator) : m_Allocator(allocator) {}

CImagePSTileData::~CImagePSTileData() { FreePlanes(); }

void CImagePSTileData::FreePlane(Plane plane) {
  if (m_Planes[plane] && m_Allocator) m_Allocator->FreeArray(m_Planes[plane]);
  m_Planes[plane] = nullptr;
}

void* CImagePSTileData::DetachPlane(Plane plane) {
  void* buffer = m_Planes[plane];
  m_Planes[plane] = nullptr;
  return buffer;
}

void CImagePSTileData::AttachPlane(Plane plane, void* buffer) {
  // Frees the old buffer first, so passing the one already held would leave the plane pointing at
  // freed memory.
  FreePlane(plane);
  m_Planes[plane] = buffer;
}

void CImagePSTileData::FreePlanes() {
  for (int p = 0; p < kPlaneCount; ++p) FreePlane(static_cast<Plane>(p));
}

void CImagePSTileData::SetOutTransData(void* data) { AttachPlane(kColorMask, data); }

bool CImagePSTileData::AllocatePlane(Plane plane, size_t bytes) {
  FreePlane(plane);
  // AllocateArray takes an int, so a larger size is refused before the cast: 30000 x 30000 x 3
  // bytes is 2,700,000,000, above 2,147,483,647. The old buffer is already gone by then.
  if (!m_Allocator || bytes > static_cast<size_t>(INT_MAX)) return false;
  try {
    m_Planes[plane] = m_Allocator->AllocateArray(static_cast<int>(bytes));
  } catch (const std::bad_alloc&) {
    m_Planes[plane] = nullptr;
  }
  return m_Planes[plane] != nullptr;
}

CImagePSTile::CImagePSTile(CGenericMemoryAllocator* allocator) {
  SetData(new CImagePSTileData(allocator));
  SetColorSequence(icsPlanar);
}

CImagePSTile::~CImagePSTile() {
  delete GetData();
  // Clears the pointer so that the base class is not left with a deleted object.
  SetData(nullptr);
}

bool CImagePSTile::LoadData() {
  CImage* image = GetImage();
  auto* provider = image ? dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider()) : nullptr;
  return provider ? provider->LoadTile(this) : false;
}

void CImagePSTile::UnloadData() { GetPSData()->FreePlanes(); }

TARVELLO_NS_END
