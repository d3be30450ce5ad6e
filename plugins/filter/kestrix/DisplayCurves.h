// The curves the dialog draws: the tone curve of the curve box and the two
// toning curves of the toning box, on the 8-bit range 0..255. They are made
// from the grain record the engine itself would translate from the values,
// through the engine's own curve builders, so the boxes show the
// adjustments as they are applied (slider values scaled to the engine's
// ranges, the shadows toner standing for both when one toner is used).
#pragma once

#include <cstdint>
#include <memory>

#include "GrainRecords.h"
#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN
namespace Grain {

class CImageZPFilter;

class CDisplayCurves {
 public:
  static constexpr int kEntries = kToneRange8 + 1;

  CDisplayCurves();
  ~CDisplayCurves();

  // Builds the three curves from the values (the session's current ones).
  void Calculate(CValueList* values);

  // Deviation of the curve from the identity per 8-bit level.
  const int32_t* GetToneCurve() const { return m_tables->yContrast8; }
  // Toning offsets (8-bit Cr and Cb scales) per 8-bit lightness.
  const int32_t* GetGreenRedToning() const { return m_tables->crToning8; }
  const int32_t* GetBlueYellowToning() const { return m_tables->cbToning8; }
  // The record the curves were made from.
  const ZPNOISEFILTER& GetRecord() const { return m_record; }

 private:
  std::unique_ptr<CImageZPFilter> m_translator;
  std::unique_ptr<GRAINTONETABLES> m_tables;
  ZPNOISEFILTER m_record;
};

}  // namespace Grain
TARVELLO_NS_END
