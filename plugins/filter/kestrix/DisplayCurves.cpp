/*
 * Turns the dialog's values into a grain record and has PreCalculateYContrast() fill m_tables, to
 * which the getters return pointers.
 */
#include "DisplayCurves.h"

#include <cstring>

#include "GrainImageFilter.h"
#include "ToneMaths.h"

TARVELLO_NS_BEGIN
namespace Grain {

CDisplayCurves::CDisplayCurves()
    : m_translator(std::make_unique<CImageZPFilter>()), m_tables(std::make_unique<GRAINTONETABLES>()), m_record{} {
  // Zeroed so that the getters give flat curves before the first Calculate().
  std::memset(m_tables.get(), 0, sizeof(GRAINTONETABLES));
}

CDisplayCurves::~CDisplayCurves() = default;

void CDisplayCurves::Calculate(CValueList* values) {
  // Starting afresh keeps nothing from the previous call for values absent from the list.
  m_record = ZPNOISEFILTER{};
  if (values) {
    for (CValue& value : values->GetValues())
      m_translator->TranslateFilterParamSingleValue(&m_record, &value, &value, value.GetMapKey());
  }
  // Must precede the table building, which reads the toning from the record.
  if (m_record.sameToner == 1) {
    m_record.highlightsToningBlueYellow = m_record.shadowsToningBlueYellow;
    m_record.highlightsToningGreenRed = m_record.shadowsToningGreenRed;
    m_record.highlightsToningStrength = m_record.shadowsToningStrength;
  }
  ToneTableRequest request;
  request.colour = false;
  request.eightBit = true;
  PreCalculateYContrast(m_tables.get(), 8, &m_record, request);
}

}  // namespace Grain
TARVELLO_NS_END
