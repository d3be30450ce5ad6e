// Reading and writing image files: PNG, TIFF and JPEG.
//
// Reading recognises the format by its content. Writing picks the format
// from the file name's extension and is atomic: the image goes to a
// temporary file in the same folder that replaces the target only once it is
// complete, so a failed write never leaves a half-written or damaged file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Document.h"
#include "HostFailure.h"

namespace plughost {

struct RunMemory;

enum class FileFormat { PNG, TIFF, JPEG };

const char* FileFormatName(FileFormat f);

// The format an output file name asks for, by extension (case-insensitive):
// .png, .tif/.tiff, .jpg/.jpeg.
std::optional<FileFormat> FormatFromName(const std::string& path);

// How TIFF outputs store their pixels.
enum class TiffCompression { None, Deflate, LZW };

struct WriteOptions {
  // 1..100; at 90 and above colour is stored at full resolution (4:4:4),
  // below with half the chroma resolution both ways (4:2:0).
  int jpegQuality = 92;
  TiffCompression tiffCompression = TiffCompression::Deflate;
};

// The format of an image file, by its content; nothing when the file is no
// PNG, TIFF or JPEG image. Throws HostFailure(kExitInput) when it cannot be
// opened.
std::optional<FileFormat> ImageFormatOf(const std::string& path);

// Refuses, with HostFailure(code), a path that names anything but a regular
// file (a folder, a pipe, a device), before it is opened. A path that does
// not exist passes: opening it reports that.
void CheckRegularFile(const std::string& path, ExitCode code, const std::string& what);

// Reads an image into a new document. PNG: greyscale, RGB, palette, with or
// without alpha, 1 to 16 bits. TIFF: greyscale, RGB, palette, CIE Lab, 8 or
// 16 bits, with alpha, each page a layer (bottom first). JPEG: greyscale and
// colour. 16-bit files are scaled to the host's 0..32768.
// Throws HostFailure(kExitInput) with a one-line reason. Before the pixels
// are allocated, the image with what the run will do with it (run: none
// for only reading it) is weighed against the memory available
// (MemoryBudget.h).
std::unique_ptr<Document> ReadImage(const std::string& path, const RunMemory* run = nullptr);

// Checks, before any work is done, that an image can be written to path:
// a known extension and an existing, writable folder.
// Throws HostFailure(kExitOutput) (or kExitUsage for the extension).
void CheckWritable(const std::string& path);

// Writes the document. TIFF keeps the colour mode and every layer (one page
// per layer, with its name and opacity); PNG and JPEG get the flattened
// image in RGB or greyscale (Lab converted to the RGB of the document's
// profile, or sRGB), JPEG over white and at 8 bits. The document's metadata
// goes where the format can hold it; what it cannot hold is named in a
// warning. Throws HostFailure(kExitOutput); the target is untouched on
// failure.
void WriteImage(const Document& doc, const std::string& path, const WriteOptions& options = {});

// A selection mask for a document of width x height: a greyscale image of
// that size; one byte per pixel, 255 selected. Throws HostFailure(kExitInput).
std::vector<uint8_t> ReadSelectionMask(const std::string& path, int32_t width, int32_t height);

// Writes bytes to path through a temporary file in the same folder and a
// rename. Throws HostFailure(kExitOutput) naming what failed.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace plughost
