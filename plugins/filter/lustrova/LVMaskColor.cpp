/*
 * Converts a screen colour to hue, saturation and lightness on a 16-bit scale, decides whether it
 * is skin, and translates it to and from the integer scales of the mask values. ReadOut formats
 * one colour for display and changes nothing. AddColorToMask writes a mask colour and its
 * latitude, either straight from the colour or widened from the current mask towards it. Both
 * start from Components, so they agree on what counts as skin.
 */
#include "LVMaskColor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "LVApplicationMeta.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

namespace {

// Hues in this range are not skin.
constexpr int kNotSkinFrom = 11008;
// Both ends belong to the range, which covers hue bytes 43 to 212, about 60 to 300 degrees. Skin
// is the rest, running through red at 0.
constexpr int kNotSkinTo = 54527;

// A value's byte from its integer, and back, on its maximum real value.
int ByteOf(CValue* value) {
  return value ? static_cast<int>(static_cast<uint8_t>(value->GetInt() * value->GetMaxRealValue() / 25600)) : 0;
}

// Both directions truncate, so a round trip can lose one. With a maximum real value of 65280, byte
// 128 gives 50, and ByteOf turns 50 into 127.
int ValueOfByte(int byte, CValue* value) {
  if (!value || value->GetMaxRealValue() == 0) return 0;
  const int v = byte * 25600 / value->GetMaxRealValue();
  return v > value->GetMaxValue() ? value->GetMaxValue() : v;
}

// A hue on the 16-bit circle, 4608 above the value scale's zero, as a value
// of 'lvSh' (the hues up to a quarter turn past zero; others give 0).
int HueValue(int rotated, int limit, CValue* hue) {
  if (!hue || hue->GetMaxRealValue() == 0) return 0;
  const int v = (rotated <= limit ? rotated * 100 : 0) / hue->GetMaxRealValue();
  return v > hue->GetMaxValue() ? hue->GetMaxValue() : v;
}

// Half the spread of two samples about their midpoint: the mean deviation
// above it plus the mean deviation below it.
int Spread(int a, int b, int mid) {
  int upper = 0, upperCount = 0, lower = 0, lowerCount = 0;
  for (int v : {a, b}) {
    if (v > mid) {
      upper += v - mid;
      ++upperCount;
    } else if (v < mid) {
      lower += mid - v;
      ++lowerCount;
    }
  }
  return (upperCount ? upper / upperCount : 0) + (lowerCount ? lower / lowerCount : 0);
}

std::wstring Format(const wchar_t* format, int value) {
  wchar_t buffer[10];
  std::swprintf(buffer, 10, format, value);
  return buffer;
}

}  // namespace

// Channels are scaled by 256 and the hue circle by about 65536, so a sixth of a turn is 10922. Red
// 200, green 120, blue 100 gives d = 25600 and s = 76800: hue 5120 * 10922 / 25600 = 2184 (byte
// 8), saturation 30914 (byte 120) and luminance byte 150.
LVColorComponents CLVMaskColor::Components(CDColor color) {
  const int r = CDColorRed(color) * 256, g = CDColorGreen(color) * 256, b = CDColorBlue(color) * 256;
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  const int d = max - min, s = max + min;
  LVColorComponents c{};
  if (d == 0)
    c.hue = 0;
  else if (max == r && g >= b)
    c.hue = (g - b) * 10922 / d;
  else if (max == r)
    c.hue = (g - b) * 10922 / d + 65535;
  else if (max == g)
    c.hue = (b - r) * 10922 / d + 21845;
  else
    c.hue = (r - g) * 10922 / d + 43690;
  if (d == 0 || s / 2 == 0)
    c.saturation = 0;
  else if (s <= 65535)
    c.saturation = static_cast<int>(static_cast<long long>(d) * 32768 / (s / 2));
  else
    c.saturation = static_cast<int>(static_cast<long long>(d) * 32768 / (65535 - s / 2));
  c.lightnessSum = s;
  c.hueByte = c.hue > 65535 ? 255 : c.hue / 256;
  // Pure red reaches 65280 * 32768 / 32640 = 65536, one past the 16-bit range; the cap keeps its
  // byte at 255 instead of 256.
  c.saturationByte = c.saturation > 65535 ? 255 : c.saturation / 256;
  c.luminanceByte = s / 512;
  // Greys, black and white have hue 0 and therefore count as skin.
  c.skin = c.hue < kNotSkinFrom || c.hue > kNotSkinTo;
  return c;
}

bool CLVMaskColor::IsSkinColor(CDColor color) { return Components(color).skin; }

LVColorReadOut CLVMaskColor::ReadOut(CDColor color, CValueList* current, const wchar_t* notSkinText) {
  const LVColorComponents c = Components(color);
  CValue* hue = current ? current->GetByKey(CLVApplicationMeta::kHueKey) : nullptr;
  CValue* saturation = current ? current->GetByKey(CLVApplicationMeta::kSaturationKey) : nullptr;
  CValue* luminance = current ? current->GetByKey(CLVApplicationMeta::kLuminanceKey) : nullptr;
  LVColorReadOut out{};
  out.skin = c.skin;
  out.hueByte = c.hueByte;
  out.saturationByte = c.saturationByte;
  out.luminanceByte = c.luminanceByte;
  // The hue 4608 above the value scale's zero, once round the circle.
  int rotated = c.hueByte * 256 + 4608;
  // The same sum less 65535: hue byte 250 gives 68608, which becomes 3073.
  if (rotated >= 65535) rotated = c.hueByte * 256 - 60927;
  out.hueValue = HueValue(rotated, 49152, hue);
  // The factor is 360 / 255, so byte 255 reads as 360 degrees.
  out.hueDegrees = c.hueByte * 1.411764705882353;
  out.saturationValue = ValueOfByte(c.saturationByte, saturation);
  out.luminanceValue = ValueOfByte(c.luminanceByte, luminance);
  if (c.skin) {
    wchar_t buffer[30];
    std::swprintf(buffer, 30, L"%3d (%3.1f)", out.hueValue, out.hueDegrees);
    out.hueText = buffer;
    out.saturationText = Format(L"%3d", out.saturationValue);
    out.luminanceText = Format(L"%3d", out.luminanceValue);
  } else {
    // The saturation and luminance texts stay empty for such a colour; the red, green and blue
    // texts are filled either way.
    out.hueText = notSkinText ? notSkinText : L"";
  }
  out.redText = Format(L"%3d", CDColorRed(color));
  out.greenText = Format(L"%3d", CDColorGreen(color));
  out.blueText = Format(L"%3d", CDColorBlue(color));
  return out;
}

// Returns false before anything is written when the colour is not skin or a needed value is
// missing, so a mask colour is never half updated. In expand mode the old hue, saturation and
// luminance come from the current values even when a targets list is given; only the old latitude
// comes from the targets.
bool CLVMaskColor::AddColorToMask(CDColor color, int mode, CValueDataList* targets, CValueList* current,
                                  int defaultLatitude) {
  const LVColorComponents c = Components(color);
  if (!c.skin || !current) return false;
  CValue* hue = current->GetByKey(CLVApplicationMeta::kHueKey);
  CValue* saturation = current->GetByKey(CLVApplicationMeta::kSaturationKey);
  CValue* luminance = current->GetByKey(CLVApplicationMeta::kLuminanceKey);
  CValue* latitude = current->GetByKey(CLVApplicationMeta::kLatitudeKey);
  if (!hue || !saturation || !luminance || !latitude) return false;
  auto target = [&](CValue* definition) -> CValueData* {
    return targets ? targets->GetByKey(definition->GetValueKey()) : definition;
  };
  CValueData* hueTarget = target(hue);
  CValueData* saturationTarget = target(saturation);
  CValueData* luminanceTarget = target(luminance);
  CValueData* latitudeTarget = target(latitude);
  if (!hueTarget || !saturationTarget || !luminanceTarget || !latitudeTarget) return false;

  // Read before any write, because without a targets list the targets are the current values
  // themselves.
  const int L0 = latitudeTarget->GetInt();
  // The picked hue byte, 18 bytes (4608) above the value scale's zero.
  const int picked = c.hueByte + 18;
  int h, s, l, amount, floor;
  if (mode != kExpand) {
    h = picked;
    s = c.saturationByte;
    l = c.luminanceByte;
    amount = 0;
    floor = defaultLatitude;
  } else {
    int cH = ByteOf(hue);
    const int cS = ByteOf(saturation), cL = ByteOf(luminance);
    const int pH = picked % 256;
    // The current hue byte is replaced by its mirror when that lies nearer to the picked one. With
    // 10 and a picked 250, the mirror 245 is 5 away instead of 240, and the mean becomes 247.
    if (std::abs((255 - cH) - pH) < std::abs(pH - cH)) cH = 255 - cH;
    const int mH = (pH + cH) / 2, mS = (c.saturationByte + cS) / 2, mL = (c.luminanceByte + cL) / 2;
    const int spreadH = Spread(cH, pH, mH), spreadS = Spread(cS, c.saturationByte, mS),
              spreadL = Spread(cL, c.luminanceByte, mL);
    // The widest of the three spreads decides, with hue counted tenfold and saturation by half:
    // spreads of 3, 40 and 25 give max(30, 20, 25) = 30.
    const int w = std::max({spreadH * 10, spreadS / 2, spreadL});
    const float w2 = 2.0f * static_cast<float>(w);
    const float e =
        (w2 * 4.0f + (static_cast<float>(defaultLatitude) * 1.6f * w2 + static_cast<float>((100 - defaultLatitude) * L0)) *
                         0.02f) *
        0.16666667f;
    // With w 30, a default latitude of 50 and L0 20, e is (240 + (4800 + 1000) * 0.02) / 6, about
    // 59.3, which truncates to 59. The factor 25600 is the scale that the division by the maximum
    // real value below expects.
    amount = static_cast<int>(std::trunc(e)) * 25600;
    h = mH;
    s = mS;
    l = mL;
    floor = L0;
  }

  int P = h * 256;
  if (P >= 65536) P -= 65535;
  // Hues past half a turn give 0. Hue byte 10 gives P = 28 * 256 = 7168 and byte 250 wraps to
  // 3073, but byte 220 gives 60928, beyond the limit.
  hueTarget->SetInt(HueValue(P, 32768, hue));
  saturationTarget->SetInt(ValueOfByte(s, saturation));
  luminanceTarget->SetInt(ValueOfByte(l, luminance));
  int lat = latitude->GetMaxRealValue() ? amount / latitude->GetMaxRealValue() : 0;
  if (lat > latitude->GetMaxValue()) lat = latitude->GetMaxValue();
  // Applied after the cap, so the floor wins. A pick has amount 0 and so gets the default
  // latitude, while an expand step never goes below the latitude the target held.
  if (lat < floor) lat = floor;
  latitudeTarget->SetInt(lat);
  return true;
}

TARVELLO_NS_END
