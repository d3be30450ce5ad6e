// Colour conversions of the host: RGB <-> CIE Lab (D50) through lcms2, and
// HSL, in the sample encodings of the colour-space suite. RGB is the RGB of
// an image's embedded ICC profile when it has a usable one, sRGB otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// Colour spaces, numbered as the colour-space suite numbers them.
enum ColorSpaceCode : int32_t { kSpaceRGB = 0, kSpaceHSL = 1, kSpaceLab = 3 };

bool IsKnownColorSpace(int32_t space);

// An embedded ICC profile, or none (nullptr or empty: sRGB).
using IccProfile = std::vector<uint8_t>;

// The colour space a profile describes, as far as the host tells them
// apart.
enum class ProfileSpace { Unreadable, RGB, Grey, Lab, Other };
ProfileSpace ProfileColorSpace(const IccProfile& icc);

// True when lcms2 can convert between the profile's RGB and Lab.
bool IsUsableRgbProfile(const IccProfile& icc);

// The profile's description ("sRGB IEC61966-2.1"), its colour space when it
// has no description, "" when lcms2 cannot read it.
std::string ProfileDescription(const IccProfile& icc);

// Whole colours in floating point: RGB and HSL components 0..1, Lab as
// L* 0..100 and a*, b*. RGB is that of the profile when it is a usable RGB
// profile, else sRGB.
void RgbToLab(const float* rgb, double* lab, size_t count, const IccProfile* profile = nullptr);
void LabToRgb(const double* lab, float* rgb, size_t count, const IccProfile* profile = nullptr);  // clamped to 0..1
void RgbToHsl(double r, double g, double b, double& h, double& s, double& l);
void HslToRgb(double h, double s, double l, double& r, double& g, double& b);

// In-place conversion of `count` colours of four components (component 0
// untouched) between colour spaces, in the suite's 8-bit and 16-bit
// encodings. Returns false for an unknown colour space.
bool ConvertColors8(int32_t inSpace, int32_t outSpace, uint8_t* colors, size_t count,
                    const IccProfile* profile = nullptr);
bool ConvertColors16(int32_t inSpace, int32_t outSpace, uint16_t* colors, size_t count,
                     const IccProfile* profile = nullptr);

}  // namespace plughost
