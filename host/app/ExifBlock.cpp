/*
 * Reads EXIF blocks, corrects them in place, and carries their tags between a block and a TIFF
 * file. Reading and correcting start from OpenBlock and leave the layout alone: changes overwrite
 * bytes at the positions the reader recorded. Carrying tags across copies the entries, converts
 * their values to the target's byte order and appends the subdirectories first, because the
 * directory that points to them needs their offsets. A block whose first directory cannot be read
 * gives an empty or zero result.
 */
#include "ExifBlock.h"

#include <algorithm>

namespace plughost {

namespace {

constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagGpsLatitude = 2;

// Tags of a first directory that describe the picture rather than its
// pixels: they may move between an EXIF block and a TIFF file's first
// directory.
bool IsDescriptiveTag(uint16_t tag) {
  // Orientation and the directory pointers are not listed, so neither is copied as it stands: the
  // pointers are made anew, and a block built from a TIFF file has no orientation.
  switch (tag) {
    case kTagImageDescription: case kTagMake: case kTagModel: case kTagXResolution: case kTagYResolution:
    case kTagResolutionUnit: case kTagSoftware: case kTagDateTime: case kTagArtist: case kTagHostComputer:
    case kTagCopyright:
    case 18246: case 18249:                                  // rating, rating in percent
    case 40091: case 40092: case 40093: case 40094: case 40095:  // the Windows title, comment, author, keywords, subject
      return true;
  }
  return false;
}

struct Block {
  std::optional<TiffReader> reader;
  std::optional<TiffDirectory> ifd0;
};

Block OpenBlock(const std::vector<uint8_t>& exif) {
  Block b;
  b.reader = TiffReader::Open(exif);
  // Only classic TIFF is accepted in a block. ifd0 is set only when reader is, so testing ifd0 is
  // enough for the callers.
  if (b.reader && !b.reader->big()) b.ifd0 = b.reader->readDirectory(b.reader->firstDirectory());
  return b;
}

std::optional<TiffDirectory> SubDirectory(const TiffReader& r, const TiffDirectory& d, uint16_t pointer) {
  const TiffEntry* e = d.find(pointer);
  if (!e || e->count != 1) return std::nullopt;
  const uint64_t at = r.number(*e);
  if (at == d.at) return std::nullopt;  // a directory pointing at itself
  return r.readDirectory(at);
}

std::string Text(const TiffEntry* e) {
  if (!e || e->type != kTiffAscii) return "";
  std::string s(e->value.begin(), e->value.end());
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Entries of a directory in another byte order, as new values.
std::vector<TiffEntry> Converted(const TiffReader& from, const TiffDirectory& d, ByteOrder to) {
  std::vector<TiffEntry> out;
  for (const TiffEntry& e : d.entries) {
    TiffEntry c = e;
    c.value = ConvertTiffValue(e, from.littleEndian(), to.little);
    c.stored = false;
    out.push_back(std::move(c));
  }
  return out;
}

// Appends the EXIF directory (with its interop directory) and the GPS
// directory of `from` to out; returns the pointers to them.
std::vector<TiffEntry> AppendSubDirectories(const TiffReader& from, const TiffDirectory& ifd0, std::vector<uint8_t>& out,
                                            uint64_t base, ByteOrder to, bool big) {
  std::vector<TiffEntry> pointers;
  if (auto exif = SubDirectory(from, ifd0, kTagExifIfd)) {
    std::vector<TiffEntry> entries;
    // The old interop pointer holds an offset in the source, so it is dropped, and a new one is
    // added below if that directory can be read.
    for (TiffEntry& e : Converted(from, *exif, to))
      if (e.tag != kTagInteropIfd) entries.push_back(std::move(e));
    if (auto interop = SubDirectory(from, *exif, kTagInteropIfd)) {
      const uint64_t at = AppendTiffDirectory(out, base, Converted(from, *interop, to), to, big, 0);
      entries.push_back(DirectoryPointer(kTagInteropIfd, at, to, big));
    }
    if (!entries.empty())
      pointers.push_back(DirectoryPointer(kTagExifIfd, AppendTiffDirectory(out, base, entries, to, big, 0), to, big));
  }
  if (auto gps = SubDirectory(from, ifd0, kTagGpsIfd))
    pointers.push_back(
        DirectoryPointer(kTagGpsIfd, AppendTiffDirectory(out, base, Converted(from, *gps, to), to, big, 0), to, big));
  return pointers;
}

std::vector<TiffEntry> DescriptiveEntries(const TiffReader& from, const TiffDirectory& ifd0, ByteOrder to) {
  std::vector<TiffEntry> out;
  for (TiffEntry& e : Converted(from, ifd0, to))
    if (IsDescriptiveTag(e.tag)) out.push_back(std::move(e));
  return out;
}

// The orientation an entry gives: a SHORT of 1..8 (its first value), else 0.
int Orientation(const TiffReader& r, const TiffEntry* e) {
  if (!e || e->type != kTiffShort) return 0;
  const uint64_t v = r.number(*e);
  return v >= 1 && v <= 8 ? static_cast<int>(v) : 0;
}

// Writes v into the entry's value in the block, if the entry's type holds it.
void Patch(std::vector<uint8_t>& exif, const TiffEntry& e, ByteOrder o, uint64_t v) {
  // A value keeps its type and place: 4000 fits a SHORT, while 70000 does not and leaves the old
  // number standing. The test asks for four bytes of room, the size of the inline value field in
  // classic TIFF, even when only two are written.
  if (e.count != 1 || e.valueAt + 4 > exif.size()) return;
  if (e.type == kTiffShort && v <= 0xFFFF) o.put16(&exif[e.valueAt], static_cast<uint16_t>(v));
  else if (e.type == kTiffLong && v <= 0xFFFFFFFFu) o.put32(&exif[e.valueAt], static_cast<uint32_t>(v));
}

}  // namespace

int ExifOrientation(const std::vector<uint8_t>& exif) {
  Block b = OpenBlock(exif);
  return b.ifd0 ? Orientation(*b.reader, b.ifd0->find(kTagOrientation)) : 0;
}

int NormaliseExif(std::vector<uint8_t>& exif, int32_t storedWidth, int32_t storedHeight, int turnedBy) {
  Block b = OpenBlock(exif);
  if (!b.ifd0) return 0;
  const ByteOrder o{b.reader->littleEndian()};
  const TiffEntry* orientation = b.ifd0->find(kTagOrientation);
  const int own = Orientation(*b.reader, orientation);
  // A turnedBy of 0, 1 or 9 gives way to the block's own orientation; with turnedBy 6 and an own
  // value of 1, the turn is 6.
  const int turn = turnedBy >= 2 && turnedBy <= 8 ? turnedBy : own;
  if (turn >= 2) {
    // The thumbnail (the second directory) is stored as the picture was:
    // once the picture is turned, it would show turned the wrong way.
    if (b.ifd0->next && b.ifd0->nextAt + 4 <= exif.size()) o.put32(&exif[b.ifd0->nextAt], 0);
    // own is at least 1 only when the entry exists and is a SHORT, which makes the dereference
    // valid and the stride two bytes.
    if (own >= 1 && orientation->valueAt + 2 * orientation->count <= exif.size())
      for (uint64_t i = 0; i < orientation->count; ++i) o.put16(&exif[orientation->valueAt + 2 * i], 1);
  }
  // Orientations 5 to 8 exchange the sides: a picture stored 4000 x 3000 with turn 6 becomes 3000
  // x 4000. The dimensions are written even when nothing was turned.
  const bool swapped = turn >= 5 && turn <= 8;
  const uint64_t width = static_cast<uint64_t>(swapped ? storedHeight : storedWidth);
  const uint64_t height = static_cast<uint64_t>(swapped ? storedWidth : storedHeight);
  if (auto sub = SubDirectory(*b.reader, *b.ifd0, kTagExifIfd)) {
    if (const TiffEntry* e = sub->find(kTagPixelXDimension)) Patch(exif, *e, o, width);
    if (const TiffEntry* e = sub->find(kTagPixelYDimension)) Patch(exif, *e, o, height);
  }
  return own;
}

std::string DescribeExif(const std::vector<uint8_t>& exif) {
  Block b = OpenBlock(exif);
  if (!b.ifd0) return "";
  std::vector<std::string> parts;
  // A maker Acme with the model "Acme X1" gives "Acme X1", and with the model X1 it gives the same
  // text.
  std::string make = Text(b.ifd0->find(kTagMake)), model = Text(b.ifd0->find(kTagModel));
  // Models often repeat the maker's name.
  std::string camera = !make.empty() && model.compare(0, make.size(), make) != 0 ? make + " " + model : model;
  if (camera.empty()) camera = make;
  if (!camera.empty()) parts.push_back(camera);
  std::optional<TiffDirectory> sub = SubDirectory(*b.reader, *b.ifd0, kTagExifIfd);
  // The time of capture, kept in the EXIF directory, comes first; the first directory's date is
  // used only when that one is missing or empty.
  std::string date = sub ? Text(sub->find(kTagDateTimeOriginal)) : "";
  if (date.empty()) date = Text(b.ifd0->find(kTagDateTime));
  if (!date.empty()) parts.push_back("taken " + date);
  if (auto gps = SubDirectory(*b.reader, *b.ifd0, kTagGpsIfd); gps && gps->find(kTagGpsLatitude))
    parts.push_back("with a GPS position");
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

std::vector<uint8_t> ExifFromTiff(const TiffReader& file, const TiffDirectory& ifd0) {
  const ByteOrder o{file.littleEndian()};
  // The eight bytes are the TIFF header: byte order mark, 42 and the offset of the first
  // directory. The offset stays 0 until the end, since the directory is written after the
  // subdirectories it points to.
  std::vector<uint8_t> out(8, 0);
  out[0] = out[1] = o.little ? 'I' : 'M';
  o.put16(&out[2], 42);
  std::vector<TiffEntry> entries = DescriptiveEntries(file, ifd0, o);
  std::vector<TiffEntry> pointers = AppendSubDirectories(file, ifd0, out, 0, o, false);
  if (pointers.empty() && entries.empty()) return {};
  entries.insert(entries.end(), pointers.begin(), pointers.end());
  const uint64_t first = AppendTiffDirectory(out, 0, entries, o, false, 0);
  o.put32(&out[4], static_cast<uint32_t>(first));
  return out;
}

// The caller writes the returned entries into its own first directory; only the subdirectories go
// into out here. Offsets in the pointers count from the start of the stream, hence base, whereas
// ExifFromTiff passes 0 because its out is the whole block.
std::vector<TiffEntry> ExifEntriesForTiff(const std::vector<uint8_t>& exif, std::vector<uint8_t>& out, uint64_t base,
                                          ByteOrder to, bool big) {
  Block b = OpenBlock(exif);
  if (!b.ifd0) return {};
  std::vector<TiffEntry> entries = DescriptiveEntries(*b.reader, *b.ifd0, to);
  std::vector<TiffEntry> pointers = AppendSubDirectories(*b.reader, *b.ifd0, out, base, to, big);
  entries.insert(entries.end(), pointers.begin(), pointers.end());
  return entries;
}

}  // namespace plughost
