/*
 * Turns the noise-reduction product's values into the engine's integer filter record. The base
 * filter calls the translation once per value, which stores it in the field FieldOf picks;
 * PrepareFilterParam then derives further fields, and the two Scale methods move record and
 * profile down the pyramid for previews below 100 %. The order matters: scaling copies frequency
 * entries 4 and 5, which the preparation fills.
 */
#include "engine/ImageZPFilter.h"

#include <algorithm>

TARVELLO_NS_BEGIN

int32_t* CImageZPFilter::FieldOf(ZPNOISEFILTER* r, long key) {
  switch (key) {
    case 'stvB': return &r->lumLevel;
    case 'stvC': return &r->colorLevel;
    case 'stvK': return &r->lumReduction;
    case 'stvL': return &r->colorReduction;
    case 'st4S': return &r->lumDetailProtection;
    case 'st4T': return &r->colorDetailProtection;
    case 'stvH': return &r->sharpening;
    case 'stvU': return &r->contrast;
    case 'stvA': return &r->edgeSmoothing;
    case 'stvD': return &r->freqLevel[0];
    case 'stvE': return &r->freqLevel[1];
    case 'stvF': return &r->freqLevel[2];
    case 'stvG': return &r->freqLevel[3];
    case 'stvM': return &r->freqReduction[0];
    case 'stvN': return &r->freqReduction[1];
    case 'stvO': return &r->freqReduction[2];
    case 'stvP': return &r->freqReduction[3];
    case 'stvQ': return &r->toneLevel[0];
    case 'stvR': return &r->toneLevel[1];
    case 'st4A': return &r->toneLevel[2];
    case 'stvT': return &r->toneLevel[3];
    case 'st4B': return &r->toneReduction[0];
    case 'st4C': return &r->toneReduction[1];
    case 'st4D': return &r->toneReduction[2];
    case 'st4E': return &r->toneReduction[3];
    case 'st4F': return &r->hueLevel[0];
    case 'st4G': return &r->hueLevel[1];
    case 'st4H': return &r->hueLevel[2];
    case 'st4I': return &r->hueLevel[3];
    case 'st4J': return &r->hueLevel[4];
    case 'st4K': return &r->hueLevel[5];
    case 'st4L': return &r->hueLevel[6];
    case 'st4M': return &r->hueLevel[7];
    case 'st4N': return &r->hueLevel[8];
    case 'st41': return &r->hueReduction[0];
    case 'st42': return &r->hueReduction[1];
    case 'st43': return &r->hueReduction[2];
    case 'st44': return &r->hueReduction[3];
    case 'st45': return &r->hueReduction[4];
    case 'st46': return &r->hueReduction[5];
    case 'st47': return &r->hueReduction[6];
    case 'st48': return &r->hueReduction[7];
    case 'st49': return &r->hueReduction[8];
    default: return nullptr;
  }
}

// A value with an unknown key is skipped. Others are scaled to the definition's real range: a
// mapped value of 40 with step 1 and a maximum of 200 is stored as 80.
void CImageZPFilter::TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition,
                                                     CValueData* value, long mapKey) {
  if (record == nullptr || definition == nullptr || value == nullptr) return;
  int32_t* field = FieldOf(record, value->GetValueKey());
  if (field == nullptr) return;
  *field = value->GetMappedInt(mapKey) * definition->GetValueStep() *
           definition->GetMaxRealValue() / 100;
}

CValue CImageZPFilter::RetrieveFilterParamValue(long key) {
  return CImageZPBaseFilter::RetrieveFilterParamValue(key);
}

bool CImageZPFilter::HasOutputTransparencyData(CImageTile*, CValueDataList*) { return false; }

void CImageZPFilter::PrepareFilterParam(CImageTile*, ZPNOISEFILTER* r, CValueDataList*, long) {
  if (r == nullptr) return;
  r->freqLevel[4] = r->freqLevel[5] = r->freqLevel[3];
  // Read before entry 3 is rebased below: 90 gives 60 here, while entries 3 and 4 later become 90
  // / 2 + 64 = 109.
  r->freqReduction[5] = (2 * r->freqReduction[3]) / 3;
  r->hueLevel[3] = r->hueLevel[4];
  r->hueReduction[3] = r->hueReduction[4];
  r->hueLevel[1] = (r->hueLevel[0] + r->hueLevel[2]) / 2;
  r->hueReduction[1] = (r->hueReduction[0] + r->hueReduction[2]) / 2;
  r->toneLevel[2] = r->toneLevel[1];
  r->toneReduction[2] = r->toneReduction[1];
  // Weighted by 120/128 before the common halving and offset, so 100 becomes 93, then 46 + 64 =
  // 110; entry 1 would turn 100 into 114.
  r->freqReduction[0] = ((r->freqReduction[0] * 120) >> 7) / 2 + 64;
  r->freqReduction[1] = r->freqReduction[1] / 2 + 64;
  r->freqReduction[2] = r->freqReduction[2] / 2 + 64;
  r->freqReduction[3] = r->freqReduction[4] = r->freqReduction[3] / 2 + 64;
}

int CImageZPFilter::PreviewShift(float percent) {
  if (!(percent < 100.0f)) return 0;
  // The lower bound of 1 avoids a division by zero below 1 %. By integer division 33 gives 3 / 2 =
  // 1, 66 gives 1 / 2 = 0, and 10 gives 5, cut to 2.
  const int p = std::max(static_cast<int>(percent), 1);
  return std::min((100 / p) / 2, 2);
}

void CImageZPFilter::ScaleFilterParam(ZPNOISEFILTER* r, float percent) {
  if (r == nullptr || !(percent < 100.0f)) return;
  const int shift = PreviewShift(percent);
  r->sharpening >>= shift;
  // Ascending order matters, because sources lie above their targets and must be read before they
  // are overwritten. With shift 1, entries 0 to 4 take 1 to 5 and entry 5 keeps its value.
  for (int i = 0; i <= 5 - shift; ++i) {
    r->freqLevel[i] = r->freqLevel[i + shift];
    r->freqReduction[i] = r->freqReduction[i + shift];
  }
  r->freqLevel[6] = 0;
  r->freqReduction[6] = 0;
}

void CImageZPFilter::ScaleFilterProfile(ZPNOISEPROFILE* profile, float percent) {
  if (profile == nullptr || !(percent < 100.0f)) return;
  const int shift = PreviewShift(percent);
  for (int L = 0; L <= 7 - shift; ++L) {
    for (int b = 0; b < 10; ++b) {
      for (int c = 0; c < 3; ++c) {
        // Going upwards, level L + shift still holds its original thresholds when it is read.
        // Thresholds 40 and 21 give 30; the int sum cannot overflow for two int16_t values.
        const int v = profile->level[L].threshold[b][c] + profile->level[L + shift].threshold[b][c];
        profile->level[L].threshold[b][c] = static_cast<int16_t>(v / 2);
      }
    }
  }
  profile->count = 6 - shift;
}

TARVELLO_NS_END
