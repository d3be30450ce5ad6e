// The noise-reduction product's image filter: translates the product's
// parameter values into the engine's filter record and adapts record and
// noise profile to preview scales below 100 %.
#pragma once

#include "core/FrameworkNamespace.h"
#include "engine/ImageZPBaseFilter.h"

TARVELLO_NS_BEGIN

class CImageZPFilter : public CImageZPBaseFilter {
 public:
  CImageZPFilter() = default;
  ~CImageZPFilter() override = default;

  void ScaleFilterParam(ZPNOISEFILTER* record, float percent) override;
  void ScaleFilterProfile(ZPNOISEPROFILE* profile, float percent) override;
  void PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* record, CValueDataList* parameters,
                          long mapKey) override;
  void TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition,
                                       CValueData* value, long mapKey) override;
  CValue RetrieveFilterParamValue(long key) override;
  bool HasOutputTransparencyData(CImageTile* tile, CValueDataList* parameters) override;

  // Pyramid levels a preview at `percent` moves the settings down by: 1 at
  // 50 % and 33 %, 2 at 25 % and below, 0 from 100 % (and at 66 %).
  static int PreviewShift(float percent);

  // The record field a value key is translated into, or null for a key the
  // noise filter does not use.
  static int32_t* FieldOf(ZPNOISEFILTER* record, long key);
};

TARVELLO_NS_END
