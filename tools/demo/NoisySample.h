// Noise for the demo's noise-reduction run: a clean photograph made to look
// like one taken at a high sensitivity, the same image for the same seed.
#pragma once

#include <cstdint>

#include "Document.h"

namespace demo {

// Adds Gaussian noise of standard deviation sigma, given on the 0..255
// scale (scaled to 0..32768 for 16-bit documents), to every colour sample
// of every layer, each sample on its own; results are rounded and clamped
// to the sample range, transparency is left as it is. The noise comes from
// a 64-bit Mersenne Twister seeded with seed, so a seed gives the same
// image on every machine.
void AddGaussianNoise(plughost::Document& doc, double sigma, uint64_t seed);

}  // namespace demo
