/*
 * Takes image files to documents and back. Reading judges the format by the first bytes, gives the
 * file to its codec with a memory budget, then reads the metadata from the path and turns the
 * picture upright. Writing goes by the extension, converts and flattens for PNG and JPEG, filters
 * the metadata and commits the temporary file only when the codec returned no error text. Failures
 * leave as HostFailure, while metadata that cannot be kept costs only a warning.
 */
#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AtomicFile.h"
#include "HostFailure.h"
#include "ImageCodecs.h"
#include "MemoryBudget.h"
#include "ColorEngine.h"
#include "ImageMetadata.h"
#include "Interrupts.h"
#include "LetterCase.h"
#include "Orientation.h"
#include "Terminal.h"

namespace plughost {

namespace fs = std::filesystem;

const char* FileFormatName(FileFormat f) {
  switch (f) {
    case FileFormat::PNG: return "PNG";
    case FileFormat::TIFF: return "TIFF";
    case FileFormat::JPEG: return "JPEG";
  }
  return "?";
}

std::optional<FileFormat> FormatFromName(const std::string& path) {
  // Only the last component counts: "a.b/photo.TIFF" gives ".tiff", while a file named just ".png"
  // has no extension and so no format.
  const std::string ext = Lower(fs::path(path).extension().string());
  if (ext == ".png") return FileFormat::PNG;
  if (ext == ".tif" || ext == ".tiff") return FileFormat::TIFF;
  if (ext == ".jpg" || ext == ".jpeg") return FileFormat::JPEG;
  return std::nullopt;
}

void CheckImageSize(const std::string& path, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0)
    throw HostFailure(kExitInput, "'" + path + "' has no pixels");
  // Compared as 64-bit values, before anything narrows them to the document's 32-bit sides. A side
  // equal to the limit passes.
  if (width > static_cast<uint64_t>(kMaxDocumentSide) || height > static_cast<uint64_t>(kMaxDocumentSide))
    throw HostFailure(kExitInput, "'" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                                      " pixels; the largest supported side is " + std::to_string(kMaxDocumentSide));
}

namespace {

std::string Describe(int err) { return std::strerror(err); }

// The format the file's first bytes announce.
std::optional<FileFormat> SniffBytes(const unsigned char* b, std::streamsize n) {
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Each test checks the length first, so that the zeroes behind a short file's bytes are never
  // taken for content.
  if (n >= 8 && std::memcmp(b, png, 8) == 0) return FileFormat::PNG;
  // The two letters give the byte order, so the number after them is stored as 42, 0 after "II"
  // and as 0, 42 after "MM".
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43))))
    return FileFormat::TIFF;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return FileFormat::JPEG;
  return std::nullopt;
}

void Fail(const std::string& path, const std::string& why) {
  throw HostFailure(kExitOutput, "cannot write '" + path + "': " + why);
}

// The metadata a file of pixels in `mode` holds: the document's, but for a
// colour profile of another kind of colour (an RGB profile for greyscale
// pixels), which would misdescribe them, and for what the format cannot
// hold. What is left out is named in a warning.
ImageMetadata OutputMetadata(const Document& doc, ColorMode mode, FileFormat format, const std::string& path) {
  // A copy, so that what one format cannot hold is still in the document for the next file
  // written.
  ImageMetadata m = doc.metadata();
  std::vector<std::string> dropped;
  if (!m.icc.empty()) {
    // The profile is measured against the pixels being written, not against the document: a Lab
    // document with an RGB profile loses it in a TIFF, whose pixels stay Lab, but keeps it in a
    // PNG, whose pixels were converted to RGB.
    const ProfileSpace space = ProfileColorSpace(m.icc);
    const ProfileSpace wanted = mode == ColorMode::RGB    ? ProfileSpace::RGB
                                : mode == ColorMode::Grey ? ProfileSpace::Grey
                                                          : ProfileSpace::Lab;
    // A profile lcms2 cannot read may be of a newer kind: TIFF and JPEG keep
    // it as it is; PNG's library refuses what it cannot check.
    if (space == ProfileSpace::Unreadable && format == FileFormat::PNG) {
      dropped.push_back("the colour profile is not written: it cannot be read");
      m.icc.clear();
    } else if (space != wanted && space != ProfileSpace::Unreadable) {
      dropped.push_back("the colour profile \"" + ProfileDescription(m.icc) + "\" is not written, as it does not " +
                        "describe " + ColorModeName(mode) + " pixels");
      m.icc.clear();
    }
  }
  if (format == FileFormat::PNG && !m.iptc.empty()) {
    dropped.push_back("the IPTC block is not written: PNG files cannot hold it");
    m.iptc.clear();
  }
  for (const std::string& d : dropped) Terminal::warning("'" + path + "': " + d);
  return m;
}

}  // namespace

void CheckRegularFile(const std::string& path, ExitCode code, const std::string& what) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;  // opening it says why
  // stat follows symbolic links, so a link to a regular file passes and a link to a folder is
  // refused.
  if (S_ISDIR(st.st_mode)) throw HostFailure(code, "'" + path + "' is a folder, not " + what);
  // Opening a pipe waits for a writer, and reading a terminal or a device
  // waits for input or never ends.
  if (!S_ISREG(st.st_mode))
    throw HostFailure(code, "'" + path + "' is " + (S_ISFIFO(st.st_mode) ? "a pipe" : S_ISSOCK(st.st_mode) ? "a socket" : "a device") +
                                ", not " + what + " (only regular files are read)");
}

std::optional<FileFormat> ImageFormatOf(const std::string& path) {
  // Must come before the stream is opened, since opening a pipe could already block.
  CheckRegularFile(path, kExitInput, "an image");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, because the folder test below may overwrite errno.
    int err = errno;
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw HostFailure(kExitInput, "'" + path + "' is a folder, not an image");
    throw HostFailure(kExitInput, "cannot open '" + path + "': " + Describe(err));
  }
  unsigned char b[8] = {0};
  // A file shorter than 8 bytes sets the stream's fail state, yet gcount() still tells how many
  // arrived: a 3-byte file can match the JPEG test only.
  in.read(reinterpret_cast<char*>(b), sizeof b);
  return SniffBytes(b, in.gcount());
}

std::unique_ptr<Document> ReadImage(const std::string& path, const RunMemory* run) {
  ReadBudget budget(run, MeasureAvailableMemory());
  std::unique_ptr<Document> doc;
  const std::optional<FileFormat> format = ImageFormatOf(path);
  if (!format) throw HostFailure(kExitInput, "'" + path + "' is not a PNG, TIFF or JPEG image");
  // Running out of memory in a codec becomes an ordinary input failure; a HostFailure from the
  // codec passes through unchanged.
  try {
    switch (*format) {
      case FileFormat::PNG: doc = ReadPng(path, budget); break;
      case FileFormat::TIFF: doc = ReadTiff(path, budget); break;
      case FileFormat::JPEG: doc = ReadJpeg(path, budget); break;
    }
  } catch (const std::bad_alloc&) {
    throw HostFailure(kExitInput, "not enough memory to open '" + path + "'");
  }
  // A name set by the codec wins over the file name.
  if (doc->name().empty()) doc->setName(fs::path(path).filename().string());

  std::vector<std::string> problems;
  doc->metadata() = ReadImageMetadata(path, *format, &problems);
  StopIfInterrupted();
  for (const std::string& p : problems) Terminal::warning("'" + path + "': " + p);
  const ImageMetadata& m = doc->metadata();
  // This only warns: the profile stays in the metadata, and OutputMetadata decides later whether
  // it goes into a file.
  if (doc->mode() == ColorMode::RGB && !m.icc.empty() && !IsUsableRgbProfile(m.icc))
    Terminal::warning("'" + path + "': its colour profile is no RGB profile that can be used; its colours are taken "
                      "as sRGB");
  // Upright, as the picture was taken.
  const int orientation = NormaliseOrientation(doc->metadata(), doc->width(), doc->height());
  // The orientation is worked out in a statement of its own because it needs the metadata and the
  // size before the document is moved away.
  return TurnedUpright(std::move(doc), orientation);
}

void CheckWritable(const std::string& path) {
  if (!FormatFromName(path))
    throw HostFailure(kExitUsage, "cannot tell the image format of '" + path +
                                      "' from its name (use .png, .tif, .tiff, .jpg or .jpeg)");
  fs::path t(path);
  // A bare "photo.png" has no parent path, and the folder to test is then the current one.
  fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) Fail(path, "the folder '" + dir.string() + "' does not exist");
  if (fs::is_directory(t, ec)) Fail(path, "it is a folder");
  // The folder's permissions count, not the target's: the temporary file is created there and then
  // renamed over the target, so an existing read-only file does not fail this check.
  if (access(dir.c_str(), W_OK | X_OK) != 0) Fail(path, "the folder '" + dir.string() + "' is not writable");
  // Found out now rather than when the filtered image is to be written.
  const std::string name = t.filename().string();
  // Limits count bytes, not letters: in UTF-8 "é.png" takes 6.
  if (name.size() > FileNameLimit(dir.string()))
    Fail(path, "its name is " + std::to_string(name.size()) + " bytes long; the file system takes names of at most " +
                   std::to_string(FileNameLimit(dir.string())) + " bytes");
  // The temporary file's path may be 8 bytes longer.
  const size_t pathLimit = PATH_MAX - 1 - 8;
  if (path.size() > pathLimit)
    Fail(path, "its path is " + std::to_string(path.size()) + " bytes long; the system takes paths of at most " +
                   std::to_string(pathLimit) + " bytes");
}

void WriteImage(const Document& doc, const std::string& path, const WriteOptions& options) {
  auto format = FormatFromName(path);
  // As this call throws for an unknown extension, the format is set from here on.
  if (!format) CheckWritable(path);  // throws the usage message
  try {
    AtomicFile out(path);
    std::string error;
    if (*format == FileFormat::TIFF) {
      error = WriteTiff(out.fd(), path, doc, options.tiffCompression);
      // The metadata is added through the same descriptor, which WriteTiff leaves open, and only
      // after every page was written without error.
      if (error.empty()) error = AppendTiffMetadata(out.fd(), OutputMetadata(doc, doc.mode(), *format, path));
    } else {
      // PNG and JPEG hold one RGB or greyscale image.
      std::unique_ptr<Document> flat;
      // Points to the caller's document or to the converted copy; flat owns the copy and must live
      // until the codec is done.
      const Document* src = &doc;
      if (doc.mode() == ColorMode::Lab) {
        flat = ConvertDocument(doc, ColorMode::RGB, doc.depth());
        src = flat.get();
      }
      // A single opaque layer is written as it is, without a flattened copy.
      std::unique_ptr<Layer> flattened;
      const Layer* layer = &src->layer(0);
      // One layer at opacity 100 goes straight to the codec; one at 50, or two of any opacity, are
      // flattened first.
      if (src->layerCount() != 1 || layer->opacity() != 100) {
        flattened = Flatten(*src);
        layer = flattened.get();
      }
      // The blocks come from the original document but are judged by the mode of the pixels to be
      // written, which differs for Lab.
      const ImageMetadata metadata = OutputMetadata(doc, src->mode(), *format, path);
      if (*format == FileFormat::PNG) {
        error = WritePng(out.file(), *layer, src->mode(), metadata);
      } else {
        std::vector<std::string> dropped;
        const auto markers = JpegMetadataSegments(metadata, &dropped);
        for (const std::string& d : dropped) Terminal::warning("'" + path + "': " + d);
        // A quality outside the range is brought to its nearest end: 0 becomes 1 and 250 becomes
        // 100.
        error = WriteJpeg(out.file(), *layer, src->mode(), std::clamp(options.jpegQuality, 1, 100), markers);
      }
    }
    // Fail throws, so commit() is not reached and the target stays as it was.
    if (!error.empty()) Fail(path, error);
    out.commit();
  } catch (const std::bad_alloc&) {
    Fail(path, "not enough memory");
  }
}

std::vector<uint8_t> ReadSelectionMask(const std::string& path, int32_t width, int32_t height) {
  // The mask arrives already turned upright, so the sizes compared below are those after turning.
  std::unique_ptr<Document> m = ReadImage(path);
  if (m->width() != width || m->height() != height)
    throw HostFailure(kExitInput, "the selection '" + path + "' is " + std::to_string(m->width()) + " x " +
                                      std::to_string(m->height()) + " pixels; the image is " + std::to_string(width) +
                                      " x " + std::to_string(height));
  if (m->mode() != ColorMode::Grey)
    throw HostFailure(kExitInput, "the selection '" + path + "' must be a greyscale image");
  // Only the first layer's first channel makes the mask; further pages of a TIFF, alpha and
  // opacity play no part.
  const Layer& l = m->layer(0);
  // The cast makes the product 64 bits wide on 64-bit systems: 50000 x 50000 is 2,500,000,000,
  // more than an int32_t holds.
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v = l.sample(0, x, y);
      // 16-bit samples run from 0 to 32768, so dropping the low byte would turn full white into
      // 128; To8 scales them to a byte instead.
      mask[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(m->depth() == 16 ? To8(v) : v);
    }
  return mask;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  AtomicFile out(path);
  out.write(bytes);
  // The target is replaced here and not before, so this must follow the last write.
  out.commit();
}

}  // namespace plughost
