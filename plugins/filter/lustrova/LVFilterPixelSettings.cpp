/*
 * Fills the settings through the engine's own table routine, so both readers see identical values.
 */
#include "LVFilterPixelSettings.h"

#include "engine/FilterProcessor.h"

TARVELLO_NS_BEGIN

void CFilterPixelSettingsAv::Fill(const FILTERSETTINGS& first, int levelCount) {
  CGenericFilterProcessor::FillTileTable(&m_Table, first, levelCount);
}

TARVELLO_NS_END
