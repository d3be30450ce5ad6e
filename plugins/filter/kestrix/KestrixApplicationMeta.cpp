/*
 * Turns two static tables, one of filter parameters and one of preferences, into the framework's
 * value objects. Each Init method walks its table from top to bottom, builds a CValue per row and
 * passes it to the application. It then fetches the stored value back by key and appends the
 * drop-down texts to it, where the value has any. Values are tied together by key alone, while a
 * choice is tied to its text by position, so the order of the text lists matters as much as the
 * order of the rows.
 */
#include "KestrixApplicationMeta.h"

#include <initializer_list>

#include "core/Application.h"
#include "core/Value.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

using T = TRANSLATOR;

// One parameter: key, texts (a null tool tip or description is the text to
// its left), scripting name, range, default, maximum real value, display
// format, level, parent key. Every parameter has the step 1 but the
// resolution (100) and the grandparent -1 but the two curve points (0).
struct ParamRow {
  // A four-character literal, whose numeric value is implementation-defined in C++. Compare keys
  // with the same literal or a named constant, not with a hand-written number.
  long key;
  // Null only in the 'stvS' row, where MakeParam puts in T::_FilterSettings.
  const wchar_t* name;
  // Null falls back to the name after the name's own fallback, so 'stvS' gets the text table's
  // entry here too.
  const wchar_t* toolTip;
  // Falls back last. 'kxGs' gives neither tool tip nor description, so all three texts read "Grain
  // Style"; 'kxRs' gives a tool tip only, so its description is "Resolution" without the colon of
  // the name.
  const wchar_t* description;
  // Tells apart rows that share a label: 'kxHr', 'kxMr' and 'kxBr' all show "Reds:" but are
  // RedHue, RedSaturation and RedBrightness. It has no fallback; 'stvS' passes an empty text.
  const wchar_t* scriptingName;
  // Lower end of the range in the units of the setting itself, for example -180 for a hue or 1800
  // for the resolution.
  int minValue;
  int maxValue;
  // Must lie between minValue and maxValue. It need not be zero or the lower end: 'kxFt' starts at
  // 50 of 0..100, and the two toning strengths at 100 of 0..200.
  int defaultValue;
  // Set independently of maxValue: 'kxBs' ends at 100 with 256 here, while 'kxBl' ends at 400 with
  // 100 here. Changing a range therefore means deciding about this number as well.
  int maxRealValue;
  // A plain number here, whereas the preference rows use the VF_ names. The seven rows with format
  // 4 are exactly the ones that receive texts in InitFilterParams, so a new row with this format
  // needs a case there.
  int format;
  // 1 for the five section switches and 2 for the ordinary settings. The preset choice, 'kxAr',
  // 'kxFf', both toner choices, 'kxSt' and the two curve points have 0, although most of these
  // still name a section as their parent.
  int level;
  // The key of the section the row belongs to. The section switches and the preset choice have -1;
  // the curve points have 0, which is neither a section nor the -1 of a row without one.
  long parentKey;
};

// Each section key has two uses: as the parent of the section's rows and as the key of its own
// switch. The switches stand at the end of the table, so a child is added before the row of its
// parent exists.
constexpr long kGrainSection = 'kxS1';
constexpr long kToneSection = 'kxS2';
constexpr long kColorSection = 'kxS3';
constexpr long kBlackWhiteSection = 'kxS4';
constexpr long kToningSection = 'kxS5';

// A slider of the Grain section (-20..20 or 0..100).
#define KX_GRAIN(key, name, tip, description, script, min, max, maxReal, format) \
  { key, name, tip, description, script, min, max, 0, maxReal, format, 2, kGrainSection }
// A choice value (format 4) of level 2.
#define KX_CHOICE(key, name, tip, script, max, def, parent) \
  { key, name, tip, nullptr, script, 0, max, def, 100, 4, 2, parent }
// A -100..100 tone value with the maximum real value 256.
#define KX_TONE(key, name, tip, description, script) \
  { key, name L":", tip, description, script, -100, 100, 0, 256, 0, 2, kToneSection }
// A colour-range value of the Color section.
#define KX_RANGE(key, colour, kind, script, min, max, maxReal) \
  { key, colour L":", colour, colour L" " kind, script, min, max, 0, maxReal, 0, 2, kColorSection }
// A black-and-white mixer value (balance or response) of the B&W section.
#define KX_MIXER(key, colour, kind, script) \
  { key, colour, colour L" " kind, nullptr, script, -100, 100, 0, 128, 2, 2, kBlackWhiteSection }
// A toning value of the Tint/Toning section.
#define KX_TONING(key, name, tip, description, script, min, max, def, maxReal, format) \
  { key, name, tip, description, script, min, max, def, maxReal, format, 2, kToningSection }
// A section switch.
#define KX_SECTION(key, name, script) { key, name, nullptr, nullptr, script, 0, 1, 1, 100, 2, 1, -1 }


// The filter parameters, in the order of the session's values and of the
// preset documents. The preset choice takes its texts from the text table.
const ParamRow kFilterParams[] = {
    {'stvS', nullptr, nullptr, nullptr, L"", 0, 40, 0, 0, 0, 0, -1},
    KX_CHOICE('kxGs', L"Grain Style", nullptr, L"GrainStyle", 1, 0, kGrainSection),
    KX_GRAIN('stvK', L"Luminance:", L"Luminance", L"Luminance Grain", L"Luminance", 0, 100, 128, 0),
    KX_GRAIN('stvL', L"Color:", L"Color", L"Color Grain", L"Color", 0, 100, 128, 0),
    KX_CHOICE('kxGd', L"Grain Density:", L"Grain Density", L"GrainDensity", 3, 0, kGrainSection),
    KX_GRAIN('st4B', L"Shadows:", L"Shadows", L"Shadows Grain Amount", L"Shadows", -20, 20, 100, 0),
    KX_GRAIN('st4C', L"Midtones:", L"Midtones", L"Midtones Grain Amount", L"Midtones", -20, 20, 100, 0),
    KX_GRAIN('st4E', L"Highlights:", L"Highlights", L"Highlights Grain Amount", L"Highlights", -20, 20, 100, 0),
    KX_GRAIN('stvQ', L"Dark/Light:", L"Dark/Light", L"Dark/Light Grain Balance", L"DarkLight", -20, 20, 640, 0),
    KX_GRAIN('st4L', L"Blue/Yellow:", L"Blue/Yellow", L"Blue/Yellow Grain Balance", L"BlueYellow", -20, 20, 640, 0),
    KX_GRAIN('st4F', L"Green/Red:", L"Green/Red", L"Green/Red Grain Balance", L"GreenRed", -20, 20, 640, 0),
    {'kxRs', L"Resolution:", L"Resolution", nullptr, L"Resolution", 1800, 7200, 1800, 100, 0, 2, kGrainSection},
    {'kxBl', L"Image Blur:", L"Image Blur", nullptr, L"ImageBlur", 0, 400, 0, 100, 0, 2, kGrainSection},
    {'kxAr', L"Auto Resolution and Image Blur", nullptr, nullptr, L"AutoResolution", 0, 1, 1, 100, 0, 0,
     kGrainSection},
    {'kxFf', L"Film Format:", L"Film Format", nullptr, L"FilmFormat", 0, 8, 0, 100, 4, 0, kGrainSection},
    KX_GRAIN('stvM', L"Fine:", L"Fine", L"Fine Grain", L"Fine", -20, 20, 100, 2),
    KX_GRAIN('stvN', L"Medium:", L"Medium", L"Medium Grain", L"Medium", -20, 20, 100, 2),
    KX_GRAIN('stvO', L"Large:", L"Large", L"Large Grain", L"Large", -20, 20, 100, 2),
    KX_CHOICE('kxTc', L"Curve Type:", L"Curve Type", L"CurveType", 7, 0, kToneSection),
    KX_TONE('kxBs', L"Brightness", L"Brightness", L"Shadows Brightness", L"ShadowsBrightness"),
    KX_TONE('kxCs', L"Contrast", L"Contrast", L"Shadows Contrast", L"ShadowsContrast"),
    KX_TONE('st4X', L"Brightness", L"Brightness", L"Midtones Brightness", L"MidtonesBrightness"),
    KX_TONE('st4W', L"Contrast", L"Contrast", L"Midtones Contrast", L"MidtonesContrast"),
    KX_TONE('kxBh', L"Brightness", L"Brightness", L"Highlights Brightness", L"HighlightsBrightness"),
    KX_TONE('kxCh', L"Contrast", L"Contrast", L"Highlights Contrast", L"HighlightsContrast"),
    {'kxGp', L"Mid Point:", L"Mid Point", nullptr, L"MidPoint", -100, 100, 0, 128, 0, 2, kToneSection},
    {'kxLt', L"Luma/Colors:", L"Luma/Colors", L"Luma Only/Colors Tone Adjustment Balance", L"LumaColorsToneBalance",
     -100, 100, 0, 256, 0, 2, kToneSection},
    {'kxMs', L"Saturation:", L"Saturation", L"Master Saturation", L"MasterSaturation", -100, 100, 0, 128, 0, 2,
     kColorSection},
    {'kxMh', L"Hue:", L"Hue", L"Master Hue", L"MasterHue", -180, 180, 0, 569, 0, 2, kColorSection},
    KX_RANGE('kxHr', L"Reds", L"Hue", L"RedHue", -180, 180, 180),
    KX_RANGE('kxHy', L"Yellows", L"Hue", L"YellowHue", -180, 180, 180),
    KX_RANGE('kxHg', L"Greens", L"Hue", L"GreenHue", -180, 180, 180),
    KX_RANGE('kxHc', L"Cyans", L"Hue", L"CyanHue", -180, 180, 180),
    KX_RANGE('kxHb', L"Blues", L"Hue", L"BlueHue", -180, 180, 180),
    KX_RANGE('kxHm', L"Magentas", L"Hue", L"MagentaHue", -180, 180, 180),
    KX_RANGE('kxMr', L"Reds", L"Saturation", L"RedSaturation", -100, 100, 128),
    KX_RANGE('kxMy', L"Yellows", L"Saturation", L"YellowSaturation", -100, 100, 128),
    KX_RANGE('kxMg', L"Greens", L"Saturation", L"GreenSaturation", -100, 100, 128),
    KX_RANGE('kxMc', L"Cyans", L"Saturation", L"CyanSaturation", -100, 100, 128),
    KX_RANGE('kxMb', L"Blues", L"Saturation", L"BlueSaturation", -100, 100, 128),
    KX_RANGE('kxMm', L"Magentas", L"Saturation", L"MagentaSaturation", -100, 100, 128),
    KX_RANGE('kxBr', L"Reds", L"Brightness", L"RedBrightness", -100, 100, 128),
    KX_RANGE('kxBy', L"Yellows", L"Brightness", L"YellowBrightness", -100, 100, 128),
    KX_RANGE('kxBg', L"Greens", L"Brightness", L"GreenBrightness", -100, 100, 128),
    KX_RANGE('kxBc', L"Cyans", L"Brightness", L"CyanBrightness", -100, 100, 128),
    KX_RANGE('kxBb', L"Blues", L"Brightness", L"BlueBrightness", -100, 100, 128),
    // The magentas' brightness acts twice as strongly as its sisters'.
    KX_RANGE('kxBm', L"Magentas", L"Brightness", L"MagentaBrightness", -100, 100, 256),
    {'kxFs', L"Convert to Black And White", nullptr, nullptr, L"Output", 0, 1, 0, 100, 0, 2, kBlackWhiteSection},
    {'kxFa', L"Add Color Lines Filter", nullptr, nullptr, L"AddFilter", 0, 1, 0, 100, 0, 2, kBlackWhiteSection},
    KX_CHOICE('kxFp', L"Filter: ", L"Filter", L"FilterColorPreset", 10, 10, kBlackWhiteSection),
    {'kxFc', L"Hue:", L"Hue", L"Filter Color Hue", L"FilterColor", 0, 360, 0, 100, 0, 2, kBlackWhiteSection},
    {'kxFt', L"Density:", L"Density", L"Filter Density", L"FilterDensity", 0, 100, 50, 128, 1, 2,
     kBlackWhiteSection},
    KX_MIXER('kxXr', L"Reds", L"Balance", L"RedBalance"),
    KX_MIXER('kxXy', L"Yellows", L"Balance", L"YellowBalance"),
    KX_MIXER('kxXg', L"Greens", L"Balance", L"GreenBalance"),
    KX_MIXER('kxXc', L"Cyans", L"Balance", L"CyanBalance"),
    KX_MIXER('kxXb', L"Blues", L"Balance", L"BlueBalance"),
    KX_MIXER('kxXm', L"Magentas", L"Balance", L"MagentaBalance"),
    KX_MIXER('kxRr', L"Reds", L"Response", L"RedResponse"),
    KX_MIXER('kxRy', L"Yellows", L"Response", L"YellowResponse"),
    KX_MIXER('kxRg', L"Greens", L"Response", L"GreenResponse"),
    KX_MIXER('kxRc', L"Cyans", L"Response", L"CyanResponse"),
    KX_MIXER('kxRb', L"Blues", L"Response", L"BlueResponse"),
    KX_MIXER('kxRm', L"Magentas", L"Response", L"MagentaResponse"),
    {'kxCz', L"Toner: ", L"Toner", nullptr, L"ShadowsToner", 0, 20, 0, 100, 4, 0, kToningSection},
    KX_TONING('kxTb', L"Blue/Yellow:", L"Blue/Yellow", L"Shadows Toning Blue/Yellow", L"ShadowsToningYellowBlue",
              -100, 100, 0, 128, 0),
    KX_TONING('kxTr', L"Green/Red:", L"Green/Red", L"Shadows Toning Green/Red", L"ShadowsToningGreenRed", -100,
              100, 0, 128, 0),
    KX_TONING('kxTi', L"Strength:", L"Strength", L"Shadows Toning Strength", L"ShadowsToningStrength", 0, 200, 100,
              512, 1),
    {'khCz', L"Toner: ", L"Toner", nullptr, L"HighlightsToner", 0, 20, 0, 100, 4, 0, kToningSection},
    KX_TONING('khTb', L"Blue/Yellow:", L"Blue/Yellow", L"Highlights Toning Blue/Yellow",
              L"HighlightsToningYellowBlue", -100, 100, 0, 128, 0),
    KX_TONING('khTr', L"Green/Red:", L"Green/Red", L"Highlights Toning Green/Red", L"HighlightsToningGreenRed",
              -100, 100, 0, 128, 0),
    KX_TONING('khTi', L"Strength:", L"Strength", L"Highlights Toning Strength", L"HighlightsToningStrength", 0, 200,
              100, 512, 1),
    KX_TONING('kxSm', L"Mid/Point:", L"Mid/Point", L"Split-Toning Mid Point", L"SplitToneMidPoint", -100, 100, 0,
              128, 0),
    {'kxSt', L" Same Toner for Shadows and Highlights", nullptr, nullptr, L"SplitTone", 0, 1, 0, 100, 0, 0,
     kToningSection},
    {'kxDp', L"dark Point", nullptr, nullptr, L"darkPoint", -100, 100, 0, 128, 0, 0, 0},
    {'kxLp', L"Light Point", nullptr, nullptr, L"LightPoint", -100, 100, 0, 128, 0, 0, 0},
    KX_SECTION(kGrainSection, L"Grain", L"TabGrain"),
    KX_SECTION(kToneSection, L"Tone", L"TabTone"),
    KX_SECTION(kColorSection, L"Color", L"TabColor"),
    KX_SECTION(kBlackWhiteSection, L"Black&White", L"TabBW"),
    KX_SECTION(kToningSection, L"Tint/Toning", L"TabSplitToning"),
};

#undef KX_GRAIN
#undef KX_CHOICE
#undef KX_TONE
#undef KX_RANGE
#undef KX_MIXER
#undef KX_TONING
#undef KX_SECTION

// Adding or removing a row fails to compile until kFilterParamCount in the header is changed with
// it. The check covers the number of rows only; a wrong order or a repeated key passes it.
static_assert(sizeof(kFilterParams) / sizeof(kFilterParams[0]) == CZPApplicationMeta::kFilterParamCount);

// The texts of the choice values, from position 0 (an empty text is a
// separator of the drop-down).
const std::initializer_list<const wchar_t*> kGrainStyles = {L"Film Grain", L"Digital Noise"};
// The value is the position in this list: 0 is Low, which is also the default, and 2 is High.
const std::initializer_list<const wchar_t*> kDensities = {L"Low", L"Medium", L"High"};
// The order must agree with kFilmLongSide in GrainTables.h, which is indexed by the same value:
// 6x6 is position 2 in both.
const std::initializer_list<const wchar_t*> kFilmFormats = {L"35mm", L"6x4.5", L"6x6", L"6x7",
                                                            L"6x8",  L"6x9",   L"6x12", L"6x17"};
// Positions 0..4 are the rows of gToneMatrix, so Restore Shadows is row 3. The separator takes
// position 5 and Custom is 6; a new named curve needs a matrix row at the same index and moves
// both of them.
const std::initializer_list<const wchar_t*> kCurveTypes = {
    L"Linear", L"Medium Contrast", L"Strong Contrast", L"Restore Shadows", L"Restore Hightlights", L"", L"Custom"};
// Positions 0..7 are the indices of gLensFilterMatrix, so Blue, at 6, takes its hue from entry 6.
// The separator occupies 8, which puts Custom at 9.
const std::initializer_list<const wchar_t*> kLensFilters = {L"Red",   L"Orange", L"Yellow Orange", L"Yellow",
                                                            L"Green", L"Cyan",   L"Blue",          L"Magenta",
                                                            L"",      L"Custom"};
// One list serves both the shadows and the highlights toner. The separators count as positions:
// they stand at 11 and 18, so Red is 12 and Custom is 19. Inserting a text shifts the meaning of
// every later position, for values already stored as well as for the lookup by ToningMatrixRow.
const std::initializer_list<const wchar_t*> kToners = {
    L"None",   L"Sepia",     L"Copper", L"Kallitype", L"Selenium", L"Silver Gelatin", L"Palladium",
    L"Platinum Palladium",   L"Platinum", L"Silver",  L"Cyanotype", L"",   L"Red",     L"Magenta",
    L"Blue",   L"Green",     L"Olive",  L"Yellow",    L"",         L"Custom"};

// One preference: key, name and tool tip (also the description) from the
// text table, range, default, display format. Level 0, no parent, step 1,
// maximum real value 100.
using Text = const wchar_t**;
// The texts are held as addresses of the text table's pointers, not as the texts themselves. They
// are read only when InitPrefParams runs, so the rows pick up whatever text the table holds at
// that moment.
struct PrefRow {
  long key;
  Text name;
  // Differs from the name where the label alone would be too short: 'prPb' is labelled with
  // _MainPreview but explained with _MainPreviewBackgroundColor.
  Text toolTip;
  int minValue;
  // For the two lists filled in InitPrefParams this is the last text position: 1 for the two
  // themes, 8 for the nine thread choices.
  int maxValue;
  // For the window size the default equals the minimum, 1050 by 752, so those two numbers have to
  // be changed together.
  int defaultValue;
  int format;
};

// Takes bare member names and adds &T:: itself, so a row can refer only to texts that exist in
// TRANSLATOR; a misspelt name does not compile.
#define KX_PREF(key, name, tip, min, max, def, format) \
  { key, &T::name, &T::tip, min, max, def, format }

// The preferences, in the order of the preferences document.
const PrefRow kPrefParams[] = {
    KX_PREF('prWw', _WindowWidth, _WindowWidth, 1050, 3000, 1050, VF_Plain),
    KX_PREF('prWh', _WindowHeight, _WindowHeight, 752, 3000, 752, VF_Plain),
    KX_PREF('prWz', _WindowMaximized, _WindowMaximized, 0, 1, 0, VF_Plain),
    KX_PREF('prCg', _CollapsedGroups, _CollapsedGroups, 0, 2147483647, 0, VF_Plain),
    KX_PREF('prTm', _ColorTheme, _ColorTheme, 0, 1, 0, VF_List),
    KX_PREF('prBl', _Brightness, _Brightness, 0, 100, 80, VF_Plain),
    KX_PREF('prPb', _MainPreview, _MainPreviewBackgroundColor, 0, 100, 50, VF_Percent),
    KX_PREF('prTb', _Thumbnail, _ThumbnailBackgroundColor, 0, 100, 20, VF_Percent),
    KX_PREF('prMm', _Match_Background_with_Mask_Color, _Match_Background_with_Mask_Color, 0, 1, 1, VF_Plain),
    KX_PREF('prTc', _ThreadCount, _ThreadCount, 0, 8, 0, VF_List),
    KX_PREF('prPm', _PreviewMode, _PreviewMode, 0, 1, 0, VF_Plain),
    KX_PREF('prPs', _PreviewSplitView, _PreviewSplitView, 0, 2, 0, VF_Plain),
    KX_PREF('prMe', _AutoExpandPreview, _AutoExpandMaskPreview, 0, 1, 1, VF_Plain),
    KX_PREF('prMl', _DefaultLatitude, _DefaultLatitude, 10, 100, 40, VF_Plain),
    KX_PREF('prSe', _Auto_switch_to, _Auto_switch_to, 0, 1, 1, VF_Plain),
    KX_PREF('prCw', _CenterWeighted, _CenterWeighted, 0, 1, 0, VF_Plain),
    KX_PREF('prLb', _ImageMode, _ImageMode, 0, 0, 0, VF_List),
    // Holds a value key: the range 0..-1 keeps it from being clamped.
    KX_PREF('prBp', _BracketingParameter, _BracketingParameter, 0, -1, 0, VF_Plain),
    KX_PREF('prBr', _BracketingPreviews, _BracketingPreviews, 3, 7, 3, VF_Plain),
    KX_PREF('prBs', _BracketingStep, _BracketingStep, 2, 30, 2, VF_Plain),
    KX_PREF('prBc', _BracketingReplacePreviews, _BracketingReplacePreviews, 0, 1, 1, VF_Plain),
    KX_PREF('prIm', _PresetsImported, _PresetsImported, 0, 1, 0, VF_Plain),
    KX_PREF('prU1', _CheckforUpdates, _CheckforUpdates, 0, 1, 1, VF_Plain),
    KX_PREF('prU2', _Update_Schedule, _Update_Schedule, 0, 2, 0, VF_Plain),
    KX_PREF('prU3', _LastTimeUpdated, _LastTimeUpdated, 0, 2147483647, 0, VF_Plain),
    KX_PREF('prTx', _MaximumCached, _MaximumCached, 0, 100, 40, VF_Plain),
    KX_PREF('prTi', _Cache, _ThumbnailCacheSize, 1, 40, 5, VF_Plain),
    KX_PREF('prTs', _MaximumSize, _MaximumThumbnailSize, 200, 700, 480, VF_Plain),
    KX_PREF('prBo', _UseLastParams, _UseParametersFromLastSessionAsDefault, 0, 1, 0, VF_Plain),
    KX_PREF('prBf', _ShowFileNames, _ShowFileNames, 0, 1, 0, VF_Plain),
    KX_PREF('prBb', _PrepareOnStartup, _PrepareEditableVersionsAtTheBeginning, 0, 1, 0, VF_Plain),
    KX_PREF('prLa', _LicenseAccepted, _LicenseAccepted, 0, 1, 0, VF_Plain),
};

#undef KX_PREF

// Ties the number of rows to kPrefParamCount in the header, so a preference cannot be added or
// dropped in one place only.
static_assert(sizeof(kPrefParams) / sizeof(kPrefParams[0]) == CZPApplicationMeta::kPrefParamCount);

// Resolves the optional texts from left to right, each from the result of the one before, so the
// three fallbacks must stay in this order. The step and the grandparent are derived from the key
// because only a few rows differ from the common value.
CValue MakeParam(const ParamRow& row) {
  const wchar_t* name = row.name != nullptr ? row.name : T::_FilterSettings;
  const wchar_t* tip = row.toolTip != nullptr ? row.toolTip : name;
  const wchar_t* description = row.description != nullptr ? row.description : tip;
  // From 1800 to 7200 in steps of 100 the resolution has 55 positions.
  const int step = row.key == 'kxRs' ? 100 : 1;
  // The two curve points thus carry 0 as both parent and grandparent, apart from all other rows,
  // which have -1 as grandparent.
  const long grandParent = (row.key == 'kxDp' || row.key == 'kxLp') ? 0 : -1;
  // The arguments do not follow the order of ParamRow: the step comes between default and maximum
  // real value, and the scripting name after the grandparent. Most of them are neighbouring
  // integers, so a swapped pair would still compile.
  return CValue(row.key, name, tip, description, row.minValue, row.maxValue, row.defaultValue, step,
                row.maxRealValue, row.format, row.level, row.parentKey, grandParent, row.scriptingName, false);
}

// Appends in list order, which is what makes a text's position equal to the value that selects it.
// Empty texts are appended too; skipping them would shift the entries behind a separator.
void AddTexts(CValue* value, std::initializer_list<const wchar_t*> texts) {
  if (!value) return;  // the row was added just before; nothing to do otherwise
  for (const wchar_t* text : texts) value->AddEnumEntry(text);
}

}  // namespace

// Without an application nothing is added. Otherwise the session must already exist, since its
// current values are used without a check.
void CZPApplicationMeta::InitFilterParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  CValueList* current = application->GetSession()->GetCurrent();
  for (const ParamRow& row : kFilterParams) {
    CValue value = MakeParam(row);
    application->AddFilterParam(value);
    // The texts go to the stored value, not to the local one, which ends with this pass of the
    // loop. The look-up is by key, so a key must not occur twice in the table.
    CValue* added = current->GetByKey(row.key);
    // Rows without a case here simply have no texts. A key listed twice would be rejected by the
    // compiler as a duplicate case.
    switch (row.key) {
      case 'kxGs': AddTexts(added, kGrainStyles); break;
      case 'kxGd': AddTexts(added, kDensities); break;
      case 'kxFf': AddTexts(added, kFilmFormats); break;
      case 'kxTc': AddTexts(added, kCurveTypes); break;
      case 'kxFp': AddTexts(added, kLensFilters); break;
      case 'kxCz':
      case 'khCz': AddTexts(added, kToners); break;
      default: break;
    }
  }
}

// Has to run once the text table holds the wanted language, because the name and tool tip pointers
// are followed here.
void CZPApplicationMeta::InitPrefParams() {
  CApplication* application = GetApplication();
  if (!application) return;
  CValueList* preferences = application->GetPreferences();
  for (const PrefRow& row : kPrefParams) {
    // The tool tip is passed twice, the second time as the description. The scripting name stays
    // empty, unlike that of the filter parameters.
    CValue value(row.key, *row.name, *row.toolTip, *row.toolTip, row.minValue, row.maxValue, row.defaultValue, 1,
                 100, row.format, 0, -1, -1, L"", false);
    application->AddPrefParam(value);
    // Black is value 0 and Silver value 1, matching the range 0..1 of the row.
    if (row.key == 'prTm') AddTexts(preferences->GetByKey(row.key), {T::_Black, T::_Silver});
    // Auto takes position 0, so from there on the value is the number of threads itself: the text
    // "4" is at position 4.
    if (row.key == kThreadCountKey)
      AddTexts(preferences->GetByKey(row.key), {T::_Auto, L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"});
  }
}

TARVELLO_NS_END
