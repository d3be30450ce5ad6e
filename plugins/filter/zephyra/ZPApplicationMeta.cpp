/*
 * Turns constant tables into the product's settings: filter parameters, preferences and built-in
 * presets. Each Init method walks its table in order, hands a value per row to the application,
 * then finds the stored value by key to attach choice texts or a behaviour. Presets come from a
 * flat list of key and value pairs, matched by position with a table of names. Texts are read from
 * the translator when these methods run, so its bundle has to be loaded first. The filter
 * parameters must exist before the presets, which refer to them by key.
 */
#include "ZPApplicationMeta.h"

#include <cstdint>
#include <initializer_list>

#include "core/Application.h"
#include "core/Preset.h"
#include "core/PresetTable.h"
#include "core/Value.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

// Texts are named by the address of their text-table member: the members
// are filled when the bundle is loaded, after this table may have been.
using Text = const wchar_t**;

// One row of either value table. The macros and brace initialisers fill the columns by position,
// so a new column has to be added at the same place in all of them. Choice texts have no column
// here; the Init methods attach them by key.
struct ValueRow {
  // Four characters packed into one integer, except for the small numbers of the headings.
  // Settings files address values by this key, so changing one cuts the link to what was stored
  // under the old one.
  long key;
  Text name;
  Text toolTip;  // also the description
  int minValue;
  int maxValue;
  // Also what a built-in preset gives a parameter it does not list: 100 for a reduction, 0 for a
  // level.
  int defaultValue;
  int maxRealValue;
  ValueFormat format;
  // 0 for the preset identifier and the preferences, 1 for a group heading, 2 for a parameter
  // inside a group. The built-in presets fill in defaults for level 2, so this number decides
  // whether an unlisted parameter is part of a preset.
  int level;
  // Key of the heading row, which stands earlier in the table; -1 for a row without a heading.
  long parentKey;
  const wchar_t* scriptingName;  // null: none
};

using T = TRANSLATOR;

// Group headings have the small keys 2 to 7 and the range -1..1.
constexpr long kNoiseLevelGroup = 2;
constexpr long kNoiseReductionGroup = 3;
// Need not match the captions in the dialog: the five parameters under this heading are spread
// there over a protection and an enhancement group.
constexpr long kDetailGroup = 4;
constexpr long kFrequencyGroup = 5;
// The largest group, 20 rows: a level and a reduction for each of three tone ranges and seven
// colours.
constexpr long kTonalGroup = 6;
// Membership has an effect beyond layout: InitFilterParams gives the heading and each row with
// this parent the output behaviour, so a new output parameter needs no code of its own for that.
constexpr long kOutputGroup = 7;

// The name doubles as the tooltip. For example, the first use expands to key 2, _Noise_Level
// twice, range -1..1, default 0, real maximum 100, plain format, level 1, parent -1 and the script
// name L"NoiseLevel".
#define ZP_HEADING(key, name, script) \
  { key, &T::name, &T::name, -1, 1, 0, 100, VF_Plain, 1, -1, script }
// A noise-level slider (-20..20 around 0) and a reduction (0..100 %, 100).
#define ZP_LEVEL(key, name, tip, maxReal, format, parent, script) \
  { key, &T::name, &T::tip, -20, 20, 0, maxReal, format, 2, parent, script }
// The default is the upper end of the range, so a preset that omits such a key asks for 100 %. The
// 128 goes into the maxRealValue column and does not widen the slider, whose range stays 0..100.
#define ZP_REDUCTION(key, name, tip, parent, script) \
  { key, &T::name, &T::tip, 0, 100, 100, 128, VF_Percent, 2, parent, script }
// A detail parameter (0..20).
#define ZP_DETAIL(key, name, tip, script) \
  { key, &T::name, &T::tip, 0, 20, 0, 100, VF_Plain, 2, kDetailGroup, script }

// The filter parameters, in the order of the session's values and of the
// preset documents.
const ValueRow kFilterParams[] = {
    {'stvS', &T::_FilterSettings, &T::_FilterSettings, 0, 40, 0, 0, VF_Plain, 0, -1, nullptr},
    ZP_HEADING(kNoiseLevelGroup, _Noise_Level, L"NoiseLevel"),
    ZP_LEVEL('stvB', _Luminance, _Luminance_Noise_Level, 500, VF_Plain, kNoiseLevelGroup, L"LuminanceAdjustment"),
    ZP_LEVEL('stvC', _Color, _Color_Noise_Level, 500, VF_Plain, kNoiseLevelGroup, L"ColorAdjustment"),
    ZP_HEADING(kNoiseReductionGroup, _NoiseReduction, L"NoiseReduction"),
    ZP_REDUCTION('stvK', _Luminance, _Luminance_Noise_Reduction, kNoiseReductionGroup, L"LuminanceReduction"),
    ZP_REDUCTION('stvL', _Color, _Color_Noise_Reduction, kNoiseReductionGroup, L"ColorReduction"),
    ZP_HEADING(kDetailGroup, _Detail, L"DetailProtection"),
    ZP_DETAIL('st4S', _Luminance, _Luminance_Detail_Protection, L"LuminanceDetailProtection"),
    ZP_DETAIL('st4T', _Color, _Color_Detail_Protection, L"ColorDetailProtection"),
    ZP_DETAIL('stvH', _Sharpening, _Sharpening, L"Sharpening"),
    ZP_DETAIL('stvU', _Contrast, _Contrast, L"Contrast"),
    {'stvA', &T::_EdgeSmoothening, &T::_EdgeSmoothening, 0, 4, 0, 100, VF_List, 2, kDetailGroup, L"EdgeSmoothening"},
    ZP_HEADING(kFrequencyGroup, _Frequency, L"FrequencyAdjustment"),
    ZP_LEVEL('stvD', _HighFreq, _High_Frequency_Noise_Level, 500, VF_Signed, kFrequencyGroup, L"HighFreqAdjustment"),
    ZP_LEVEL('stvE', _MidFreq, _Mid_Frequency_Noise_Level, 500, VF_Signed, kFrequencyGroup, L"MidFreqAdjustment"),
    ZP_LEVEL('stvF', _LowFreq, _Low_Frequency_Noise_Level, 500, VF_Signed, kFrequencyGroup, L"LowFreqAdjustment"),
    ZP_LEVEL('stvG', _VeryLow, _Very_Low_Frequency_Noise_Level, 500, VF_Signed, kFrequencyGroup,
             L"VeryLowFreqAdjustment"),
    ZP_REDUCTION('stvM', _HighFreq, _High_Frequency_Noise_Reduction, kFrequencyGroup, L"HighFreqReduction"),
    ZP_REDUCTION('stvN', _MidFreq, _Mid_Frequency_Noise_Reduction, kFrequencyGroup, L"MidFreqReduction"),
    ZP_REDUCTION('stvO', _LowFreq, _Low_Frequency_Noise_Reduction, kFrequencyGroup, L"LowFreqReduction"),
    ZP_REDUCTION('stvP', _VeryLow, _Very_Low_Frequency_Noise_Reduction, kFrequencyGroup, L"VeryLowFreqReduction"),
    ZP_HEADING(kTonalGroup, _Tonal_And_Color_Range, L"TonalAdjustment"),
    ZP_LEVEL('stvQ', _Shadows, _Shadows_Noise_Level, 200, VF_Signed, kTonalGroup, L"ShadowsAdjustment"),
    ZP_LEVEL('stvR', _Midtones, _Midtones_Noise_Level, 200, VF_Signed, kTonalGroup, L"DarkMidtonesAdjustment"),
    ZP_LEVEL('stvT', _Highlights, _Highlights_Noise_Level, 200, VF_Signed, kTonalGroup, L"HighlightsAdjustment"),
    ZP_REDUCTION('st4B', _Shadows, _Shadows_Noise_Reduction, kTonalGroup, L"ShadowsReduction"),
    ZP_REDUCTION('st4C', _Midtones, _Midtones_Noise_Reduction, kTonalGroup, L"DarkMidtonesReduction"),
    ZP_REDUCTION('st4E', _Highlights, _Highlights_Noise_Reduction, kTonalGroup, L"HighlightsReduction"),
    ZP_LEVEL('st4F', _Reds, _Reds_Noise_Level, 200, VF_Signed, kTonalGroup, L"RedsAdjustment"),
    ZP_LEVEL('st4H', _Yellows, _Yellows_Noise_Level, 200, VF_Signed, kTonalGroup, L"YellowsAdjustment"),
    ZP_LEVEL('st4J', _Greens, _Greens_Noise_Level, 200, VF_Signed, kTonalGroup, L"GreensAdjustment"),
    ZP_LEVEL('st4K', _Cyans, _Cyans_Noise_Level, 200, VF_Signed, kTonalGroup, L"CyansAdjustment"),
    ZP_LEVEL('st4L', _Blues, _Blues_Noise_Level, 200, VF_Signed, kTonalGroup, L"BluesAdjustment"),
    ZP_LEVEL('st4M', _Magentas, _Magentas_Noise_Level, 200, VF_Signed, kTonalGroup, L"MagentasAdjustment"),
    ZP_LEVEL('st4N', _Neutrals, _Neutrals_Noise_Level, 200, VF_Signed, kTonalGroup, L"NeutralsAdjustment"),
    ZP_REDUCTION('st41', _Reds, _Reds_Noise_Reduction, kTonalGroup, L"RedsReduction"),
    ZP_REDUCTION('st43', _Yellows, _Yellows_Noise_Reduction, kTonalGroup, L"YellowsReduction"),
    ZP_REDUCTION('st45', _Greens, _Greens_Noise_Reduction, kTonalGroup, L"GreensReduction"),
    ZP_REDUCTION('st46', _Cyans, _Cyans_Noise_Reduction, kTonalGroup, L"CyansReduction"),
    ZP_REDUCTION('st47', _Blues, _Blues_Noise_Reduction, kTonalGroup, L"BluesReduction"),
    ZP_REDUCTION('st48', _Magentas, _Magentas_Noise_Reduction, kTonalGroup, L"MagentasReduction"),
    ZP_REDUCTION('st49', _Neutrals, _Neutrals_Noise_Reduction, kTonalGroup, L"NeutralsReduction"),
    ZP_HEADING(kOutputGroup, _OutputOptions, nullptr),
    {'pdOu', &T::_OutputOnNewLayer, &T::_OutputOnNewLayer, 0, 2, 0, 100, VF_List, 2, kOutputGroup, nullptr},
    {'pdNo', &T::_Opacity, &T::_NewLayerOpacity, 0, 100, 100, 100, VF_Plain, 2, kOutputGroup, nullptr},
    {'pdOt', &T::_OutputType, &T::_OutputType, 0, 1, 0, 100, VF_List, 2, kOutputGroup, nullptr},
};

#undef ZP_HEADING
#undef ZP_LEVEL
#undef ZP_REDUCTION
#undef ZP_DETAIL

// Adding or removing a row fails to compile until the count in the header follows. The check
// covers the number of rows only; a swapped pair of rows still compiles but changes the order of
// the session's values and of the preset documents.
static_assert(sizeof(kFilterParams) / sizeof(kFilterParams[0]) == CZPApplicationMeta::kFilterParamCount);

// Preferences stand outside the heading tree: level 0, no parent, no script name, and a fixed real
// maximum of 100. Only the key, texts, range, default and format differ from row to row.
#define ZP_PREF(key, name, tip, min, max, def, format) \
  { key, &T::name, &T::tip, min, max, def, 100, format, 0, -1, nullptr }

// The preferences, in the order of the preferences document.
const ValueRow kPrefParams[] = {
    ZP_PREF('prWw', _WindowWidth, _WindowWidth, 1050, 3000, 1050, VF_Plain),
    ZP_PREF('prWh', _WindowHeight, _WindowHeight, 752, 3000, 752, VF_Plain),
    ZP_PREF('prWz', _WindowMaximized, _WindowMaximized, 0, 1, 0, VF_Plain),
    ZP_PREF('prCg', _CollapsedGroups, _CollapsedGroups, 0, 2147483647, 0, VF_Plain),
    ZP_PREF('prTm', _ColorTheme, _ColorTheme, 0, 1, 0, VF_List),
    ZP_PREF('prBl', _Brightness, _Brightness, 0, 100, 80, VF_Plain),
    ZP_PREF('prPb', _MainPreview, _MainPreviewBackgroundColor, 0, 100, 50, VF_Percent),
    ZP_PREF('prTb', _Thumbnail, _ThumbnailBackgroundColor, 0, 100, 20, VF_Percent),
    ZP_PREF('prMm', _Match_Background_with_Mask_Color, _Match_Background_with_Mask_Color, 0, 1, 1, VF_Plain),
    ZP_PREF('prTc', _ThreadCount, _ThreadCount, 0, 8, 0, VF_List),
    ZP_PREF('prPm', _PreviewMode, _PreviewMode, 0, 1, 0, VF_Plain),
    ZP_PREF('prPs', _PreviewSplitView, _PreviewSplitView, 0, 2, 0, VF_Plain),
    ZP_PREF('prMe', _AutoExpandPreview, _AutoExpandMaskPreview, 0, 1, 1, VF_Plain),
    ZP_PREF('prMl', _DefaultLatitude, _DefaultLatitude, 10, 100, 40, VF_Plain),
    ZP_PREF('prSe', _Auto_switch_to, _Auto_switch_to, 0, 1, 1, VF_Plain),
    ZP_PREF('prCw', _CenterWeighted, _CenterWeighted, 0, 1, 0, VF_Plain),
    ZP_PREF('prLb', _ImageMode, _ImageMode, 0, 0, 0, VF_List),
    // Holds a value key: the range 0..-1 keeps it from being clamped.
    ZP_PREF('prBp', _BracketingParameter, _BracketingParameter, 0, -1, 0, VF_Plain),
    ZP_PREF('prBr', _BracketingPreviews, _BracketingPreviews, 3, 7, 3, VF_Plain),
    ZP_PREF('prBs', _BracketingStep, _BracketingStep, 2, 30, 2, VF_Plain),
    ZP_PREF('prBc', _BracketingReplacePreviews, _BracketingReplacePreviews, 0, 1, 1, VF_Plain),
    ZP_PREF('prIm', _PresetsImported, _PresetsImported, 0, 1, 0, VF_Plain),
    ZP_PREF('prU1', _CheckforUpdates, _CheckforUpdates, 0, 1, 1, VF_Plain),
    ZP_PREF('prU2', _Update_Schedule, _Update_Schedule, 0, 2, 0, VF_Plain),
    ZP_PREF('prU3', _LastTimeUpdated, _LastTimeUpdated, 0, 2147483647, 0, VF_Plain),
    ZP_PREF('prTx', _MaximumCached, _MaximumCached, 0, 100, 40, VF_Plain),
    ZP_PREF('prTi', _Cache, _ThumbnailCacheSize, 1, 40, 5, VF_Plain),
    ZP_PREF('prTs', _MaximumSize, _MaximumThumbnailSize, 200, 700, 480, VF_Plain),
    ZP_PREF('prBo', _UseLastParams, _UseParametersFromLastSessionAsDefault, 0, 1, 0, VF_Plain),
    ZP_PREF('prBf', _ShowFileNames, _ShowFileNames, 0, 1, 0, VF_Plain),
    ZP_PREF('prBb', _PrepareOnStartup, _PrepareEditableVersionsAtTheBeginning, 0, 1, 0, VF_Plain),
    ZP_PREF('prLa', _LicenseAccepted, _LicenseAccepted, 0, 1, 0, VF_Plain),
    ZP_PREF('prLn', _Language, _Language, 0, 3, 0, VF_List),
};

#undef ZP_PREF

// As with the filter parameters, this guards the row count but not the order, which the
// preferences document depends on.
static_assert(sizeof(kPrefParams) / sizeof(kPrefParams[0]) == CZPApplicationMeta::kPrefParamCount);

// Follows the double pointers of the row, so the text members must be filled by now; the row
// itself holds only their addresses. The tooltip is passed twice because it also serves as the
// description.
CValue MakeValue(const ValueRow& row) {
  return CValue(row.key, *row.name, *row.toolTip, *row.toolTip, row.minValue, row.maxValue, row.defaultValue, 1,
                row.maxRealValue, row.format, row.level, row.parentKey, -1, row.scriptingName, false);
}

// Appends the texts in list order, so the list has to follow the numeric values of the choice,
// starting with the text for the lowest one. It adds to the entries already there, so a second
// call for the same value would append the texts again.
void AddTexts(CValue* value, std::initializer_list<const wchar_t*> texts) {
  if (!value) return;  // the row was added just before; nothing to do otherwise
  for (const wchar_t* text : texts) value->AddEnumEntry(text);
}

// Accepts the result of a key lookup directly; a null value is skipped.
void SetBehaviour(CValue* value, int behaviour) {
  if (value) value->SetValueBehaviour(behaviour);
}

// The built-in presets: (key, value) pairs; a pair with key 0 ends a preset
// and holds its identifier.
const PresetTableEntry kPresetPairs[] = {
    // Default
    {'stvK', 70}, {'stvL', 80}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setA'},
    // Landscape
    {'stvK', 80}, {'stvL', 90}, {'stvM', 80}, {'stvN', 80}, {'stvO', 100}, {'stvP', 100}, {'stvA', 3},
    {'st4J', -10}, {'st4K', 10}, {'st4L', 20}, {'st41', 80}, {'st43', 80}, {'st45', 70}, {'st48', 80},
    {'st49', 80}, {'st4S', 5}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setB'},
    // Night Scene
    {'stvE', 2}, {'stvF', 2}, {'stvG', 4}, {'stvK', 80}, {'stvL', 90}, {'stvM', 40}, {'stvN', 80}, {'stvO', 80},
    {'stvP', 80}, {'stvA', 0}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setC'},
    // Portrait
    {'stvE', -2}, {'stvF', -4}, {'stvG', -10}, {'stvC', 6}, {'stvK', 90}, {'stvL', 90}, {'stvM', 50},
    {'stvN', 80}, {'stvO', 100}, {'stvP', 100}, {'stvA', 1}, {'stvH', 1}, {'st4T', 5}, {'stvU', 5}, {0, 'setD'},
    // Film Grain Effect
    {'stvK', 90}, {'stvM', 40}, {'stvN', 80}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setE'},
    // Stronger noise, Stronger luma noise, Stronger color noise, Weaker noise
    {'stvK', 70}, {'stvL', 80}, {'stvB', 4}, {'stvC', 4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setF'},
    {'stvK', 70}, {'stvL', 80}, {'stvB', 8}, {'stvC', 2}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setG'},
    {'stvK', 70}, {'stvL', 80}, {'stvB', 2}, {'stvC', 8}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setH'},
    {'stvK', 70}, {'stvL', 80}, {'stvB', -4}, {'stvC', -4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setI'},
    // Full noise reduction and its four variants
    {'stvA', 1}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setJ'},
    {'stvA', 1}, {'stvB', 4}, {'stvC', 4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setK'},
    {'stvA', 1}, {'stvB', 8}, {'stvC', 2}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setL'},
    {'stvA', 1}, {'stvB', 2}, {'stvC', 8}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setM'},
    {'stvA', 1}, {'stvB', -4}, {'stvC', -4}, {'st4T', 5}, {'stvH', 5}, {'stvU', 5}, {0, 'setN'},
};

// 113 value pairs and 14 end markers. The sum catches a dropped or doubled pair, but not a marker
// in the wrong place, which would move parameters from one preset to its neighbour.
static_assert(sizeof(kPresetPairs) / sizeof(kPresetPairs[0]) == 127);

// Holds addresses of text members for the same reason as ValueRow: the table can be set up before
// the texts are loaded.
struct PresetTexts {
  Text name;
  Text description;
};

// Matched with kPresetPairs by position alone. Index 4 here, the film grain texts, belongs to the
// fifth run of pairs, the one ended by 'setE'; inserting a preset means inserting at the same
// position in both tables.
const PresetTexts kPresetTexts[] = {
    {&T::_Default_, &T::_Default_settings},
    {&T::_Landscape, &T::_For_lanscapes_and_nature_photography},
    {&T::_NightScene, &T::_Optimized_for_night_shots},
    {&T::_Portrait, &T::_Optimized_for_people_photographs},
    {&T::_FilmGrainEffect, &T::_Simulates_film_grain},
    {&T::_Stronger_noise, &T::_Slightly_agressive_settings},
    {&T::_Stronger_luma_noise, &T::_Slightly_agressive_luma_noise_settings},
    {&T::_Stronger_color_noise, &T::_Slightly_agressive_color_noise_settings},
    {&T::_Weaker_noise, &T::_For_less_noisy_images},
    {&T::_Full_noise_reduction, &T::_Full_noise_removal_resulting_in_smoother_surfaces},
    {&T::_Full_stronger_noise, &T::_Full_noise_removal_with_slightly_agressive_settings},
    {&T::_Full_stronger_luma_noise, &T::_Full_noise_removal_with_slightly_agressive_luma_noise_settings},
    {&T::_Full_stronger_color_noise, &T::_Full_noise_removal_with_slightly_agressive_luma_color_settings},
    {&T::_Full_weaker_noise, &T::_Full_noise_removal_for_less_noisy_images},
};

// Ties the number of name rows to the preset count that FillPredefinedPresets passes on, so an
// index below that count always has texts.
static_assert(sizeof(kPresetTexts) / sizeof(kPresetTexts[0]) == CZPApplicationMeta::kPredefinedPresetCount);

}  // namespace

// Works in one pass: each row is added first and completed afterwards, since texts and behaviour
// belong on the stored value. Without an application nothing is added. Running it twice would send
// the whole table to the application again.
void CZPApplicationMeta::InitFilterParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  // Taken once before the loop, then searched by key after each addition; it is the list that
  // AddFilterParam appends to.
  CValueList* current = application->GetSession()->GetCurrent();
  for (const ValueRow& row : kFilterParams) {
    // Only a local copy for the hand-over. Later changes go through GetByKey, because setting
    // texts on this variable after the call would not reach the stored value.
    CValue value = MakeValue(row);
    application->AddFilterParam(value);
    // Selects the rows that offer a choice of texts. A new VF_List parameter needs a case here as
    // well as its table row, otherwise it has no entries to show.
    switch (row.key) {
      case 'stvA':
        AddTexts(current->GetByKey(row.key), {T::_Auto, T::_High, T::_Normal, T::_Low});
        break;
      case 'pdOu':
        // Three texts for the range 0..2, so the default 0 stands for the current layer.
        AddTexts(current->GetByKey(row.key), {T::_CurrentLayer, T::_NewLayer, T::_NewDocument});
        break;
      case 'pdOt':
        // Two texts for the range 0..1; the default 0 stands for the current preview.
        AddTexts(current->GetByKey(row.key), {T::_CurrentPreview, T::_AllPreviews});
        break;
      default:
        break;
    }
    // The first test catches the heading itself, whose parent is -1; the second catches the three
    // parameters below it. The header explains what the behaviour keeps these values out of.
    if (row.key == kOutputGroup || row.parentKey == kOutputGroup)
      SetBehaviour(current->GetByKey(row.key), kOutputBehaviour);
  }
}

// Same scheme as InitFilterParams, but against the preference list, and without any behaviour to
// set.
void CZPApplicationMeta::InitPrefParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  CValueList* preferences = application->GetPreferences();
  for (const ValueRow& row : kPrefParams) {
    CValue value = MakeValue(row);
    application->AddPrefParam(value);
    switch (row.key) {
      case 'prTm':
        // The order fixes the stored numbers: 0 is black, the default, and 1 is silver.
        AddTexts(preferences->GetByKey(row.key), {T::_Black, T::_Silver});
        break;
      case kThreadCountKey:
        // Nine texts for the range 0..8, so the automatic choice is 0 and each other text equals
        // its stored number: entry 4 reads 4. Raising the maximum in the table needs more texts
        // here.
        AddTexts(preferences->GetByKey(row.key), {T::_Auto, L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"});
        break;
      case 'prLn':
        AddTexts(preferences->GetByKey(row.key), {T::_LanguageEnglish, T::_LanguageRussian, T::_LanguageDeutsch});
        break;
      default:
        break;
    }
  }
}

// Passes both preset tables on, with the lambda supplying name and description for preset n.
// Unlisted parameters matter to the result: film grain lists 'stvK' at 90 but not 'stvL', which
// therefore gets its default of 100, and the full noise reduction preset reaches 100 for both
// simply by listing neither.
void CZPApplicationMeta::FillPredefinedPresets(wchar_t* groupName) {
  // Every other parameter the dialog shows is held at its default.
  AddTablePresets(
      GetApplication(), kPresetPairs, kPredefinedPresetCount, groupName,
      [](size_t n) { return PresetTableTexts{*kPresetTexts[n].name, *kPresetTexts[n].description}; },
      UnlistedPresetValues::kDefaults, kPresetIdKey);
}

TARVELLO_NS_END
