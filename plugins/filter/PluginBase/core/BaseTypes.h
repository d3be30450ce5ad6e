// Plain geometry records shared by the framework core, the engine and the
// toolkit. Rectangles are in pixels with right and bottom exclusive.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

struct _RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct _POINT {
  int32_t x;
  int32_t y;
};

TARVELLO_NS_END
