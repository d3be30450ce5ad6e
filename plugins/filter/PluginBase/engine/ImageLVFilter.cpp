/*
 * Turns portrait parameters into engine filter records and supplies fixed noise thresholds.
 * Translated values land in the record one at a time; PrepareFilterParam then derives the
 * remaining fields from them in place, moving the reductions to the portrait's size class midway.
 * The preview scaling works on those derived levels, so it has to follow the preparation. Both
 * steps overwrite their own inputs, so a second run on the same record would give different
 * values.
 */
#include "engine/ImageLVFilter.h"

#include <algorithm>

#include "core/Image.h"
#include "core/ImageTile.h"
#include "engine/ImageZPFilter.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kHueKey = 'lvSh';
constexpr long kMaskToTransparencyKey = 'lvMt';
constexpr long kApplyMaskKey = 'lvMk';
constexpr long kMatteKey = 'lvSa';

int IntOf(CValueDataList* parameters, long key) {
  CValueData* v = parameters != nullptr ? parameters->GetByKey(key) : nullptr;
  return v != nullptr ? v->GetInt() : 0;
}

}  // namespace

// Returns a pointer into the record itself, through which the caller writes. Only
// freqReduction[0..3] can be reached by key; the higher levels are filled later by
// ApplyPortraitSizeScale.
int32_t* CImageLVFilter::FieldOf(ZPNOISEFILTER* r, long key) {
  switch (key) {
    case 'stvB': return &r->lumLevel;
    case 'stvM': return &r->freqReduction[0];
    case 'stvN': return &r->freqReduction[1];
    case 'stvO': return &r->freqReduction[2];
    case 'stvP': return &r->freqReduction[3];
    case 'st4V': return &r->warmth;
    case 'lvHu': return &r->tint;
    case 'st4W': return &r->toneContrast;
    case 'st4X': return &r->toneBrightness;
    case 'lvPs': return &r->portraitSize;
    case 'kxBl': return &r->softness;
    case 'lvSt': return &r->maskLuminance;
    case 'lvSr': return &r->maskLatitude;
    case 'lvSs': return &r->maskSaturation;
    case 'lvSo': return &r->maskOpacity;
    case 'lvHw': return &r->maskFuzziness;
    case 'lvMt': return &r->maskToTransparency;
    case 'lvSx': return &r->maskFeathering;
    case 'lvSl': return &r->maskRegionOn;
    case 'lvMx': return &r->maskRegion[0];
    case 'lvMy': return &r->maskRegion[1];
    case 'lvMi': return &r->maskRegion[2];
    case 'lvMj': return &r->maskRegion[3];
    case 'lvMk': return &r->applyMask;
    case 'lvSa': return &r->maskMatte;
    case 'lvEe': return &r->enhance;
    case 'lvEm': return &r->enhanceOnMaskOnly;
    default: return nullptr;
  }
}

void CImageLVFilter::TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition,
                                                     CValueData* value, long mapKey) {
  if (record == nullptr || definition == nullptr || value == nullptr) return;
  const long key = value->GetValueKey();
  if (key == kHueKey) {
    record->maskHue = CValueConverter::GetHueValue(value, definition, true, false, mapKey);
    return;
  }
  // Unknown keys leave the record untouched. The product is formed before the division by 100: a
  // mapped value of 50 with step 1 and maximum 200 stores 100.
  int32_t* field = FieldOf(record, key);
  if (field == nullptr) return;
  *field = value->GetMappedInt(mapKey) * definition->GetValueStep() *
           definition->GetMaxRealValue() / 100;
}

// The limits belong to the larger class: 1499 is small, 1500 and 4199 are medium, 4200 is large.
int CImageLVFilter::PortraitSizeClass(int longSide) {
  if (longSide < 1500) return kPortraitSmall;
  if (longSide < 4200) return kPortraitMedium;
  return kPortraitLarge;
}

void CImageLVFilter::ApplyPortraitSizeScale(CImageTile* tile, ZPNOISEFILTER* r) {
  if (r == nullptr) return;
  int c = r->portraitSize;
  if (c == kPortraitAuto) {
    CImage* image = tile != nullptr ? tile->GetImage() : nullptr;
    // Without a tile or image the side counts as 0, which selects the small class.
    const int longSide = image != nullptr ? std::max(image->GetWidth(), image->GetHeight()) : 0;
    c = PortraitSizeClass(longSide);
  }
  int32_t* f = r->freqReduction;
  switch (c) {
    // Moves reductions one level down: 72, 88, 96 in f[1..3] become 36, 88, 96, 48 in f[0..3]. The
    // old f[0] is lost, and the copies must run in ascending order.
    case kPortraitSmall:
      f[0] = f[1];
      f[1] = f[2];
      f[2] = f[3];
      f[0] /= 2;
      f[3] /= 2;
      f[4] = f[5] = f[6] = f[7] = 0;
      break;
    case kPortraitMedium:
      f[4] = f[5] = f[3];
      f[6] = f[3] / 2;
      f[7] = f[3] / 4;
      break;
    // Moves reductions one level up, copying from the top so that no source is overwritten early.
    // f[1..3] of 72, 88, 96 become 36, 72, 88, 96 in f[1..4].
    case kPortraitLarge: {
      const int first = f[1];
      f[4] = f[3];
      f[3] = f[2];
      f[2] = f[1];
      f[1] = first / 2;
      f[5] = f[6] = f[4];
      f[7] = f[4] / 2;
      break;
    }
    default:
      break;
  }
  // Applies to all size classes, so PrepareFilterParam derives contrast from a value that is not
  // negative.
  if (r->sharpening < 0) r->sharpening = 0;
}

void CImageLVFilter::PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* r,
                                        CValueDataList* parameters, long /*mapKey*/) {
  if (r == nullptr) return;
  const int matte = IntOf(parameters, kMatteKey);
  int32_t* f = r->freqReduction;
  r->lumReduction = 128;
  // Averages the raw slider values, so it must precede their remapping below. An average of 0
  // gives 64, 10 gives 96, and 20 or more gives 128.
  const int a = (f[1] + f[2] + f[3]) / 3;
  r->colorReduction = a * 128 + 2560 > 5159 ? 128 : (a * 128 + 2560) / 40;
  r->toneReduction[0] = 64;
  r->toneReduction[1] = r->toneReduction[2] = r->toneReduction[3] = 128;
  for (int32_t& h : r->hueReduction) h = 128;
  r->lumLevel -= 100;
  const int m = f[0];
  // A positive value becomes sharpening and clears the finest reduction; a negative one becomes
  // reduction, so -10 gives 64.
  if (m > 0) {
    r->sharpening += static_cast<int>(m * 0.5);
    f[0] = 0;
  } else {
    f[0] = static_cast<int>(m * -6.4);
  }
  const int fine = f[1];
  const int medium = f[2];
  const int large = f[3];
  f[1] = static_cast<int>((fine + 20) * 2.0 + 32);
  f[2] = static_cast<int>((medium + 20) * 2.0 + 48);
  f[3] = static_cast<int>((large + 20) * 1.6 + 64);
  // Needs the remapped reductions and must precede the level loop. Values 0, 72, 88, 96 in the
  // medium class yield levels -16, 2, 6, 8, 8, 8, -4.
  ApplyPortraitSizeScale(tile, r);
  for (int i = 0; i <= 6; ++i) r->freqLevel[i] = (f[i] - 64) / 4;
  r->maskRegion[2] = r->maskRegion[2] * 1000 / 1149;
  r->maskRegion[3] = r->maskRegion[3] * 1000 / 1149;
  // Taken before the 1.5 gain and the enhance reset: sharpening 20 gives contrast 10 and then
  // sharpening 30, and contrast survives when enhance is 0.
  r->contrast = r->sharpening / 2;
  r->colorLevel = r->lumLevel;
  if (r->toneContrast < 0) r->toneContrast /= 2;
  r->skipNoise = matte > 0;
  r->maskMatte = matte;
  r->sharpening = static_cast<int>(r->sharpening * 1.5);
  if (r->enhance == 0) {
    r->softness = 0;
    r->sharpening = 0;
  }
  // Multiplying first preserves precision in the integer divisions: warmth 30 gives 64, 64, 96,
  // 48, 48.
  const int w = r->warmth * 128;
  r->warmthCurve[0] = w / 60;
  r->warmthCurve[1] = w / 60;
  r->warmthCurve[2] = w / 40;
  r->warmthCurve[3] = w / 80;
  r->warmthCurve[4] = w / 80;
  r->tintCurve[0] = 2 * r->tint / 3;
  r->tintCurve[1] = r->tint;
  r->tintCurve[2] = 2 * r->tint / 3;
  r->tintCurve[3] = r->tint / 2;
  r->tintCurve[4] = r->tint / 2;
}

void CImageLVFilter::ScaleFilterParam(ZPNOISEFILTER* r, float percent) {
  // The negated comparison also rejects NaN; full size and above need no scaling.
  if (r == nullptr || !(percent < 100.0f)) return;
  const int shift = CImageZPFilter::PreviewShift(percent);
  r->sharpening >>= shift;
  r->softness >>= shift;
  // Ascending order reads each source level before it is overwritten. With shift 1, levels 0..4
  // take the values of 1..5.
  for (int i = 0; i <= 5 - shift; ++i) {
    r->freqLevel[i] = r->freqLevel[i + shift];
    r->freqReduction[i] = r->freqReduction[i + shift];
  }
  r->freqReduction[0] /= 2;
  r->freqLevel[6] = r->freqLevel[7] = 0;
  r->freqReduction[6] = r->freqReduction[7] = 0;
  // Mask coordinates follow the preview size: at 50 percent, 200 becomes 100.
  const float divisor = 100.0f / percent;
  for (int32_t& v : r->maskRegion) v = static_cast<int32_t>(static_cast<float>(v) / divisor);
}

void CImageLVFilter::ScaleFilterProfile(ZPNOISEPROFILE* profile, float percent) {
  if (profile == nullptr || !(percent < 100.0f)) return;
  const int shift = CImageZPFilter::PreviewShift(percent);
  // Reads up to level 7, one past the fixed profile's count of 7, so that level needs valid
  // thresholds too.
  for (int L = 0; L <= 7 - shift; ++L) {
    for (int b = 0; b < 10; ++b) {
      for (int c = 0; c < 3; ++c) profile->level[L].threshold[b][c] = profile->level[L + shift].threshold[b][c];
    }
  }
  profile->count = 7 - shift;
}

void CImageLVFilter::FillFixedProfile(ZPNOISEPROFILE* profile) {
  if (profile == nullptr) return;
  static constexpr int kBase[kEngineBands] = {128, 144, 160, 192, 192, 192, 192, 192, 192, 160, 144};
  for (int L = 0; L < kEngineLevels; ++L) {
    ZPNOISEPROFILELEVEL& level = profile->level[L];
    level.bands = kEngineBands;
    level.index = L;
    for (int b = 0; b < kEngineBands; ++b) {
      // Thresholds halve per level, and the last two channels get a quarter of the first: 192 at
      // level 2 gives 48, 12, 12.
      level.threshold[b][0] = static_cast<int16_t>(kBase[b] >> L);
      level.threshold[b][1] = static_cast<int16_t>(kBase[b] >> (L + 2));
      level.threshold[b][2] = static_cast<int16_t>(kBase[b] >> (L + 2));
    }
  }
  profile->count = 7;
}

void CImageLVFilter::BuildProfile() { FillFixedProfile(GetProfile()); }

bool CImageLVFilter::HasOutputTransparencyData(CImageTile* /*tile*/, CValueDataList* parameters) {
  CValueData* toTransparency = parameters != nullptr ? parameters->GetByKey(kMaskToTransparencyKey) : nullptr;
  CValueData* applyMask = parameters != nullptr ? parameters->GetByKey(kApplyMaskKey) : nullptr;
  // Both values must be present and exactly 1; a missing list or key means no output transparency.
  return toTransparency != nullptr && applyMask != nullptr && toTransparency->GetInt() == 1 &&
         applyMask->GetInt() == 1;
}

TARVELLO_NS_END
