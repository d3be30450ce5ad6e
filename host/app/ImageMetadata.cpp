/*
 * Collects the colour profile, EXIF, XMP and IPTC blocks of a JPEG, PNG or TIFF file into an
 * ImageMetadata, and turns such a set into JPEG marker payloads or an extra TIFF directory.
 * ReadImageMetadata picks the reader by format; the readers fill the blocks they find and leave
 * the others empty, so an empty block means absent to the code that follows. NormaliseOrientation
 * comes between reading and writing, as it settles the turn for the pixels and rewrites the blocks
 * to match. The functions share no state beyond the constants here and the ImageMetadata handed to
 * them. Sizes and offsets taken from a file are checked against the bytes at hand before they are
 * used.
 */
#include "ImageMetadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ExifBlock.h"
#include "ImageFile.h"
#include "Interrupts.h"
#include "TiffStructure.h"

namespace plughost {

namespace {

// Metadata blocks beyond this size are taken as damage.
constexpr size_t kMaxBlockBytes = 64u << 20;

// The literal's own terminator makes sizeof 7, one more than the header, so the code passes 6 for
// this one. The headers below end in one NUL that belongs to them, and there sizeof is the right
// length.
const char kExifHeader[] = "Exif\0\0";                               // 6 bytes
const char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";           // and a NUL: 29 bytes
const char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";
const char kIccHeader[] = "ICC_PROFILE";                             // and a NUL: 12 bytes
const char kImageResourcesHeader[] = "Photoshop 3.0";                // and a NUL: 14 bytes
constexpr uint16_t kIptcResource = 0x0404;

// n may count the text's closing NUL, which then has to match too. The size is compared first so
// that memcmp stays inside a short block.
bool StartsWith(const std::vector<uint8_t>& b, const char* text, size_t n) {
  return b.size() >= n && std::memcmp(b.data(), text, n) == 0;
}

// Closes the stream on each way out of the scope, an exception included. The null test matters
// because fclose must not be given a null pointer.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

bool ReadExactly(std::FILE* f, void* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }

// The records of an image-resource block ("8BIM" records): the
// data of the one with the given ID.
std::vector<uint8_t> ImageResource(const std::vector<uint8_t>& b, uint16_t id) {
  size_t p = 0;
  // The smallest record takes 12 bytes: the signature (4), the ID (2), an empty padded name (2)
  // and the size (4). Checking for them here lets the fixed fields be read without further tests.
  while (p + 12 <= b.size() && std::memcmp(&b[p], "8BIM", 4) == 0) {
    const uint16_t rid = static_cast<uint16_t>(b[p + 4] << 8 | b[p + 5]);
    // The count includes the name's length byte. An empty name gives 1, padded to 2, so the size
    // is at p + 8; a name of 3 letters gives 4 and puts it at p + 10.
    size_t name = 1 + b[p + 6];
    name += name % 2;  // the name (a Pascal string) is padded to an even length
    const size_t sizeAt = p + 6 + name;
    if (sizeAt + 4 > b.size()) break;
    const uint32_t size = static_cast<uint32_t>(b[sizeAt]) << 24 | b[sizeAt + 1] << 16 | b[sizeAt + 2] << 8 | b[sizeAt + 3];
    const size_t data = sizeAt + 4;
    // The check above keeps data within the block, so this subtraction cannot wrap. Adding size to
    // data instead would need care about overflow.
    if (size > b.size() - data) break;
    if (rid == id) return std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(data),
                                               b.begin() + static_cast<std::ptrdiff_t>(data + size));
    // Data of odd length is followed by a pad byte that its size does not count: 5 bytes of data
    // move p on by 6. After the last record p may pass the end, which the loop condition handles.
    p = data + size + size % 2;
  }
  return {};
}

// The IPTC datasets without the zero bytes a TIFF tag of LONGs pads them
// with.
std::vector<uint8_t> WithoutPadding(std::vector<uint8_t> iptc) {
  size_t p = 0;
  // Walks the datasets to find where they end. Each has a five-byte header: 0x1C, two bytes that
  // identify it, and a big-endian length of two bytes.
  while (p + 5 <= iptc.size() && iptc[p] == 0x1C) {
    size_t length = static_cast<size_t>(iptc[p + 3] << 8 | iptc[p + 4]);
    size_t header = 5;
    if (length & 0x8000) {  // an extended dataset: the length's own length follows
      const size_t n = length & 0x7FFF;
      // A length that does not fit leaves the block exactly as it came: the end of the datasets is
      // then unknown, and cutting could lose data.
      if (n > 4 || p + 5 + n > iptc.size()) return iptc;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = length << 8 | iptc[p + 5 + i];
      header += n;
    }
    if (length > iptc.size() - p - header) return iptc;
    p += header + length;
  }
  // Padding to whole LONGs adds at most 3 bytes, so a longer tail, or one that is not all zero, is
  // kept. Datasets of 10 bytes stored as 12 leave p at 10 with two zeros after it, and the block
  // is cut back to 10.
  if (p < iptc.size() && iptc.size() - p < 4 &&
      std::all_of(iptc.begin() + static_cast<std::ptrdiff_t>(p), iptc.end(), [](uint8_t b) { return b == 0; }))
    iptc.resize(p);
  return iptc;
}

// zlib-compressed bytes, inflated; false when damaged or larger than
// kMaxBlockBytes. A colour profile (`profile`) says its own size in its
// first four bytes: it is inflated no further than that.
bool Inflate(const uint8_t* in, size_t n, std::vector<uint8_t>& out, bool profile = false) {
  constexpr size_t kProfileHeaderBytes = 128;
  size_t limit = kMaxBlockBytes;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // zlib declares next_in without const by default, but inflate does not write to its input.
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(n);
  out.clear();
  int rc = Z_OK;
  uint8_t chunk[16384];
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    // The size is read once four bytes are out; a limit still at its starting value marks that it
    // has not been read. Four bytes 00 00 02 00 lower the limit to 512.
    if (profile && limit == kMaxBlockBytes && out.size() >= 4) {
      limit = static_cast<size_t>(out[0]) << 24 | static_cast<size_t>(out[1]) << 16 | out[2] << 8 | out[3];
      // A declared size below the 128-byte profile header or above the general bound ends the
      // loop, even if this call had just reached the end of the stream.
      if (limit < kProfileHeaderBytes || limit > kMaxBlockBytes) rc = Z_DATA_ERROR;
    }
    // Tested after each chunk, so out can pass the limit by no more than one chunk of 16384 bytes
    // before the loop ends.
    if (out.size() > limit) rc = Z_MEM_ERROR;
    // Room left in the chunk means inflate had nothing more to give, so with the input used up the
    // stream is cut short. A full chunk may leave output pending inside zlib, and the loop then
    // goes round again.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_DATA_ERROR;  // ended before the stream did
  }
  inflateEnd(&z);
  // On false, out can still hold the bytes inflated so far; the caller has to discard them.
  return rc == Z_STREAM_END;
}

// Walks the marker segments from SOI up to the start of the first scan. Damage to the structure
// ends the walk, and what was gathered until then is still used.
void ReadJpegMetadata(std::FILE* f, ImageMetadata& m, std::vector<std::string>& problems) {
  uint8_t b[4];
  if (!ReadExactly(f, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return;
  // Keyed by sequence number, so the profile is joined in the right order even if its segments are
  // not in order in the file.
  std::map<int, std::vector<uint8_t>> iccChunks;
  int iccCount = 0;
  bool iccBroken = false;
  std::vector<uint8_t> resources;
  while (!Interrupted()) {  // a stopped run says so once the blocks are read
    int c = std::fgetc(f);
    if (c != 0xFF) break;
    while (c == 0xFF) c = std::fgetc(f);  // fill bytes
    if (c == EOF || c == 0xD9 || c == 0xDA) break;  // the end, or the start of the pixels
    if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) continue;  // markers without a length
    if (!ReadExactly(f, b, 2)) break;
    // The length counts its own two bytes: 0x0010 means 14 bytes of payload. Less than 2 is
    // impossible and would make the subtraction below wrap.
    const size_t length = static_cast<size_t>(b[0] << 8 | b[1]);
    if (length < 2) break;
    const size_t n = length - 2;
    // The metadata is in APP1 (EXIF and XMP), APP2 (the profile) and APP13 (image resources);
    // other segments are passed over without being read.
    if (c != 0xE1 && c != 0xE2 && c != 0xED) {
      if (std::fseek(f, static_cast<long>(n), SEEK_CUR) != 0) break;
      continue;
    }
    std::vector<uint8_t> p(n);
    if (!ReadExactly(f, p.data(), n)) break;
    if (c == 0xE1 && StartsWith(p, kExifHeader, 6)) {
      if (m.exif.empty()) m.exif.assign(p.begin() + 6, p.end());
    } else if (c == 0xE1 && StartsWith(p, kXmpHeader, sizeof kXmpHeader)) {
      if (m.xmp.empty()) m.xmp.assign(p.begin() + sizeof kXmpHeader, p.end());
    } else if (c == 0xE1 && StartsWith(p, kExtendedXmpHeader, sizeof kExtendedXmpHeader)) {
      const char* what = "its extended XMP (beyond one JPEG segment) is not kept";
      // A long packet is spread over many segments of this kind, so the sentence is added once.
      if (std::find(problems.begin(), problems.end(), what) == problems.end()) problems.push_back(what);
    } else if (c == 0xE2 && StartsWith(p, kIccHeader, sizeof kIccHeader) && p.size() >= 14) {
      const int seq = p[12], count = p[13];
      // Numbers run from 1 to a count that is the same in each segment. A number out of range, a
      // changed count or a repeated number spoils the whole profile, since the right bytes can no
      // longer be told.
      if (seq < 1 || count < 1 || seq > count || (iccCount && count != iccCount) || iccChunks.count(seq)) iccBroken = true;
      iccCount = count;
      iccChunks[seq].assign(p.begin() + 14, p.end());
    } else if (c == 0xED && StartsWith(p, kImageResourcesHeader, sizeof kImageResourcesHeader)) {
      // Joined before they are parsed, because a record may begin in one APP13 segment and go on
      // in the next.
      resources.insert(resources.end(), p.begin() + sizeof kImageResourcesHeader, p.end());
    }
  }
  if (!iccChunks.empty()) {
    // With distinct numbers between 1 and iccCount, having iccCount of them means none is missing.
    // Segments 1 and 3 of 3 make a map of size 2, and the profile is refused.
    if (iccBroken || static_cast<int>(iccChunks.size()) != iccCount) {
      problems.push_back("its colour profile is incomplete and is ignored");
    } else {
      for (auto& [seq, chunk] : iccChunks) m.icc.insert(m.icc.end(), chunk.begin(), chunk.end());
    }
  }
  if (!resources.empty()) m.iptc = ImageResource(resources, kIptcResource);
}

void ReadPngMetadata(std::FILE* f, ImageMetadata& m, std::vector<std::string>& problems) {
  uint8_t sig[8];
  if (!ReadExactly(f, sig, 8)) return;
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  // A PNG holds one profile, and plughost keeps the first EXIF and XMP
  // chunks: the others are skipped unread, however many there are.
  bool profileSeen = false, xmpSeen = false;
  while (!Interrupted()) {  // a stopped run says so once the blocks are read
    uint8_t h[8];
    if (!ReadExactly(f, h, 8)) break;
    const uint32_t length = static_cast<uint32_t>(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
    const std::string type(reinterpret_cast<const char*>(h + 4), 4);
    // PNG limits a chunk's length to 2^31 - 1. Nothing after IEND belongs to the image.
    if (length > 0x7FFFFFFFu || type == "IEND") break;
    const bool wanted = (type == "iCCP" && !profileSeen) || (type == "eXIf" && m.exif.empty()) ||
                        (type == "iTXt" && !xmpSeen);
    if (!wanted || length > kMaxBlockBytes) {
      // The extra 4 bytes are the CRC that follows the chunk's data.
      if (std::fseek(f, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;
      continue;
    }
    // A chunk that declares more than the file holds is not read into
    // memory first.
    const long at = std::ftell(f);
    // fseek can move past the end of the file without failing, so the position is capped at the
    // file size to keep the subtraction from wrapping.
    if (at < 0 || length > fileSize - std::min<uint64_t>(fileSize, static_cast<uint64_t>(at))) break;
    std::vector<uint8_t> d(length);
    if (!ReadExactly(f, d.data(), length) || std::fseek(f, 4, SEEK_CUR) != 0) break;
    if (type == "eXIf") {
      // eXIf data should start with the TIFF header itself, but some files carry the JPEG prefix
      // as well. It is taken off so that m.exif has the same form whatever the format.
      m.exif = StartsWith(d, kExifHeader, 6) ? std::vector<uint8_t>(d.begin() + 6, d.end()) : d;
    } else if (type == "iCCP") {
      // Set before the profile is decoded, so a damaged first profile is not replaced by a later
      // chunk.
      profileSeen = true;
      // A name, a NUL, the compression method (0) and the zlib stream.
      auto nul = std::find(d.begin(), d.end(), 0);
      // Steps over the NUL and the method byte. With the name "icc" the NUL is at 3, the method at
      // 4 and the stream at 5. Without a NUL the result lies beyond the data, which the next test
      // refuses before d[at - 1] is read.
      const size_t at = static_cast<size_t>(nul - d.begin()) + 2;
      if (nul == d.end() || at > d.size() || d[at - 1] != 0 || !Inflate(d.data() + at, d.size() - at, m.icc, true)) {
        // A failed Inflate may have left part of a profile behind.
        m.icc.clear();
        problems.push_back("its colour profile is damaged and is ignored");
      }
    } else if (type == "iTXt") {
      // keyword NUL, compressed flag, method, language NUL, translated keyword NUL, text.
      const std::string keyword = "XML:com.adobe.xmp";
      // The comparison takes in the NUL, so a longer keyword with this beginning does not match.
      // The 3 extra bytes are that NUL, the flag and the method, which makes d[p] below valid.
      // Other iTXt chunks leave xmpSeen unset, and the search goes on.
      if (d.size() < keyword.size() + 3 || std::memcmp(d.data(), keyword.c_str(), keyword.size() + 1) != 0) continue;
      xmpSeen = true;
      size_t p = keyword.size() + 1;
      const bool compressed = d[p] != 0;
      p += 2;
      for (int skip = 0; skip < 2 && p < d.size(); ++skip) {
        auto nul = std::find(d.begin() + static_cast<std::ptrdiff_t>(p), d.end(), 0);
        // Without a NUL, p becomes d.size() + 1, which the test after the loop refuses. A p equal
        // to d.size() is allowed and means an empty text.
        p = static_cast<size_t>(nul - d.begin()) + 1;
      }
      if (p > d.size()) continue;
      std::vector<uint8_t> text;
      if (!compressed) text.assign(d.begin() + static_cast<std::ptrdiff_t>(p), d.end());
      else if (!Inflate(d.data() + p, d.size() - p, text)) {
        problems.push_back("its XMP block is damaged and is ignored");
        continue;
      }
      m.xmp.assign(text.begin(), text.end());
    }
  }
}

// The caller keeps fd open for the whole call, since the reader fetches its data through it on
// demand. Damage here is not reported: what cannot be read stays empty.
void ReadTiffMetadata(int fd, ImageMetadata& m) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  auto reader = TiffReader::Open(
      [fd](uint64_t offset, void* buffer, size_t n) {
        size_t done = 0;
        while (done < n) {
          const ssize_t r =
              pread(fd, static_cast<uint8_t*>(buffer) + done, n - done, static_cast<off_t>(offset + done));
          // pread may return less than asked, hence the loop. Zero means the end of the file came
          // first and fails the read, while a call interrupted by a signal is tried again.
          if (r <= 0) {
            if (r < 0 && errno == EINTR) continue;
            return false;
          }
          done += static_cast<size_t>(r);
        }
        return true;
      },
      static_cast<uint64_t>(st.st_size));
  if (!reader) return;
  std::optional<TiffDirectory> ifd0 = reader->readDirectory(reader->firstDirectory());
  if (!ifd0) return;
  if (const TiffEntry* e = ifd0->find(kTagIccProfile)) m.icc = e->value;
  if (const TiffEntry* e = ifd0->find(kTagXmp)) m.xmp.assign(e->value.begin(), e->value.end());
  if (const TiffEntry* e = ifd0->find(kTagIptc)) m.iptc = WithoutPadding(e->value);
  m.exif = ExifFromTiff(*reader, *ifd0);
  // A tag of another type is ignored, and a value outside 1..8 counts as 1, so m.orientation stays
  // in range.
  if (const TiffEntry* e = ifd0->find(kTagOrientation); e && e->type == kTiffShort) {
    const uint64_t v = reader->number(*e);
    m.orientation = v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
  }
}

// The text with the value that follows each `key` up to the first of
// `ends` replaced, in one pass: a packet full of keys costs no more than
// its length.
std::string ReplaceValues(const std::string& text, const std::string& key, const char* ends, const std::string& value) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, copied)) {
    const size_t from = at + key.size();
    const size_t to = text.find_first_of(ends, from);
    // A value without its end is left alone, and the rest of the text is copied unchanged below.
    if (to == std::string::npos) break;
    out.append(text, copied, from - copied);
    out += value;
    // Copying resumes at the terminator, which is therefore kept. In tiff:Orientation="6" the key
    // takes 18 characters, the closing quote is at 19, and the result is the key, the new value
    // and that quote.
    copied = to;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::vector<uint8_t> Bytes(const char* text, size_t n) { return std::vector<uint8_t>(text, text + n); }

}  // namespace

// A file that cannot be opened gives empty metadata and no entry in problems. A format that is
// neither TIFF nor JPEG is read as PNG, and problems may be null.
ImageMetadata ReadImageMetadata(const std::string& path, FileFormat format, std::vector<std::string>* problems) {
  ImageMetadata m;
  std::vector<std::string> found;
  if (format == FileFormat::TIFF) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ReadTiffMetadata(fd, m);
      close(fd);
    }
  } else {
    FileCloser f{std::fopen(path.c_str(), "rb")};
    if (f.f) {
      if (format == FileFormat::JPEG) ReadJpegMetadata(f.f, m, found);
      else ReadPngMetadata(f.f, m, found);
    }
  }
  if (problems) problems->insert(problems->end(), found.begin(), found.end());
  return m;
}

std::string XmpWithNormalOrientation(const std::string& xmp) {
  // XMP may write a property as an attribute in either kind of quotes or as an element. Each form
  // ends at a different character and so needs its own pass, working on the result of the one
  // before.
  std::string out = ReplaceValues(xmp, "tiff:Orientation=\"", "\"", "1");
  out = ReplaceValues(out, "tiff:Orientation='", "'", "1");
  return ReplaceValues(out, "<tiff:Orientation>", "<", "1");
}

int NormaliseOrientation(ImageMetadata& m, int32_t width, int32_t height) {
  const int fromExif = m.exif.empty() ? 0 : NormaliseExif(m.exif, width, height, m.orientation);
  // The file's own tag wins when it asks for a turn: 3 there and 6 in EXIF give 3. With 1 there,
  // the EXIF value 6 is used. The maximum turns a 0 for no EXIF orientation into 1.
  const int turned = m.orientation >= 2 && m.orientation <= 8 ? m.orientation : std::max(1, fromExif);
  if (turned >= 2 && !m.xmp.empty()) m.xmp = XmpWithNormalOrientation(m.xmp);
  // Keeps the turn rather than 1, so calling this again on the same metadata would report the same
  // turn a second time. Turn the pixels for one call only.
  m.orientation = turned;
  return turned;
}

// The colour profile is not named, so metadata that holds nothing else gives "" although empty()
// is false.
std::string MetadataBlockNames(const ImageMetadata& m) {
  std::string names;
  auto add = [&](bool has, const char* name) {
    if (has) names += (names.empty() ? "" : ", ") + std::string(name);
  };
  add(!m.exif.empty(), "EXIF");
  add(!m.xmp.empty(), "XMP");
  add(!m.iptc.empty(), "IPTC");
  return names;
}

std::vector<std::pair<int, std::vector<uint8_t>>> JpegMetadataSegments(const ImageMetadata& m,
                                                                       std::vector<std::string>* dropped) {
  constexpr size_t kMaxPayload = 65533;  // a segment's length counts its own two bytes
  std::vector<std::pair<int, std::vector<uint8_t>>> segments;
  auto drop = [&](const char* what) {
    if (dropped) dropped->push_back(what);
  };
  if (!m.exif.empty()) {
    std::vector<uint8_t> p = Bytes(kExifHeader, 6);
    p.insert(p.end(), m.exif.begin(), m.exif.end());
    // After the 6-byte header there is room for 65527 bytes of EXIF. The block is written whole or
    // not at all, as this code does not split it.
    if (p.size() <= kMaxPayload) segments.emplace_back(0xE1, std::move(p));
    else drop("the EXIF block is not written: it is larger than a JPEG segment holds");
  }
  if (!m.xmp.empty()) {
    std::vector<uint8_t> p = Bytes(kXmpHeader, sizeof kXmpHeader);
    p.insert(p.end(), m.xmp.begin(), m.xmp.end());
    if (p.size() <= kMaxPayload) segments.emplace_back(0xE1, std::move(p));
    else drop("the XMP block is not written: it is larger than a JPEG segment holds");
  }
  if (!m.icc.empty()) {
    // The 14 bytes are the 12-byte header, the sequence number and the count, which leaves 65519
    // for the profile. One of 65520 bytes thus needs two segments.
    constexpr size_t kChunk = kMaxPayload - 14;
    const size_t count = (m.icc.size() + kChunk - 1) / kChunk;
    // The number and the count are one byte each.
    if (count > 255) {
      drop("the colour profile is not written: it is larger than 255 JPEG segments hold");
    } else {
      for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> p = Bytes(kIccHeader, sizeof kIccHeader);
        p.push_back(static_cast<uint8_t>(i + 1));
        p.push_back(static_cast<uint8_t>(count));
        const size_t from = i * kChunk, to = std::min(m.icc.size(), from + kChunk);
        p.insert(p.end(), m.icc.begin() + static_cast<std::ptrdiff_t>(from), m.icc.begin() + static_cast<std::ptrdiff_t>(to));
        segments.emplace_back(0xE2, std::move(p));
      }
    }
  }
  if (!m.iptc.empty()) {
    std::vector<uint8_t> p = Bytes(kImageResourcesHeader, sizeof kImageResourcesHeader);
    const uint32_t n = static_cast<uint32_t>(m.iptc.size());
    // One record as ImageResource reads it: signature, ID, an empty name padded to two bytes, and
    // the big-endian size. The size is that of the datasets without the pad byte added below.
    const uint8_t resource[] = {'8', 'B', 'I', 'M', kIptcResource >> 8, kIptcResource & 0xFF, 0, 0,
                                static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    p.insert(p.end(), resource, resource + sizeof resource);
    p.insert(p.end(), m.iptc.begin(), m.iptc.end());
    if (n % 2) p.push_back(0);
    if (p.size() <= kMaxPayload) segments.emplace_back(0xED, std::move(p));
    else drop("the IPTC block is not written: it is larger than a JPEG segment holds");
  }
  return segments;
}

std::string AppendTiffMetadata(int fd, const ImageMetadata& m) {
  // Returns before the file is touched: a new directory would add nothing.
  if (m.empty()) return "";
  struct stat st;
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  auto reader = TiffReader::Open(
      [fd, size](uint64_t offset, void* buffer, size_t n) {
        // Compared by subtraction, so that a huge offset plus n cannot overflow and pass.
        if (offset > size || n > size - offset) return false;
        return pread(fd, buffer, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
      },
      size);
  if (!reader) return "the written file is not a TIFF file";
  std::optional<TiffDirectory> ifd0 = reader->readDirectory(reader->firstDirectory());
  if (!ifd0) return "the written file has no image directory";
  // The appended directory has to use the byte order and the offset size of the file it joins.
  const ByteOrder o{reader->littleEndian()};
  const bool big = reader->big();

  // The appended part follows the file's end (on a word boundary, which the
  // directory writer keeps).
  std::vector<uint8_t> out;
  const uint64_t base = size;
  std::vector<TiffEntry> entries;
  for (TiffEntry e : ifd0->entries) {
    e.stored = true;  // values stay where the writer put them
    entries.push_back(std::move(e));
  }
  // Entries of the file's own directory are in the list already, so a tag the writer set wins over
  // the metadata's. Among the new tags the first one added stays, which puts the profile, XMP and
  // IPTC blocks ahead of the EXIF entries.
  auto add = [&](TiffEntry e) {
    for (const TiffEntry& have : entries)
      if (have.tag == e.tag) return;
    entries.push_back(std::move(e));
  };
  auto block = [](uint16_t tag, uint16_t type, const std::vector<uint8_t>& bytes) {
    TiffEntry e;
    e.tag = tag;
    e.type = type;
    e.value = bytes;
    // A TIFF count is in units of the type, not bytes: 12 bytes of LONGs count as 3. A LONG block
    // must therefore come in a whole number of four bytes.
    e.count = type == kTiffLong ? bytes.size() / 4 : bytes.size();
    return e;
  };
  if (!m.icc.empty()) add(block(kTagIccProfile, kTiffUndefined, m.icc));
  if (!m.xmp.empty()) add(block(kTagXmp, kTiffByte, std::vector<uint8_t>(m.xmp.begin(), m.xmp.end())));
  if (!m.iptc.empty()) {
    // IPTC is written as LONGs, as readers expect it; the datasets are
    // padded with zero bytes to a whole number of them.
    std::vector<uint8_t> padded = m.iptc;
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    add(block(kTagIptc, kTiffLong, padded));
  }
  if (!m.exif.empty())
    for (TiffEntry& e : ExifEntriesForTiff(m.exif, out, base, o, big)) add(std::move(e));
  // Needs the complete list of entries. Handing on the old directory's next offset keeps the
  // directories after it reachable, while the old first one drops out of the chain.
  const uint64_t first = AppendTiffDirectory(out, base, entries, o, big, ifd0->next);
  // The new directory first, then the header that points to it.
  for (size_t done = 0; done < out.size();) {
    const ssize_t w = pwrite(fd, out.data() + done, out.size() - done, static_cast<off_t>(base + done));
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes need not set errno, so EIO stands in for a missing reason.
    if (w <= 0) return std::strerror(errno ? errno : EIO);
    done += static_cast<size_t>(w);
  }
  uint8_t pointer[8];
  size_t n;
  // The offset of the first directory is 8 bytes at position 8 in a BigTIFF file and 4 bytes at
  // position 4 in a classic one.
  if (big) {
    o.put64(pointer, first);
    n = 8;
  } else {
    if (first > 0xFFFFFFFFu) return "the file is too large for its metadata";
    o.put32(pointer, static_cast<uint32_t>(first));
    n = 4;
  }
  // Until this write the header still points to the old directory, so a failure before it leaves
  // the image readable as it was, with unused bytes at its end.
  if (pwrite(fd, pointer, n, big ? 8 : 4) != static_cast<ssize_t>(n)) return std::strerror(errno ? errno : EIO);
  return "";
}

}  // namespace plughost
