/*
 * Turns a filter's parameter values into the record the grain engine reads, and keeps the
 * synthesised grain texture that tile tasks share. A list passes through CreateFilterParams:
 * TranslateFilterParam copies values by key, PrepareFilterParam converts them to engine scales,
 * and ScaleFilterParam adapts them to a reduced image. PrepareToStart builds the settings before a
 * tile starts and compares their TextureKey with that of the current texture. On a mismatch the
 * texture is synthesised again, but not while tiles are being processed, because they read it
 * through a pointer.
 */
#include "GrainImageFilter.h"

#include "ValueAccess.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "GrainTables.h"
#include "core/Application.h"
#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImageTile.h"
#include "engine/FilterMemory.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

// The record field a value key is translated into; null for the preset
// choice, the section switches and keys the grain filter does not know.
int32_t* FieldOf(ZPNOISEFILTER* r, long key) {
  switch (key) {
    case 'stvK': return &r->lumaGrainAmount;
    case 'stvL': return &r->colorGrainAmount;
    case 'kxGd': return &r->grainDensity;
    case 'kxAr': return &r->autoResolution;
    case 'kxFf': return &r->filmFormat;
    case 'kxRs': return &r->resolution;
    case 'kxBl': return &r->imageBlur;
    case 'kxTc': return &r->curveType;
    case 'kxBs': return &r->shadowsBrightness;
    case 'kxCs': return &r->shadowsContrast;
    case 'kxBh': return &r->highlightsBrightness;
    case 'kxCh': return &r->highlightsContrast;
    case 'kxLt': return &r->lumaColorsBalance;  // made 0..512 by PrepareFilterParam
    case 'kxMs': return &r->masterSaturation;
    case 'kxMh': return &r->masterHue;
    // Slots 1 and 3 of the eight colour ranges have no key here. PrepareFilterParam fills them,
    // with 0 for the hue and with the neighbours' mean for the other range arrays.
    case 'kxHr': return &r->rangeHue[0];
    case 'kxHy': return &r->rangeHue[2];
    case 'kxHg': return &r->rangeHue[4];
    case 'kxHc': return &r->rangeHue[5];
    case 'kxHb': return &r->rangeHue[6];
    case 'kxHm': return &r->rangeHue[7];
    case 'kxMr': return &r->rangeSaturation[0];
    case 'kxMy': return &r->rangeSaturation[2];
    case 'kxMg': return &r->rangeSaturation[4];
    case 'kxMc': return &r->rangeSaturation[5];
    case 'kxMb': return &r->rangeSaturation[6];
    case 'kxMm': return &r->rangeSaturation[7];
    case 'kxBr': return &r->rangeBrightness[0];
    case 'kxBy': return &r->rangeBrightness[2];
    case 'kxBg': return &r->rangeBrightness[4];
    case 'kxBc': return &r->rangeBrightness[5];
    case 'kxBb': return &r->rangeBrightness[6];
    case 'kxBm': return &r->rangeBrightness[7];
    case 'kxFa': return &r->lensFilterOn;
    case 'kxFp': return &r->lensFilterPreset;
    case 'kxFc': return &r->lensFilterHue;
    case 'kxFt': return &r->lensFilterDensity;
    case 'kxXr': return &r->monoBalance[0];
    case 'kxXy': return &r->monoBalance[2];
    case 'kxXg': return &r->monoBalance[4];
    case 'kxXc': return &r->monoBalance[5];
    case 'kxXb': return &r->monoBalance[6];
    case 'kxXm': return &r->monoBalance[7];
    case 'kxRr': return &r->monoResponse[0];
    case 'kxRy': return &r->monoResponse[2];
    case 'kxRg': return &r->monoResponse[4];
    case 'kxRc': return &r->monoResponse[5];
    case 'kxRb': return &r->monoResponse[6];
    case 'kxRm': return &r->monoResponse[7];
    case 'kxCz': return &r->shadowsToner;
    case 'kxTb': return &r->shadowsToningBlueYellow;
    case 'kxTr': return &r->shadowsToningGreenRed;
    case 'kxTi': return &r->shadowsToningStrength;
    case 'khCz': return &r->highlightsToner;
    case 'khTb': return &r->highlightsToningBlueYellow;
    case 'khTr': return &r->highlightsToningGreenRed;
    case 'khTi': return &r->highlightsToningStrength;
    case 'kxSm': return &r->splitToningMidPoint;
    case 'kxSt': return &r->sameToner;
    case 'st4W': return &r->midtonesContrast;
    case 'st4X': return &r->midtonesBrightness;
    case 'kxGs': return &r->grainStyle;
    case 'kxFs': return &r->monochrome;
    case 'kxGp': return &r->curveMidPoint;
    case 'kxDp': return &r->curveDarkPoint;
    case 'kxLp': return &r->curveLightPoint;
    // Read as they are and turned into their fields' scales by
    // PrepareFilterParam.
    case 'stvM': return &r->levelWeight[0];
    case 'stvN': return &r->levelWeight[1];
    case 'stvO': return &r->levelWeight[2];
    case 'stvQ': return &r->darkLightPositive;
    case 'st4B': return &r->shadowsGrainAmount;
    case 'st4C': return &r->midtonesGrainAmount;
    case 'st4E': return &r->highlightsGrainAmount;
    case 'st4F': return &r->greenRedPositive;
    case 'st4L': return &r->blueYellowPositive;
    default: return nullptr;
  }
}

// The tonal grain amount (0..128, 64 neutral) of a -20..20 value.
int32_t TonalAmount(int32_t v) { return (v * 128 + 2560) / 40; }

// The scale of the tile's image in whole percent, at least 1 (a preview of
// an image too large for one percent would otherwise divide by zero).
int ScalePercent(CImageTile* tile) {
  // Without a tile or an image the scale counts as 100. The cast drops the fraction, so 99.6
  // becomes 99 and is treated as a reduced image.
  CImage* image = tile != nullptr ? tile->GetImage() : nullptr;
  const float percent = image != nullptr ? image->GetScalePerc() : 100.0f;
  return std::max(static_cast<int>(percent), 1);
}

// Shifting a 32-bit value by 32 or more is undefined, and a scale of 1% asks for a shift of 100 (2
// * 50), hence the cap at 31.
int ShiftRight(int32_t v, int shift) { return v >> std::min(shift, 31); }

}  // namespace

// Divides the image size by the film's long side in inches (the factor is 1 / 25.4) and keeps the
// larger density, rounded down to hundreds. With a long side of 36 and a 6000 x 4000 image, 36 mm
// is 1.417 inches, p is 4233 and the result 4200 before the upper limit. Densities below 1800,
// including that of an empty image, give kMinResolution.
int AutoResolution(int width, int height, int filmFormat) {
  const int longSide = kFilmLongSide[std::clamp(filmFormat, 0, kFilmFormatCount - 1)];
  const double inches = longSide * 0.03937007874015748;
  const int p = std::max(static_cast<int>(width / inches), static_cast<int>(height / inches));
  const int q = p / 100;
  return std::min(q < 18 ? kMinResolution : q * 100, kMaxResolution);
}

// The blur grows with the grain amount's share of its maximum and with the resolution, and shrinks
// as the density nears 8. Grain 50 of 100 at resolution 1800 and density 2 gives 50 * 10 * 6 / 120
// = 25 before the clamp. A density above 8 turns the product negative, which the clamp makes 0.
int AutoImageBlur(int lumaGrain, int lumaMax, int resolution, int grainDensity) {
  if (lumaMax <= 0) return 0;
  const double blur = lumaGrain * (resolution / 180.0) * (8 - grainDensity) / (lumaMax * 1.2);
  return std::clamp(static_cast<int>(blur), 0, kMaxImageBlur);
}

void CalcAutoResolutionAndImageBlur(CApplication* application, CValueDataList* list, int* resolution, int* blur) {
  // The outputs get the list's own values first, so a caller has usable results even when the
  // automatic mode is off and the function returns early.
  if (resolution != nullptr) *resolution = ValueOf(list, kResolutionKey, kMinResolution);
  if (blur != nullptr) *blur = ValueOf(list, kImageBlurKey, 0);
  if (application == nullptr || ValueOf(list, kAutoResolutionKey, 0) != 1) return;
  auto* provider = dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider());
  // Without a cacheable provider the size is 0 x 0, which AutoResolution answers with its minimum
  // instead of failing.
  const int width = provider != nullptr ? provider->GetImageWidth() : 0;
  const int height = provider != nullptr ? provider->GetImageHeight() : 0;
  const int autoResolution = AutoResolution(width, height, ValueOf(list, kFilmFormatKey, 0));
  // This copy supplies just the top of the luma grain range; the amount itself is read from the
  // list.
  CValue luma = application->GetFilterValueCopy(kLumaGrainKey);
  const int autoBlur = AutoImageBlur(ValueOf(list, kLumaGrainKey, 0), luma.GetMaxValue(), autoResolution,
                                     ValueOf(list, kGrainDensityKey, 0));
  // Passing either pointer makes this a query that leaves the list alone. With both null the
  // results are stored in the list instead.
  if (resolution != nullptr || blur != nullptr) {
    if (resolution != nullptr) *resolution = autoResolution;
    if (blur != nullptr) *blur = autoBlur;
    return;
  }
  SetValueOf(list, kResolutionKey, autoResolution);
  SetValueOf(list, kImageBlurKey, autoBlur);
}

// ---------------------------------------------------------------- filter

CImageZPFilter::CImageZPFilter() : m_GrainProfile(std::make_unique<TARVELLO_NS::ZPNOISEPROFILE>()) {
  // The unique_ptr keeps ownership and SetProfile receives a bare pointer, so m_GrainProfile must
  // not be replaced without setting the profile again.
  SetProfile(m_GrainProfile.get());
}

// Stopping belongs in this destructor's body, because m_Texture and m_GrainProfile are destroyed
// right after it and running tasks still read the texture.
CImageZPFilter::~CImageZPFilter() { StopFilter(); }

void CImageZPFilter::TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition, CValueData* value,
                                                     long mapKey) {
  if (record == nullptr || definition == nullptr || value == nullptr) return;
  const long key = value->GetValueKey();
  int32_t* field = FieldOf(record, key);
  // Keys without a field, such as section switches, leave the record untouched.
  if (field == nullptr) return;
  // The product carries a factor of 100 that the division below removes. For the resolution the
  // step adds another 100: 1800 * 100 * 100 / 10000 is 1800 again, while dividing by 100 would
  // give 180000.
  const int32_t product = value->GetMappedInt(mapKey) * definition->GetValueStep() * definition->GetMaxRealValue();
  // The resolution's step of 100 and maximum real value of 100 give the
  // resolution itself.
  *field = key == kResolutionKey ? product / 10000 : product / 100;
}

void CImageZPFilter::TranslateFilterParam(ZPNOISEFILTER* record, CValueDataList* parameters, long mapKey) {
  if (record == nullptr) return;
  record->entryFlags[0] = 0;
  ForEachFilterParam(parameters, [&](CValue* definition, CValueData* value) {
    TranslateFilterParamSingleValue(record, definition, value, mapKey);
  });
}

// Converts the record in place, so it must run exactly once after TranslateFilterParam. A second
// run would, for example, add 256 to lumaColorsBalance again and recentre the colour balances
// twice.
void CImageZPFilter::PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* r, CValueDataList* parameters, long) {
  if (r == nullptr) return;
  r->entryFlags[0] = 0;
  r->reserved92 = 0;
  r->flags = 15;
  // FieldOf has no key for this field, so a record zeroed by CreateFilterParams ends at -100 here,
  // and colorNoiseStrength copies that further down.
  r->lumaNoiseStrength -= 100;

  // For example, 5 becomes (640 + 2560) / 40 = 80, and the ends -20 and 20 become 0 and 128.
  r->shadowsGrainAmount = TonalAmount(r->shadowsGrainAmount);
  r->midtonesGrainAmount = r->midtonesGrainAmount2 = TonalAmount(r->midtonesGrainAmount);
  r->highlightsGrainAmount = TonalAmount(r->highlightsGrainAmount);

  // Maps -20..20 to 0..128 with 0 at 64. Slot 3 has no key, so in a zeroed record it becomes 64,
  // which slot 4 then repeats.
  for (int i = 0; i < 4; ++i) r->levelWeight[i] = static_cast<int32_t>((r->levelWeight[i] + 20.0) * 3.2);
  r->levelWeight[4] = r->levelWeight[3];
  r->levelWeight[5] = 0;

  // The three inputs are copied first because their fields are overwritten below. The combined
  // fields are means of the single ones: g = 10 and b = 20 give 138 and 148 with a colorBalanceSum
  // of 143, and 138 and 108 with a colorBalanceDifference of 123.
  const int32_t d = r->darkLightPositive;
  const int32_t g = r->greenRedPositive;
  const int32_t b = r->blueYellowPositive;
  r->darkLightPositive = 128 + d;
  r->darkLightNegative = 128 - d;
  r->darkLightNegative2 = 128 - d;
  r->greenRedPositive = 128 + g;
  r->colorBalanceSum = (g + b + 256) / 2;
  r->blueYellowPositive = 128 + b;
  r->greenRedNegative = 128 - g;
  r->greenRedNegative2 = 128 - g;
  r->colorBalanceNegativeSum = (256 - g - b) / 2;
  r->blueYellowNegative = 128 - b;
  r->colorBalanceDifference = (g - b + 256) / 2;

  r->levelParamLow = r->levelParamHigh = 5;
  r->colorNoiseStrength = r->lumaNoiseStrength;
  // The in-between colours: no hue of their own, the means of their
  // neighbours' saturations, brightnesses and mixer responses.
  r->rangeHue[1] = r->rangeHue[3] = 0;
  // The shift rounds down for negative sums too: -3 and 0 give -2, where a division would give -1.
  for (int32_t* values : {r->rangeSaturation, r->rangeBrightness, r->monoResponse}) {
    values[1] = (values[0] + values[2]) >> 1;
    values[3] = (values[2] + values[4]) >> 1;
  }
  if (r->sameToner == 1) {
    r->highlightsToningBlueYellow = r->shadowsToningBlueYellow;
    r->highlightsToningGreenRed = r->shadowsToningGreenRed;
    r->highlightsToningStrength = r->shadowsToningStrength;
  }
  // This has to follow the weight conversion above, which would otherwise rescale these final
  // weights. Slot 5 is already 0.
  if (r->grainStyle == 0) {
    // Film grain: fixed weights of the fine, medium and large grain.
    const int32_t weights[5] = {128, 32, 8, 0, 0};
    std::copy(weights, weights + 5, r->levelWeight);
  }
  // Monochrome forces the value to 0, the same end of the range that an input of -256 reaches.
  r->lumaColorsBalance = r->monochrome == 1 ? 0 : r->lumaColorsBalance + 256;

  // With both outputs null this writes to the record and the list. It must come before the preview
  // reduction below, which shifts the full-size resolution and blur.
  CalcAutoResolutionAndImageBlur(r, tile, parameters, nullptr, nullptr);
  r->entryFlags[1] = tile != nullptr && tile->IsFilterChanged() ? 1 : 0;

  const int s = ScalePercent(tile);
  if (s <= 99) {
    // At 25% d2 is 2, so a resolution of 4000 becomes 1000, the blur is shifted by 4 and the grain
    // amounts drop to two thirds. From 51% to 99% d2 is 0 and nothing changes.
    const int d2 = (100 / s) / 2;
    r->imageBlur = ShiftRight(r->imageBlur, 2 * d2);
    r->resolution = ShiftRight(r->resolution, d2);
    if (s <= 25) {
      r->lumaGrainAmount = (2 * r->lumaGrainAmount) / 3;
      r->colorGrainAmount = (2 * r->colorGrainAmount) / 3;
    }
  }
}

void CImageZPFilter::CalcAutoResolutionAndImageBlur(ZPNOISEFILTER* record, CImageTile* tile,
                                                    CValueDataList* parameters, int* resolution, int* blur) {
  if (resolution != nullptr) *resolution = record != nullptr ? record->resolution : kMinResolution;
  if (blur != nullptr) *blur = record != nullptr ? record->imageBlur : 0;
  // When the list has no such key, the filter's own current value decides whether the automatic
  // mode is on.
  if (ValueOf(parameters, kAutoResolutionKey, RetrieveFilterParamValue(kAutoResolutionKey).GetInt()) != 1) return;
  // The whole image's size, also for a scaled preview: the preview's own
  // reduction follows in PrepareFilterParam.
  CImage* image = tile != nullptr ? tile->GetImage() : nullptr;
  auto* provider = image != nullptr ? dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider()) : nullptr;
  // If there is no provider, the tile's size stands in for the image's, and without a tile the
  // size is 0.
  const int width = provider != nullptr ? provider->GetImageWidth() : (tile != nullptr ? tile->GetWidth() : 0);
  const int height = provider != nullptr ? provider->GetImageHeight() : (tile != nullptr ? tile->GetHeight() : 0);
  const int autoResolution = AutoResolution(width, height, ValueOf(parameters, kFilmFormatKey, 0));
  CValue luma = RetrieveFilterParamValue(kLumaGrainKey);
  const int autoBlur = AutoImageBlur(ValueOf(parameters, kLumaGrainKey, luma.GetInt()), luma.GetMaxValue(),
                                     autoResolution, ValueOf(parameters, kGrainDensityKey, 0));
  // As in the free function, asking for either output leaves the record and the list unchanged.
  if (resolution != nullptr || blur != nullptr) {
    if (resolution != nullptr) *resolution = autoResolution;
    if (blur != nullptr) *blur = autoBlur;
    return;
  }
  if (record != nullptr) {
    record->resolution = autoResolution;
    record->imageBlur = autoBlur;
  }
  SetValueOf(parameters, kResolutionKey, autoResolution);
  SetValueOf(parameters, kImageBlurKey, autoBlur);
}

void CImageZPFilter::ScaleFilterParam(ZPNOISEFILTER* r, float scale) {
  // The negated comparison also turns away a NaN scale, which would otherwise reach the integer
  // cast.
  if (r == nullptr || !(scale < 100.0f) || static_cast<int>(scale) > 99) return;
  const int ratio = 100 / std::max(static_cast<int>(scale), 1);
  // The shift is limited to 2 levels: 50% gives 1, 20% and anything smaller give 2, and 51% to 99%
  // give 0, which leaves the values as they are.
  const int b = ratio <= 5 ? ratio / 2 : 2;
  r->levelParamLow = ShiftRight(r->levelParamLow, b);
  // Adds to the reduction already made in PrepareFilterParam: at 50% the blur is shifted by 2
  // there and by 1 here, so 64 ends as 8.
  r->imageBlur = ShiftRight(r->imageBlur, b);
  // A reduced image starts at what was level b, so the weights move down by b. At 50% the film
  // weights 128, 32, 8, 0 become 32, 8, 0, 0. The loop's end keeps i + b at 5 or less.
  for (int i = 0; i <= 5 - b; ++i) {
    r->levelWeight[i] = r->levelWeight[i + b];
    r->levelAux[i] = r->levelAux[i + b];
  }
  r->reserved99 = 0;
  r->levelAux[6] = 0;
}

void CImageZPFilter::ScaleFilterProfile(TARVELLO_NS::ZPNOISEPROFILE*, float) {}

bool CImageZPFilter::HasOutputTransparencyData(CImageTile*, CValueDataList*) { return false; }

// Appends exactly one record and does not clear the vector; a caller that reuses one has to do
// that. The three steps depend on their order, since each works on the scales the one before it
// left.
void CImageZPFilter::CreateFilterParams(CImageTile* tile, std::vector<ZPNOISEFILTER>* records,
                                        CValueDataList* parameters) {
  if (records == nullptr) return;
  // Zeroing matters because several fields have no key and PrepareFilterParam computes with them
  // as they stand.
  ZPNOISEFILTER record{};
  TranslateFilterParam(&record, parameters, kUnmappedKey);
  PrepareFilterParam(tile, &record, parameters, kUnmappedKey);
  CImage* image = tile != nullptr ? tile->GetImage() : nullptr;
  const float percent = image != nullptr ? image->GetScalePerc() : 100.0f;
  if (percent != 100.0f) ScaleFilterParam(&record, percent);
  records->push_back(record);
}

void CImageZPFilter::InitFilterProcessor(CImageTile* tile, TARVELLO_NS::CGenericFilterProcessor* base,
                                         CValueDataList* parameters) {
  // The cast is unchecked, so the processor passed in must be this namespace's
  // CGenericFilterProcessor, as OnFilter creates it.
  auto* processor = static_cast<CGenericFilterProcessor*>(base);
  // A one-channel image reaches the engine as three equal planes: the grain
  // engine filters the first one.
  if (m_Greyscale && (processor->bitsPerPixel == 24 || processor->bitsPerPixel == 48))
    processor->bitsPerPixel /= 3;
  // The grain engine works on three pyramid levels whatever the profile.
  if (processor->profile != nullptr) processor->profile->count = kGrainLevels;
  // The processor borrows the filter's texture, so the filter must outlive it and the texture must
  // not be rebuilt while it is in use.
  processor->texture = &m_Texture;
  processor->grainRecords.clear();
  CreateFilterParams(tile, &processor->grainRecords, parameters);
}

void CImageZPFilter::OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) {
  // Each call has a processor of its own, which keeps the records of tiles filtered at the same
  // time apart.
  CGenericFilterProcessor processor;
  processor.finalRender = save;
  FilterTile(tile, parameters, save, processor);
}

void CImageZPFilter::AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel,
                                          bool withOpacity) {
  CImageZPBaseFilter::AllocateFilterMemory(memory, width, height, bitsPerPixel, withOpacity);
  // The three extra planes have level 0's element count, because level 0 is the one they belong
  // to.
  const size_t n = ZPFilterLevelElements(width, height, 0);
  ZPFILTERLEVEL& level0 = memory->level[0];
  level0.tempY = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  level0.tempCr = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  level0.tempCb = static_cast<int32_t*>(ZPAllocBuffer(n, sizeof(int32_t)));
  void* tables = ZPAllocBuffer(1, sizeof(GRAINTONETABLES));
  // Clearing by bytes requires GRAINTONETABLES to stay a plain struct without constructors or
  // virtual methods.
  std::memset(tables, 0, sizeof(GRAINTONETABLES));
  memory->productTables = tables;
}

// ------------------------------------------------------------ the texture

bool CImageZPFilter::TextureKey::operator==(const TextureKey& other) const {
  // Comparing the whole array works because KeyOf zeroes the key first, so entries it does not
  // fill are equal.
  return std::memcmp(values, other.values, sizeof(values)) == 0;
}

// Gathers the values that decide whether the texture can be reused. A setting that PrepareGrain
// comes to depend on must be added here, or a change to it would keep the old texture; values must
// have room for it. The settings need a non-null noiseFilter.
CImageZPFilter::TextureKey CImageZPFilter::KeyOf(const FILTERSETTINGS& s, bool final) const {
  TextureKey key{};
  const ZPNOISEFILTER* r = s.noiseFilter;
  int i = 0;
  // These two entries carry the preview mode and the final flag, so a switch that changes either
  // one leads to a new texture.
  key.values[i++] = GrainTextureSide(m_Preview, final);
  key.values[i++] = GrainShiftDrop(m_Preview, final);
  key.values[i++] = s.greyscale ? 1 : 0;
  for (int L = 0; L < kGrainLevels; ++L)
    for (int c = 0; c < 3; ++c) key.values[i++] = s.grainAmount[L][c];
  for (int32_t v : {r->grainDensity, r->grainStyle, r->monochrome, r->resolution, r->darkLightPositive,
                    r->darkLightNegative, r->greenRedPositive, r->greenRedNegative2, r->blueYellowPositive,
                    r->blueYellowNegative})
    key.values[i++] = v;
  return key;
}

void CImageZPFilter::GrainSettings(CImageTile* tile, CValueDataList* parameters, ZPNOISEFILTER* record,
                                   CGenericFilterProcessor* processor, FILTERSETTINGS* settings) {
  // A missing tile or a depth of 0 counts as 24 bits.
  processor->bitsPerPixel = tile != nullptr ? tile->GetBpp() : 24;
  if (processor->bitsPerPixel == 0) processor->bitsPerPixel = 24;
  if (m_Greyscale && (processor->bitsPerPixel == 24 || processor->bitsPerPixel == 48))
    processor->bitsPerPixel /= 3;
  processor->profiling = IsProfiling();
  TARVELLO_NS::ZPNOISEPROFILE* profile = GetProfile();
  std::vector<ZPNOISEFILTER> records;
  // One record is appended, so front() exists. It is copied into the caller's record because the
  // vector ends with this method, while the settings are used after it.
  CreateFilterParams(tile, &records, parameters);
  *record = records.front();
  processor->PrepareSettings(settings, record, profile);
}

// Overwrites the shared texture, so no task may be reading it. The key is stored with the texture
// so that later tiles can be compared against what was really built.
void CImageZPFilter::Synthesise(FILTERSETTINGS* settings, bool final) {
  PrepareGrain(m_Texture, settings, final, m_Preview);
  m_TextureKey = KeyOf(*settings, final);
  m_HaveTexture = true;
  ++m_Syntheses;
}

// Rebuilds without looking at the current key, unlike PrepareToStart.
void CImageZPFilter::CalcGrain(CImageTile* tile, CValueDataList* parameters, bool final) {
  CGenericFilterProcessor processor;
  ZPNOISEFILTER record{};
  FILTERSETTINGS settings{};
  GrainSettings(tile, parameters, &record, &processor, &settings);
  Synthesise(&settings, final);
}

void CImageZPFilter::SetPreviewMode(bool fastPreview, float zoom) {
  // Just stores the mode; the texture follows when PrepareToStart next finds a different key.
  m_Preview = GrainPreview{fastPreview, ViewZoomClass(zoom)};
}

// Returns false when the tile has to wait, leaving the texture as it was, so the call can be
// repeated later. A true result means the texture matches the entry's settings.
bool CImageZPFilter::PrepareToStart(CImageFilterEntry* next) {
  CGenericFilterProcessor processor;
  ZPNOISEFILTER record{};
  FILTERSETTINGS settings{};
  GrainSettings(next->GetTile(), next->GetFilterParamValues(), &record, &processor, &settings);
  // Testing the key before looking for running tiles lets tiles with equal settings run side by
  // side.
  if (m_HaveTexture && KeyOf(settings, next->IsSave()) == m_TextureKey) return true;
  // Running tasks still read the texture: the tile waits for them.
  if (IsProcessingTiles(nullptr)) return false;
  Synthesise(&settings, next->IsSave());
  return true;
}

}  // namespace Grain
TARVELLO_NS_END
