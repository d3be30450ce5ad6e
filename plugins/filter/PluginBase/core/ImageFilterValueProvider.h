// The interface through which an image filter reads value definitions (range,
// step, maximum real value) while it translates a tile's parameters. The
// application implements it; worker tasks call it, so implementations only
// read.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

class CImageFilterValueProvider {
 public:
  virtual ~CImageFilterValueProvider() = default;
  // A copy of the current value definition with that key.
  virtual CValue GetFilterValueCopy(long key) = 0;
};

TARVELLO_NS_END
