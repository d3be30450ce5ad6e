// TIFF through libtiff: every page is a layer (bottom first). Greyscale, RGB,
// palette and CIE Lab, 1, 8 or 16 bits, stripped or tiled, interleaved or
// planar, with an alpha channel (associated alpha is un-premultiplied).
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "HostFailure.h"
#include "ImageCodecs.h"

namespace plughost {

namespace {

thread_local std::string tLastTiffError;

void OnTiffError(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  tLastTiffError = module ? std::string(module) + ": " + buf : std::string(buf);
}

void OnTiffWarning(const char*, const char*, va_list) {}

struct TiffHandlers {
  TIFFErrorHandler oldError, oldWarning;
  TiffHandlers() {
    tLastTiffError.clear();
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

// One page: what its tags say, read before the pixels (samples are decoded
// to 0/255 and 16-bit as native uint16 on the way).
struct RawPage {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  bool alpha = false, associated = false;
  int colour = 0;  // colour samples
  std::vector<uint16_t> palette[3];
  std::string name;
  int opacity = 100;
};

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
    if (std::sscanf(desc, "plughost layer; opacity=%d", &op) == 1 && op >= 0 && op <= 100) p.opacity = op;
  }

}

// Decodes sample i of a raw row (1, 8 or 16 bits).
inline uint16_t RawSample(const RawPage& p, const uint8_t* src, size_t i) {
  if (p.bits == 16) {
    uint16_t v;
    std::memcpy(&v, src + 2 * i, 2);
    return v;
  }
  if (p.bits == 8) return src[i];
  return (src[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
}

void RowToLayer(const RawPage& p, const uint16_t* row, uint32_t y, Layer& layer, int depth);

// Reads the page's pixels into the layer. Interleaved stripped images (the
// usual kind) go row by row; tiled and planar ones through one buffer of
// the whole page.
void ReadPagePixels(TIFF* t, const std::string& path, const RawPage& p, Layer& layer, int depth) {
  const bool separate = p.planar == PLANARCONFIG_SEPARATE && p.spp > 1;
  const size_t rowSamples = static_cast<size_t>(p.width) * p.spp;
  if (!TIFFIsTiled(t) && !separate) {
    std::vector<uint8_t> buf(static_cast<size_t>(TIFFScanlineSize(t)));
    std::vector<uint16_t> row(rowSamples);
    for (uint32_t y = 0; y < p.height; ++y) {
      if (TIFFReadScanline(t, buf.data(), y, 0) < 0) Bad(path, LibError("cannot read the pixels"));
      for (size_t i = 0; i < rowSamples; ++i) row[i] = RawSample(p, buf.data(), i);
      RowToLayer(p, row.data(), y, layer, depth);
    }
    return;
  }
  std::vector<uint16_t> samples(rowSamples * p.height, 0);
  auto store = [&](uint32_t x, uint32_t y, uint16_t s, const uint8_t* src, size_t i) {
    samples[(static_cast<size_t>(y) * p.width + x) * p.spp + s] = RawSample(p, src, i);
  };
  const uint16_t perPixel = separate ? 1 : p.spp;
  const uint16_t passes = separate ? p.spp : 1;
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0) Bad(path, "bad tile size");
    std::vector<uint8_t> buf(static_cast<size_t>(TIFFTileSize(t)));
    for (uint16_t s = 0; s < passes; ++s)
      for (uint32_t ty = 0; ty < p.height; ty += th)
        for (uint32_t tx = 0; tx < p.width; tx += tw) {
          if (TIFFReadTile(t, buf.data(), tx, ty, 0, s) < 0) Bad(path, LibError("cannot read a tile"));
          size_t rowBytes = (static_cast<size_t>(tw) * perPixel * p.bits + 7) / 8;
          for (uint32_t y = ty; y < std::min(p.height, ty + th); ++y) {
            const uint8_t* row = buf.data() + rowBytes * (y - ty);
            for (uint32_t x = tx; x < std::min(p.width, tx + tw); ++x)
              for (uint16_t k = 0; k < perPixel; ++k)
                store(x, y, separate ? s : k, row, static_cast<size_t>(x - tx) * perPixel + k);
          }
        }
  } else {
    std::vector<uint8_t> buf(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint16_t s = 0; s < passes; ++s)
      for (uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(t, buf.data(), y, s) < 0) Bad(path, LibError("cannot read the pixels"));
        for (uint32_t x = 0; x < p.width; ++x) store(x, y, s, buf.data(), x);
      }
  }
  for (uint32_t y = 0; y < p.height; ++y) RowToLayer(p, &samples[rowSamples * y], y, layer, depth);
}

// Host sample of colour channel c from a raw sample.
uint32_t HostColour(const RawPage& p, int c, uint16_t raw, int depth) {
  const bool deep = depth == 16;
  switch (p.photometric) {
    case PHOTOMETRIC_MINISWHITE: {
      uint32_t max = p.bits == 16 ? 65535 : 255;
      raw = static_cast<uint16_t>(max - raw);
      return deep ? FromFile16(raw) : raw;
    }
    case PHOTOMETRIC_CIELAB:
      if (c == 0) return deep ? FromFile16(raw) : raw;
      if (deep) {
        int32_t a = static_cast<int16_t>(raw);  // a* x 256
        int32_t v = (a >= 0 ? (a + 1) / 2 : -((-a + 1) / 2)) + 16384;
        return static_cast<uint32_t>(std::clamp(v, 0, 32768));
      }
      return static_cast<uint32_t>(static_cast<int8_t>(raw) + 128);
    case PHOTOMETRIC_ICCLAB:
      if (c == 0) return deep ? FromFile16(raw) : raw;
      return deep ? (static_cast<uint32_t>(raw) + 1) / 2 : raw;
    default: return deep ? FromFile16(raw) : raw;
  }
}

void RowToLayer(const RawPage& p, const uint16_t* row, uint32_t y, Layer& layer, int depth) {
  const uint32_t amax = p.bits == 16 ? 65535 : 255;
  const int32_t yi = static_cast<int32_t>(y);
  for (uint32_t x = 0; x < p.width; ++x) {
    const uint16_t* s = row + static_cast<size_t>(x) * p.spp;
    const int32_t xi = static_cast<int32_t>(x);
    uint32_t a = p.alpha ? s[p.colour] : amax;
    if (p.photometric == PHOTOMETRIC_PALETTE) {
      for (int c = 0; c < 3; ++c) {
        uint32_t v = p.palette[c][s[0] & 0xFF];
        layer.setSample(c, xi, yi, depth == 16 ? FromFile16(v) : (v + 128) / 257);
      }
    } else {
      for (int c = 0; c < p.colour; ++c) {
        uint16_t raw = s[c];
        if (p.associated && a > 0 && a < amax && p.photometric != PHOTOMETRIC_CIELAB &&
            p.photometric != PHOTOMETRIC_ICCLAB)
          raw = static_cast<uint16_t>(std::min<uint32_t>(amax, (raw * amax + a / 2) / a));
        layer.setSample(c, xi, yi, HostColour(p, c, raw, depth));
      }
    }
    if (p.alpha) layer.setSample(layer.colorPlanes(), xi, yi, depth == 16 ? FromFile16(a) : a);
  }
}

}  // namespace

std::unique_ptr<Document> ReadTiff(const std::string& path) {
  TiffHandlers handlers;
  TiffCloser tc{TIFFOpen(path.c_str(), "r")};
  if (!tc.t) Bad(path, LibError("cannot open"));
  std::unique_ptr<Document> doc;
  int page = 0;
  do {
    uint32_t subfile = 0;
    TIFFGetFieldDefaulted(tc.t, TIFFTAG_SUBFILETYPE, &subfile);
    if (subfile & FILETYPE_REDUCEDIMAGE) continue;  // thumbnails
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
    ++page;
    std::string name = !p.name.empty() ? p.name : page == 1 ? "Background" : "Layer " + std::to_string(page);
    Layer& layer = doc->addLayer(name, p.alpha);
    layer.setOpacity(p.opacity);
    ReadPagePixels(tc.t, path, p, layer, depth);
  } while (TIFFReadDirectory(tc.t));
  if (!doc) Bad(path, "no image in the file");
  return doc;
}

std::string WriteTiff(int fd, const std::string& name, const Document& doc) {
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
    // Compression code 8: the standard zlib (Deflate) scheme every reader knows.
    TIFFSetField(t, TIFFTAG_COMPRESSION, 8);
    if (!lab) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (l.hasTransparency()) {
      uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (multi || l.opacity() != 100) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(li), static_cast<uint16_t>(doc.layerCount()));
      TIFFSetField(t, TIFFTAG_PAGENAME, l.name().c_str());
      std::string desc = "plughost layer; opacity=" + std::to_string(l.opacity());
      TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, desc.c_str());
    }
    const size_t bps = bits == 16 ? 2 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(w) * spp * bps);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        for (uint16_t c = 0; c < spp; ++c) {
          uint32_t v = l.sample(c, static_cast<int32_t>(x), static_cast<int32_t>(y));
          size_t i = static_cast<size_t>(x) * spp + c;
          if (bps == 2) {
            uint16_t s;
            if (lab && c >= 1 && c <= 2)
              s = static_cast<uint16_t>(static_cast<int16_t>(std::clamp((static_cast<int32_t>(v) - 16384) * 2, -32768, 32767)));
            else
              s = static_cast<uint16_t>(ToFile16(v));
            std::memcpy(&row[i * 2], &s, 2);
          } else {
            row[i] = lab && c >= 1 && c <= 2 ? static_cast<uint8_t>(static_cast<int8_t>(static_cast<int32_t>(v) - 128))
                                             : static_cast<uint8_t>(v);
          }
        }
      }
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return LibError("cannot write the pixels");
    }
    if (!TIFFWriteDirectory(t)) return LibError("cannot write the image directory");
  }
  if (TIFFFlush(t) != 1) return LibError("cannot write the file");
  return {};
}

}  // namespace plughost
