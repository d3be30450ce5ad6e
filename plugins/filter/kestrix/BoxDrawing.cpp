/*
 * Draws the pieces a value box's strip is made of: its frame, its position marker and planar
 * pixels handed to the host. Inset gives DrawStripFrame its inner outline, and Grey16 gives the
 * marker its disabled colour. Nothing is stored between calls, but DrawHostPlanes depends on the
 * global gFilterRecord for the host's callback.
 */
#include "BoxDrawing.h"

#include "core/PluginMain.h"
#include "tvsdk/FilterRecord.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN
namespace Grain {

CDColor Grey16(int grey) {
  // The high byte becomes each 8-bit channel: 53247 (0xCFFF) gives 207 and 0x8000 gives 128.
  const int g = (grey >> 8) & 0xFF;
  return MakeCDColor(g, g, g);
}

CDRect Inset(const CDRect& r, int d) {
  CDRect s = r;
  s.left = static_cast<int16_t>(s.left + d);
  s.top = static_cast<int16_t>(s.top + d);
  s.right = static_cast<int16_t>(s.right - d);
  s.bottom = static_cast<int16_t>(s.bottom - d);
  return s;
}

void DrawStripFrame(MacControlDC* dc, const CDRect& r, int shadowOutlines) {
  CDRect outer = r;
  CDRect inner = Inset(r, 1);
  dc->DrawRect(&outer, dc->GetLightColor());
  for (int i = 0; i < shadowOutlines; ++i) dc->DrawRect(&inner, dc->GetShadowColor());
  dc->DrawRect(&outer, dc->GetLightColor());
}

void DrawStripMarker(MacControlDC* dc, int x, const CDRect& strip, bool enabled) {
  const CDColor colour = enabled ? MakeCDColor(255, 255, 255) : Grey16(53247);
  CDPoint top{static_cast<int16_t>(strip.top), static_cast<int16_t>(x)};
  // CDPoint takes the vertical coordinate first. The bottom edge is exclusive, so the last row is
  // bottom - 1.
  CDPoint bottom{static_cast<int16_t>(strip.bottom - 1), static_cast<int16_t>(x)};
  dc->DrawLine(&top, &bottom, colour);
  for (int v : {static_cast<int>(strip.top), strip.bottom - 1}) {
    CDPoint a{static_cast<int16_t>(v), static_cast<int16_t>(x - 1)};
    CDPoint b{static_cast<int16_t>(v), static_cast<int16_t>(x + 1)};
    dc->DrawLine(&a, &b, colour);
  }
}

bool DrawHostPlanes(MacControlDC* dc, const uint8_t* planes, int width, int height, int hostMode,
                    const CDRect& destination) {
  if (!gFilterRecord || !gFilterRecord->displayPixels || !dc || !planes || width <= 0 || height <= 0) return false;
  HostPixelMap map{};
  map.version = kHostPixelMapVersion;
  map.bounds = HostRect32{0, 0, width, height};
  map.imageMode = hostMode;
  map.colBytes = 1;
  // Rows and planes are packed without padding: at 180 x 10, rows lie 180 bytes apart and planes
  // 1800.
  map.rowBytes = width;
  map.planeBytes = width * height;
  map.baseAddr = const_cast<uint8_t*>(planes);
  HostRect32 source = map.bounds;
  HostPlatformContext context{dc->GetHandle(), nullptr, nullptr};
  return gFilterRecord->displayPixels(&map, &source, destination.top, destination.left, &context) == 0;
}

}  // namespace Grain
TARVELLO_NS_END
