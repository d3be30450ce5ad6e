// The multi-resolution, edge-preserving frequency filter of the engine, one
// object per pyramid level. CFreqFilter filters 8-bit tiles, CFreqFilter16
// 16-bit tiles; both are the same algorithm on different sample scales (see
// FreqFilterImpl.h). A product that needs its own version of some steps
// derives from TFreqFilter with itself as the first template argument and
// defines those steps; the chain then calls the product's steps.
#pragma once

#include "engine/FreqFilterImpl.h"

TARVELLO_NS_BEGIN

class CFreqFilter : public TFreqFilter<CFreqFilter, FreqDepth8> {};
class CFreqFilter16 : public TFreqFilter<CFreqFilter16, FreqDepth16> {};

extern template class TFreqFilter<CFreqFilter, FreqDepth8>;
extern template class TFreqFilter<CFreqFilter16, FreqDepth16>;

TARVELLO_NS_END
