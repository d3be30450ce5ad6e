// The grain product's profiler: the grain engine measures no noise, so the
// profile it reads is fixed: three pyramid levels of eleven luminance bands
// whose values ask for no noise reduction.
#pragma once

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"

TARVELLO_NS_BEGIN

class CImage;

namespace Grain {

class CImageZPProfiler {
 public:
  void SetProfile(ZPNOISEPROFILE* profile) { m_Profile = profile; }
  ZPNOISEPROFILE* GetProfile() const { return m_Profile; }
  // The task count a measuring profiler would use (none is used).
  void Init(int threads) { m_Threads = threads; }
  int GetThreads() const { return m_Threads; }
  // Writes the fixed profile; false without a profile record. The image is
  // not read.
  bool BuildProfile(CImage* image);

 private:
  ZPNOISEPROFILE* m_Profile = nullptr;
  int m_Threads = 1;
};

}  // namespace Grain
TARVELLO_NS_END
