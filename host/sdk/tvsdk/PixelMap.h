/*
 * PixelMap.h - pixels a plug-in asks the host to draw (display-pixels
 * callback of the filter record).
 *
 * Samples are 8-bit. The sample of plane p at row y, column x is the byte
 *     baseAddr + p * planeBytes + (y - bounds.top) * rowBytes + (x - bounds.left) * colBytes
 * so both planar (planeBytes > 0) and interleaved (planeBytes == 1,
 * colBytes == number of planes) layouts can be described; colBytes may be
 * larger than the sample (for example 2 to draw the high bytes of 16-bit
 * samples stored little-endian, with baseAddr moved one byte on).
 *
 * imageMode names the planes: kHostModeGrayScale (1 plane), kHostModeRGB
 * (3 planes) or kHostModeLab (3 planes, 8-bit Lab encoding of
 * ColorSpaceSuite.h). The 16-bit modes are accepted as their 8-bit
 * counterparts.
 *
 * masks, when not null, is a list of coverage masks (one byte per pixel,
 * 255 fully drawn, 0 not drawn) laid over the same bounds; their coverages
 * multiply. version 1 maps have no matte: mat must be null.
 */
#ifndef TVSDK_PIXEL_MAP_H
#define TVSDK_PIXEL_MAP_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostPixelMapVersion 1

#define kHostMaskSimple 0  /* the mask's bytes are coverage, 255 full */

typedef struct HostPixelMask {
  struct HostPixelMask* next;
  void* maskData;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t maskDescription;  /* kHostMaskSimple */
} HostPixelMask;

typedef struct HostPixelMap {
  int32_t version;     /* kHostPixelMapVersion */
  HostRect32 bounds;
  int32_t imageMode;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
  HostPixelMask* mat;  /* must be null */
  HostPixelMask* masks;
} HostPixelMap;

/* The drawing target passed as the platform context of the display-pixels
 * callback. drawingContext is a cairo_t* of the window or offscreen surface
 * being drawn; the host draws with the context's current transformation. */
typedef struct HostPlatformContext {
  void* drawingContext;
  void* reserved1;  /* null */
  void* reserved2;  /* null */
} HostPlatformContext;

TVSDK_EXTERN_C_END

#endif /* TVSDK_PIXEL_MAP_H */
