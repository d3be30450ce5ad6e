// TIFF through libtiff: every page is a layer (bottom first). Greyscale, RGB,
// palette and CIE Lab, 1, 8 or 16 bits, stripped or tiled, interleaved or
// planar, with an alpha channel (associated alpha is un-premultiplied).
//
// Pixels move in strips (or tiles), several at a time: reading, each worker
// thread decodes whole strips through a libtiff handle of its own and stores
// their rows in the layer; writing, workers fill and compress strips of
// about 256 KiB and the calling thread writes them to the file in order, as
// raw strips. The bytes of a strip depend only on its pixels, so the file is
// the same for any number of threads.
#include <libdeflate.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WorkerThreads.h"
#include "HostFailure.h"
#include "ImageCodecs.h"
#include "Interrupts.h"
#include "SampleRows.h"

namespace plughost {

static_assert(std::endian::native == std::endian::little,
              "TIFF files are written in the processor's byte order, which these strips assume is little-endian");

namespace {

// Rows are gathered into strips of about this many bytes.
constexpr size_t kStripBytes = 256 * 1024;
// The Deflate level of written strips. On 8-bit photographs libdeflate's
// level 2 makes files a little smaller than zlib's default level did with
// strips of one row, at about a tenth of the time. The low bytes of 16-bit
// samples are mostly noise, which longer searches do not shrink: level 1
// is the fastest there and even a little smaller.
constexpr int kDeflateLevel8 = 2;
constexpr int kDeflateLevel16 = 1;
// Strips (or tiles) larger than this are read one at a time; the workers'
// buffers together stay below about kReadBufferBudget.
constexpr size_t kReadBufferBudget = size_t(256) << 20;
// A strip or tile may hold more than the image (tiles reach beyond its
// edges), but one that holds more than twice the image and more than this
// says sizes no writer makes: it would cost gigabytes to decode a few bytes.
constexpr uint64_t kSmallChunkBytes = uint64_t(16) << 20;

thread_local std::string tLastTiffError;
// The warnings about where the pixels lie that came since the last check:
// libtiff fills in what it could not read (strip offsets as 0, the file's
// first bytes), and the pixels would be made of whatever lies there.
thread_local std::string tPixelPlaceWarning;

void OnTiffError(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  tLastTiffError = module ? std::string(module) + ": " + buf : std::string(buf);
}

void OnTiffWarning(const char*, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  const std::string text = buf;
  if (!tPixelPlaceWarning.empty() || text.find("Incorrect count") == std::string::npos) return;
  for (const char* tag : {"StripOffsets", "StripByteCounts", "TileOffsets", "TileByteCounts"})
    if (text.find(tag) != std::string::npos) tPixelPlaceWarning = text;
}

struct TiffHandlers {
  TIFFErrorHandler oldError, oldWarning;
  TiffHandlers() {
    tLastTiffError.clear();
    tPixelPlaceWarning.clear();
    oldError = TIFFSetErrorHandler(OnTiffError);
    oldWarning = TIFFSetWarningHandler(OnTiffWarning);
  }
  ~TiffHandlers() {
    TIFFSetErrorHandler(oldError);
    TIFFSetWarningHandler(oldWarning);
  }
};

struct TiffCloser {
  TIFF* t;
  ~TiffCloser() {
    if (t) TIFFClose(t);
  }
};

[[noreturn]] void Bad(const std::string& path, const std::string& why) {
  throw HostFailure(kExitInput, "'" + path + "' is not a readable TIFF image: " + why);
}

[[noreturn]] void Unsupported(const std::string& path, const std::string& what) {
  throw HostFailure(kExitInput, "'" + path + "' is a TIFF image of a kind that is not supported (" + what + ")");
}

std::string LibError(const char* fallback) { return tLastTiffError.empty() ? fallback : tLastTiffError; }

// Refuses a page whose directory left libtiff guessing where its pixels are.
void CheckPixelPlaces(const std::string& path) {
  if (!tPixelPlaceWarning.empty()) Bad(path, tPixelPlaceWarning);
}

// Opens the file with libtiff, which may allocate no single block larger
// than `largestBlock` (the budget's room: a directory can declare arrays
// of gigabytes).
TIFF* OpenTiff(const std::string& path, uint64_t largestBlock) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw std::bad_alloc();
  // (0 would mean no bound at all.)
  TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                      static_cast<tmsize_t>(std::clamp<uint64_t>(largestBlock, 1, INT64_MAX)));
  TIFF* t = TIFFOpenExt(path.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  return t;
}

// ------------------------------------------------------------------ reading

// One page: what its tags say, read before the pixels.
struct RawPage {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  bool alpha = false, associated = false;
  bool jpegAsRgb = false;  // YCbCr JPEG strips, decoded to RGB by libtiff
  int colour = 0;          // colour samples
  std::vector<uint16_t> palette[3];
  std::string name;
  int opacity = 100;
  bool current = false;  // the document's current layer when it was written
};

// The description plughost gives a layer's page.
constexpr const char* kLayerDescription = "plughost layer; opacity=%d";
constexpr const char* kCurrentLayerMark = "; current";

void ReadPageHeader(TIFF* t, const std::string& path, RawPage& p) {
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &p.planar);
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p.photometric))
    p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  CheckImageSize(path, p.width, p.height);
  if (format == SAMPLEFORMAT_IEEEFP) Unsupported(path, "floating-point samples");
  if (p.bits != 1 && p.bits != 8 && p.bits != 16) Unsupported(path, std::to_string(p.bits) + "-bit samples");
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  switch (p.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: p.colour = 1; break;
    case PHOTOMETRIC_PALETTE: {
      if (p.bits != 8) Unsupported(path, std::to_string(p.bits) + "-bit palette");
      uint16_t *r, *g, *b;
      if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) Bad(path, "palette image without a colour map");
      p.palette[0].assign(r, r + 256);
      p.palette[1].assign(g, g + 256);
      p.palette[2].assign(b, b + 256);
      p.colour = 1;
      break;
    }
    case PHOTOMETRIC_RGB: p.colour = 3; break;
    case PHOTOMETRIC_YCBCR:
      if (compression != COMPRESSION_JPEG) Unsupported(path, "YCbCr samples");
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      p.jpegAsRgb = true;
      p.photometric = PHOTOMETRIC_RGB;
      p.colour = 3;
      break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: p.colour = 3; break;
    case PHOTOMETRIC_SEPARATED: Unsupported(path, "CMYK");
    default: Unsupported(path, "photometric interpretation " + std::to_string(p.photometric));
  }
  if (p.bits == 1 && p.colour != 1) Unsupported(path, "1-bit colour");
  if (p.spp < p.colour) Bad(path, "too few samples per pixel");
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && p.spp > p.colour) {
    if (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA ||
        (extra[0] == EXTRASAMPLE_UNSPECIFIED && p.spp == p.colour + 1)) {
      p.alpha = true;
      p.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
  } else if (p.spp == p.colour + 1 && p.photometric != PHOTOMETRIC_PALETTE) {
    p.alpha = true;  // an extra sample without a declaration: taken as alpha
  }
  char* name = nullptr;
  if (TIFFGetField(t, TIFFTAG_PAGENAME, &name) && name) p.name = name;
  char* desc = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &desc) && desc) {
    int op = 0;
    if (std::sscanf(desc, kLayerDescription, &op) == 1 && op >= 0 && op <= 100) {
      p.opacity = op;
      p.current = std::strstr(desc, kCurrentLayerMark) != nullptr;
    }
  }
}

// Where one file sample of a pixel goes: a layer plane, through a table of
// host values (none: the value as it is).
template <typename T>
struct Route {
  int from;
  int plane;
  const T* table;
};

// How the samples of a page become the layer's: a route for every plane
// and the tables they use. 1-bit samples arrive expanded to 0 and 255.
template <typename T>
struct PageRoutes {
  std::vector<Route<T>> routes;
  std::vector<std::vector<T>> tables;
  bool straight = true;  // every route goes from sample k to plane k

  const T* addTable(std::vector<T> t) {
    tables.push_back(std::move(t));
    return tables.back().data();
  }
};

// A table over every raw value of T.
template <typename T, typename F>
std::vector<T> Tabulate(F f) {
  constexpr size_t n = size_t(1) << (8 * sizeof(T));
  std::vector<T> t(n);
  for (size_t v = 0; v < n; ++v) t[v] = static_cast<T>(f(static_cast<uint32_t>(v)));
  return t;
}

template <typename T>
PageRoutes<T> MakeRoutes(const RawPage& p, int colorPlanes) {
  constexpr bool deep = sizeof(T) == 2;
  PageRoutes<T> r;
  const T* scale = nullptr;  // file range to host range
  if (deep) scale = r.addTable(Tabulate<T>([](uint32_t v) { return FromFile16(v); }));
  if (p.photometric == PHOTOMETRIC_PALETTE) {
    for (int c = 0; c < 3; ++c) {
      const std::vector<uint16_t>& pal = p.palette[c];
      const T* t = r.addTable(Tabulate<T>([&](uint32_t v) {
        uint32_t e = pal[v & 0xFF];
        return deep ? FromFile16(e) : (e + 128) / 257;
      }));
      r.routes.push_back({0, c, t});
    }
    r.straight = false;
  } else {
    for (int c = 0; c < p.colour; ++c) {
      const T* t = scale;
      if (p.photometric == PHOTOMETRIC_MINISWHITE) {
        t = r.addTable(Tabulate<T>([](uint32_t v) {
          const uint32_t inverted = (deep ? 65535u : 255u) - v;
          return deep ? FromFile16(inverted) : inverted;
        }));
      } else if (c > 0 && p.photometric == PHOTOMETRIC_CIELAB) {
        // a* and b* are signed: 8-bit a* + 128, 16-bit a* x 256 halved
        // around 16384.
        t = r.addTable(Tabulate<T>([](uint32_t v) -> uint32_t {
          if (!deep) return static_cast<uint32_t>(static_cast<int8_t>(v) + 128);
          int32_t a = static_cast<int16_t>(v);
          int32_t h = (a >= 0 ? (a + 1) / 2 : -((-a + 1) / 2)) + 16384;
          return static_cast<uint32_t>(std::clamp(h, 0, 32768));
        }));
      } else if (c > 0 && p.photometric == PHOTOMETRIC_ICCLAB && deep) {
        t = r.addTable(Tabulate<T>([](uint32_t v) { return (v + 1) / 2; }));
      }
      r.routes.push_back({c, c, t});
    }
  }
  if (p.alpha) {
    r.routes.push_back({p.colour, colorPlanes, scale});
    if (colorPlanes != p.colour) r.straight = false;
  }
  return r;
}

// Un-premultiplies the colour samples of a row of raw pixels in place.
template <typename T>
void Unpremultiply(const RawPage& p, T* row, size_t width) {
  const uint32_t amax = sizeof(T) == 2 ? 65535 : 255;
  for (size_t x = 0; x < width; ++x) {
    T* s = row + x * p.spp;
    const uint32_t a = s[p.colour];
    if (a == 0 || a >= amax) continue;
    for (int c = 0; c < p.colour; ++c)
      s[c] = static_cast<T>(std::min<uint32_t>(amax, (s[c] * amax + a / 2) / a));
  }
}

// Stores width pixels of raw samples (spp a pixel) at column x0 of layer
// row y.
template <typename T>
void StoreRow(const PageRoutes<T>& r, const T* raw, int spp, Layer& layer, int32_t x0, int32_t y, size_t width) {
  if (r.straight) {
    T* planes[4];
    const T* tables[4];
    const int n = static_cast<int>(r.routes.size());
    for (int k = 0; k < n; ++k) {
      planes[k] = reinterpret_cast<T*>(layer.row(k, y)) + x0;
      tables[k] = r.routes[static_cast<size_t>(k)].table;
    }
    SplitRow(raw, spp, planes, n, width, tables);
    return;
  }
  for (const Route<T>& route : r.routes) {
    const T* s = raw + route.from;
    T* d = reinterpret_cast<T*>(layer.row(route.plane, y)) + x0;
    if (route.table) {
      for (size_t x = 0; x < width; ++x) d[x] = route.table[s[x * static_cast<size_t>(spp)]];
    } else {
      for (size_t x = 0; x < width; ++x) d[x] = s[x * static_cast<size_t>(spp)];
    }
  }
}

// A rectangle of the page that the file stores as one strip or tile (one
// for each sample when the samples are planar).
struct Chunk {
  uint32_t x0, y0, width, height;  // the part inside the image
  uint32_t rowPixels;              // pixels a decoded row holds (the tile width for tiles)
};

// The page's strips or tiles and how to read them, on any thread.
class PageReader {
 public:
  PageReader(TIFF* main, tdir_t directory, const std::string& path, const RawPage& p, uint64_t largestBlock)
      : main_(main), directory_(directory), path_(path), p_(p), largestBlock_(largestBlock) {
    separate_ = p.planar == PLANARCONFIG_SEPARATE && p.spp > 1;
    tiled_ = TIFFIsTiled(main) != 0;
    if (tiled_) {
      TIFFGetField(main, TIFFTAG_TILEWIDTH, &tileWidth_);
      TIFFGetField(main, TIFFTAG_TILELENGTH, &tileHeight_);
      if (tileWidth_ == 0 || tileHeight_ == 0) Bad(path, "bad tile size");
      across_ = (p.width + tileWidth_ - 1) / tileWidth_;
      down_ = (p.height + tileHeight_ - 1) / tileHeight_;
      chunkBytes_ = static_cast<size_t>(TIFFTileSize64(main));
    } else {
      uint32_t rows = p.height;
      TIFFGetFieldDefaulted(main, TIFFTAG_ROWSPERSTRIP, &rows);
      rowsPerStrip_ = std::clamp<uint32_t>(rows, 1, p.height);
      across_ = 1;
      down_ = (p.height + rowsPerStrip_ - 1) / rowsPerStrip_;
      chunkBytes_ = static_cast<size_t>(TIFFVStripSize64(main, rowsPerStrip_));
    }
    if (chunkBytes_ == 0) Bad(path, LibError("bad strip size"));
    const uint64_t imageBytes = (static_cast<uint64_t>(p.width) * p.spp * p.bits + 7) / 8 * p.height;
    if (bufferBytes() > std::max(kSmallChunkBytes, 2 * imageBytes)) {
      const std::string image = std::to_string(p.width) + " x " + std::to_string(p.height);
      if (tiled_)
        Bad(path, "its tiles (" + std::to_string(tileWidth_) + " x " + std::to_string(tileHeight_) +
                      " pixels) are far larger than the image (" + image + ")");
      Bad(path, "its strips are far larger than the image (" + image + ")");
    }
    const uint64_t planes = separate_ ? p.spp : 1;
    const uint64_t stored = tiled_ ? TIFFNumberOfTiles(main) : TIFFNumberOfStrips(main);
    if (static_cast<uint64_t>(across_) * down_ * planes > stored) Bad(path, "fewer strips than the image needs");
  }

  size_t count() const { return static_cast<size_t>(across_) * down_; }
  // Buffer bytes one chunk needs on a thread.
  size_t bufferBytes() const { return chunkBytes_ * (separate_ ? p_.spp : 1); }

  Chunk chunk(size_t i) const {
    const uint32_t ty = static_cast<uint32_t>(i / across_), tx = static_cast<uint32_t>(i % across_);
    Chunk c{};
    if (tiled_) {
      c.x0 = tx * tileWidth_;
      c.y0 = ty * tileHeight_;
      c.width = std::min(tileWidth_, p_.width - c.x0);
      c.height = std::min(tileHeight_, p_.height - c.y0);
      c.rowPixels = tileWidth_;
    } else {
      c.x0 = 0;
      c.y0 = ty * rowsPerStrip_;
      c.width = p_.width;
      c.height = std::min(rowsPerStrip_, p_.height - c.y0);
      c.rowPixels = p_.width;
    }
    return c;
  }

  // Decodes chunk i (sample `sample` of it when planar) into buf, which
  // holds chunkBytes(); returns the bytes of a decoded row.
  size_t decode(TIFF* t, size_t i, uint16_t sample, uint8_t* buf) const {
    const Chunk c = chunk(i);
    const uint64_t perPixel = separate_ ? 1 : p_.spp;
    const size_t rowBytes = static_cast<size_t>((static_cast<uint64_t>(c.rowPixels) * perPixel * p_.bits + 7) / 8);
    const size_t need = rowBytes * (tiled_ ? tileHeight_ : c.height);
    tmsize_t got;
    if (tiled_) {
      got = TIFFReadEncodedTile(t, TIFFComputeTile(t, c.x0, c.y0, 0, sample), buf, static_cast<tmsize_t>(chunkBytes_));
    } else {
      got = TIFFReadEncodedStrip(t, TIFFComputeStrip(t, c.y0, sample), buf, static_cast<tmsize_t>(chunkBytes_));
    }
    if (got < 0) Bad(path_, LibError(tiled_ ? "cannot read a tile" : "cannot read the pixels"));
    // A tile at the image's edge holds whole rows of the tile; the last
    // strip only the rows it covers.
    if (static_cast<size_t>(got) < (tiled_ ? rowBytes * c.height : need)) Bad(path_, "a strip is cut short");
    return rowBytes;
  }

  // A libtiff handle of the page for a worker thread.
  TIFF* open() const {
    TIFF* t = OpenTiff(path_, largestBlock_);
    if (!t) Bad(path_, LibError("cannot open"));
    if (!TIFFSetDirectory(t, directory_)) {
      TIFFClose(t);
      Bad(path_, LibError("cannot read a page"));
    }
    if (p_.jpegAsRgb) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    return t;
  }

  TIFF* main() const { return main_; }
  bool separate() const { return separate_; }
  bool tiled() const { return tiled_; }

 private:
  TIFF* main_;
  tdir_t directory_;
  const std::string& path_;
  const RawPage& p_;
  uint64_t largestBlock_;
  bool separate_ = false, tiled_ = false;
  uint32_t tileWidth_ = 0, tileHeight_ = 0, rowsPerStrip_ = 0;
  uint32_t across_ = 0, down_ = 0;
  size_t chunkBytes_ = 0;
};

// Raw sample i of a decoded row, 1-bit samples as 0 or 255.
template <typename T>
T RawSample(const uint8_t* row, int bits, size_t i) {
  if (bits == 1) return static_cast<T>(((row[i >> 3] >> (7 - (i & 7))) & 1) ? 255 : 0);
  return reinterpret_cast<const T*>(row)[i];
}

// What one worker thread keeps between chunks.
struct ReadScratch {
  TIFF* tiff = nullptr;
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> pixels;  // one row of interleaved raw samples
  ~ReadScratch() {
    if (tiff) TIFFClose(tiff);
  }
};

template <typename T>
void ReadChunk(const PageReader& reader, const RawPage& p, const PageRoutes<T>& routes, size_t i, ReadScratch& s,
               bool onMain, Layer& layer) {
  StopIfInterrupted();
  TIFF* t = onMain ? reader.main() : s.tiff ? s.tiff : (s.tiff = reader.open());
  const size_t planes = reader.separate() ? p.spp : 1;
  s.buffer.resize(reader.bufferBytes());
  const size_t chunkBytes = s.buffer.size() / planes;
  size_t rowBytes = 0;
  for (size_t k = 0; k < planes; ++k)
    rowBytes = reader.decode(t, i, static_cast<uint16_t>(k), s.buffer.data() + k * chunkBytes);
  const Chunk c = reader.chunk(i);
  // Rows straight from the decoded chunk when they hold interleaved 8- or
  // 16-bit samples that need no change; otherwise through a row of raw
  // pixels.
  const bool direct = !reader.separate() && p.bits != 1 && !(p.alpha && p.associated);
  if (!direct) s.pixels.resize(static_cast<size_t>(c.width) * p.spp * sizeof(T));
  T* pixels = reinterpret_cast<T*>(s.pixels.data());
  for (uint32_t r = 0; r < c.height; ++r) {
    const uint8_t* row = s.buffer.data() + rowBytes * r;
    const T* raw;
    if (direct) {
      raw = reinterpret_cast<const T*>(row);
    } else {
      for (size_t k = 0; k < planes; ++k) {
        const uint8_t* plane = row + k * chunkBytes;
        const size_t perPixel = reader.separate() ? 1 : p.spp;
        for (size_t x = 0; x < c.width; ++x)
          for (size_t j = 0; j < perPixel; ++j)
            pixels[x * p.spp + k + j] = RawSample<T>(plane, p.bits, x * perPixel + j);
      }
      if (p.alpha && p.associated && p.photometric != PHOTOMETRIC_CIELAB && p.photometric != PHOTOMETRIC_ICCLAB)
        Unpremultiply(p, pixels, c.width);
      raw = pixels;
    }
    StoreRow(routes, raw, p.spp, layer, static_cast<int32_t>(c.x0), static_cast<int32_t>(c.y0 + r), c.width);
  }
}

// A page of interleaved strips too large to hold one of them: row by row.
template <typename T>
void ReadScanlines(const PageReader& reader, const std::string& path, const RawPage& p, const PageRoutes<T>& routes,
                   Layer& layer) {
  TIFF* t = reader.main();
  std::vector<uint8_t> buf(static_cast<size_t>(TIFFScanlineSize64(t)));
  std::vector<T> pixels(static_cast<size_t>(p.width) * p.spp);
  const bool direct = p.bits != 1 && !(p.alpha && p.associated);
  for (uint32_t y = 0; y < p.height; ++y) {
    if (y % 64 == 0) StopIfInterrupted();
    if (TIFFReadScanline(t, buf.data(), y, 0) < 0) Bad(path, LibError("cannot read the pixels"));
    const T* raw = reinterpret_cast<const T*>(buf.data());
    if (!direct) {
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = RawSample<T>(buf.data(), p.bits, i);
      if (p.alpha && p.associated && p.photometric != PHOTOMETRIC_CIELAB && p.photometric != PHOTOMETRIC_ICCLAB)
        Unpremultiply(p, pixels.data(), p.width);
      raw = pixels.data();
    }
    StoreRow(routes, raw, p.spp, layer, 0, static_cast<int32_t>(y), p.width);
  }
}

template <typename T>
void ReadPagePixelsAs(const PageReader& reader, const std::string& path, const RawPage& p, Layer& layer,
                      ReadBudget& budget) {
  const PageRoutes<T> routes = MakeRoutes<T>(p, layer.colorPlanes());
  if (reader.bufferBytes() > kReadBufferBudget && !reader.tiled() && !reader.separate()) {
    const BufferReservation row(budget, path, 2 * static_cast<uint64_t>(TIFFScanlineSize64(reader.main())));
    return ReadScanlines(reader, path, p, routes, layer);
  }
  // As many workers as their buffers leave room for, in the budget too.
  const size_t bytes = std::max<size_t>(1, reader.bufferBytes());
  size_t threads = std::max<size_t>(1, kReadBufferBudget / bytes);
  threads = std::min<size_t>({threads, static_cast<size_t>(WorkerThreads()),
                              std::max<uint64_t>(1, budget.bufferRoom() / bytes)});
  const BufferReservation buffers(budget, path, static_cast<uint64_t>(bytes) * threads);
  if (threads == 1 || reader.count() == 1) {
    // One chunk at a time, through the page's own handle.
    ReadScratch s;
    for (size_t i = 0; i < reader.count(); ++i) ReadChunk(reader, p, routes, i, s, true, layer);
    return;
  }
  std::vector<ReadScratch> scratch(static_cast<size_t>(WorkerThreads()));
  ParallelFor(
      reader.count(),
      [&](size_t i, int worker) { ReadChunk(reader, p, routes, i, scratch[static_cast<size_t>(worker)], false, layer); },
      static_cast<int>(threads));
}

// Reads the page's pixels into the layer, storing every sample of it.
void ReadPagePixels(TIFF* t, tdir_t directory, const std::string& path, const RawPage& p, Layer& layer,
                    ReadBudget& budget) {
  PageReader reader(t, directory, path, p, budget.bufferRoom());
  if (p.bits == 16)
    ReadPagePixelsAs<uint16_t>(reader, path, p, layer, budget);
  else
    ReadPagePixelsAs<uint8_t>(reader, path, p, layer, budget);
}

// ------------------------------------------------------------------ writing

// The samples of a layer as the file stores them: 8-bit as they are, Lab a*
// and b* signed; 16-bit on 0..65535, Lab a* and b* signed times 256.
template <typename T>
struct FileSamples {
  std::vector<T> signedLab;
  const T* tables[4] = {nullptr, nullptr, nullptr, nullptr};

  FileSamples(const Layer& l, bool lab) {
    const bool deep = sizeof(T) == 2;
    if (lab) {
      signedLab = Tabulate<T>([](uint32_t v) -> uint32_t {
        if (!deep) return static_cast<uint8_t>(static_cast<int8_t>(static_cast<int32_t>(v) - 128));
        return static_cast<uint16_t>(
            static_cast<int16_t>(std::clamp((static_cast<int32_t>(v) - 16384) * 2, -32768, 32767)));
      });
    }
    for (int c = 0; c < l.planeCount(); ++c) {
      if (lab && (c == 1 || c == 2))
        tables[c] = signedLab.data();
      else if (deep)
        tables[c] = reinterpret_cast<const T*>(FileFromHost16Table());
    }
  }
};

// Horizontal differencing of one row (the predictor readers undo).
template <typename T>
void Difference(T* row, size_t width, int spp) {
  for (size_t i = width * static_cast<size_t>(spp); i-- > static_cast<size_t>(spp);)
    row[i] = static_cast<T>(row[i] - row[i - static_cast<size_t>(spp)]);
}

struct Compressor {
  libdeflate_compressor* c = nullptr;
  ~Compressor() {
    if (c) libdeflate_free_compressor(c);
  }
};

// Writes the page's strips. Deflate strips are filled, differenced and
// compressed on worker threads and written as raw strips; uncompressed ones
// are filled there and written as they are; LZW strips are filled there and
// compressed by libtiff (with its predictor) as they are written in order.
template <typename T>
std::string WritePagePixels(TIFF* t, const Layer& l, bool lab, uint32_t rowsPerStrip, TiffCompression compression) {
  const FileSamples<T> samples(l, lab);
  const int spp = l.planeCount();
  const size_t w = static_cast<size_t>(l.width());
  const uint32_t h = static_cast<uint32_t>(l.height());
  const size_t rowSamples = w * static_cast<size_t>(spp);
  const size_t strips = (h + rowsPerStrip - 1) / rowsPerStrip;
  const int threads = WorkerThreads();
  const bool deflate = compression == TiffCompression::Deflate;
  std::vector<Compressor> compressors(static_cast<size_t>(threads));
  std::vector<std::vector<T>> raw(static_cast<size_t>(threads));
  std::vector<std::vector<uint8_t>> packed(strips);
  struct WriteFailed {
    std::string why;
  };
  try {
    ParallelInOrder(
      strips, 2 * static_cast<size_t>(threads),
      [&](size_t i, int worker) {
        const uint32_t y0 = static_cast<uint32_t>(i) * rowsPerStrip, rows = std::min(rowsPerStrip, h - y0);
        std::vector<T>& buf = raw[static_cast<size_t>(worker)];
        buf.resize(rowSamples * rows);
        for (uint32_t r = 0; r < rows; ++r) {
          const T* planes[4];
          for (int c = 0; c < spp; ++c) planes[c] = reinterpret_cast<const T*>(l.row(c, static_cast<int32_t>(y0 + r)));
          T* row = buf.data() + rowSamples * r;
          JoinRow(planes, spp, row, w, samples.tables);
          if (!lab && deflate) Difference(row, w, spp);
        }
        const size_t bytes = buf.size() * sizeof(T);
        std::vector<uint8_t>& out = packed[i];
        if (!deflate) {
          out.assign(reinterpret_cast<const uint8_t*>(buf.data()), reinterpret_cast<const uint8_t*>(buf.data()) + bytes);
          return;
        }
        Compressor& z = compressors[static_cast<size_t>(worker)];
        if (!z.c && !(z.c = libdeflate_alloc_compressor(sizeof(T) == 2 ? kDeflateLevel16 : kDeflateLevel8)))
          throw std::bad_alloc();
        out.resize(libdeflate_zlib_compress_bound(z.c, bytes));
        out.resize(libdeflate_zlib_compress(z.c, buf.data(), bytes, out.data(), out.size()));
      },
      [&](size_t i) {
        std::vector<uint8_t>& out = packed[i];
        const tmsize_t n = static_cast<tmsize_t>(out.size());
        const tmsize_t written = compression == TiffCompression::LZW
                                     ? TIFFWriteEncodedStrip(t, static_cast<uint32_t>(i), out.data(), n)
                                     : TIFFWriteRawStrip(t, static_cast<uint32_t>(i), out.data(), n);
        if (written < 0) throw WriteFailed{LibError("cannot write the pixels")};
        std::vector<uint8_t>().swap(out);
      });
  } catch (const WriteFailed& f) {
    return f.why;
  }
  return {};
}

}  // namespace

std::unique_ptr<Document> ReadTiff(const std::string& path, ReadBudget& budget) {
  TiffHandlers handlers;
  TiffCloser tc{OpenTiff(path, budget.bufferRoom())};
  if (!tc.t) Bad(path, LibError("cannot open"));
  std::unique_ptr<Document> doc;
  int page = 0;
  std::optional<size_t> current;
  do {
    uint32_t subfile = 0;
    TIFFGetFieldDefaulted(tc.t, TIFFTAG_SUBFILETYPE, &subfile);
    if (subfile & FILETYPE_REDUCEDIMAGE) {  // thumbnails, which are not read
      tPixelPlaceWarning.clear();
      continue;
    }
    CheckPixelPlaces(path);
    RawPage p;
    ReadPageHeader(tc.t, path, p);
    ColorMode mode = p.photometric == PHOTOMETRIC_PALETTE ? ColorMode::RGB
                     : (p.photometric == PHOTOMETRIC_CIELAB || p.photometric == PHOTOMETRIC_ICCLAB) ? ColorMode::Lab
                     : p.colour == 3 ? ColorMode::RGB
                                     : ColorMode::Grey;
    int depth = p.bits == 16 ? 16 : 8;
    if (!doc) {
      doc = std::make_unique<Document>(static_cast<int32_t>(p.width), static_cast<int32_t>(p.height), mode, depth);
    } else if (doc->width() != static_cast<int32_t>(p.width) || doc->height() != static_cast<int32_t>(p.height) ||
               doc->mode() != mode || doc->depth() != depth) {
      throw HostFailure(kExitInput, "'" + path + "' has pages of different sizes or kinds; as layers they must agree");
    }
    budget.reserveLayer(path, p.width, p.height, mode, p.alpha, depth);
    ++page;
    std::string name = !p.name.empty() ? p.name : page == 1 ? "Background" : "Layer " + std::to_string(page);
    Layer& layer = doc->addLayer(name, p.alpha, LayerFill::Unwritten);
    layer.setOpacity(p.opacity);
    if (p.current) current = doc->layerCount() - 1;
    ReadPagePixels(tc.t, TIFFCurrentDirectory(tc.t), path, p, layer, budget);
  } while (TIFFReadDirectory(tc.t));
  if (!doc) Bad(path, "no image in the file");
  if (current) doc->setCurrentLayer(*current);
  return doc;
}

std::string WriteTiff(int fd, const std::string& name, const Document& doc, TiffCompression compression) {
  TiffHandlers handlers;
  int dupFd = dup(fd);
  if (dupFd < 0) return std::strerror(errno);
  TiffCloser tc{TIFFFdOpen(dupFd, name.c_str(), "w")};
  if (!tc.t) {
    close(dupFd);
    return LibError("cannot create the file");
  }
  TIFF* t = tc.t;
  const bool multi = doc.layerCount() > 1;
  const uint16_t bits = static_cast<uint16_t>(doc.depth());
  const bool lab = doc.mode() == ColorMode::Lab;
  for (size_t li = 0; li < doc.layerCount(); ++li) {
    const Layer& l = doc.layer(li);
    const uint16_t colour = static_cast<uint16_t>(l.colorPlanes());
    const uint16_t spp = static_cast<uint16_t>(l.planeCount());
    const uint32_t w = static_cast<uint32_t>(l.width()), h = static_cast<uint32_t>(l.height());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 lab ? PHOTOMETRIC_CIELAB : colour == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // Deflate is compression code 8, the standard zlib scheme every reader
    // knows. Lab samples are stored without the predictor.
    switch (compression) {
      case TiffCompression::None: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE); break;
      case TiffCompression::Deflate: TIFFSetField(t, TIFFTAG_COMPRESSION, 8); break;
      case TiffCompression::LZW: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW); break;
    }
    if (!lab && compression != TiffCompression::None) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const size_t rowBytes = static_cast<size_t>(w) * spp * (bits / 8);
    const uint32_t rowsPerStrip = static_cast<uint32_t>(std::clamp<size_t>(kStripBytes / rowBytes, 1, h));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (l.hasTransparency()) {
      uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (multi || l.opacity() != 100) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(li), static_cast<uint16_t>(doc.layerCount()));
      TIFFSetField(t, TIFFTAG_PAGENAME, l.name().c_str());
      char desc[64];
      std::snprintf(desc, sizeof desc, kLayerDescription, l.opacity());
      if (multi && li == doc.currentLayer()) std::strncat(desc, kCurrentLayerMark, sizeof desc - std::strlen(desc) - 1);
      TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, desc);
    }
    const std::string error = bits == 16 ? WritePagePixels<uint16_t>(t, l, lab, rowsPerStrip, compression)
                                         : WritePagePixels<uint8_t>(t, l, lab, rowsPerStrip, compression);
    if (!error.empty()) return error;
    if (!TIFFWriteDirectory(t)) return LibError("cannot write the image directory");
  }
  if (TIFFFlush(t) != 1) return LibError("cannot write the file");
  return {};
}

}  // namespace plughost
