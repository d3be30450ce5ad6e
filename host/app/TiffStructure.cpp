/*
 * Reads and writes TIFF directories over a caller-supplied byte source. Open checks the header and
 * fixes the byte order and the classic or big layout, which later reads rely on. readDirectory
 * then turns one directory into entries whose values stay in the source's byte order, so number
 * and ConvertTiffValue need that order to interpret them. In the other direction
 * AppendTiffDirectory lays entries out at the end of a buffer and returns the offset that a
 * header, a pointer entry or a previous directory has to hold.
 */
#include "TiffStructure.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace plughost {

namespace {

// Directories and values beyond these are taken as damage.
constexpr uint64_t kMaxEntries = 4096;
// Limit for one value, 64 MiB; an entry above it is left out while the rest of its directory is
// still read.
constexpr uint64_t kMaxValueBytes = 64u << 20;
constexpr uint64_t kMaxDirectoryValueBytes = 128u << 20;

}  // namespace

size_t TiffTypeSize(uint16_t type) {
  switch (type) {
    case kTiffByte: case kTiffAscii: case kTiffSByte: case kTiffUndefined: return 1;
    case kTiffShort: case kTiffSShort: return 2;
    case kTiffLong: case kTiffSLong: case kTiffFloat: case kTiffIfd: return 4;
    case kTiffRational: case kTiffSRational: case kTiffDouble: case kTiffLong8: case kTiffSLong8: case kTiffIfd8:
      return 8;
  }
  return 0;
}

// Returns the first match when a tag occurs twice, and null when it is absent. The pointer leads
// into entries, so changing that vector can invalidate it.
const TiffEntry* TiffDirectory::find(uint16_t tag) const {
  for (const TiffEntry& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

// The bytes 01 02 give 0x0201 = 513 in little order and 0x0102 = 258 in big order. The bytes are
// combined one at a time, so p needs no alignment and the host's own order does not matter.
uint16_t ByteOrder::u16(const uint8_t* p) const {
  return little ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[1] | p[0] << 8);
}
uint32_t ByteOrder::u32(const uint8_t* p) const {
  uint32_t v = 0;
  // Step i fills bits 8*i and up, so i = 0 takes the least significant byte: p[0] in little order,
  // p[3] in big order.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[little ? i : 3 - i]) << (8 * i);
  return v;
}
uint64_t ByteOrder::u64(const uint8_t* p) const {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[little ? i : 7 - i]) << (8 * i);
  return v;
}
void ByteOrder::put16(uint8_t* p, uint16_t v) const {
  for (int i = 0; i < 2; ++i) p[little ? i : 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}
void ByteOrder::put32(uint8_t* p, uint32_t v) const {
  for (int i = 0; i < 4; ++i) p[little ? i : 3 - i] = static_cast<uint8_t>(v >> (8 * i));
}
void ByteOrder::put64(uint8_t* p, uint64_t v) const {
  for (int i = 0; i < 8; ++i) p[little ? i : 7 - i] = static_cast<uint8_t>(v >> (8 * i));
}

std::optional<TiffReader> TiffReader::Open(ByteSource source, uint64_t size) {
  uint8_t h[16];
  if (!source(0, h, 8)) return std::nullopt;
  bool little;
  if (h[0] == 'I' && h[1] == 'I') little = true;
  else if (h[0] == 'M' && h[1] == 'M') little = false;
  else return std::nullopt;
  const ByteOrder o{little};
  const uint16_t magic = o.u16(h + 2);
  // The classic header ends here: eight bytes, the last four being the first directory's offset.
  if (magic == 42) return TiffReader(std::move(source), size, little, false, o.u32(h + 4));
  if (magic != 43) return std::nullopt;
  // Big TIFF has a 16-byte header: the offset size, which must be 8, a zero field, then the 8-byte
  // offset of the first directory. The second half is read only now, so a classic stream need not
  // have 16 bytes.
  if (!source(8, h + 8, 8) || o.u16(h + 4) != 8 || o.u16(h + 6) != 0) return std::nullopt;
  return TiffReader(std::move(source), size, little, true, o.u64(h + 8));
}

std::optional<TiffReader> TiffReader::Open(const std::vector<uint8_t>& bytes) {
  // The reader keeps its own copy, so it may outlive the caller's bytes.
  auto copy = std::make_shared<std::vector<uint8_t>>(bytes);
  return Open(
      [copy](uint64_t offset, void* buffer, size_t n) {
        // Comparing n with the bytes left, rather than adding it to offset, keeps a huge offset
        // from wrapping round and passing.
        if (offset > copy->size() || n > copy->size() - offset) return false;
        std::memcpy(buffer, copy->data() + offset, n);
        return true;
      },
      bytes.size());
}

std::optional<TiffDirectory> TiffReader::readDirectory(uint64_t offset) const {
  if (offset == 0) return std::nullopt;
  const ByteOrder o{little_};
  // An entry is tag (2), type (2), count and value field: 2+2+4+4 = 12 bytes in classic, 2+2+8+8 =
  // 20 in big.
  const size_t countBytes = big_ ? 8 : 2, entryBytes = big_ ? 20 : 12, fieldBytes = big_ ? 8 : 4;
  uint8_t b[20];
  if (!source_(offset, b, countBytes)) return std::nullopt;
  const uint64_t count = big_ ? o.u64(b) : o.u16(b);
  if (count == 0 || count > kMaxEntries) return std::nullopt;
  TiffDirectory d;
  d.at = offset;
  // What the values stored apart from the entries take together: at most
  // the bytes themselves (values of a sound directory do not overlap).
  const uint64_t valueRoom = std::min(size_, kMaxDirectoryValueBytes);
  uint64_t valueBytes = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offset + countBytes + i * entryBytes;
    if (!source_(at, b, entryBytes)) return std::nullopt;
    TiffEntry e;
    e.tag = o.u16(b);
    e.type = o.u16(b + 2);
    e.count = big_ ? o.u64(b + 4) : o.u32(b + 4);
    const size_t size = TiffTypeSize(e.type);
    if (size == 0) continue;  // an unknown type: skipped, as readers must
    // Dividing the limit instead of multiplying the count avoids overflow: for an 8-byte type,
    // counts above 67108864 / 8 = 8388608 are dropped before the product is formed.
    if (e.count > kMaxValueBytes / size) continue;
    const uint64_t bytes = e.count * size;
    const uint8_t* field = b + (big_ ? 12 : 8);
    // A value that fits the field is held in the entry itself; otherwise the field holds its
    // offset. In classic TIFF two SHORTs (4 bytes) are inline, three (6 bytes) are stored apart.
    if (bytes <= fieldBytes) {
      e.valueAt = at + (big_ ? 12 : 8);
      e.value.assign(field, field + bytes);  // no values: no storage
    } else {
      e.valueAt = big_ ? o.u64(field) : o.u32(field);
      // A value beyond the bytes, or more than they can hold beside the
      // values read already.
      if (e.valueAt > size_ || bytes > size_ - e.valueAt || bytes > valueRoom - valueBytes) continue;
      e.value.resize(static_cast<size_t>(bytes));
      if (!source_(e.valueAt, e.value.data(), e.value.size())) continue;
      // Counted only after a successful read. The check above keeps valueBytes at or below
      // valueRoom, so their difference cannot wrap.
      valueBytes += bytes;
    }
    d.entries.push_back(std::move(e));
  }
  d.nextAt = offset + countBytes + count * entryBytes;
  // If the stream ends before this field, next stays 0 and the entries read are still returned.
  if (source_(d.nextAt, b, fieldBytes)) d.next = big_ ? o.u64(b) : o.u32(b);
  return d;
}

// Returns 0 for an index beyond the value, and for signed, rational, floating and text types, so a
// caller cannot tell these from a stored zero.
uint64_t TiffReader::number(const TiffEntry& e, size_t index) const {
  const ByteOrder o{little_};
  const size_t size = TiffTypeSize(e.type);
  if (size == 0 || (index + 1) * size > e.value.size()) return 0;
  const uint8_t* p = e.value.data() + index * size;
  switch (e.type) {
    case kTiffByte: case kTiffUndefined: return p[0];
    case kTiffShort: return o.u16(p);
    case kTiffLong: case kTiffIfd: return o.u32(p);
    case kTiffLong8: case kTiffIfd8: return o.u64(p);
  }
  return 0;
}

uint64_t AppendTiffDirectory(std::vector<uint8_t>& out, uint64_t base, std::vector<TiffEntry> entries, ByteOrder o,
                             bool big, uint64_t next) {
  // The stable sort keeps entries with equal tags in the order the caller gave them.
  std::stable_sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, fieldBytes = big ? 8 : 4;
  // Directories and values start on a word boundary of the stream.
  if ((base + out.size()) % 2) out.push_back(0);
  const uint64_t at = base + out.size();
  const size_t start = out.size();
  // The whole directory is laid out before any value is appended, so the positions of its fields
  // are fixed. The zero fill also pads inline values shorter than their field. Later writes use
  // indexes, not kept pointers, because appending values can move the buffer.
  out.resize(start + countBytes + entries.size() * entryBytes + fieldBytes, 0);
  if (big) o.put64(&out[start], entries.size());
  else o.put16(&out[start], static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const TiffEntry& e = entries[i];
    const size_t p = start + countBytes + i * entryBytes;
    o.put16(&out[p], e.tag);
    o.put16(&out[p + 2], e.type);
    if (big) o.put64(&out[p + 4], e.count);
    else o.put32(&out[p + 4], static_cast<uint32_t>(e.count));
    const size_t field = p + (big ? 12 : 8);
    // The length of value decides this even for a stored entry, so such an entry must still carry
    // its bytes for its offset to be written.
    if (e.value.size() <= fieldBytes) {
      std::copy(e.value.begin(), e.value.end(), out.begin() + static_cast<std::ptrdiff_t>(field));
      continue;
    }
    uint64_t valueAt = e.valueAt;
    if (!e.stored) {
      // With base 100 and 31 bytes in out, the next position is 131, which is odd; one zero byte
      // moves the value to 132.
      if ((base + out.size()) % 2) out.push_back(0);
      valueAt = base + out.size();
      out.insert(out.end(), e.value.begin(), e.value.end());
    }
    if (big) o.put64(&out[field], valueAt);
    else o.put32(&out[field], static_cast<uint32_t>(valueAt));
  }
  const size_t nextField = start + countBytes + entries.size() * entryBytes;
  if (big) o.put64(&out[nextField], next);
  else o.put32(&out[nextField], static_cast<uint32_t>(next));
  return at;
}

// The value is made exactly as wide as the value field of the chosen layout, so
// AppendTiffDirectory writes it inline.
TiffEntry DirectoryPointer(uint16_t tag, uint64_t offset, ByteOrder o, bool big) {
  TiffEntry e;
  e.tag = tag;
  e.count = 1;
  if (big) {
    e.type = kTiffLong8;
    e.value.resize(8);
    o.put64(e.value.data(), offset);
  } else {
    e.type = kTiffLong;
    e.value.resize(4);
    o.put32(e.value.data(), static_cast<uint32_t>(offset));
  }
  return e;
}

std::vector<uint8_t> ConvertTiffValue(const TiffEntry& e, bool fromLittle, bool toLittle) {
  std::vector<uint8_t> v = e.value;
  if (fromLittle == toLittle) return v;
  size_t unit = TiffTypeSize(e.type);
  // Rationals are two LONGs, each swapped on its own.
  if (e.type == kTiffRational || e.type == kTiffSRational) unit = 4;
  if (unit <= 1) return v;
  // Reverses each unit in place: an 8-byte rational is swapped as bytes 0-3 and 4-7, keeping
  // numerator before denominator. A trailing piece shorter than a unit is left as it is.
  for (size_t i = 0; i + unit <= v.size(); i += unit) std::reverse(v.begin() + static_cast<std::ptrdiff_t>(i),
                                                                   v.begin() + static_cast<std::ptrdiff_t>(i + unit));
  return v;
}

}  // namespace plughost
