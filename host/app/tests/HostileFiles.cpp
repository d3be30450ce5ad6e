/*
 * Builds the bytes of small TIFF, PNG, JPEG, EXIF, XMP and action inputs whose declared or decoded
 * size far exceeds their own, or whose structure is damaged at a chosen place. The TIFFs are laid
 * out through TiffBuilder, while the PNGs are joined from chunks around hand-written headers. The
 * JPEGs are first encoded properly by libjpeg, then cut and spliced at the offsets FindScans
 * reports. The functions return their bytes and write no files, and the helpers throw when an
 * encoded JPEG lacks the scans or restart markers that a splice needs.
 */
#include "HostileFiles.h"

#include <cstdio>

#include <glib.h>
#include <jpeglib.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "MetadataFixtures.h"
#include "TiffBuilder.h"

namespace plughost::test {

namespace {

// Big-endian, as PNG and "MM" EXIF blocks store numbers: 0x01020304 becomes the bytes 01 02 03 04.
std::string Be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[3 - i] = static_cast<char>(v >> (8 * i));
  return s;
}

// Keeps only the low 16 bits of v.
std::string Be16(uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

// A PNG of one grey pixel with the given chunks between its header and its
// pixels.
std::string OneGreyPixelPng(const std::string& chunksBeforePixels) {
  // After width and height come depth 8, colour type 0 (grey), and zero for compression, filter
  // and interlace. The explicit length 5 is needed because the string would otherwise end at its
  // first zero byte.
  const std::string header = Be32(1) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + chunksBeforePixels +
         PngChunk("IDAT", ZlibCompressed({0, 128})) + PngChunk("IEND", "");
}

// A colour JPEG written by libjpeg with the settings `configure` makes: a
// smooth gradient, or flat grey (which leaves every coefficient but the DC
// zero, so that large images make small files).
std::string EncodeJpeg(uint32_t width, uint32_t height, bool flat,
                       const std::function<void(jpeg_compress_struct&)>& configure) {
  const auto row = [&](uint32_t y, uint8_t* samples) {
    // x counts samples, not pixels: x / 3 is the column and x % 3 the component, so each component
    // rises at its own rate. Sample 7 of row 0 is column 2, component 1: 2 * 2 / 4 = 1.
    for (size_t x = 0; x < static_cast<size_t>(width) * 3; ++x)
      samples[x] = flat ? 128 : static_cast<uint8_t>((x / 3 * (x % 3 + 1) + y) / 4);
  };
  return LibjpegEncode(width, height, 3, row, configure);
}

// The offsets in a JPEG where each scan's segments begin (the tables that
// precede its SOS included) and where its entropy-coded data ends.
struct ScanPlaces {
  // Parallel lists: begin[i] and end[i] belong to the same scan.
  std::vector<size_t> begin, end;
};

// Walks the segments from just after the two-byte SOI marker. It expects well-formed output of the
// encoder, where a marker with a length follows each segment or scan. The first scan's begin is 2,
// so it takes in the frame header as well.
ScanPlaces FindScans(const std::string& b) {
  ScanPlaces s;
  size_t pos = 2, groupStart = 2;
  while (pos + 4 <= b.size()) {
    const uint8_t marker = static_cast<uint8_t>(b[pos + 1]);
    if (marker == 0xD9) break;
    const size_t length = static_cast<uint8_t>(b[pos + 2]) << 8 | static_cast<uint8_t>(b[pos + 3]);
    // The length counts its own two bytes but not the marker's two.
    pos += 2 + length;
    if (marker != 0xDA) continue;
    // The entropy-coded data: up to a marker that is no restart marker.
    while (pos + 1 < b.size()) {
      if (static_cast<uint8_t>(b[pos]) == 0xFF) {
        const uint8_t next = static_cast<uint8_t>(b[pos + 1]);
        // FF 00 is a data byte of FF, and FF D0 to FF D7 are restart markers; both lie within the
        // scan, so both bytes are stepped over.
        if (next != 0 && !(next >= 0xD0 && next <= 0xD7)) break;
        ++pos;
      }
      ++pos;
    }
    s.begin.push_back(groupStart);
    s.end.push_back(pos);
    // Tables that follow this scan belong to the next one, so a copy from begin to end carries the
    // tables it needs.
    groupStart = pos;
  }
  return s;
}

}  // namespace

std::string TiffWithHugeTiles() {
  TiffBuilder t(true);
  Field offsets = t.Pixels(324);
  // 65520 is the largest multiple of 16 that a SHORT holds, and TIFF wants tile sides in multiples
  // of 16. Three samples a pixel make 12,878,611,200 bytes, against the 26 stored.
  t.directories.push_back({t.Short(256, {16}), t.Short(257, {16}), t.Short(258, {8, 8, 8}), t.Short(259, {1}),
                           t.Short(262, {2}), t.Short(277, {3}), t.Short(284, {1}), t.Short(322, {65520}),
                           t.Short(323, {65520}), offsets, t.Long(325, {26})});
  t.pixels = std::string(26, '\x80');
  return t.Build();
}

std::string TiffWithTooFewStripOffsets() {
  TiffBuilder t(true);
  // Four rows a strip make four strips of 16 x 4 = 64 bytes, yet Pixels() gives a single offset.
  t.directories.push_back({t.Short(256, {16}), t.Short(257, {16}), t.Short(258, {8}), t.Short(259, {1}),
                           t.Short(262, {1}), t.Pixels(), t.Short(277, {1}), t.Short(278, {4}),
                           t.Long(279, {64, 64, 64, 64})});
  for (int i = 0; i < 256; ++i) t.pixels += static_cast<char>(i);
  return t.Build();
}

std::string TiffInOneStrip(uint32_t width, uint32_t height) {
  TiffBuilder t(true);
  // Compressed before the directory is built, because StripByteCounts needs the compressed size.
  // The cast keeps the product from overflowing 32 bits.
  t.pixels = ZlibCompressed(std::vector<uint8_t>(static_cast<size_t>(width) * height));
  t.directories.push_back({t.Long(256, {width}), t.Long(257, {height}), t.Short(258, {8}), t.Short(259, {8}),
                           t.Short(262, {1}), t.Pixels(), t.Short(277, {1}), t.Long(278, {height}),
                           t.Long(279, {static_cast<uint32_t>(t.pixels.size())})});
  return t.Build();
}

std::string TiffWithValuesBeyondTheFile(int entries, uint32_t count) {
  TiffBuilder t(true);
  std::vector<Field> first = {t.Short(256, {4}),   t.Short(257, {4}), t.Short(258, {8, 8, 8}), t.Short(259, {1}),
                              t.Short(262, {2}),   t.Pixels(),        t.Short(277, {3}),       t.Short(278, {4}),
                              t.Long(279, {48}),   t.Short(284, {1})};
  for (int i = 0; i < entries; ++i) {
    // Tags rise from 50000, keeping the directory in ascending order; more than 15536 entries
    // would wrap the 16-bit tag. A single LONG sits in the entry's offset field, so raising the
    // count turns that value into an offset.
    Field f = t.Long(static_cast<uint16_t>(50000 + i), {0x7FFFFF00u});
    f.count = count;  // the offset field says where the values would be
    first.push_back(f);
  }
  t.directories.push_back(first);
  t.pixels = std::string(48, '\x40');
  return t.Build();
}

std::string PngWithHugeChunkLength() {
  const std::string header = Be32(1) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5);
  // The length stays just under PNG's limit of 0x7FFFFFFF, so it is not refused as an invalid
  // number.
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + Be32(0x7FFFFFF0u) + "tEXtTitle";
}

std::string PngWithManyProfiles(int chunks, size_t inflatedBytes) {
  // A profile name with its terminator, then compression method 0, then zeros that deflate to very
  // little. The chunk is compressed once and repeated, so many chunks cost little to make.
  const std::string profile = PngChunk("iCCP", std::string("Flood\0\0", 7) + ZlibCompressed(std::vector<uint8_t>(inflatedBytes)));
  std::string all;
  for (int i = 0; i < chunks; ++i) all += profile;
  return OneGreyPixelPng(all);
}

std::string PngWithCompressedXmp(const std::string& xmp) {
  // The 22 bytes are the keyword and its terminator, the compressed flag 1, method 0, and an empty
  // language tag and translated keyword.
  return OneGreyPixelPng(PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\x01\x00\0\0", 22) +
                                              ZlibCompressed(std::vector<uint8_t>(xmp.begin(), xmp.end()))));
}

std::string InterlacedPng(uint32_t width, uint32_t height) {
  // The rows of each of the seven passes: filter byte 0 and grey samples.
  static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  std::vector<uint8_t> raw;
  for (int pass = 0; pass < 7; ++pass) {
    const uint32_t x0 = start[pass][0], y0 = start[pass][1], dx = step[pass][0], dy = step[pass][1];
    // A small image has passes without pixels, which must add no filter bytes either. The test
    // also keeps the unsigned subtractions below from wrapping.
    if (x0 >= width || y0 >= height) continue;
    // Rounds up: at width 5 the second pass starts at column 4 with step 8, giving (5 - 4 + 7) / 8
    // = 1 column.
    const uint32_t columns = (width - x0 + dx - 1) / dx, rows = (height - y0 + dy - 1) / dy;
    for (uint32_t r = 0; r < rows; ++r) {
      raw.push_back(0);
      raw.insert(raw.end(), columns, 128);
    }
  }
  const std::string header = Be32(width) + Be32(height) + std::string("\x08\x00\x00\x00\x01", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", ZlibCompressed(raw)) +
         PngChunk("IEND", "");
}

std::vector<uint8_t> ExifWithValuesBeyondTheBlock(int entries, uint32_t count) {
  std::string b = "MM" + Be16(42) + Be32(8) + Be16(static_cast<uint32_t>(entries));
  // Each entry takes 12 bytes: tag, type 4 (LONG), count and offset. With 4096 entries the block
  // is 49166 bytes, which still fits one JPEG segment.
  for (int i = 0; i < entries; ++i) b += Be16(40000u + static_cast<uint32_t>(i)) + Be16(4) + Be32(count) + Be32(0x7FFFFF00u);
  b += Be32(0);
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::string XmpFullOfOrientations(size_t bytes) {
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";
  while (xmp.size() < bytes) xmp += " tiff:Orientation=\"22\"";
  return xmp + "/>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string JpegWithRepeatedScans(uint32_t width, uint32_t height, int repeats, bool refining) {
  // Whole coefficients: the DC of every component, then the AC band of each.
  static jpeg_scan_info bands[4] = {};
  bands[0].comps_in_scan = 3;
  for (int c = 0; c < 3; ++c) bands[0].component_index[c] = c;
  for (int c = 0; c < 3; ++c) {
    bands[c + 1].comps_in_scan = 1;
    bands[c + 1].component_index[0] = c;
    bands[c + 1].Ss = 1;
    bands[c + 1].Se = 63;
  }
  const std::string plain = EncodeJpeg(width, height, true, [&](jpeg_compress_struct& cinfo) {
    if (refining) {
      // For three components this makes 10 scans, so 4000 repeats give 4010; the script of bands
      // makes 4, and 200 repeats give 204.
      jpeg_simple_progression(&cinfo);
    } else {
      cinfo.scan_info = bands;
      cinfo.num_scans = 4;
    }
  });
  const ScanPlaces scans = FindScans(plain);
  if (scans.begin.empty()) throw std::runtime_error("the progressive JPEG has no scans");
  const size_t from = scans.begin.back(), to = scans.end.back();
  std::string out = plain.substr(0, to);
  // The copies go before whatever follows the last scan, so the end marker stays last.
  for (int i = 0; i < repeats; ++i) out += plain.substr(from, to - from);
  return out + plain.substr(to);
}

std::string JpegWithJunkInTheScan(uint32_t width, uint32_t height, size_t interval, size_t junk) {
  // One restart marker after each row of MCUs gives the loop below places to count.
  std::string b = EncodeJpeg(width, height, false, [](jpeg_compress_struct& cinfo) { cinfo.restart_in_rows = 1; });
  const ScanPlaces scans = FindScans(b);
  if (scans.begin.size() != 1) throw std::runtime_error("the JPEG has more than one scan");
  size_t seen = 0;
  for (size_t p = scans.begin[0]; p + 1 < scans.end[0]; ++p) {
    const uint8_t next = static_cast<uint8_t>(b[p + 1]);
    if (static_cast<uint8_t>(b[p]) != 0xFF || next < 0xD0 || next > 0xD7) continue;
    // Intervals count from 0, so interval 2 ends at the third marker, FF D2. The filler 0x55
    // cannot form a marker.
    if (seen++ == interval) return b.insert(p, std::string(junk, '\x55'));
  }
  throw std::runtime_error("the JPEG has too few restart intervals");
}

std::string OneStepActionWithKeys(const std::string& plugin, size_t keys) {
  // The serialised descriptor: "TVDS", version 1, the entry count, and per
  // entry its key, the integer type 'long' and the value, little-endian.
  std::vector<uint8_t> bytes;
  // Writes little-endian, so 0x53445654 comes out as the letters TVDS.
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(0x53445654u);
  put(1);
  put(static_cast<uint32_t>(keys));
  for (size_t k = 0; k < keys; ++k) {
    // Consecutive keys are distinct, so none replaces another. A million of them make 12,000,012
    // bytes, or 16,000,016 characters in base64.
    put(0x10000000u + static_cast<uint32_t>(k));
    put(0x6C6F6E67u);  // 'long'
    put(static_cast<uint32_t>(k));
  }
  gchar* settings = g_base64_encode(bytes.data(), bytes.size());
  std::string text = "[Action]\nVersion=1\nSteps=1\n\n[Step 1]\nEvent=\nPlugin=" + plugin +
                     "\nDialog=false\nSettings=" + settings + "\n";
  // The encoded string is GLib's allocation, and text already holds its own copy.
  g_free(settings);
  return text;
}

}  // namespace plughost::test
