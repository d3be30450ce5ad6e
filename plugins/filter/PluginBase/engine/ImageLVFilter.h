// The portrait product's image filter: turns the skin-smoothing values into
// the engine's filter records, one record per skin-tone mask entry. It
// filters with a fixed profile instead of a measured one, moves the
// per-level reductions to the size class of the portrait, and asks for an
// output transparency when the skin-tone mask is to become the layer's
// transparency.
#pragma once

#include "core/FrameworkNamespace.h"
#include "engine/ImageZPBaseFilter.h"

TARVELLO_NS_BEGIN

class CImageLVFilter : public CImageZPBaseFilter {
 public:
  // Size classes of ApplyPortraitSizeScale.
  enum PortraitSize { kPortraitAuto = 0, kPortraitSmall = 1, kPortraitMedium = 2, kPortraitLarge = 3 };

  CImageLVFilter() = default;
  ~CImageLVFilter() override = default;

  void ScaleFilterParam(ZPNOISEFILTER* record, float percent) override;
  void ScaleFilterProfile(ZPNOISEPROFILE* profile, float percent) override;
  void PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* record, CValueDataList* parameters,
                          long mapKey) override;
  void TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition,
                                       CValueData* value, long mapKey) override;
  // Whether the mask is converted into transparency: 'lvMt' and 'lvMk'
  // both 1.
  bool HasOutputTransparencyData(CImageTile* tile, CValueDataList* parameters) override;

  // Fills the filter's profile with the product's fixed thresholds: per
  // level L and band b (v >> L, v >> (L + 2), v >> (L + 2)) with v = 128,
  // 144, 160, 192 ... 192, 160, 144; 7 levels in use.
  void BuildProfile();
  static void FillFixedProfile(ZPNOISEPROFILE* profile);

  // Moves the per-level reductions of the record to the portrait's size
  // class ('lvPs'; automatic: from the larger side of the tile's image).
  void ApplyPortraitSizeScale(CImageTile* tile, ZPNOISEFILTER* record);
  // The size class of a portrait whose larger side is `longSide` pixels.
  static int PortraitSizeClass(int longSide);

  // The record field a value key is translated into, or null for a key the
  // portrait filter does not use ('lvSh' is translated on its own).
  static int32_t* FieldOf(ZPNOISEFILTER* record, long key);
};

TARVELLO_NS_END
