// Drawing a plug-in's pixel map with cairo: the work of the display-pixels
// callback once the host has checked that the call is allowed.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "tvsdk/PixelMap.h"

namespace plughost {

// Draws the part of `map` inside srcRect (clipped to the map's bounds) into
// cr with its top-left corner at (dstCol, dstRow): grey, RGB or Lab (turned
// into RGB), 8 bits per sample, each pixel's opacity the product of the
// masks' samples, premultiplied. kHostErrParam for a bad argument or map,
// kHostErrUnsupported for another image mode, kHostErrMemoryFull when no
// surface could be made.
int16_t DrawPixelMapInto(cairo_t* cr, const HostPixelMap* map, const HostRect32* srcRect, int32_t dstRow,
                         int32_t dstCol);

// The displayPixels callback (the host's checks, then DrawPixelMapInto).
int16_t DrawPixelMap(const HostPixelMap* map, const HostRect32* srcRect, int32_t dstRow, int32_t dstCol,
                     void* platformContext);

}  // namespace plughost
