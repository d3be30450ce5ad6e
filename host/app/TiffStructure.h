// The structure of TIFF-organised bytes: a TIFF file, or the EXIF block of
// a JPEG or PNG file (which is a small TIFF without pixels). It reads the
// header and the image file directories (IFDs) of either byte order,
// classic or big, from any source of bytes, always within bounds, and
// writes directories back. The metadata of images is read and written
// through it, beside the pixel codecs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plughost {

// Field types as the TIFF format numbers them.
enum TiffType : uint16_t {
  kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5, kTiffSByte = 6,
  kTiffUndefined = 7, kTiffSShort = 8, kTiffSLong = 9, kTiffSRational = 10, kTiffFloat = 11, kTiffDouble = 12,
  kTiffIfd = 13, kTiffLong8 = 16, kTiffSLong8 = 17, kTiffIfd8 = 18,
};

// Bytes of one value of the type; 0 for an unknown type.
size_t TiffTypeSize(uint16_t type);

// Tags the metadata code knows.
enum TiffTag : uint16_t {
  kTagImageDescription = 270, kTagMake = 271, kTagModel = 272, kTagOrientation = 274,
  kTagXResolution = 282, kTagYResolution = 283, kTagResolutionUnit = 296, kTagSoftware = 305,
  kTagDateTime = 306, kTagArtist = 315, kTagHostComputer = 316, kTagXmp = 700, kTagCopyright = 33432,
  kTagIptc = 33723, kTagExifIfd = 34665, kTagIccProfile = 34675, kTagGpsIfd = 34853,
  kTagInteropIfd = 40965, kTagPixelXDimension = 40962, kTagPixelYDimension = 40963,
};

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  std::vector<uint8_t> value;  // count values, in the source's byte order
  uint64_t valueAt = 0;        // where the value lies in the source
  // The value lies in the stream a directory is written to already, at
  // valueAt: the directory points there instead of holding a copy.
  bool stored = false;
};

struct TiffDirectory {
  uint64_t at = 0;    // the directory's own offset
  uint64_t next = 0;  // the next directory's offset, 0 for none
  uint64_t nextAt = 0;  // where that offset is stored
  std::vector<TiffEntry> entries;

  const TiffEntry* find(uint16_t tag) const;
};

// Random access to bytes: reads n bytes at offset into buffer, false when
// they are not all there.
using ByteSource = std::function<bool(uint64_t offset, void* buffer, size_t n)>;

class TiffReader {
 public:
  // The header of the bytes (`size` of them); nothing when they do not
  // start as TIFF does.
  static std::optional<TiffReader> Open(ByteSource source, uint64_t size);
  static std::optional<TiffReader> Open(const std::vector<uint8_t>& bytes);

  bool littleEndian() const { return little_; }
  bool big() const { return big_; }
  uint64_t firstDirectory() const { return first_; }

  // The directory at offset; nothing when it is damaged or beyond the
  // bytes. Entries whose values lie beyond the bytes, or would make the
  // directory's values larger than a sane bound or than the bytes
  // themselves (values that overlap), are left out: their extent is checked
  // before anything is allocated for them.
  std::optional<TiffDirectory> readDirectory(uint64_t offset) const;

  // The first value of an entry as a number (SHORT, LONG, IFD, LONG8, BYTE).
  uint64_t number(const TiffEntry& e, size_t index = 0) const;

 private:
  TiffReader(ByteSource source, uint64_t size, bool little, bool big, uint64_t first)
      : source_(std::move(source)), size_(size), little_(little), big_(big), first_(first) {}

  ByteSource source_;
  uint64_t size_;
  bool little_;
  bool big_;
  uint64_t first_;
};

// Reads and writes numbers in a byte order.
struct ByteOrder {
  bool little;
  uint16_t u16(const uint8_t* p) const;
  uint32_t u32(const uint8_t* p) const;
  uint64_t u64(const uint8_t* p) const;
  void put16(uint8_t* p, uint16_t v) const;
  void put32(uint8_t* p, uint32_t v) const;
  void put64(uint8_t* p, uint64_t v) const;
};

// Appends a directory of the entries (sorted by tag, values in the order's
// byte order) to `out`, whose first byte is at offset `base` of the stream,
// with its values that do not fit in the entries after it; the stream is
// classic TIFF or, with `big`, big TIFF. Returns the directory's offset.
uint64_t AppendTiffDirectory(std::vector<uint8_t>& out, uint64_t base, std::vector<TiffEntry> entries, ByteOrder order,
                             bool big, uint64_t next);

// An entry holding one offset of a directory (the EXIF, GPS or interop
// directory pointers).
TiffEntry DirectoryPointer(uint16_t tag, uint64_t offset, ByteOrder order, bool big);

// The values of an entry converted from one byte order to another (each
// value swapped by its type's size; bytes, text and undefined data as they
// are).
std::vector<uint8_t> ConvertTiffValue(const TiffEntry& e, bool fromLittle, bool toLittle);

}  // namespace plughost
