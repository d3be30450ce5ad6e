// The row filters of PNG image data, undone: each row of the inflated data
// is its filter type (0 none, 1 sub, 2 up, 3 average, 4 Paeth) followed by
// the filtered bytes, which become the row's bytes as the file's encoder
// had them, every sum modulo 256 as the format defines it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plughost {

// Undoes the filter of one row of `rowBytes` bytes in place. `prior` is the
// row above, already unfiltered (null for the first row, whose row above is
// all zero); bpp is the bytes a pixel takes (at least 1). False for a
// filter type the format does not have.
bool UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp);

}  // namespace plughost
