/*
 * Makes metadata blocks and puts them into image files for the tests. The JPEG and PNG writers let
 * WriteImage produce a plain picture beside the target, read it back, insert the blocks as
 * segments or chunks, and delete the plain file; the TIFF writer lays out the whole file through a
 * TiffBuilder instead. JpegSegments and PngChunks go the other way and split a file into its
 * pieces, and the PNG writer walks its plain picture with PngChunks.
 */
#include "MetadataFixtures.h"

#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ImageFile.h"
#include "TestSupport.h"
#include "TiffBuilder.h"

namespace plughost::test {

namespace {

// The EXIF block's three directories (first, EXIF, GPS) in a builder.
void AddExifDirectories(TiffBuilder& t, int orientation, uint32_t w, uint32_t h, std::vector<Field> firstExtra,
                        int firstIndex) {
  // firstIndex must be the number of directories already in the builder, as the pointers name the
  // EXIF and GPS directories by position. With 0, tag 34665 refers to directory 1 and tag 34853 to
  // directory 2, so the push order below matters.
  std::vector<Field> first = {TiffBuilder::Ascii(271, "TestCam"), TiffBuilder::Ascii(272, kFixtureCamera),
                              t.Short(274, {static_cast<uint16_t>(orientation)}), TiffBuilder::Ascii(306, kFixtureDate),
                              t.Pointer(34665, firstIndex + 1), t.Pointer(34853, firstIndex + 2)};
  first.insert(first.end(), firstExtra.begin(), firstExtra.end());
  // TIFF wants the entries of a directory in ascending tag order; an extra field such as 256 has
  // to move ahead of 271.
  std::sort(first.begin(), first.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
  t.directories.push_back(first);
  t.directories.push_back({t.Rational(33434, {{1, 125}}), TiffBuilder::Ascii(36867, kFixtureDate),
                           t.Long(40962, {w}), t.Long(40963, {h})});
  // The explicit length keeps the zero bytes, which would otherwise end the string. Positions are
  // degrees, minutes and seconds as fractions: 2964/100 is 29.64 seconds.
  t.directories.push_back({TiffBuilder::Raw(0, 1, std::string("\x02\x03\x00\x00", 4), 4),
                           TiffBuilder::Ascii(1, "N"), t.Rational(2, {{48, 1}, {51, 1}, {2964, 100}}),
                           TiffBuilder::Ascii(3, "E"), t.Rational(4, {{2, 1}, {17, 1}, {4000, 100}})});
}

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

std::string PngChunk(const std::string& type, const std::string& data) {
  auto be32 = [](uint32_t v) {
    std::string s(4, '\0');
    // The lowest byte goes last, so 258 becomes 00 00 01 02.
    for (int i = 0; i < 4; ++i) s[3 - i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  std::string body = type + data;
  // The CRC covers type and data but not the length field.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

std::string ZlibCompressed(const std::vector<uint8_t>& in) {
  // The worst-case size; compress then sets n to the bytes really used, and the string is cut to
  // that.
  uLongf n = compressBound(in.size());
  std::string out(n, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &n, in.data(), in.size()) != Z_OK)
    throw std::runtime_error("compress failed");
  out.resize(n);
  return out;
}

std::string JpegSegment(int marker, const std::string& payload) {
  // The length counts its own two bytes but not the marker. It has 16 bits, so a payload may have
  // at most 65533 bytes.
  const size_t n = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + payload;
}

std::string LibjpegEncode(uint32_t width, uint32_t height, int components,
                          const std::function<void(uint32_t y, uint8_t* row)>& row,
                          const std::function<void(jpeg_compress_struct&)>& configure) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself, with malloc; it
  // belongs to this function, hence the free below.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  // Has to come after jpeg_set_defaults, which would overwrite these settings, and before
  // jpeg_start_compress, which fixes them.
  configure(c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> samples(static_cast<size_t>(width) * components);
  while (c.next_scanline < height) {
    // One buffer serves all rows, so the callback must fill every sample or the previous row shows
    // through.
    row(c.next_scanline, samples.data());
    JSAMPROW rows[1] = {samples.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // mem and size are final only after jpeg_finish_compress; destroying the compressor leaves the
  // buffer alone.
  std::string bytes(reinterpret_cast<char*>(mem), size);
  std::free(mem);
  return bytes;
}

std::vector<uint8_t> WideGamutProfile(size_t padTo) {
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  // The profile holds its own copy of the curve, as it does of the texts written below.
  cmsFreeToneCurve(gamma);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Wide-gamut test RGB");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  if (padTo) {
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", std::string(padTo, 'c').c_str());
    cmsWriteTag(p, cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
  }
  cmsUInt32Number n = 0;
  // The first call, without a buffer, only reports the size.
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

std::vector<uint8_t> HandWrittenExif(int orientation, uint32_t w, uint32_t h, bool thumbnail) {
  TiffBuilder t(false);
  AddExifDirectories(t, orientation, w, h, {}, 0);
  if (thumbnail) {
    t.directories.push_back({t.Short(259, {6}), t.Rational(282, {{72, 1}})});
    // The three directories above have the indices 0 to 2, so the thumbnail's is 3; this links it
    // behind the first.
    t.afterFirst = 3;
  }
  const std::string b = t.Build();
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::string XmpPacket(int orientation) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" tiff:Orientation=\"" +
         std::to_string(orientation) +
         "\">\n<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dawn</rdf:li></rdf:Alt></dc:title>\n"
         "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::vector<uint8_t> IptcDatasets() {
  const std::string name = "Harbour", caption = "Boats at dawn";
  // Each dataset is a marker byte, record 2, the dataset number and a two-byte length. The high
  // length byte is fixed at 0, so a text must stay below 256 bytes. The two take 12 and 18 bytes,
  // 30 together.
  std::string b = std::string("\x1C\x02\x05", 3) + char(0) + char(name.size()) + name;
  b += std::string("\x1C\x02\x78", 3) + char(0) + char(caption.size()) + caption;
  return std::vector<uint8_t>(b.begin(), b.end());
}

void WriteJpegWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m, size_t iccChunk) {
  WriteImage(doc, path + ".plain.jpg");
  const std::string plain = ReadBytes(path + ".plain.jpg");
  std::string segments;
  if (!m.exif.empty()) segments += JpegSegment(0xE1, std::string("Exif\0\0", 6) + Str(m.exif));
  if (!m.xmp.empty()) segments += JpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + m.xmp);
  if (!m.icc.empty()) {
    // Rounded up: 150000 bytes in chunks of 65519 make 3 segments, the last of 18962 bytes. Number
    // and count are one byte each, numbered from 1, so 255 segments are the limit. A full chunk
    // with its 14-byte prefix just fills a segment.
    const size_t count = (m.icc.size() + iccChunk - 1) / iccChunk;
    for (size_t i = 0; i < count; ++i) {
      const std::string part = Str(m.icc).substr(i * iccChunk, iccChunk);
      segments += JpegSegment(0xE2, std::string("ICC_PROFILE\0", 12) + char(i + 1) + char(count) + part);
    }
  }
  if (!m.iptc.empty()) {
    const uint32_t n = static_cast<uint32_t>(m.iptc.size());
    // The resource has an empty name padded to two bytes. Its length is the unpadded n, though odd
    // data gets a zero byte after it.
    std::string resource = std::string("8BIM\x04\x04\0\0", 8) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) +
                           Str(m.iptc) + (n % 2 ? std::string(1, '\0') : std::string());
    segments += JpegSegment(0xED, std::string("Photoshop 3.0\0", 14) + resource);
  }
  // After SOI and the writer's JFIF segment.
  const size_t jfifEnd = 4 + (static_cast<uint8_t>(plain[4]) << 8 | static_cast<uint8_t>(plain[5]));
  WriteBytes(path, plain.substr(0, jfifEnd) + segments + plain.substr(jfifEnd));
  std::remove((path + ".plain.jpg").c_str());
}

void WritePngWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m) {
  WriteImage(doc, path + ".plain.png");
  const std::string plain = ReadBytes(path + ".plain.png");
  std::string out = plain.substr(0, 8);
  for (const auto& [type, data] : PngChunks(plain)) {
    if (type == "sRGB") continue;  // the profile says what the colours are
    out += PngChunk(type, data);
    // The blocks go directly behind IHDR, since iCCP must precede the palette and the pixels.
    if (type != "IHDR") continue;
    if (!m.icc.empty()) out += PngChunk("iCCP", std::string("Wide-gamut\0\0", 12) + ZlibCompressed(m.icc));
    if (!m.exif.empty()) out += PngChunk("eXIf", Str(m.exif));
    // After the keyword come its terminator, two zeros for "not compressed", and an empty language
    // and translated keyword.
    if (!m.xmp.empty()) out += PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + m.xmp);
  }
  WriteBytes(path, out);
  std::remove((path + ".plain.png").c_str());
}

// m.exif is not used: the EXIF directories are built afresh from orientation and the document's
// size.
void WriteTiffWithMetadata(const std::string& path, const Document& doc, const FixtureMetadata& m, int orientation) {
  const Layer& l = doc.layer(0);
  const uint32_t w = static_cast<uint32_t>(doc.width()), h = static_cast<uint32_t>(doc.height());
  TiffBuilder t(false);
  // Interleaved samples in a single strip, so the rows per strip are h and the byte count is w * h
  // * 3.
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x)
      for (int p = 0; p < 3; ++p) t.pixels += static_cast<char>(l.sample(p, x, y));
  std::vector<Field> extra = {t.Long(256, {w}), t.Long(257, {h}), t.Short(258, {8, 8, 8}), t.Short(259, {1}),
                              t.Short(262, {2}), t.Pixels(), t.Short(277, {3}), t.Long(278, {h}),
                              t.Long(279, {w * h * 3}), t.Short(284, {1})};
  if (!m.xmp.empty()) extra.push_back(TiffBuilder::Raw(700, 1, m.xmp, static_cast<uint32_t>(m.xmp.size())));
  if (!m.iptc.empty()) {
    std::string padded = Str(m.iptc);
    // The tag is written as four-byte words, so 30 bytes grow to 32 and count as 8.
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    extra.push_back(TiffBuilder::Raw(33723, 4, padded, static_cast<uint32_t>(padded.size() / 4)));
  }
  if (!m.icc.empty()) extra.push_back(TiffBuilder::Raw(34675, 7, Str(m.icc), static_cast<uint32_t>(m.icc.size())));
  // Big-endian words: the IPTC padding must stay raw bytes, so it is not
  // given as numbers.
  AddExifDirectories(t, orientation, w, h, extra, 0);
  WriteBytes(path, t.Build());
}

std::vector<std::pair<int, std::string>> JpegSegments(const std::string& b) {
  std::vector<std::pair<int, std::string>> out;
  size_t p = 2;
  while (p + 4 <= b.size() && static_cast<uint8_t>(b[p]) == 0xFF) {
    const int marker = static_cast<uint8_t>(b[p + 1]);
    // Entropy-coded pixels follow the start of scan and have no segment lengths to step by.
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t n = static_cast<size_t>(static_cast<uint8_t>(b[p + 2]) << 8 | static_cast<uint8_t>(b[p + 3]));
    // n includes the length field: for 16, the payload is 14 bytes and the next marker lies 18
    // further on.
    out.emplace_back(marker, b.substr(p + 4, n - 2));
    p += 2 + n;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& b) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t p = 8;
  // 12 bytes are the length, type and CRC, so an empty IEND still passes. The CRC is skipped
  // unchecked.
  while (p + 12 <= b.size()) {
    const uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(b[p]) << 24 | static_cast<uint8_t>(b[p + 1]) << 16 |
                                             static_cast<uint8_t>(b[p + 2]) << 8 | static_cast<uint8_t>(b[p + 3]));
    out.emplace_back(b.substr(p + 4, 4), b.substr(p + 8, n));
    p += 12 + n;
  }
  return out;
}

}  // namespace plughost::test
