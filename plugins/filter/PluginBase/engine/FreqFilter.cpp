/*
 * Instantiates both sample depths here once, matching the header's extern template declarations.
 */
#include "engine/FreqFilter.h"

TARVELLO_NS_BEGIN

template class TFreqFilter<CFreqFilter, FreqDepth8>;
template class TFreqFilter<CFreqFilter16, FreqDepth16>;

TARVELLO_NS_END
