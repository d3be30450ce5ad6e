/*
 * Runs a tile through a portrait processor made for that one call, and supplies the portrait's
 * work memory and the profile the filter reads.
 */
#include "LVImageFilter.h"

#include "LVFilterMemory.h"
#include "LVFilterProcessor.h"

TARVELLO_NS_BEGIN

CLVImageFilter::CLVImageFilter() : m_Profile(std::make_unique<ZPNOISEPROFILE>()) { SetProfile(m_Profile.get()); }

// Members are destroyed after this body, so filtering stops while m_Profile still exists.
CLVImageFilter::~CLVImageFilter() { StopFilter(); }

void CLVImageFilter::OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) {
  CLVFilterProcessor processor;
  FilterTile(tile, parameters, save, processor);
}

void CLVImageFilter::AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel,
                                          bool withOpacity) {
  LVAllocateFilterMemory(memory, width, height, bitsPerPixel, withOpacity);
}

TARVELLO_NS_END
