// PNG through libpng and zlib. libpng reports errors by longjmp, so the
// functions that call it keep no objects with destructors in the frames it
// jumps over.
//
// Reading goes through libpng row by row, except for the image data of the
// common plain layouts, which is inflated at once by libdeflate and
// unfiltered here (PngFilters.h) when the memory budget has room for it.
//
// Writing uses libpng for the header chunks; the image data is made on
// worker threads in pieces of rows: each row gets the filter with the smallest sum of absolute
// differences (libpng's own choice), and each piece is deflated on its own
// and ends on a byte boundary, so the pieces join into the one zlib stream
// of the file's IDAT chunks. Pieces are deflated with run-length matching
// only, which on filtered photographs is both faster and smaller than
// zlib's default matching; where ordinary matching does better (graphics,
// text, 16-bit samples made from 8-bit ones) a piece gets that, and zlib's
// level 6 as libpng would use it when the rows shrink to a quarter or less.
// A piece depends only on its own rows, so the file is the same for any
// number of threads.
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "WorkerThreads.h"
#include "HostFailure.h"
#include "ImageCodecs.h"
#include "Interrupts.h"
#include "PngFilters.h"
#include "SampleRows.h"

namespace plughost {

namespace {

// Rows are gathered into pieces of about this many bytes of image data.
constexpr size_t kPieceBytes = 512 * 1024;
// The pixels need none of the chunks beside them, but libpng would read
// text, profile and EXIF chunks into memory (inflating the compressed
// ones) and allocate what a chunk's length declares before it reads it: a
// 50-byte file can declare 2 GB. Those chunks are skipped unread (the
// metadata reader reads the ones plughost keeps, within bounds of its own),
// and no other chunk may be larger than this.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(64) << 20;
const png_byte kSkippedChunks[] = {'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 't', 'E', 'X', 't', 0,
                                   'z', 'T', 'X', 't', 0, 'e', 'X', 'I', 'f', 0, 's', 'P', 'L', 'T', 0};

struct PngError {
  char message[256] = {0};
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", msg ? msg : "unknown error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// ------------------------------------------------------------------ reading

struct PngImage {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint32_t width = 0, height = 0;
  int channels = 0;  // after expansion: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int bitDepth = 0;  // 8 or 16
  bool interlaced = false;
  // 8- or 16-bit grey, grey and alpha, RGB or RGBA without a transparent
  // colour, not interlaced: libpng's rows are the file's own, unchanged.
  bool plain = false;
  size_t rowBytes = 0;
  std::vector<uint8_t> pixels;  // a few rows, or the whole image when interlaced
  std::vector<png_bytep> rows;
};

// Reads the header and sets up the expansions to 8/16-bit grey or RGB
// with or without alpha. Returns false with err filled on a libpng error;
// err stays the error record of every later libpng call on img. The
// caller destroys img->png and img->info.
bool ReadPngHeader(FILE* f, PngImage* img, PngError* err) {
  img->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, err, OnPngError, OnPngWarning);
  if (img->png) img->info = png_create_info_struct(img->png);
  if (!img->png || !img->info) {
    std::snprintf(err->message, sizeof err->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(img->png))) return false;
  png_init_io(img->png, f);
  png_set_keep_unknown_chunks(img->png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                              static_cast<int>(sizeof kSkippedChunks / 5));
  png_set_chunk_malloc_max(img->png, kMaxChunkBytes);
  png_read_info(img->png, img->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(img->png, img->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  const bool transparentColour = png_get_valid(img->png, img->info, PNG_INFO_tRNS) != 0;
  img->plain = interlace == PNG_INTERLACE_NONE && (depth == 8 || depth == 16) && !transparentColour &&
               (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(img->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(img->png);
  if (transparentColour) png_set_tRNS_to_alpha(img->png);
  png_set_interlace_handling(img->png);
  png_read_update_info(img->png, img->info);
  img->width = w;
  img->height = h;
  img->channels = png_get_channels(img->png, img->info);
  img->bitDepth = png_get_bit_depth(img->png, img->info);
  img->interlaced = interlace != PNG_INTERLACE_NONE;
  img->rowBytes = png_get_rowbytes(img->png, img->info);
  return true;
}

// Stores decoded rows y..y+n-1 in the layer. Throws nothing.
void StoreRows(const PngImage* img, const uint8_t* rows, uint32_t y, uint32_t n, Layer* layer) noexcept {
  const int c = img->channels;
  for (uint32_t r = 0; r < n; ++r) {
    const uint8_t* row = rows + img->rowBytes * r;
    const int32_t yi = static_cast<int32_t>(y + r);
    if (img->bitDepth == 16) {
      // The file's samples, high byte first, straight to the host's range.
      static const std::vector<uint16_t> fromBigEndian = [] {
        std::vector<uint16_t> t(65536);
        const uint16_t* host = HostFromFile16Table();
        for (size_t v = 0; v < t.size(); ++v) t[v] = host[(v >> 8) | ((v & 0xFF) << 8)];
        return t;
      }();
      const uint16_t* tables[4] = {fromBigEndian.data(), fromBigEndian.data(), fromBigEndian.data(), fromBigEndian.data()};
      LayerRow16 planes(*layer, 0, c, yi);
      SplitRow(reinterpret_cast<const uint16_t*>(row), c, planes.planes, c, img->width, tables);
    } else {
      LayerRow8 planes(*layer, 0, c, yi);
      SplitRow(row, c, planes.planes, c, img->width);
    }
  }
}

// Reads the pixels into the layer: a few rows at a time, or all at once for
// an interlaced image (the caller sized img->pixels and img->rows for it).
// False on a libpng error, with the message in the error record the header
// was read with.
bool ReadPngPixels(PngImage* img, Layer* layer) {
  if (setjmp(png_jmpbuf(img->png))) return false;
  if (img->interlaced) {
    png_read_image(img->png, img->rows.data());
    StoreRows(img, img->pixels.data(), 0, img->height, layer);
  } else {
    const uint32_t batch = static_cast<uint32_t>(img->rows.size());
    for (uint32_t y = 0; y < img->height; y += batch) {
      if (Interrupted()) return false;  // the caller says why
      const uint32_t n = std::min(batch, img->height - y);
      png_read_rows(img->png, img->rows.data(), nullptr, n);
      StoreRows(img, img->pixels.data(), y, n, layer);
    }
  }
  png_read_end(img->png, nullptr);
  return true;
}

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Rows stored into the layer by the workers at a time.
constexpr uint32_t kStoreBandRows = 64;

// The pixels of a plain image (img.plain) read past libpng, which has read
// the header up to the first IDAT chunk: every IDAT chunk at once, their
// CRCs checked, inflated in one piece by libdeflate, the rows unfiltered
// here and split into the layer's planes on the worker threads. It takes
// only what libpng takes without a word: IDAT chunks followed by IEND, one
// zlib stream of a 32 KB window that fills the image exactly, the format's
// filter types. Anything else, or too little memory for the file's rest and
// the inflated image side by side, returns false with the file where
// libpng left it, for libpng to read (and judge) as before.
bool ReadPixelsAtOnce(FILE* f, const PngImage& img, Layer& layer, ReadBudget& budget, const std::string& path) {
  if (!img.plain || img.height == 0 || img.rowBytes == 0) return false;
  const long resume = std::ftell(f);
  struct stat st {};
  if (resume < 16 || fstat(fileno(f), &st) != 0 || st.st_size < resume) return false;
  const uint64_t rest = static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(resume - 8);
  const uint64_t stride = static_cast<uint64_t>(img.rowBytes) + 1;
  const uint64_t inflatedBytes = stride * img.height;
  if (rest + inflatedBytes > budget.bufferRoom()) return false;
  const BufferReservation reservation(budget, path, rest + inflatedBytes);
  auto leave = [&] {
    std::fseek(f, resume, SEEK_SET);
    return false;
  };
  if (std::fseek(f, resume - 8, SEEK_SET) != 0) return leave();
  std::unique_ptr<uint8_t[]> compressed(new uint8_t[rest]);
  size_t used = 0;
  for (bool first = true;; first = false) {
    uint8_t head[8], tail[4];
    if (std::fread(head, 1, 8, f) != 8) return leave();
    const uint32_t length = BigEndian32(head);
    const bool idat = std::memcmp(head + 4, "IDAT", 4) == 0;
    if (first && !idat) return leave();
    if (length > 0x7FFFFFFFu || length > rest - used) return leave();
    // Never null: libdeflate answers a null buffer with the CRC's first value.
    uint8_t* data = compressed.get() + used;
    if (idat && std::fread(data, 1, length, f) != length) return leave();
    if (!idat && (std::memcmp(head + 4, "IEND", 4) != 0 || length != 0)) return leave();
    if (std::fread(tail, 1, 4, f) != 4) return leave();
    const uint32_t crc = static_cast<uint32_t>(libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), data, idat ? length : 0));
    if (crc != BigEndian32(tail)) return leave();
    if (!idat) break;
    used += length;
  }
  // A zlib stream of deflate with the 32 KB window (smaller windows are
  // left to libpng, which holds the stream to them).
  if (used < 2 || compressed[0] != 0x78) return leave();
  StopIfInterrupted();
  std::unique_ptr<uint8_t[]> inflated(new uint8_t[inflatedBytes]);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (!d) return leave();
  size_t in = 0, out = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress_ex(d, compressed.get(), used, inflated.get(), inflatedBytes, &in, &out);
  libdeflate_free_decompressor(d);
  if (r != LIBDEFLATE_SUCCESS || in != used || out != inflatedBytes) return leave();
  compressed.reset();
  const int bpp = img.channels * (img.bitDepth / 8);
  for (uint32_t y = 0; y < img.height; ++y) {
    if ((y & 255) == 0) StopIfInterrupted();
    uint8_t* row = inflated.get() + stride * y;
    const uint8_t* prior = y > 0 ? row - stride + 1 : nullptr;
    if (!UnfilterPngRow(row[0], row + 1, prior, img.rowBytes, bpp)) return leave();
  }
  ParallelFor((img.height + kStoreBandRows - 1) / kStoreBandRows, [&](size_t band, int) {
    const uint32_t first = static_cast<uint32_t>(band) * kStoreBandRows;
    const uint32_t last = std::min(img.height, first + kStoreBandRows);
    // A row starts after its filter byte, so with 16-bit samples every
    // other row lies on an odd address: those are stored from a copy.
    std::vector<uint16_t> aligned;
    for (uint32_t y = first; y < last; ++y) {
      const uint8_t* row = inflated.get() + stride * y + 1;
      if (img.bitDepth == 16 && reinterpret_cast<uintptr_t>(row) % alignof(uint16_t) != 0) {
        aligned.resize(img.rowBytes / 2);
        std::memcpy(aligned.data(), row, img.rowBytes);
        row = reinterpret_cast<const uint8_t*>(aligned.data());
      }
      StoreRows(&img, row, y, 1, &layer);
    }
  });
  return true;
}

// ------------------------------------------------------------------ writing

struct PngHeader {
  uint32_t width, height;
  int channels, bitDepth;
  const ImageMetadata* metadata = nullptr;
};

// Writes the signature and the chunks before the image data. False on a
// libpng error.
bool WritePngHeader(FILE* f, const PngHeader& h, PngError* err) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(err->message, sizeof err->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(err->message, sizeof err->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  static const int types[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, h.width, h.height, h.bitDepth, types[h.channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The colours are those of the embedded profile, else sRGB. Some widely
  // spread sRGB profiles are on libpng's list of known incorrect ones: such a
  // profile is written as it came (with a warning) instead of refusing the
  // whole file.
  const ImageMetadata* m = h.metadata;
  png_set_benign_errors(png, 1);
  if (m && !m->icc.empty())
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, m->icc.data(),
                 static_cast<png_uint_32>(m->icc.size()));
  else
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (m && !m->exif.empty())
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(m->exif.size()), const_cast<png_bytep>(m->exif.data()));
  png_text xmp{};
  if (m && !m->xmp.empty()) {
    xmp.compression = PNG_ITXT_COMPRESSION_NONE;
    xmp.key = const_cast<png_charp>("XML:com.adobe.xmp");
    xmp.text = const_cast<png_charp>(m->xmp.c_str());
    xmp.itxt_length = m->xmp.size();
    xmp.lang = const_cast<png_charp>("");
    xmp.lang_key = const_cast<png_charp>("");
    png_set_text(png, info, &xmp, 1);
  }
  png_write_info(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Row y of the layer as the file stores it: interleaved, 16-bit samples on
// 0..65535 with the high byte first.
void FileRow(const Layer& layer, int channels, int32_t y, uint8_t* dst) {
  const size_t width = static_cast<size_t>(layer.width());
  if (layer.depth() == 16) {
    static const std::vector<uint16_t> bigEndian = [] {
      std::vector<uint16_t> t(65536);
      const uint16_t* file = FileFromHost16Table();
      for (size_t v = 0; v < t.size(); ++v) t[v] = static_cast<uint16_t>(file[v] >> 8 | file[v] << 8);
      return t;
    }();
    const uint16_t* tables[4] = {bigEndian.data(), bigEndian.data(), bigEndian.data(), bigEndian.data()};
    ConstLayerRow16 planes(layer, 0, channels, y);
    JoinRow(planes.planes, channels, reinterpret_cast<uint16_t*>(dst), width, tables);
  } else {
    ConstLayerRow8 planes(layer, 0, channels, y);
    JoinRow(planes.planes, channels, dst, width);
  }
}

// The size of a filtered row's residuals, as libpng weighs them: the sum
// of their absolute values as signed bytes.
uint64_t Weight(const uint8_t* __restrict v, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::abs(static_cast<int>(static_cast<int8_t>(v[i]))));
  return sum;
}

// The five filters of one row. a is the byte one pixel to the left, b the
// one above, c the one above a (zero outside the image).
void SubFilter(const uint8_t* __restrict row, size_t n, size_t bpp, uint8_t* __restrict out) {
  for (size_t i = 0; i < bpp; ++i) out[i] = row[i];
  for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
}

void UpFilter(const uint8_t* __restrict row, const uint8_t* __restrict above, size_t n, uint8_t* __restrict out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
}

void AverageFilter(const uint8_t* __restrict row, const uint8_t* __restrict above, size_t n, size_t bpp,
                   uint8_t* __restrict out) {
  for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
  for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
}

void PaethFilter(const uint8_t* __restrict row, const uint8_t* __restrict above, size_t n, size_t bpp,
                 uint8_t* __restrict out) {
  // With a and c zero the predictor is b.
  for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
  for (size_t i = bpp; i < n; ++i) {
    const int a = row[i - bpp], b = above[i], c = above[i - bpp];
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    out[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// Filters one row of n bytes (bpp bytes a pixel) against the row above it
// with each of the five filters and keeps the one of the smallest weight
// (the first of equal ones): out receives the filter byte and the row.
void FilterRow(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, uint8_t* out,
               std::vector<uint8_t>& scratch) {
  scratch.resize(4 * n);
  uint8_t* f[5] = {const_cast<uint8_t*>(row), scratch.data(), scratch.data() + n, scratch.data() + 2 * n,
                   scratch.data() + 3 * n};
  SubFilter(row, n, bpp, f[1]);
  UpFilter(row, above, n, f[2]);
  AverageFilter(row, above, n, bpp, f[3]);
  PaethFilter(row, above, n, bpp, f[4]);
  int best = 0;
  uint64_t least = Weight(f[0], n);
  for (int k = 1; k < 5; ++k) {
    const uint64_t w = Weight(f[k], n);
    if (w < least) {
      least = w;
      best = k;
    }
  }
  out[0] = static_cast<uint8_t>(best);
  std::memcpy(out + 1, f[best], n);
}

// Deflates data as a part of a longer raw stream: ended on a byte boundary,
// or as the stream's end when it is the last. With marks, the data is
// flushed to a byte boundary after each of its quarters too, and marks
// receives the output bytes each quarter took. False when zlib fails (only
// for lack of memory).
bool Deflate(const uint8_t* data, size_t n, int level, int strategy, bool last, std::vector<uint8_t>& out,
             size_t* marks = nullptr) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return false;
  out.resize(deflateBound(&z, n) + 64);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int parts = marks ? 4 : 1;
  bool ok = true;
  size_t done = 0;
  for (int k = 0; k < parts && ok; ++k) {
    const size_t end = n * static_cast<size_t>(k + 1) / static_cast<size_t>(parts);
    const bool final = last && k + 1 == parts;
    if (end == done && !final) {
      // An empty part (the data of a piece of a few bytes) adds nothing:
      // zlib would answer a flush without input with Z_BUF_ERROR.
      if (marks) marks[k] = 0;
      continue;
    }
    z.next_in = const_cast<Bytef*>(data + done);
    z.avail_in = static_cast<uInt>(end - done);
    const uLong before = z.total_out;
    const int rc = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    ok = final ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    if (marks) marks[k] = z.total_out - before;
    done = end;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return ok;
}

// One piece of the image data, filtered and deflated.
struct PngPiece {
  std::vector<uint8_t> deflated;
  uLong adler = 1;
  size_t bytes = 0;  // filtered bytes before deflating
};

struct PieceScratch {
  std::vector<uint8_t> rows, filtered, candidates, other;
};

void MakePiece(const Layer& layer, int channels, size_t rowBytes, size_t bpp, uint32_t first, uint32_t count,
               bool last, PieceScratch& s, PngPiece& piece) {
  // The raw rows of the piece and the one above it.
  s.rows.resize(rowBytes * (count + 1));
  if (first > 0)
    FileRow(layer, channels, static_cast<int32_t>(first - 1), s.rows.data());
  else
    std::memset(s.rows.data(), 0, rowBytes);
  s.filtered.resize((rowBytes + 1) * count);
  for (uint32_t r = 0; r < count; ++r) {
    uint8_t* row = s.rows.data() + rowBytes * (r + 1);
    FileRow(layer, channels, static_cast<int32_t>(first + r), row);
    FilterRow(row, row - rowBytes, rowBytes, bpp, s.filtered.data() + (rowBytes + 1) * r, s.candidates);
  }
  const size_t n = s.filtered.size();
  size_t quarters[4];
  if (!Deflate(s.filtered.data(), n, 1, Z_RLE, last, piece.deflated, quarters)) throw std::bad_alloc();
  // Ordinary matching instead when it finds more than runs: in graphics,
  // text, and 16-bit samples made from 8-bit ones. It is tried on the
  // quarter that run-length matching shrank least, and then on the whole
  // piece; when that leaves a quarter or less of the rows, zlib's level 6
  // may do much better again.
  const int q = static_cast<int>(std::max_element(quarters, quarters + 4) - quarters);
  const size_t from = n * static_cast<size_t>(q) / 4, to = n * static_cast<size_t>(q + 1) / 4;
  if (!Deflate(s.filtered.data() + from, to - from, 1, Z_DEFAULT_STRATEGY, false, s.other)) throw std::bad_alloc();
  if (s.other.size() < quarters[q]) {
    if (!Deflate(s.filtered.data(), n, 1, Z_DEFAULT_STRATEGY, last, s.other)) throw std::bad_alloc();
    if (s.other.size() < piece.deflated.size()) piece.deflated.swap(s.other);
    if (piece.deflated.size() * 4 < n) {
      if (!Deflate(s.filtered.data(), n, 6, Z_FILTERED, last, s.other)) throw std::bad_alloc();
      if (s.other.size() < piece.deflated.size()) piece.deflated.swap(s.other);
    }
  }
  piece.adler = adler32(1L, s.filtered.data(), static_cast<uInt>(n));
  piece.bytes = n;
}

void PutBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

struct WriteFailed {
  std::string why;
};

// Writes one chunk: length, type, data in parts, CRC.
void PutChunk(FILE* f, const char* type, std::initializer_list<std::pair<const uint8_t*, size_t>> parts) {
  size_t length = 0;
  for (const auto& p : parts) length += p.second;
  if (length > 0x7FFFFFFFu) throw WriteFailed{"a chunk is too large"};
  uint8_t head[8];
  PutBigEndian(head, static_cast<uint32_t>(length));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  auto put = [&](const uint8_t* p, size_t n) {
    if (n && std::fwrite(p, 1, n, f) != n) throw WriteFailed{std::strerror(errno)};
  };
  put(head, 8);
  for (const auto& p : parts) {
    put(p.first, p.second);
    crc = crc32(crc, p.first, static_cast<uInt>(p.second));
  }
  uint8_t tail[4];
  PutBigEndian(tail, static_cast<uint32_t>(crc));
  put(tail, 4);
}

}  // namespace

std::unique_ptr<Document> ReadPng(const std::string& path, ReadBudget& budget) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw HostFailure(kExitInput, "cannot open '" + path + "': " + std::strerror(errno));
  struct Closer {
    FILE* f;
    PngImage* img;
    ~Closer() {
      if (img->png) png_destroy_read_struct(&img->png, &img->info, nullptr);
      std::fclose(f);
    }
  };
  PngError err;  // outlives the read struct that reports into it
  PngImage img;
  Closer closer{f, &img};
  if (!ReadPngHeader(f, &img, &err))
    throw HostFailure(kExitInput, "'" + path + "' is not a readable PNG image: " + err.message);
  CheckImageSize(path, img.width, img.height);
  bool alpha = img.channels == 2 || img.channels == 4;
  int colour = alpha ? img.channels - 1 : img.channels;
  budget.reserveLayer(path, img.width, img.height, colour == 1 ? ColorMode::Grey : ColorMode::RGB, alpha,
                      img.bitDepth == 16 ? 16 : 8);
  auto doc = std::make_unique<Document>(static_cast<int32_t>(img.width), static_cast<int32_t>(img.height),
                                        colour == 1 ? ColorMode::Grey : ColorMode::RGB, img.bitDepth == 16 ? 16 : 8);
  Layer& layer = doc->addLayer("Background", alpha, LayerFill::Unwritten);
  if (ReadPixelsAtOnce(f, img, layer, budget, path)) return doc;
  const uint32_t rows = img.interlaced ? img.height : std::min<uint32_t>(img.height, 16);
  const BufferReservation decoded(budget, path, static_cast<uint64_t>(img.rowBytes) * rows);
  img.pixels.resize(img.rowBytes * rows);
  img.rows.resize(rows);
  for (uint32_t y = 0; y < rows; ++y) img.rows[y] = img.pixels.data() + img.rowBytes * y;
  if (!ReadPngPixels(&img, &layer)) {
    StopIfInterrupted();
    throw HostFailure(kExitInput, "'" + path + "' is not a readable PNG image: " + err.message);
  }
  return doc;
}

std::string WritePng(FILE* f, const Layer& layer, ColorMode mode, const ImageMetadata& metadata) {
  PngHeader h;
  h.metadata = &metadata;
  h.width = static_cast<uint32_t>(layer.width());
  h.height = static_cast<uint32_t>(layer.height());
  h.channels = (mode == ColorMode::Grey ? 1 : 3) + (layer.hasTransparency() ? 1 : 0);
  h.bitDepth = layer.depth();
  PngError err;
  if (!WritePngHeader(f, h, &err)) return err.message;
  const size_t bpp = static_cast<size_t>(h.channels) * (h.bitDepth / 8);
  const size_t rowBytes = bpp * h.width;
  const uint32_t rowsPerPiece = static_cast<uint32_t>(std::clamp<size_t>(kPieceBytes / (rowBytes + 1), 1, h.height));
  const size_t pieces = (h.height + rowsPerPiece - 1) / rowsPerPiece;
  std::vector<PieceScratch> scratch(static_cast<size_t>(WorkerThreads()));
  std::vector<PngPiece> made(pieces);
  try {
    // The zlib stream's header: deflate with a 32 KiB window, no preset
    // dictionary, the "default" level mark.
    const uint8_t zlibHeader[2] = {0x78, 0x9C};
    uLong adler = 1;
    ParallelInOrder(
        pieces, 2 * static_cast<size_t>(WorkerThreads()),
        [&](size_t i, int worker) {
          const uint32_t first = static_cast<uint32_t>(i) * rowsPerPiece;
          MakePiece(layer, h.channels, rowBytes, bpp, first, std::min(rowsPerPiece, h.height - first), i + 1 == pieces,
                    scratch[static_cast<size_t>(worker)], made[i]);
        },
        [&](size_t i) {
          PngPiece& p = made[i];
          adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.bytes));
          uint8_t trailer[4];
          PutBigEndian(trailer, static_cast<uint32_t>(adler));
          const bool first = i == 0, last = i + 1 == pieces;
          PutChunk(f, "IDAT",
                   {{zlibHeader, first ? 2u : 0u}, {p.deflated.data(), p.deflated.size()}, {trailer, last ? 4u : 0u}});
          std::vector<uint8_t>().swap(p.deflated);
        });
    PutChunk(f, "IEND", {});
  } catch (const WriteFailed& e) {
    return e.why;
  }
  return {};
}

}  // namespace plughost
