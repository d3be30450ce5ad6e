/*
 * Explicit instantiations of the filter templates for both depths, matching the header's extern
 * declarations.
 */
#include "LVFreqFilter.h"

TARVELLO_NS_BEGIN

template class TFreqFilter<CLVFreqFilter, FreqDepth8>;
template class TFreqFilter<CLVFreqFilter16, FreqDepth16>;
template class TLVFreqFilter<FreqDepth8>;
template class TLVFreqFilter<FreqDepth16>;

TARVELLO_NS_END
