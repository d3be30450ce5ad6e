// The colour work behind the portrait dialog's pickers: the HSL components
// of a sampled colour, the skin test, the colour read-out of the Mask
// Preview group and the edit of the current mask colour (hue 'lvSh',
// saturation 'lvSs', luminance 'lvSt', latitude 'lvSr') by a pick, which
// sets it to the sampled colour, or an expand, which widens it towards the
// sampled colour.
//
// All of it is integer arithmetic on a 16-bit HSL scale (one sixth of the
// hue circle is 10922) with divisions truncating toward zero; a mask value
// v stands for the byte v x (maximum real value) / 25600. The maximum real
// values and ranges are read from the value definitions.
#pragma once

#include <cstdint>
#include <string>

#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

// The components of one colour.
struct LVColorComponents {
  int hue;  // 0..65535, a full turn
  int saturation;
  // Largest plus smallest channel, on the 16-bit scale.
  int lightnessSum;
  int hueByte;
  int saturationByte;
  int luminanceByte;
  bool skin;
};

// What the read-out shows for a colour.
struct LVColorReadOut {
  int hueValue;         // on the scale of 'lvSh'
  double hueDegrees;    // the hue byte as an angle
  int saturationValue;  // on the scale of 'lvSs'
  int luminanceValue;   // on the scale of 'lvSt'
  bool skin;
  std::wstring hueText, saturationText, luminanceText;
  std::wstring redText, greenText, blueText;
  // The sample box's colour.
  int hueByte, saturationByte, luminanceByte;
};

class CLVMaskColor {
 public:
  // The picker modes.
  enum { kPick = 1, kExpand = 2 };

  static LVColorComponents Components(CDColor color);
  // A colour is a skin colour unless its hue lies in 11008..54527; grey
  // counts as skin.
  static bool IsSkinColor(CDColor color);
  // The read-out of a colour with the maxima and maximum real values of the
  // current values; a colour that is not skin has the hue text
  // `notSkinText` and empty saturation and luminance texts.
  static LVColorReadOut ReadOut(CDColor color, CValueList* current, const wchar_t* notSkinText);
  // Turns the colour into the mask colour of `targets` (the current values
  // themselves when null): mode 2 expands the current colour (always read
  // from `current`) towards it, any other mode picks it with the latitude
  // `defaultLatitude` ('prMl'). A colour that is not skin changes nothing;
  // false then.
  static bool AddColorToMask(CDColor color, int mode, CValueDataList* targets, CValueList* current,
                             int defaultLatitude);
};

TARVELLO_NS_END
