// Colour conversions of the host: sRGB <-> CIE Lab (D50) through lcms2, and
// HSL, in the sample encodings of the colour-space suite.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plughost {

// Colour spaces, numbered as the colour-space suite numbers them.
enum ColorSpaceCode : int32_t { kSpaceRGB = 0, kSpaceHSL = 1, kSpaceLab = 3 };

bool IsKnownColorSpace(int32_t space);

// Whole colours in floating point: RGB and HSL components 0..1, Lab as
// L* 0..100 and a*, b*.
void RgbToLab(const float* rgb, double* lab, size_t count);
void LabToRgb(const double* lab, float* rgb, size_t count);  // clamped to 0..1
void RgbToHsl(double r, double g, double b, double& h, double& s, double& l);
void HslToRgb(double h, double s, double l, double& r, double& g, double& b);

// In-place conversion of `count` colours of four components (component 0
// untouched) between colour spaces, in the suite's 8-bit and 16-bit
// encodings. Returns false for an unknown colour space.
bool ConvertColors8(int32_t inSpace, int32_t outSpace, uint8_t* colors, size_t count);
bool ConvertColors16(int32_t inSpace, int32_t outSpace, uint16_t* colors, size_t count);

}  // namespace plughost
