// Image files with metadata for the tests, built here byte by byte and with
// lcms2's profile functions, independently of plughost's own metadata code:
// hand-written EXIF blocks (in Motorola byte order, with a date, a camera,
// an orientation and a GPS position), XMP packets, IPTC datasets, a
// wide-gamut RGB profile, and JPEG, PNG and TIFF files that carry them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Document.h"

struct jpeg_compress_struct;  // libjpeg's

namespace plughost::test {

// An RGB profile with the primaries and white point of a common wide-gamut
// editing space and a gamma of 2.2, described as "Wide-gamut test RGB".
// With `padTo`, a long copyright text makes the profile at least that many
// bytes (for profiles that need several JPEG segments).
std::vector<uint8_t> WideGamutProfile(size_t padTo = 0);

constexpr const char* kFixtureCamera = "TestCam X100";
constexpr const char* kFixtureDate = "2024:05:01 10:20:30";

// An EXIF block: camera "TestCam" "TestCam X100", the orientation, the
// date taken, the pixel dimensions and a GPS position, and with `thumbnail`
// a second directory as thumbnails have; big-endian.
std::vector<uint8_t> HandWrittenExif(int orientation, uint32_t pixelWidth, uint32_t pixelHeight,
                                     bool thumbnail = false);

// An XMP packet with a title and tiff:Orientation.
std::string XmpPacket(int orientation);

// Two IPTC datasets: object name "Harbour" and caption "Boats at dawn".
std::vector<uint8_t> IptcDatasets();

struct FixtureMetadata {
  std::vector<uint8_t> exif, icc, iptc;
  std::string xmp;
};

// The document (8-bit RGB) written to a JPEG (APP1 EXIF, APP1 XMP, APP2
// profile in segments of at most iccChunk bytes, APP13 IPTC), a PNG (iCCP,
// eXIf, iTXt; IPTC cannot go there) or an uncompressed TIFF (tags in its
// first directory; EXIF and GPS directories; the orientation tag of the
// EXIF block in the first directory).
void WriteJpegWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m,
                           size_t iccChunk = 65519);
void WritePngWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m);
void WriteTiffWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m, int orientation);

// Pieces of files: a PNG chunk (length, type, data, CRC), bytes compressed
// with zlib, a JPEG marker segment (marker, length, payload).
std::string PngChunk(const std::string& type, const std::string& data);
std::string ZlibCompressed(const std::vector<uint8_t>& bytes);
std::string JpegSegment(int marker, const std::string& payload);

// The JPEG libjpeg writes of width x height 8-bit pixels of 1 or 3
// components, with the settings `configure` makes after libjpeg's defaults
// (quality, sampling, restart markers, progression); `row` fills row y of
// interleaved samples.
std::string LibjpegEncode(uint32_t width, uint32_t height, int components,
                          const std::function<void(uint32_t y, uint8_t* row)>& row,
                          const std::function<void(::jpeg_compress_struct&)>& configure);

// The marker segments of a JPEG before its pixels, as (marker, payload).
std::vector<std::pair<int, std::string>> JpegSegments(const std::string& bytes);
// The chunks of a PNG, as (type, data).
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& bytes);

}  // namespace plughost::test
