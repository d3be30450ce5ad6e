// The file-format codecs behind ImageFile.h. Each reader throws
// HostFailure(kExitInput) and each writer returns an empty string on success
// or the reason of its failure.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "Document.h"
#include "ImageFile.h"

namespace plughost {

std::unique_ptr<Document> ReadPng(const std::string& path);
std::unique_ptr<Document> ReadTiff(const std::string& path);
std::unique_ptr<Document> ReadJpeg(const std::string& path);

// Writers of one layer in the given mode (grey or RGB for PNG and JPEG).
std::string WritePng(FILE* f, const Layer& layer, ColorMode mode);
std::string WriteJpeg(FILE* f, const Layer& layer, ColorMode mode, int quality);
// Writes every layer of the document, one page each, to an open descriptor
// (which the writer does not close).
std::string WriteTiff(int fd, const std::string& name, const Document& doc);

// 16-bit file samples (0..65535) to the host's range (0..32768) and back.
inline uint32_t FromFile16(uint32_t v) { return (v * 32768u + 32767u) / 65535u; }
inline uint32_t ToFile16(uint32_t v) { return (v * 65535u + 16384u) / 32768u; }

// Refuses image sizes the host cannot hold.
void CheckImageSize(const std::string& path, uint64_t width, uint64_t height);

}  // namespace plughost
