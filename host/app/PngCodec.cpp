// PNG through libpng. libpng reports errors by longjmp, so the functions
// that call it keep no objects with destructors in the frames it jumps over.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "HostFailure.h"
#include "ImageCodecs.h"

namespace plughost {

namespace {

struct PngError {
  char message[256] = {0};
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", msg ? msg : "unknown error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct PngImage {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint32_t width = 0, height = 0;
  int channels = 0;  // after expansion: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int bitDepth = 0;  // 8 or 16
  bool interlaced = false;
  size_t rowBytes = 0;
  std::vector<uint8_t> pixels;  // one row, or the whole image when interlaced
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
  png_read_info(img->png, img->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(img->png, img->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(img->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(img->png);
  if (png_get_valid(img->png, img->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(img->png);
  if (depth == 16) png_set_swap(img->png);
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

// Stores one decoded row in the layer. Throws nothing.
void StoreRow(const PngImage* img, const uint8_t* row, uint32_t y, Layer* layer) noexcept {
  const int32_t yi = static_cast<int32_t>(y);
  for (uint32_t x = 0; x < img->width; ++x)
    for (int c = 0; c < img->channels; ++c) {
      size_t i = static_cast<size_t>(x) * img->channels + c;
      uint32_t v;
      if (img->bitDepth == 16) {
        uint16_t s;
        std::memcpy(&s, row + 2 * i, 2);
        v = FromFile16(s);
      } else {
        v = row[i];
      }
      layer->setSample(c, static_cast<int32_t>(x), yi, v);
    }
}

// Reads the pixels into the layer: row by row, or all at once for an
// interlaced image (the caller sized img->pixels and img->rows for it).
// False on a libpng error, with the message in the error record the
// header was read with.
bool ReadPngPixels(PngImage* img, Layer* layer) {
  if (setjmp(png_jmpbuf(img->png))) return false;
  if (img->interlaced) {
    png_read_image(img->png, img->rows.data());
    for (uint32_t y = 0; y < img->height; ++y) StoreRow(img, img->rows[y], y, layer);
  } else {
    for (uint32_t y = 0; y < img->height; ++y) {
      png_read_row(img->png, img->pixels.data(), nullptr);
      StoreRow(img, img->pixels.data(), y, layer);
    }
  }
  png_read_end(img->png, nullptr);
  return true;
}

struct PngWriteJob {
  uint32_t width, height;
  int channels, bitDepth;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
};

bool WritePngCore(FILE* f, PngWriteJob* job, PngError* err) {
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
  png_set_IHDR(png, info, job->width, job->height, job->bitDepth, types[job->channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  if (job->bitDepth == 16) png_set_swap(png);
  png_write_image(png, job->rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::unique_ptr<Document> ReadPng(const std::string& path) {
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
  auto doc = std::make_unique<Document>(static_cast<int32_t>(img.width), static_cast<int32_t>(img.height),
                                        colour == 1 ? ColorMode::Grey : ColorMode::RGB, img.bitDepth == 16 ? 16 : 8);
  Layer& layer = doc->addLayer("Background", alpha);
  if (img.interlaced) {
    img.pixels.resize(img.rowBytes * img.height);
    img.rows.resize(img.height);
    for (uint32_t y = 0; y < img.height; ++y) img.rows[y] = img.pixels.data() + img.rowBytes * y;
  } else {
    img.pixels.resize(img.rowBytes);
  }
  if (!ReadPngPixels(&img, &layer))
    throw HostFailure(kExitInput, "'" + path + "' is not a readable PNG image: " + err.message);
  return doc;
}

std::string WritePng(FILE* f, const Layer& layer, ColorMode mode) {
  PngWriteJob job;
  job.width = static_cast<uint32_t>(layer.width());
  job.height = static_cast<uint32_t>(layer.height());
  int colour = mode == ColorMode::Grey ? 1 : 3;
  job.channels = colour + (layer.hasTransparency() ? 1 : 0);
  job.bitDepth = layer.depth();
  size_t bps = job.bitDepth == 16 ? 2 : 1;
  size_t rowBytes = static_cast<size_t>(job.width) * job.channels * bps;
  job.pixels.resize(rowBytes * job.height);
  job.rows.resize(job.height);
  for (uint32_t y = 0; y < job.height; ++y) {
    uint8_t* row = job.pixels.data() + rowBytes * y;
    job.rows[y] = row;
    for (uint32_t x = 0; x < job.width; ++x) {
      for (int c = 0; c < job.channels; ++c) {
        uint32_t v = layer.sample(c, static_cast<int32_t>(x), static_cast<int32_t>(y));
        size_t i = static_cast<size_t>(x) * job.channels + c;
        if (bps == 2) {
          uint16_t s = static_cast<uint16_t>(ToFile16(v));
          std::memcpy(row + i * 2, &s, 2);
        } else {
          row[i] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  PngError err;
  if (!WritePngCore(f, &job, &err)) return err.message;
  return {};
}

}  // namespace plughost
