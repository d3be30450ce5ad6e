// Geometry, colour, font and layout vocabulary of the UI toolkit.
//
// Geometry is top-down everywhere: v (y) grows downward from the top-left
// corner of a dialog's content area, of a control or of the screen. A
// rectangle's right and bottom are exclusive for fills.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

struct CDRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct CDPoint {
  int16_t v;
  int16_t h;
};

// Destination rectangle of off-screen layers.
struct CDRectF {
  float left;
  float top;
  float right;
  float bottom;
};

struct CDPointF {
  float x;
  float y;
};

// 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23.
typedef uint32_t CDColor;

// A font code (see MacControlDC::FontSizeOfCode).
typedef int CDFont;

// 0 left, 1 centre, 2 right.
typedef int CDTextAlign;
enum { TEXT_ALIGN_LEFT = 0, TEXT_ALIGN_CENTER = 1, TEXT_ALIGN_RIGHT = 2 };

// Index 0-12 into the theme colour table.
typedef int CDThemeColor;

// How the layout engine places a control on one axis.
enum ControlAlign : int32_t {
  CONTROL_ALIGN_STRETCH = 0,         // start + pad .. end - pad
  CONTROL_ALIGN_START = 1,           // at the start, preferred size
  CONTROL_ALIGN_END = 2,             // at the end, preferred size
  CONTROL_ALIGN_CENTER = 3,          // centred, preferred size
  CONTROL_ALIGN_STRETCH_PADDED = 4,  // stretch inside the side paddings
  CONTROL_ALIGN_NONE = 99            // not laid out on this axis
};

// The direction a container stacks its children in.
enum AlignDirection : int32_t {
  ALIGN_VERTICAL = 0,          // top to bottom
  ALIGN_HORIZONTAL = 1,        // left to right
  ALIGN_FREEFORM = 2,          // every child placed in the whole area
  ALIGN_VERTICAL_BOTTOM = 3,   // bottom to top, last element first
  ALIGN_HORIZONTAL_RIGHT = 4   // right to left, last element first
};

inline CDRect MakeCDRect(int top, int left, int bottom, int right) {
  return CDRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                static_cast<int16_t>(right)};
}

inline CDPoint MakeCDPoint(int v, int h) {
  return CDPoint{static_cast<int16_t>(v), static_cast<int16_t>(h)};
}

inline int RectWidth(const CDRect& r) { return r.right - r.left; }
inline int RectHeight(const CDRect& r) { return r.bottom - r.top; }

// Inclusive on all four edges, as every hit test of the toolkit.
inline bool RectContainsInclusive(const CDRect& r, const CDPoint& p) {
  return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

inline bool operator==(const CDRect& a, const CDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline bool operator!=(const CDRect& a, const CDRect& b) { return !(a == b); }

inline CDColor MakeCDColor(int r, int g, int b) {
  return static_cast<CDColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline int CDColorRed(CDColor c) { return c & 0xFF; }
inline int CDColorGreen(CDColor c) { return (c >> 8) & 0xFF; }
inline int CDColorBlue(CDColor c) { return (c >> 16) & 0xFF; }

TARVELLO_NS_END
