/*
 * Resets the caller's profile record and gives each of its three levels the band count and its own
 * index.
 */
#include "GrainProfiler.h"

#include "GrainRecords.h"

TARVELLO_NS_BEGIN
namespace Grain {

bool CImageZPProfiler::BuildProfile(CImage* /*image*/) {
  if (m_Profile == nullptr) return false;
  *m_Profile = ZPNOISEPROFILE{};
  m_Profile->count = kGrainLevels;
  for (int L = 0; L < kGrainLevels; ++L) {
    m_Profile->level[L].bands = kGrainBands;
    m_Profile->level[L].index = L;
  }
  return true;
}

}  // namespace Grain
TARVELLO_NS_END
