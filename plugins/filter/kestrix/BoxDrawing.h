// Drawing shared by Kestrix's value boxes: greys given on the 16-bit scale
// of the boxes' design, the raised frame around a strip, the position
// marker over it, and planar pixels shown through the host's display
// callback (the strip and the toning gradient are drawn by the host as the
// preview's pixels are).
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class MacControlDC;

namespace Grain {

// A grey of 0..65535.
CDColor Grey16(int grey);
// The rectangle moved in by d on every side.
CDRect Inset(const CDRect& r, int d);
// The frame of a strip box: R in the theme's light colour, R inset by one in
// its shadow colour (`shadowOutlines` times), then R in the light colour
// again.
void DrawStripFrame(MacControlDC* dc, const CDRect& r, int shadowOutlines);
// The marker at column x of the strip: a vertical line over its height and
// three-pixel ticks at its top and bottom; white, or grey when disabled.
void DrawStripMarker(MacControlDC* dc, int x, const CDRect& strip, bool enabled);
// Shows width x height pixels of three planes (`planes`, one byte per
// sample, plane after plane) at the rectangle's top left through the host's
// display callback, in the host image mode given (RGB or Lab). False when
// the host has no display callback or refused the pixels.
bool DrawHostPlanes(MacControlDC* dc, const uint8_t* planes, int width, int height, int hostMode,
                    const CDRect& destination);
// The grey the boxes fill a strip with when the host cannot show it.
constexpr int kStripFallbackGrey = 0x8000;

}  // namespace Grain
TARVELLO_NS_END
