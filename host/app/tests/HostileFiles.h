// Hostile inputs, made from a few parameters: small files and recordings
// that ask a reader for far more memory or time than their size suggests
// (tiles of gigabytes, chunk lengths beyond the file, EXIF values beyond
// their block, repeated scans, a packet full of one attribute, a step of a
// million keys) and files whose damage a reader could take for pixels.
// The tests show each is refused or read within bounds; the benchmark
// bench_hostile_files measures the time and memory each takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost::test {

// TIFF: a 16 x 16 RGB image stored in one tile whose size says 65520 x
// 65520 pixels (some 12 GB when decoded).
std::string TiffWithHugeTiles();

// TIFF: a 16 x 16 greyscale image of four strips whose StripOffsets holds
// one value and StripByteCounts four (libtiff takes the missing offsets as
// 0: those strips would be the file's first bytes).
std::string TiffWithTooFewStripOffsets();

// TIFF: a width x height greyscale image of zeros in one Deflate strip (a
// small file whose strip decodes to the size of the whole image).
std::string TiffInOneStrip(uint32_t width, uint32_t height);

// TIFF: a 4 x 4 RGB image whose first directory has `entries` more entries
// of `count` LONG values each, lying beyond the end of the file.
std::string TiffWithValuesBeyondTheFile(int entries, uint32_t count);

// PNG: a 1 x 1 greyscale image whose tEXt chunk before the pixels declares
// 0x7FFFFFF0 bytes; the file ends there.
std::string PngWithHugeChunkLength();

// PNG: a 1 x 1 greyscale image with `chunks` iCCP chunks before its pixels,
// each of which inflates to `inflatedBytes` bytes.
std::string PngWithManyProfiles(int chunks, size_t inflatedBytes);

// PNG: a 1 x 1 greyscale image with a compressed XMP packet (iTXt) of the
// given bytes.
std::string PngWithCompressedXmp(const std::string& xmp);

// PNG: an interlaced width x height greyscale image of flat grey (a small
// file that is decoded whole before its rows are known).
std::string InterlacedPng(uint32_t width, uint32_t height);

// An EXIF block whose first directory has `entries` LONG entries of `count`
// values each, lying beyond the end of the block.
std::vector<uint8_t> ExifWithValuesBeyondTheBlock(int entries, uint32_t count);

// An XMP packet of at least `bytes` bytes, its description full of
// tiff:Orientation="22" attributes.
std::string XmpFullOfOrientations(size_t bytes);

// A progressive JPEG of width x height of flat grey whose last scan comes
// `repeats` more times before the end. With `refining`, the progression
// refines the coefficients bit by bit (libjpeg's own), so that a repeated
// last scan refines bits already complete (every block is visited again);
// otherwise every scan sends whole coefficients, one band of one component
// each, and a repeated one sends them again.
std::string JpegWithRepeatedScans(uint32_t width, uint32_t height, int repeats, bool refining);

// A colour JPEG of width x height with a restart marker after every row of
// MCUs whose entropy-coded data has `junk` bytes more before the restart
// marker that ends the interval `interval`.
std::string JpegWithJunkInTheScan(uint32_t width, uint32_t height, size_t interval, size_t junk);

// The text of an action file of one step of the named filter whose
// recorded settings are `keys` distinct integer keys (made without a
// Descriptor, so that making it costs nothing the host could make slow).
std::string OneStepActionWithKeys(const std::string& plugin, size_t keys);

}  // namespace plughost::test
