/*
 * Builds Lustrova's settings from static tables: one row per filter parameter or preference, and a
 * flat run of entries for the built-in presets. InitFilterParams and InitPrefParams turn each row
 * into a CValue with MakeValue, add it to the application, then find the stored value again by its
 * key to attach choice texts and, for filter parameters, the behaviour word. FillPredefinedPresets
 * hands the preset entries and their texts to AddTablePresets. The rows hold addresses of texts
 * that are read when these methods run, so the text table must be filled before they are called.
 * Static assertions tie the table sizes to the header's constants.
 */
#include "LVApplicationMeta.h"

#include <cstdint>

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
using T = TRANSLATOR;

// Up to four choice texts of a list value; null ends the list.
struct Choices {
  // A list that fills all four slots, as 'lvPs' does, has no closing null, so a reader must also
  // stop at the end of the array.
  Text text[4];
};

// Rows are filled by position, through the macros below and in the few rows written out by hand
// ('stvS', 'lvTn', 'cnRn'). A field that is added or moved here has to be added or moved in all of
// those places too.
struct ValueRow {
  // Must be unique within its table, because the stored value is looked up by it right after the
  // row is added.
  long key;
  Text name;
  Text toolTip;  // also the description; null: the name
  int minValue;
  int maxValue;
  int defaultValue;
  // Passed to CValue separately from maxValue and often different from it: 'lvSo' runs to 100 but
  // has 128 here.
  int maxRealValue;
  ValueFormat format;
  // 0 for 'stvS' and the preferences, 1 for group headings and 'cnRn', 2 for the values inside a
  // group.
  int level;
  // Key of the group heading the value belongs to, or -1 for none: 'stvN' holds 2, the key of
  // kDetailGroup.
  long parentKey;
  // With 0 the behaviour is not set at all, and the value keeps the one it was constructed with.
  int behaviour;
  const wchar_t* scriptingName;  // null: none
  Choices choices;
};

// Group headings have the small keys 2 to 5 and the range -1..1.
constexpr long kDetailGroup = 2;
constexpr long kMaskGroup = 3;
constexpr long kEnhancementGroup = 4;
constexpr long kOutputGroup = 5;

// Kept out of the bracketing dialog's parameter list.
constexpr int kNoBracketing = 0x800000;
// The output values: kept out of preset documents, history, preview
// filtering and bracketing, copied into every preview and through the
// history.
constexpr int kOutputBehaviour = 0xD90000;

// The name goes in as a bare member name, and the macro adds the address operator and the T scope.
// Tool tips and choices are passed as complete addresses instead, so that a row can give nullptr
// for them.
#define LV_HEADING(key, name, script, behaviour) \
  { key, &T::name, nullptr, -1, 1, 0, 100, VF_Plain, 1, -1, behaviour, script, {} }
// A value inside a group: level 2, with the heading's key as parent and no choice texts.
#define LV_VALUE(key, name, tip, min, max, def, maxReal, format, parent, behaviour, script) \
  { key, &T::name, tip, min, max, def, maxReal, format, 2, parent, behaviour, script, {} }
// A list value inside a group. The texts are given in value order, since their position is the
// number they stand for: 'lvMn' lists Last Used, Auto and Custom for 0, 1 and 2, matching
// MaskStatus. Unused slots become null, and a fifth text would not compile. The inner braces
// belong to the array inside Choices.
#define LV_LIST(key, name, min, max, def, parent, behaviour, script, ...) \
  { key, &T::name, nullptr, min, max, def, 100, VF_List, 2, parent, behaviour, script, {{__VA_ARGS__}} }

// The filter parameters, in the order of the session's values and of the
// preset documents.
const ValueRow kFilterParams[] = {
    {'stvS', &T::_FilterSettings, nullptr, 0, 40, 0, 0, VF_Plain, 0, -1, 0, nullptr, {}},
    LV_HEADING(kDetailGroup, _Detail_Smoothing, L"DetailSmoothing", 0),
    LV_VALUE('stvN', _Fine, &T::_FineDetailSmoothing, -20, 20, 0, 100, VF_Signed, kDetailGroup, 0, L"Fine"),
    LV_VALUE('stvO', _Medium, &T::_MediumDetailSmoothing, -20, 20, 0, 100, VF_Signed, kDetailGroup, 0, L"Medium"),
    LV_VALUE('stvP', _Large, &T::_LargeDetailSmoothing, -20, 20, 0, 100, VF_Signed, kDetailGroup, 0, L"Large"),
    LV_VALUE('stvB', _Threshold, nullptr, 0, 40, 20, 500, VF_Plain, kDetailGroup, 0, L"Threshold"),
    LV_LIST('lvPs', _PortraitSize, 0, 3, 0, kDetailGroup, kNoBracketing, L"Portrait Size", &T::_AutoDetect,
            &T::_Small_4x6, &T::_Medium_8x10, &T::_Large_11x16),
    LV_HEADING(kMaskGroup, _Skin_Tones_Mask, L"SkinTonesMask", 0),
    LV_VALUE('lvMs', _Mask, nullptr, 0, 10, 0, 100, VF_Plain, kMaskGroup, kNoBracketing, L"SkinColorMask"),
    LV_VALUE('lvMk', _ApplySkinColorMask, nullptr, 0, 1, 1, 100, VF_Plain, kMaskGroup, kNoBracketing, nullptr),
    LV_LIST('lvMn', _AutoMaskStatus, 0, 2, 1, kMaskGroup, kNoBracketing, L"NewMask", &T::_Last_Used, &T::_Auto,
            &T::_Custom),
    LV_VALUE('lvMr', _IgnoreAutoMaskStatus, nullptr, 0, 1, 0, 100, VF_Plain, kMaskGroup, 0xFB0000, L"IgnoreNewMask"),
    LV_VALUE('lvSp', _MaskPreset, &T::_SkinColorMaskPreset, 0, 100, 0, 100, VF_Plain, kMaskGroup, kNoBracketing,
             nullptr),
    LV_VALUE('lvSx', _Feathering, nullptr, 0, 100, 0, 100, VF_Plain, kMaskGroup, 0, L"SkinColorFeathering"),
    LV_VALUE('lvSo', _Opacity, &T::_SkinColorMaskOpacity, 0, 100, 100, 128, VF_Percent, kMaskGroup, 0,
             L"SkinColorOpacity"),
    LV_VALUE('lvHw', _Fuzziness, nullptr, 0, 100, 100, 128, VF_Percent, kMaskGroup, 0, L"SkinColorHueFuzziness"),
    LV_VALUE('lvSh', _Hue, &T::_SkinColorMaskHue, 0, 200, 100, 7680, VF_Plain, kMaskGroup, 0, L"SkinColorHue"),
    LV_VALUE('lvSs', _Saturation, &T::_SkinColorMaskSaturation, 0, 100, 50, 57344, VF_Plain, kMaskGroup, 0,
             L"SkinColorSaturation"),
    LV_VALUE('lvSt', _Luminance, &T::_SkinColorMaskLuminance, 0, 100, 70, 57344, VF_Plain, kMaskGroup, 0,
             L"SkinColorTone"),
    LV_VALUE('lvSr', _Latitude, &T::_SkinColorMaskLatitude, 0, 100, 50, 57344, VF_Plain, kMaskGroup, 0,
             L"SkinColorLatitude"),
    LV_LIST('lvSa', _Skin_Color_Mask_Matte, 0, 2, 0, kMaskGroup, 0xB90000, L"SkinColorMaskMatte", &T::_None,
            &T::_White, &T::_Black),
    // Four choices on a range up to 100: values above 3 show as numbers.
    {'lvTn', &T::_SkinTonality, nullptr, 0, 100, 0, 100, VF_List, 2, kMaskGroup, kNoBracketing, L"Skin Tonality",
     {{&T::_All, &T::_Dark, &T::_Medium, &T::_Pale}}},
    LV_HEADING(kEnhancementGroup, _Enhancements, L"Enhancements", 0),
    LV_VALUE('lvEe', _Enhancements, nullptr, 0, 1, 1, 100, VF_Plain, kEnhancementGroup, kNoBracketing,
             L"Enhancements"),
    LV_VALUE('lvEm', _Enhancements_On_Mask_Only, nullptr, 0, 1, 1, 100, VF_Plain, kEnhancementGroup, kNoBracketing,
             L"EnhancementsOnMaskOnly"),
    LV_VALUE('stvM', _Sharpness, nullptr, 0, 40, 0, 50, VF_Plain, kEnhancementGroup, 0, L"Sharpness"),
    LV_VALUE('kxBl', _Softness, nullptr, 0, 40, 0, 100, VF_Plain, kEnhancementGroup, 0, L"Softness"),
    LV_VALUE('st4V', _Warmth, &T::_Skin_Tone_Warmth, -20, 20, 0, 200, VF_Signed, kEnhancementGroup, 0,
             L"SkinToneWarmth"),
    LV_VALUE('lvHu', _Tint_, &T::_SkinColorTint, -20, 20, 0, 200, VF_Signed, kEnhancementGroup, 0, nullptr),
    LV_VALUE('st4X', _Brightness, nullptr, -20, 20, 0, 400, VF_Signed, kEnhancementGroup, 0, L"Brightness"),
    LV_VALUE('st4W', _Contrast, nullptr, -20, 20, 0, 1200, VF_Signed, kEnhancementGroup, 0, L"Contrast"),
    LV_VALUE('lvHe', _Equalize, &T::_EqualizeSkinHue, 0, 100, 50, 128, VF_Plain, kEnhancementGroup, kNoBracketing,
             nullptr),
    LV_HEADING(kOutputGroup, _OutputOptions, nullptr, kOutputBehaviour),
    LV_VALUE('lvMt', _ConvertSkinTonesMaskToTransparency, nullptr, 0, 1, 0, 100, VF_Plain, kOutputGroup, 0x990000,
             L"SkinTonesMaskToTransparency"),
    LV_LIST('pdOu', _OutputOnNewLayer, 0, 2, 0, kOutputGroup, kOutputBehaviour, nullptr, &T::_CurrentLayer,
            &T::_NewLayer, &T::_NewDocument),
    LV_VALUE('pdNo', _Opacity, &T::_NewLayerOpacity, 0, 100, 100, 100, VF_Plain, kOutputGroup, kOutputBehaviour,
             nullptr),
    LV_LIST('pdOt', _OutputType, 0, 1, 0, kOutputGroup, kOutputBehaviour, nullptr, &T::_CurrentPreview,
            &T::_AllPreviews),
    {'cnRn', &T::_Run_From_Console, nullptr, 0, 1, 0, 100, VF_Plain, 1, -1, 0xFF0000, L"RunFromConsole", {}},
};

#undef LV_HEADING
#undef LV_VALUE
#undef LV_LIST

// The array takes its length from its rows, so adding or removing a parameter stops the build
// until kFilterParamCount is changed with it.
static_assert(sizeof(kFilterParams) / sizeof(kFilterParams[0]) == CLVApplicationMeta::kFilterParamCount);

// Preferences stand outside any group and have neither a behaviour word nor a scripting name.
// Their choice texts are not in the row: 'prTc' needs nine and Choices holds four, so
// InitPrefParams adds them.
#define LV_PREF(key, name, tip, min, max, def, format) \
  { key, &T::name, tip, min, max, def, 100, format, 0, -1, 0, nullptr, {} }

// The preferences, in the order of the preferences document.
const ValueRow kPrefParams[] = {
    LV_PREF('prWw', _WindowWidth, nullptr, 1050, 3000, 1050, VF_Plain),
    LV_PREF('prWh', _WindowHeight, nullptr, 752, 3000, 752, VF_Plain),
    LV_PREF('prWz', _WindowMaximized, nullptr, 0, 1, 0, VF_Plain),
    LV_PREF('prCg', _CollapsedGroups, nullptr, 0, 2147483647, 0, VF_Plain),
    LV_PREF('prTm', _ColorTheme, nullptr, 0, 1, 0, VF_List),
    LV_PREF('prBl', _Brightness, nullptr, 0, 100, 80, VF_Plain),
    LV_PREF('prPb', _MainPreview, &T::_MainPreviewBackgroundColor, 0, 100, 50, VF_Percent),
    LV_PREF('prTb', _Thumbnail, &T::_ThumbnailBackgroundColor, 0, 100, 20, VF_Percent),
    LV_PREF('prMm', _Match_Background_with_Mask_Color, nullptr, 0, 1, 1, VF_Plain),
    LV_PREF('prTc', _ThreadCount, nullptr, 0, 8, 0, VF_List),
    LV_PREF('prPm', _PreviewMode, nullptr, 0, 1, 1, VF_Plain),
    LV_PREF('prPs', _PreviewSplitView, nullptr, 0, 2, 0, VF_Plain),
    LV_PREF('prMe', _AutoExpandPreview, &T::_AutoExpandMaskPreview, 0, 1, 1, VF_Plain),
    LV_PREF('prMl', _DefaultLatitude, nullptr, 10, 100, 40, VF_Plain),
    LV_PREF('prSe', _Auto_switch_to, nullptr, 0, 1, 1, VF_Plain),
    LV_PREF('prCw', _CenterWeighted, nullptr, 0, 1, 0, VF_Plain),
    // Holds a value key: the range 0..-1 keeps it from being clamped.
    LV_PREF('prBp', _BracketingParameter, nullptr, 0, -1, 0, VF_Plain),
    LV_PREF('prBr', _BracketingPreviews, nullptr, 3, 7, 3, VF_Plain),
    LV_PREF('prBs', _BracketingStep, nullptr, 2, 30, 2, VF_Plain),
    LV_PREF('prBc', _BracketingReplacePreviews, nullptr, 0, 1, 1, VF_Plain),
    LV_PREF('prIm', _PresetsImported, nullptr, 0, 1, 0, VF_Plain),
    LV_PREF('prU1', _CheckforUpdates, nullptr, 0, 1, 1, VF_Plain),
    LV_PREF('prU2', _Update_Schedule, nullptr, 0, 2, 0, VF_Plain),
    LV_PREF('prU3', _LastTimeUpdated, nullptr, 0, 2147483647, 0, VF_Plain),
    LV_PREF('prTx', _MaximumCached, nullptr, 0, 100, 40, VF_Plain),
    LV_PREF('prTi', _Cache, &T::_ThumbnailCacheSize, 1, 40, 5, VF_Plain),
    LV_PREF('prTs', _MaximumSize, &T::_MaximumThumbnailSize, 200, 700, 480, VF_Plain),
    LV_PREF('prBo', _UseLastParams, &T::_UseParametersFromLastSessionAsDefault, 0, 1, 0, VF_Plain),
    LV_PREF('prBf', _ShowFileNames, nullptr, 0, 1, 0, VF_Plain),
    LV_PREF('prBb', _PrepareOnStartup, &T::_PrepareEditableVersionsAtTheBeginning, 0, 1, 0, VF_Plain),
    LV_PREF('prLa', _LicenseAccepted, nullptr, 0, 1, 0, VF_Plain),
#if TARVELLO_PRODUCT != TARVELLO_PRODUCT_CONSOLE
    // Declared (and reset by the preferences panel) but read by nothing:
    // the texts stay English.
    LV_PREF('prLn', _Language, nullptr, 0, 3, 0, VF_List),
#endif
};

#undef LV_PREF

// The 'prLn' row depends on the product, and so does kPrefParamCount: 31 for the console, 32
// otherwise. Both conditions have to stay the same.
static_assert(sizeof(kPrefParams) / sizeof(kPrefParams[0]) == CLVApplicationMeta::kPrefParamCount);

// The built-in presets as one table: an entry with a key adds that value to
// the preset being collected; an entry with key 0 ends the preset and holds
// its identifier.
const PresetTableEntry kPresetTable[] = {
    // Default
    {'lvMk', 1}, {'lvMn', 1}, {'stvB', 20}, {'stvN', 0}, {'stvO', 0}, {'stvP', 0}, {'stvM', 0}, {'kxBl', 0},
    {'st4V', 0}, {'lvHu', 0}, {'st4X', 0}, {'st4W', 0}, {0, 'setA'},
    // Smoothing: Normal, Medium, High
    {'stvB', 20}, {'stvN', 2}, {'stvO', 6}, {'stvP', 10}, {0, 'setB'},
    {'stvB', 20}, {'stvN', 8}, {'stvO', 12}, {'stvP', 18}, {0, 'setC'},
    {'stvB', 28}, {'stvN', 10}, {'stvO', 16}, {'stvP', 20}, {0, 'setE'},
    // Enhance: Glamour, Tones, High Key, Low Key
    {'lvEe', 1}, {'lvEm', 0}, {'stvM', 32}, {'kxBl', 24}, {'lvHu', 0}, {'st4V', 0}, {'st4X', 2}, {'st4W', 10},
    {0, 'setG'},
    {'lvEe', 1}, {'lvEm', 1}, {'stvM', 8}, {'kxBl', 0}, {'lvHu', 0}, {'st4V', 4}, {'st4X', 4}, {'st4W', 10},
    {0, 'setH'},
    {'lvEe', 1}, {'lvEm', 0}, {'stvM', 8}, {'kxBl', 8}, {'lvHu', 0}, {'st4V', -8}, {'st4X', 10}, {'st4W', 16},
    {0, 'setJ'},
    {'lvEe', 1}, {'lvEm', 0}, {'stvM', 8}, {'kxBl', 0}, {'lvHu', 0}, {'st4V', 4}, {'st4X', -6}, {'st4W', 10},
    {0, 'setL'},
};

// Preset ends count as entries: Default takes 12 values and an end (13), the three smoothing
// presets 5 each (15), the four enhancement presets 9 each (36), which makes 64.
static_assert(sizeof(kPresetTable) / sizeof(kPresetTable[0]) == CLVApplicationMeta::kPresetTableEntries);

// Addresses again, for the same reason as in ValueRow; they are followed when the presets are
// created.
struct PresetTexts {
  Text name;
  Text description;
};

// Matched to the presets by position alone: row n belongs to the n-th preset that ends in
// kPresetTable. Reordering one table without the other gives presets the wrong names, and the
// assertion below compares only the count.
const PresetTexts kPresetTexts[] = {
    {&T::_Default_, &T::_Default_settings_applied_to_whole_image_with},
    {&T::_SmoothingNormal, &T::_Slightly_more_aggressive_smoothing_than_default_settings},
    {&T::_SmoothingMedium, &T::_Slightly_more_aggressive_than_Normal},
    {&T::_SmoothingHigh, &T::_Slightly_more_aggressive_than_Medium},
    {&T::_EnhanceGlamour, &T::_Glamour_settings_applied_to_whole_image_for},
    {&T::_EnhanceTones, &T::_Tonal_enhancements_applied_to_selected_skintones_only},
    {&T::_EnhanceHighKey, &T::_Enhancements_to_achieve_a_typical_high_key_look},
    {&T::_EnhanceLowKey, &T::_Enhancements_to_achieve_more_of_a_typical_low_key_look},
};

// Guards the index used by the text callback in FillPredefinedPresets: a preset without a row here
// would read past the array.
static_assert(sizeof(kPresetTexts) / sizeof(kPresetTexts[0]) == CLVApplicationMeta::kPredefinedPresetCount);

// Makes a value without its behaviour word and choice texts, which Complete or InitPrefParams put
// on the stored value later.
CValue MakeValue(const ValueRow& row) {
  // A row without a tip shows its name instead: 'stvB' uses "_Threshold" for all three texts,
  // while 'stvN' is named by _Fine and described by _FineDetailSmoothing.
  const wchar_t* tip = row.toolTip != nullptr ? *row.toolTip : *row.name;
  return CValue(row.key, *row.name, tip, tip, row.minValue, row.maxValue, row.defaultValue, 1, row.maxRealValue,
                row.format, row.level, row.parentKey, -1, row.scriptingName, false);
}

// The row's behaviour word and choice texts, on the value the list stored.
void Complete(CValue* value, const ValueRow& row) {
  // The caller passes the result of a key look-up straight in, so a value that was not found is
  // skipped here.
  if (value == nullptr) return;
  if (row.behaviour != 0) value->SetValueBehaviour(row.behaviour);
  // Stops at the first null or after the fourth text: 'lvMn' adds three entries, 'lvPs' four, and
  // a plain value none.
  for (Text text : row.choices.text) {
    if (text == nullptr) break;
    value->AddEnumEntry(*text);
  }
}

}  // namespace

// Does nothing without an application. Otherwise the rows are added one by one, so the table's
// order becomes the order of the session's values.
void CLVApplicationMeta::InitFilterParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  // The list that is searched after each add; it must be the one AddFilterParam appends to, or the
  // rows would stay without behaviour and choices.
  CValueList* current = application->GetSession()->GetCurrent();
  for (const ValueRow& row : kFilterParams) {
    CValue value = MakeValue(row);
    // The tint's description is the fixed English text, not a table entry.
    if (row.key == 'lvHu') value.SetValueDescription(L"Skin Color Tint");
    // The description above is changed before this call, while the value is still the local one;
    // what follows works on the stored value.
    application->AddFilterParam(value);
    Complete(current->GetByKey(row.key), row);
  }
}

// Works like InitFilterParams, but on the preferences list and with the choice texts chosen by key
// instead of read from the row.
void CLVApplicationMeta::InitPrefParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  CValueList* preferences = application->GetPreferences();
  for (const ValueRow& row : kPrefParams) {
    CValue value = MakeValue(row);
    application->AddPrefParam(value);
    CValue* stored = preferences->GetByKey(row.key);
    // Only the choice texts are lost when the look-up fails; the remaining preferences are still
    // added.
    if (stored == nullptr) continue;
    // Entries are numbered in the order they are added, so the order of the calls in each case
    // must follow the stored numbers.
    switch (row.key) {
      // 0 is Black and 1 is Silver.
      case 'prTm':
        stored->AddEnumEntry(T::_Black);
        stored->AddEnumEntry(T::_Silver);
        break;
      case kThreadCountKey:
        // Auto comes first and takes 0, so that each number after it lands on its own value: "1"
        // on 1, up to "8" on 8, the top of the row's range.
        stored->AddEnumEntry(T::_Auto);
        for (const wchar_t* n : {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}) stored->AddEnumEntry(n);
        break;
#if TARVELLO_PRODUCT != TARVELLO_PRODUCT_CONSOLE
      // Compiled under the same condition as the row, because the console has no such preference.
      case 'prLn':
        stored->AddEnumEntry(T::_LanguageEnglish);
        stored->AddEnumEntry(T::_LanguageRussian);
        stored->AddEnumEntry(T::_LanguageDeutsch);
        break;
#endif
      default:
        break;
    }
  }
}

// The preset end entries carry the identifiers, and kPresetIdKey names the value they belong to.
void CLVApplicationMeta::FillPredefinedPresets(wchar_t* groupName) {
  // kLeftOut keeps values that a preset does not list out of it: 'setB' lists only the threshold
  // and the three smoothing strengths, so it says nothing about sharpness or warmth. The callback
  // reads the texts by preset number, counted from 0.
  AddTablePresets(
      GetApplication(), kPresetTable, kPredefinedPresetCount, groupName,
      [](size_t n) { return PresetTableTexts{*kPresetTexts[n].name, *kPresetTexts[n].description}; },
      UnlistedPresetValues::kLeftOut, kPresetIdKey);
}

TARVELLO_NS_END
