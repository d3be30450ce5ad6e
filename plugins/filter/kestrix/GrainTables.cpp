#include "GrainTables.h"

TARVELLO_NS_BEGIN
namespace Grain {

const int32_t gToneMatrix[kToneCurveCount][kToneColumns] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},    // Linear
    {0, 0, 10, 0, 20, 0, 0, 0, 0},  // Medium Contrast
    {0, 0, 20, 0, 40, 0, 0, 0, 0},  // Strong Contrast
    {0, 20, 0, 0, 0, 0, 0, 0, 0},   // Restore Shadows
    {0, 0, 0, 0, 0, 0, -20, 0, 0},  // Restore Highlights
};

const long kToneMatrixKeys[kToneColumns] = {'kxGp', 'kxBs', 'kxCs', 'st4X', 'st4W', 'kxBh', 'kxCh', 'kxDp', 'kxLp'};

const int32_t gToningMatrix[kTonerRows][2] = {
    {0, 0},      // None
    {40, 40},    // Sepia
    {40, 20},    // Copper
    {20, 30},    // Kallitype
    {10, 10},    // Selenium
    {20, 50},    // Silver Gelatin
    {15, 40},    // Palladium
    {0, 35},     // Platinum Palladium
    {0, 20},     // Platinum
    {-10, 0},    // Silver
    {-10, -100}, // Cyanotype
    {50, 0},     // Red
    {50, -50},   // Magenta
    {0, -50},    // Blue
    {-50, 0},    // Green
    {-50, 50},   // Olive
    {0, 50},     // Yellow
    {0, 0},      // Custom
};

int ToningMatrixRow(int listIndex) {
  if (listIndex < 0) return -1;
  if (listIndex < 12) return listIndex;
  if (listIndex < 18) return listIndex - 1;
  if (listIndex - 2 < kTonerRows) return listIndex - 2;
  return -1;
}

void ToningValuesOfToner(int listIndex, int32_t* greenRed, int32_t* blueYellow) {
  const int row = ToningMatrixRow(listIndex);
  *greenRed = row >= 0 ? gToningMatrix[row][0] : 0;
  *blueYellow = row >= 0 ? gToningMatrix[row][1] : 0;
}

const int32_t gLensFilterMatrix[kLensFilterCount] = {0, 30, 45, 60, 120, 180, 240, 300};

const int kFilmLongSide[kFilmFormatCount] = {36, 56, 56, 70, 77, 84, 118, 168, 224};

}  // namespace Grain
TARVELLO_NS_END
