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
  uint32_t width = 0, height = 0;
  int channels = 0;  // after expansion: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int bitDepth = 0;  // 8 or 16
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
};

// Reads the header into img, then (when pixels is true) the pixels. Returns
// false with err filled on a libpng error.
bool ReadPngCore(FILE* f, PngImage* img, PngError* err, const std::string* path) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, err, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(err->message, sizeof err->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(err->message, sizeof err->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  img->width = w;
  img->height = h;
  img->channels = png_get_channels(png, info);
  img->bitDepth = png_get_bit_depth(png, info);
  if (img->width == 0 || img->height == 0 || img->width > static_cast<uint32_t>(kMaxDocumentSide) ||
      img->height > static_cast<uint32_t>(kMaxDocumentSide)) {
    // Let the caller produce the size message.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  size_t rowBytes = png_get_rowbytes(png, info);
  img->pixels.resize(rowBytes * img->height);
  img->rows.resize(img->height);
  for (uint32_t y = 0; y < img->height; ++y) img->rows[y] = img->pixels.data() + rowBytes * y;
  png_read_image(png, img->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  (void)path;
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
  PngImage img;
  PngError err;
  bool ok = ReadPngCore(f, &img, &err, &path);
  std::fclose(f);
  if (!ok) throw HostFailure(kExitInput, "'" + path + "' is not a readable PNG image: " + err.message);
  CheckImageSize(path, img.width, img.height);
  bool alpha = img.channels == 2 || img.channels == 4;
  int colour = alpha ? img.channels - 1 : img.channels;
  int depth = img.bitDepth == 16 ? 16 : 8;
  auto doc = std::make_unique<Document>(static_cast<int32_t>(img.width), static_cast<int32_t>(img.height),
                                        colour == 1 ? ColorMode::Grey : ColorMode::RGB, depth);
  Layer& layer = doc->addLayer("Background", alpha);
  for (uint32_t y = 0; y < img.height; ++y) {
    const uint8_t* row = img.rows[y];
    for (uint32_t x = 0; x < img.width; ++x) {
      for (int c = 0; c < img.channels; ++c) {
        uint32_t v;
        if (depth == 16) {
          uint16_t s;
          std::memcpy(&s, row + (static_cast<size_t>(x) * img.channels + c) * 2, 2);
          v = FromFile16(s);
        } else {
          v = row[static_cast<size_t>(x) * img.channels + c];
        }
        layer.setSample(c, static_cast<int32_t>(x), static_cast<int32_t>(y), v);
      }
    }
  }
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
