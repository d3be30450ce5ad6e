// The values behind Kestrix's named curve types, toners and lens filters,
// and the film sizes of the automatic resolution. Choosing a named entry in
// the dialog's Curve Type, Toner or Filter list writes its row; the dialog
// switches a list to "Custom" when the values match no row any more.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN
namespace Grain {

// One row per named curve type (kxTc 0..4); columns kxGp, kxBs, kxCs, st4X,
// st4W, kxBh, kxCh, kxDp, kxLp.
constexpr int kToneCurveCount = 5;
constexpr int kToneColumns = 9;
extern const int32_t gToneMatrix[kToneCurveCount][kToneColumns];
// The value keys of the tone matrix's columns, in order.
extern const long kToneMatrixKeys[kToneColumns];

// One row per toner: kxTr (green/red), then kxTb (blue/yellow).
constexpr int kTonerRows = 18;
extern const int32_t gToningMatrix[kTonerRows][2];
// The row of a toner list position (kxCz, khCz 0..19), -1 for a position
// with no row (20 and beyond): such a position compares as (0, 0).
int ToningMatrixRow(int listIndex);
// The green/red and blue/yellow values of a toner list position.
void ToningValuesOfToner(int listIndex, int32_t* greenRed, int32_t* blueYellow);

// The lens hue (kxFc, degrees) of each named lens filter (kxFp 0..7).
constexpr int kLensFilterCount = 8;
extern const int32_t gLensFilterMatrix[kLensFilterCount];

// Film long side in millimetres of each film format (kxFf 0..8; 8 has no
// name in the list).
constexpr int kFilmFormatCount = 9;
extern const int kFilmLongSide[kFilmFormatCount];

}  // namespace Grain
TARVELLO_NS_END
