// The file-format codecs behind ImageFile.h. Each reader throws
// HostFailure(kExitInput) and each writer returns an empty string on success
// or the reason of its failure.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Document.h"
#include "ImageFile.h"
#include "MemoryBudget.h"
#include "SampleRows.h"

namespace plughost {

// Each reserves every layer in the budget before it allocates the layer.
std::unique_ptr<Document> ReadPng(const std::string& path, ReadBudget& budget);
std::unique_ptr<Document> ReadTiff(const std::string& path, ReadBudget& budget);
std::unique_ptr<Document> ReadJpeg(const std::string& path, ReadBudget& budget);

// Writers of one layer in the given mode (grey or RGB for PNG and JPEG),
// with the metadata blocks the format holds: PNG the profile (iCCP), EXIF
// (eXIf) and XMP (iTXt); JPEG the segments JpegMetadataSegments makes.
std::string WritePng(FILE* f, const Layer& layer, ColorMode mode, const ImageMetadata& metadata);
std::string WriteJpeg(FILE* f, const Layer& layer, ColorMode mode, int quality,
                      const std::vector<std::pair<int, std::vector<uint8_t>>>& markers);
// Writes every layer of the document, one page each, to an open descriptor
// (which the writer does not close).
std::string WriteTiff(int fd, const std::string& name, const Document& doc, TiffCompression compression);

// Refuses image sizes the host cannot hold.
void CheckImageSize(const std::string& path, uint64_t width, uint64_t height);

}  // namespace plughost
