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
// has none or the block is damaged.
int ExifOrientation(const std::vector<uint8_t>& exif);

// Sets the block's orientation to 1 ("normal") and its pixel dimensions to
// width x height, in place, where the block has those tags. When the
// orientation was another, the thumbnail directory is unlinked: it shows
// the picture as it was stored. Everything else keeps its bytes.
void NormaliseExif(std::vector<uint8_t>& exif, int32_t width, int32_t height);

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
