/*
 * ColorSpaceSuite.h - colour conversion by the host.
 *
 * Converts arrays of colours in place between RGB, HSL and Lab. RGB is sRGB;
 * Lab is CIE L*a*b* relative to the D50 white point (the sRGB white maps to
 * L 100, a 0, b 0).
 *
 * Colour layout: every colour takes four components; component 0 is not read
 * and not written, components 1 to 3 hold the three channels in the order
 * R G B, H S L or L a b.
 *
 *  8-bit (Convert8, 4 bytes per colour):
 *    RGB  0..255 each
 *    HSL  H 0..255 for the full hue circle (0 red, 85 green, 170 blue),
 *         S and L 0..255
 *    Lab  L 0..255 for L* 0..100; a and b 0..255 for a*, b* -128..127,
 *         128 meaning 0
 *  16-bit (Convert16, 4 uint16_t per colour), the host's 16-bit range:
 *    RGB  0..32768 each
 *    HSL  H 0..32768 for the full circle, S and L 0..32768
 *    Lab  L 0..32768 for L* 0..100; a and b 0..32768 for a*, b* -128..128,
 *         16384 meaning 0
 *
 * count is the number of colours (0..32767); the host handles any count in
 * that range in one call. Values outside the target range are clamped.
 * Returns 0, or kHostErrParam for a null array, a negative count or an
 * unknown colour space.
 */
#ifndef TVSDK_COLOR_SPACE_SUITE_H
#define TVSDK_COLOR_SPACE_SUITE_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostColorSpaceSuiteName "ColorSpace Suite"
#define kHostColorSpaceSuiteVersion 1

#define kHostColorSpaceRGB 0
#define kHostColorSpaceHSL 1
#define kHostColorSpaceLab 3

typedef struct HostColorSpaceSuite {
  HostStatus (*Convert8)(int32_t inSpace, int32_t outSpace, uint8_t* colors, int16_t count);
  HostStatus (*Convert16)(int32_t inSpace, int32_t outSpace, uint16_t* colors, int16_t count);
} HostColorSpaceSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_COLOR_SPACE_SUITE_H */
