/*
 * FilterRecord.h - the record the host passes to a filter plug-in.
 *
 * The host fills the record before every call of the filter's entry point
 * (FilterEntry.h) and reads back the fields a selector may change. Pixels move
 * through requests: the plug-in sets rectangles and plane ranges, then calls
 * advanceState (or returns from the call), and the host delivers the data.
 *
 * Images
 *   filterRect    the area to filter, in document pixel coordinates: the
 *                 bounding box of the selection, or the whole document.
 *   imageBounds   the document: (0, 0, width, height).
 *   imageMode     kHostMode...: 1 greyscale, 3 RGB, 9 Lab for 8-bit
 *                 documents, 10, 11, 12 for the same at 16 bits.
 *   depth         8 or 16 bits per sample. 16-bit samples range 0..32768.
 *                 Lab samples use the encoding of ColorSpaceSuite.h.
 *   planes        every plane of the layer: colour planes, then transparency.
 *   inLayerPlanes, outLayerPlanes
 *                 colour planes of the layer (1 grey, 3 RGB and Lab).
 *   inTransparencyMask, outTransparencyMask
 *                 1 when the layer has a transparency plane (plane number
 *                 inLayerPlanes, 0 transparent .. full value opaque, at the
 *                 document's depth), else 0.
 *   haveMask      1 when a selection exists; its mask is read through
 *                 maskRect. The mask is always 8-bit, 255 fully selected.
 *
 * Requests (set by the plug-in, served by advanceState)
 *   inRect, inLoPlane..inHiPlane, inputRate, inputPadding
 *       Input pixels of the planes inLoPlane..inHiPlane, interleaved in
 *       that order, at inData with rows inRowBytes apart. An empty inRect
 *       requests nothing (inData null).
 *   outRect, outLoPlane..outHiPlane
 *       An output buffer at outData (rows outRowBytes apart), filled with
 *       the current pixels of those planes. What the plug-in leaves there is
 *       written into the layer at the next advanceState or when the call
 *       returns. outRect must lie inside filterRect. The host writes the
 *       buffer as it is (16-bit values above 32768 are stored as 32768): a
 *       plug-in that honours the selection blends with the mask itself.
 *   maskRect, maskRate, maskPadding
 *       The selection mask at maskData (rows maskRowBytes apart), one byte
 *       per pixel; only when haveMask. Pixels outside the selection's
 *       bounding box are 0.
 *
 *   Rates: inputRate and maskRate are 16.16 fixed point and must be
 *   whole numbers (65536, 131072, ...). With rate r > 1 the host delivers a
 *   reduced picture of the filter area: the delivered pixel (x, y) is the
 *   document pixel (filterRect.left + (x - filterRect.left) * r + r / 2,
 *   filterRect.top + (y - filterRect.top) * r + r / 2), so the request's
 *   rectangle is in reduced coordinates offset by filterRect's top-left
 *   corner. At rate 1 this is the document pixel (x, y) itself.
 *
 *   Padding: pixels of a request that fall outside the document are filled
 *   by inputPadding (maskPadding for the mask): a value 0..255 fills every
 *   sample with it (on 16-bit documents scaled to 0..32768, so 255 gives
 *   32768); kHostPaddingEdge repeats the nearest edge pixel;
 *   kHostPaddingRefuse makes such a request fail with kHostErrParam. Pixels
 *   outside filterRect but inside the document are delivered as they are.
 *
 * Callbacks
 *   advanceState   writes back the previous output buffer, then serves the
 *                  current requests. Returns 0, kHostErrParam for a bad
 *                  request, kHostErrMemoryFull, or kHostErrUserCancelled when
 *                  the user has asked to stop. May be called any number of
 *                  times from within Start or Continue.
 *   progressProc   reports done of total units of work (0 <= done <= total).
 *   abortProc      1 when the user has asked to stop.
 *   displayPixels  draws a pixel map (PixelMap.h) into a drawing target.
 *   propertyProcs  host properties (PropertySuite.h).
 *   handleProcs    host memory blocks (HandleProcs.h).
 *   descriptorParameters
 *                  settings for action recording and replay
 *                  (DescriptorParameters.h); never null in a Start call.
 *
 * Memory
 *   maxSpace       bytes the host can make available to the plug-in.
 *   bufferSpace    bytes the plug-in asks the host to keep free for it
 *                  (Prepare may set both).
 */
#ifndef TVSDK_FILTER_RECORD_H
#define TVSDK_FILTER_RECORD_H

#include "tvsdk/BasicSuite.h"
#include "tvsdk/DescriptorParameters.h"
#include "tvsdk/HandleProcs.h"
#include "tvsdk/HostTypes.h"
#include "tvsdk/PixelMap.h"
#include "tvsdk/PropertySuite.h"

TVSDK_EXTERN_C_BEGIN

/* Image modes. */
#define kHostModeBitmap 0
#define kHostModeGrayScale 1
#define kHostModeIndexed 2
#define kHostModeRGB 3
#define kHostModeCMYK 4
#define kHostModeMultichannel 7
#define kHostModeDuotone 8
#define kHostModeLab 9
#define kHostModeGrayScale16 10
#define kHostModeRGB16 11
#define kHostModeLab16 12
#define kHostModeCMYK16 13
#define kHostModeMultichannel16 14
#define kHostModeDuotone16 15

/* Padding of requests that reach outside the document. */
#define kHostPaddingEdge ((int16_t)-1)
#define kHostPaddingRefuse ((int16_t)-2)

typedef int16_t (*HostAdvanceStateProc)(void);
typedef void (*HostProgressProc)(int32_t done, int32_t total);
typedef HostBool (*HostAbortProc)(void);
typedef int16_t (*HostDisplayPixelsProc)(const HostPixelMap* source, const HostRect32* srcRect,
                                         int32_t dstRow, int32_t dstCol, void* platformContext);

typedef struct HostFilterRecord {
  int32_t recordVersion;  /* kHostFilterRecordVersion */
  int32_t recordSize;     /* sizeof(HostFilterRecord) as the host was built */

  /* Same place in the about record (FilterEntry.h). */
  const HostBasicSuite* basicSuite;
  HostPluginRef plugInRef;

  /* Memory. */
  int64_t bufferSpace;
  int64_t maxSpace;

  /* The image. */
  int16_t imageMode;
  int16_t depth;
  int16_t planes;
  int16_t inLayerPlanes;
  int16_t inTransparencyMask;
  int16_t outLayerPlanes;
  int16_t outTransparencyMask;
  HostBool haveMask;
  HostBool reserved0;
  HostRect32 imageBounds;
  HostRect32 filterRect;

  /* Input request. */
  HostRect32 inRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  HostFixed inputRate;
  int16_t inputPadding;

  /* Output request. */
  HostRect32 outRect;
  int16_t outLoPlane;
  int16_t outHiPlane;

  /* Selection mask request. */
  HostRect32 maskRect;
  HostFixed maskRate;
  int16_t maskPadding;

  /* Delivered data. */
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  void* maskData;
  int32_t maskRowBytes;

  /* Callbacks and services. */
  HostAdvanceStateProc advanceState;
  HostProgressProc progressProc;
  HostAbortProc abortProc;
  HostDisplayPixelsProc displayPixels;
  const HostPropertySuite* propertyProcs;
  const HostHandleProcs* handleProcs;
  HostDescriptorParameters* descriptorParameters;

  int32_t reserved[16];  /* 0 */
} HostFilterRecord;

#define kHostFilterRecordVersion 1

TVSDK_EXTERN_C_END

#endif /* TVSDK_FILTER_RECORD_H */
