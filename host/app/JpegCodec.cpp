// JPEG through libjpeg. Errors arrive by longjmp; the functions that set the
// jump point keep no objects with destructors.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "HostFailure.h"
#include "ImageCodecs.h"

namespace plughost {

namespace {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

struct JpegImage {
  uint32_t width = 0, height = 0;
  int components = 0;
  bool unsupported = false;
  std::vector<uint8_t> pixels;
};

bool ReadJpegCore(FILE* f, JpegImage* img, JpegErrorManager* err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnJpegError;
  err->pub.emit_message = OnJpegMessage;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    img->unsupported = true;
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  img->width = cinfo.output_width;
  img->height = cinfo.output_height;
  img->components = cinfo.output_components;
  if (img->width > static_cast<uint32_t>(kMaxDocumentSide) || img->height > static_cast<uint32_t>(kMaxDocumentSide) ||
      img->width == 0 || img->height == 0) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  size_t rowBytes = static_cast<size_t>(img->width) * img->components;
  img->pixels.resize(rowBytes * img->height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = img->pixels.data() + rowBytes * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

struct JpegWriteJob {
  uint32_t width, height;
  int components;
  int quality;
  std::vector<uint8_t> pixels;
};

bool WriteJpegCore(FILE* f, JpegWriteJob* job, JpegErrorManager* err) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnJpegError;
  err->pub.emit_message = OnJpegMessage;
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = job->width;
  cinfo.image_height = job->height;
  cinfo.input_components = job->components;
  cinfo.in_color_space = job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job->quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  size_t rowBytes = static_cast<size_t>(job->width) * job->components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = job->pixels.data() + rowBytes * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::unique_ptr<Document> ReadJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw HostFailure(kExitInput, "cannot open '" + path + "': " + std::strerror(errno));
  JpegImage img;
  JpegErrorManager err;
  bool ok = ReadJpegCore(f, &img, &err);
  std::fclose(f);
  if (!ok) throw HostFailure(kExitInput, "'" + path + "' is not a readable JPEG image: " + err.message);
  if (img.unsupported) throw HostFailure(kExitInput, "'" + path + "' is a CMYK JPEG, which is not supported");
  CheckImageSize(path, img.width, img.height);
  auto doc = std::make_unique<Document>(static_cast<int32_t>(img.width), static_cast<int32_t>(img.height),
                                        img.components == 1 ? ColorMode::Grey : ColorMode::RGB, 8);
  Layer& layer = doc->addLayer("Background", false);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x)
      for (int c = 0; c < img.components; ++c)
        layer.setSample(c, static_cast<int32_t>(x), static_cast<int32_t>(y),
                        img.pixels[(static_cast<size_t>(y) * img.width + x) * img.components + c]);
  return doc;
}

std::string WriteJpeg(FILE* f, const Layer& layer, ColorMode mode, int quality) {
  JpegWriteJob job;
  job.width = static_cast<uint32_t>(layer.width());
  job.height = static_cast<uint32_t>(layer.height());
  job.components = mode == ColorMode::Grey ? 1 : 3;
  job.quality = quality;
  job.pixels.resize(static_cast<size_t>(job.width) * job.height * job.components);
  const bool deep = layer.depth() == 16;
  const uint32_t max = layer.maxValue();
  for (uint32_t y = 0; y < job.height; ++y) {
    for (uint32_t x = 0; x < job.width; ++x) {
      int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      // JPEG has no transparency: transparent pixels are shown over white.
      uint32_t a = layer.hasTransparency() ? layer.sample(job.components, xi, yi) : max;
      for (int c = 0; c < job.components; ++c) {
        uint32_t v = layer.sample(c, xi, yi);
        v = (v * a + max * (max - a) + max / 2) / max;
        if (deep) v = To8(v);
        job.pixels[(static_cast<size_t>(y) * job.width + x) * job.components + c] = static_cast<uint8_t>(v);
      }
    }
  }
  JpegErrorManager err;
  if (!WriteJpegCore(f, &job, &err)) return err.message;
  return {};
}

}  // namespace plughost
