// The host's image model: a document of one or more layers over the same
// pixel grid, in one colour mode and depth, with an optional selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageMetadata.h"
#include "tvsdk/HostTypes.h"

namespace plughost {

enum class ColorMode { Grey, RGB, Lab };

// Largest accepted width or height; documents are limited by memory only
// below that.
constexpr int32_t kMaxDocumentSide = 300000;
// Largest sample value of a 16-bit document.
constexpr uint32_t kMax16 = 32768;

int ColorPlanes(ColorMode mode);
const char* ColorModeName(ColorMode mode);
// The image mode number the filter record announces.
int16_t ImageModeNumber(ColorMode mode, int depth);

// How a new layer's samples start: black and opaque, or not written at all
// (for readers that store every sample themselves; the memory is then only
// taken from the system as rows are stored).
enum class LayerFill { BlackOpaque, Unwritten };

// The pixel memory of a layer: allocated without being written, copied
// whole; large copies are made on worker threads, which also share the work
// of taking the fresh pages from the system.
class PixelMemory {
 public:
  explicit PixelMemory(size_t bytes);
  ~PixelMemory();
  PixelMemory(const PixelMemory& other);
  PixelMemory& operator=(const PixelMemory& other);
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(PixelMemory&& other) noexcept;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool operator==(const PixelMemory& other) const;

 private:
  void release() noexcept;

  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// Planar samples of one layer: colour planes, then the transparency plane
// when there is one. 8-bit samples are bytes, 16-bit samples uint16_t in
// 0..32768.
class Layer {
 public:
  Layer(std::string name, int32_t width, int32_t height, int depth, int colorPlanes, bool transparency,
        LayerFill fill = LayerFill::BlackOpaque);

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Opacity in percent, 0..100.
  int opacity() const { return opacity_; }
  void setOpacity(int percent);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int depth() const { return depth_; }
  int colorPlanes() const { return colorPlanes_; }
  bool hasTransparency() const { return transparency_; }
  int planeCount() const { return colorPlanes_ + (transparency_ ? 1 : 0); }
  uint32_t maxValue() const { return depth_ == 16 ? kMax16 : 255; }
  size_t sampleBytes() const { return depth_ == 16 ? 2 : 1; }
  // Samples and bytes of one plane.
  size_t planeSamples() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  size_t planeBytes() const { return planeSamples() * sampleBytes(); }

  uint32_t sample(int plane, int32_t x, int32_t y) const {
    size_t i = index(plane, x, y);
    return depth_ == 16 ? reinterpret_cast<const uint16_t*>(data_.data())[i] : data_.data()[i];
  }
  void setSample(int plane, int32_t x, int32_t y, uint32_t v) {
    size_t i = index(plane, x, y);
    if (depth_ == 16)
      reinterpret_cast<uint16_t*>(data_.data())[i] = static_cast<uint16_t>(v);
    else
      data_.data()[i] = static_cast<uint8_t>(v);
  }
  // Start of row y of a plane: width samples of 1 or 2 bytes.
  uint8_t* row(int plane, int32_t y) { return data_.data() + index(plane, 0, y) * (depth_ == 16 ? 2 : 1); }
  const uint8_t* row(int plane, int32_t y) const {
    return data_.data() + index(plane, 0, y) * (depth_ == 16 ? 2 : 1);
  }
  // Adds an opaque transparency plane, or drops it.
  void setTransparency(bool on);

  bool samePixels(const Layer& other) const;

 private:
  size_t index(int plane, int32_t x, int32_t y) const {
    return (static_cast<size_t>(plane) * height_ + static_cast<size_t>(y)) * width_ + static_cast<size_t>(x);
  }

  std::string name_;
  int opacity_ = 100;
  int32_t width_;
  int32_t height_;
  int depth_;
  int colorPlanes_;
  bool transparency_;
  PixelMemory data_;
};

class Document {
 public:
  Document(int32_t width, int32_t height, ColorMode mode, int depth);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  ColorMode mode() const { return mode_; }
  int depth() const { return depth_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Layers from the bottom (index 0) up.
  size_t layerCount() const { return layers_.size(); }
  Layer& layer(size_t i) { return *layers_.at(i); }
  const Layer& layer(size_t i) const { return *layers_.at(i); }
  Layer& addLayer(std::string name, bool transparency, LayerFill fill = LayerFill::BlackOpaque);
  // Inserts a copy of layer i directly above it, makes the copy current and
  // returns its index.
  size_t duplicateLayer(size_t i, std::string name);
  // Removes layer i; the current layer stays current when it is another
  // one, else the layer below it (or the new bottom layer) becomes current.
  void removeLayer(size_t i);
  size_t currentLayer() const { return current_; }
  void setCurrentLayer(size_t i);

  // The selection: one byte per document pixel, 255 fully selected. No
  // selection means everything is selected.
  bool hasSelection() const { return selection_.has_value(); }
  const std::vector<uint8_t>& selection() const { return *selection_; }
  void setSelection(std::vector<uint8_t> mask);
  void clearSelection() { selection_.reset(); }
  // Bounding box of the selected pixels (value > 0), or the whole document.
  HostRect32 selectionBounds() const;

  // The colour profile and the EXIF, XMP and IPTC blocks of the file the
  // document came from, for the file it is written to.
  ImageMetadata& metadata() { return metadata_; }
  const ImageMetadata& metadata() const { return metadata_; }

  std::unique_ptr<Document> clone() const;

 private:
  int32_t width_;
  int32_t height_;
  ColorMode mode_;
  int depth_;
  std::string name_;
  std::vector<std::unique_ptr<Layer>> layers_;
  size_t current_ = 0;
  std::optional<std::vector<uint8_t>> selection_;
  ImageMetadata metadata_;
};

// A number that follows everything a file written from the document holds
// of it: its size, mode and depth, and its layers with their names,
// opacities and samples. Equal fingerprints mean an unchanged document but
// for a chance of about one in 2^64; a command tells this way whether
// plug-ins changed its documents without keeping a copy of them.
uint64_t ContentFingerprint(const Document& doc);

// Scales a sample between depths with rounding (255 <-> 32768).
uint32_t To16(uint32_t v8);
uint32_t To8(uint32_t v16);

// Converts the document to another mode and/or depth (colour conversions
// through the colour engine). Selection and layer properties are kept.
std::unique_ptr<Document> ConvertDocument(const Document& doc, ColorMode mode, int depth);

// The layers composited from the bottom up ("normal" blending with each
// layer's opacity and transparency) into one layer; it has a transparency
// plane when the result is not fully opaque everywhere.
std::unique_ptr<Layer> Flatten(const Document& doc);

}  // namespace plughost
