// EXIF metadata: the TIFF-organised block that JPEG files carry after
// "Exif\0\0" in APP1 and PNG files in eXIf, and the same tags in the
// directories of a TIFF file. The block travels unchanged from input to
// output but for its orientation, which becomes "normal" once the pixels
// are turned upright, and its pixel dimensions, which follow the turned
// image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TiffStructure.h"

namespace plughost {

// The orientation tag of the block's first directory (1..8), or 0 when it
// has none or the block is damaged. Only a SHORT, as the format stores it,
// is taken (its first value); an orientation of another type turns nothing.
int ExifOrientation(const std::vector<uint8_t>& exif);

// What reading an image does to its EXIF block, in place and in one reading
// of its directories, for a picture stored storedWidth x storedHeight that
// is turned upright as `turnedBy` says (the orientation a TIFF file's own
// tag gives), or, when that is below 2, as the block's own orientation
// says: when the picture is turned, the block's orientation becomes 1
// ("normal") in every one of its values and the thumbnail directory is
// unlinked (it shows the picture as it was stored); the pixel dimensions
// become those of the upright picture. Everything else keeps its bytes.
// Returns the block's own orientation, as ExifOrientation.
int NormaliseExif(std::vector<uint8_t>& exif, int32_t storedWidth, int32_t storedHeight, int turnedBy);

// A short description for plughost info: camera, date, GPS ("Canon EOS R5,
// 2024:05:01 10:20:30, with GPS position"); "" when the block holds none of
// them.
std::string DescribeExif(const std::vector<uint8_t>& exif);

// The EXIF block of a TIFF file whose first directory is ifd0: that
// directory's descriptive tags (camera, date, author, copyright,
// resolution) with the EXIF, interop and GPS directories. Empty when the
// file has none of them.
std::vector<uint8_t> ExifFromTiff(const TiffReader& file, const TiffDirectory& ifd0);

// The tags of an EXIF block's first directory that a TIFF file's first
// directory may take (camera, date, author, copyright, resolution...),
// converted to the byte order `to`, and the pointers to the block's EXIF
// and GPS directories, which are appended to `out` (at stream offset
// `base`) in the byte order and kind (classic or big) of the target file.
std::vector<TiffEntry> ExifEntriesForTiff(const std::vector<uint8_t>& exif, std::vector<uint8_t>& out, uint64_t base,
                                          ByteOrder to, bool big);

}  // namespace plughost
