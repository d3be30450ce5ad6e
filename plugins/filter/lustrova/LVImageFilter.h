// Lustrova's image filter: the engine's portrait tile filter (CImageLVFilter)
// run with the portrait's own tile processor and work memory. It owns the
// fixed profile it filters with.
#pragma once

#include <memory>

#include "core/FrameworkNamespace.h"
#include "engine/ImageLVFilter.h"

TARVELLO_NS_BEGIN

class CLVImageFilter final : public CImageLVFilter {
 public:
  // A zero-filled profile of its own; BuildProfile fills it.
  CLVImageFilter();
  // No task may still read the profile when it goes.
  ~CLVImageFilter() override;

  // One tile through the portrait processor (CLVFilterProcessor).
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) override;

 protected:
  // The portrait's work memory (LVAllocateFilterMemory).
  void AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel,
                            bool withOpacity) override;

 private:
  std::unique_ptr<ZPNOISEPROFILE> m_Profile;
};

TARVELLO_NS_END
