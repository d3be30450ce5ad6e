// The portrait fixture enlarged to a 24-megapixel 8-bit RGB document: the
// photograph the portrait benchmarks run on (EnlargedPhoto.h).
#pragma once

#include "EnlargedPhoto.h"

namespace bench {

inline const plughost::Document& Portrait24MP(const char* fixture) { return EnlargedPhoto24MP(fixture); }

}  // namespace bench
