/*
 * Keeps layered images as planar samples and copies, compares, converts and merges them. A
 * Document owns its layers and creates them with its own size, mode and depth, so they share one
 * grid; each Layer holds its planes one after another in a single PixelMemory block. Conversion
 * goes row by row: samples are decoded to natural units, taken through RGB when the mode changes,
 * and encoded for the new mode and depth. Flattening also works by rows, blending layers from
 * index 0 upwards. Sizes and depths are checked on construction, and the later arithmetic relies
 * on that.
 */
#include "Document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ColorEngine.h"
#include "WorkerThreads.h"
#include "tvsdk/FilterRecord.h"

namespace plughost {

int ColorPlanes(ColorMode mode) { return mode == ColorMode::Grey ? 1 : 3; }

const char* ColorModeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::Grey: return "greyscale";
    case ColorMode::RGB: return "RGB";
    case ColorMode::Lab: return "Lab";
  }
  // Reached just when the value is none of the enumerators, which a cast could produce.
  return "?";
}

int16_t ImageModeNumber(ColorMode mode, int depth) {
  bool deep = depth == 16;
  switch (mode) {
    case ColorMode::Grey: return deep ? kHostModeGrayScale16 : kHostModeGrayScale;
    case ColorMode::RGB: return deep ? kHostModeRGB16 : kHostModeRGB;
    case ColorMode::Lab: return deep ? kHostModeLab16 : kHostModeLab;
  }
  return kHostModeRGB;
}

// Both directions round to nearest, so an 8-bit value survives the trip: 128 becomes 16448 and To8
// gives 128 again. The largest product, 32768 * 255, fits easily in 32 bits.
uint32_t To16(uint32_t v8) { return (v8 * kMax16 + 127) / 255; }
uint32_t To8(uint32_t v16) { return (v16 * 255 + kMax16 / 2) / kMax16; }

// ---------------------------------------------------------- PixelMemory

namespace {

// Copies are shared out in parts of this size.
constexpr size_t kCopyPart = size_t(4) << 20;

}  // namespace

PixelMemory::PixelMemory(size_t bytes) : bytes_(new uint8_t[bytes]), size_(bytes) {}

PixelMemory::~PixelMemory() { release(); }

// Leaves the object empty as well as freeing the block, so releasing twice does no harm and move
// assignment can swap into it.
void PixelMemory::release() noexcept {
  delete[] bytes_;
  bytes_ = nullptr;
  size_ = 0;
}

// The delegated constructor allocates first; the parts are then copied independently of each
// other. The count is rounded up and the last part cut short: 10 MiB gives parts of 4, 4 and 2
// MiB, and an empty block gives none.
PixelMemory::PixelMemory(const PixelMemory& other) : PixelMemory(other.size_) {
  ParallelFor((size_ + kCopyPart - 1) / kCopyPart, [&](size_t i, int) {
    const size_t at = i * kCopyPart;
    std::memcpy(bytes_ + at, other.bytes_ + at, std::min(kCopyPart, size_ - at));
  });
}

PixelMemory& PixelMemory::operator=(const PixelMemory& other) {
  // The copy is complete before the old block is freed, so a failed allocation leaves this object
  // as it was.
  if (this != &other) *this = PixelMemory(other);
  return *this;
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
  other.bytes_ = nullptr;
  other.size_ = 0;
}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  if (this != &other) {
    // After the release this object is empty, so the swaps hand it the other's block and leave the
    // other empty.
    release();
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
  }
  return *this;
}

bool PixelMemory::operator==(const PixelMemory& other) const {
  // The size test keeps memcmp from being given the null pointer of a moved-from block.
  return size_ == other.size_ && (size_ == 0 || std::memcmp(bytes_, other.bytes_, size_) == 0);
}

// ---------------------------------------------------------------- Layer

namespace {

// Runs in Layer's initialiser list, so a bad size or depth throws before any pixel memory is
// taken. The factors are widened first because the product can far exceed 32 bits: 300000 x 300000
// samples are already 9 * 10^10.
size_t CheckedLayerBytes(int32_t width, int32_t height, int depth, int planes) {
  if (width <= 0 || height <= 0 || width > kMaxDocumentSide || height > kMaxDocumentSide)
    throw std::invalid_argument("layer size out of range");
  if (depth != 8 && depth != 16) throw std::invalid_argument("depth must be 8 or 16");
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(planes) *
         (depth == 16 ? 2 : 1);
}

// Sets every sample of one plane to the largest value (opaque).
void FillOpaque(uint8_t* plane, size_t samples, int depth) {
  // The largest 16-bit sample, 32768, is 0x8000; its two bytes differ, so memset could not write
  // it.
  if (depth == 16)
    std::fill_n(reinterpret_cast<uint16_t*>(plane), samples, static_cast<uint16_t>(kMax16));
  else
    std::memset(plane, 255, samples);
}

}  // namespace

Layer::Layer(std::string name, int32_t width, int32_t height, int depth, int colorPlanes, bool transparency,
             LayerFill fill)
    : name_(std::move(name)), width_(width), height_(height), depth_(depth), colorPlanes_(colorPlanes),
      transparency_(transparency),
      data_(CheckedLayerBytes(width, height, depth, colorPlanes + (transparency ? 1 : 0))) {
  // The transparency plane stays unwritten here too, so the caller has to store its samples as
  // well before anything reads them.
  if (fill == LayerFill::Unwritten) return;
  std::memset(data_.data(), 0, static_cast<size_t>(colorPlanes_) * planeBytes());
  if (transparency_) FillOpaque(row(colorPlanes_, 0), planeSamples(), depth_);
}

void Layer::setOpacity(int percent) { opacity_ = std::clamp(percent, 0, 100); }

void Layer::setTransparency(bool on) {
  // Without this return, switching on a plane that exists already would reset its samples to
  // opaque.
  if (on == transparency_) return;
  const size_t colourBytes = static_cast<size_t>(colorPlanes_) * planeBytes();
  PixelMemory resized(colourBytes + (on ? planeBytes() : 0));
  // The colour planes come first in the block, so one copy of its front keeps them whether the
  // last plane is being added or dropped.
  std::memcpy(resized.data(), data_.data(), colourBytes);
  data_ = std::move(resized);
  transparency_ = on;
  // Must follow the move into data_: the old block had no room for this plane.
  if (on) FillOpaque(row(colorPlanes_, 0), planeSamples(), depth_);
}

// Compares the shape as well as the bytes, since a 2 x 3 and a 3 x 2 layer can hold the same
// bytes. Name and opacity don't count.
bool Layer::samePixels(const Layer& other) const {
  return width_ == other.width_ && height_ == other.height_ && depth_ == other.depth_ &&
         colorPlanes_ == other.colorPlanes_ && transparency_ == other.transparency_ && data_ == other.data_;
}

// ------------------------------------------------------------- Document

Document::Document(int32_t width, int32_t height, ColorMode mode, int depth)
    : width_(width), height_(height), mode_(mode), depth_(depth) {
  if (width <= 0 || height <= 0 || width > kMaxDocumentSide || height > kMaxDocumentSide)
    throw std::invalid_argument("document size out of range");
  if (depth != 8 && depth != 16) throw std::invalid_argument("depth must be 8 or 16");
}

// Layers are held by pointer, so the returned reference stays valid when later additions make the
// vector grow; it ends when the layer is removed.
Layer& Document::addLayer(std::string name, bool transparency, LayerFill fill) {
  layers_.push_back(
      std::make_unique<Layer>(std::move(name), width_, height_, depth_, ColorPlanes(mode_), transparency, fill));
  current_ = layers_.size() - 1;
  return *layers_.back();
}

size_t Document::duplicateLayer(size_t i, std::string name) {
  // An index out of range throws here, before the document is changed.
  const Layer& src = layer(i);
  auto copy = std::make_unique<Layer>(src);
  copy->setName(std::move(name));
  layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copy));
  current_ = i + 1;
  return i + 1;
}

void Document::removeLayer(size_t i) {
  if (i >= layers_.size()) throw std::out_of_range("no such layer");
  layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(i));
  // With layer 2 current, removing layer 0 moves the index to 1, which is the same layer. Removing
  // the current bottom layer leaves 0, also when no layer remains, so check layerCount() before
  // using the index.
  if (current_ > i || (current_ == i && current_ > 0)) --current_;
}

void Document::setCurrentLayer(size_t i) {
  if (i >= layers_.size()) throw std::out_of_range("no such layer");
  current_ = i;
}

void Document::setSelection(std::vector<uint8_t> mask) {
  if (mask.size() != static_cast<size_t>(width_) * height_) throw std::invalid_argument("selection size mismatch");
  selection_ = std::move(mask);
}

HostRect32 Document::selectionBounds() const {
  HostRect32 all{0, 0, width_, height_};
  if (!selection_) return all;
  // The box starts inside out, so the first selected pixel sets all four sides. Right and bottom
  // are exclusive: pixel (3, 2) alone gives left 3, top 2, right 4, bottom 3.
  int32_t l = width_, t = height_, r = 0, b = 0;
  const uint8_t* m = selection_->data();
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = m + static_cast<size_t>(y) * width_;
    for (int32_t x = 0; x < width_; ++x) {
      if (row[x]) {
        l = std::min(l, x);
        r = std::max(r, x + 1);
        t = std::min(t, y);
        b = std::max(b, y + 1);
      }
    }
  }
  // A mask with nothing selected gives an empty box, whereas having no mask gives the whole
  // document.
  if (r <= l) return HostRect32{0, 0, 0, 0};
  return HostRect32{l, t, r, b};
}

namespace {

// One step of the fingerprint: the word mixed into the state so that every
// bit of it reaches every bit of the state.
uint64_t MixWord(uint64_t state, uint64_t word) {
  // Multiplying by an odd constant, rotating and xor-shifting can each be undone, so from the same
  // state two different words always lead to different states.
  state ^= word * 0x9E3779B97F4A7C15ull;
  state = (state << 27 | state >> 37) * 0xBF58476D1CE4E5B9ull;
  return state ^ (state >> 31);
}

uint64_t MixBytes(uint64_t state, const uint8_t* bytes, size_t count) {
  // Four lanes, so that the multiplications of neighbouring words overlap.
  uint64_t lane[4] = {state, state ^ 1, state ^ 2, state ^ 3};
  size_t i = 0;
  for (; i + 32 <= count; i += 32)
    for (int l = 0; l < 4; ++l) {
      uint64_t word;
      // memcpy reads the word without needing an aligned address, which a layer name's bytes need
      // not have.
      std::memcpy(&word, bytes + i + 8 * l, 8);
      lane[l] = MixWord(lane[l], word);
    }
  uint64_t tail = 0;
  for (size_t shift = 0; i < count; ++i, shift += 8) {
    // Up to 31 bytes are left over. A full tail word goes into lane 0 when the next byte arrives,
    // before a shift by 64, which would be undefined. With 20 bytes left, two words are mixed here
    // and four bytes stay in the tail.
    if (shift == 64) {
      lane[0] = MixWord(lane[0], tail);
      tail = 0;
      shift = 0;
    }
    tail |= static_cast<uint64_t>(bytes[i]) << shift;
  }
  // The count separates inputs that differ just in trailing zero bytes, which would leave the same
  // tail.
  uint64_t out = MixWord(state, count);
  for (uint64_t l : lane) out = MixWord(out, l);
  return MixWord(out, tail);
}

}  // namespace

// Each value is mixed into the result of those before it, so the order of layers matters. The
// document's name, selection, current layer and metadata are not included.
uint64_t ContentFingerprint(const Document& doc) {
  uint64_t h = MixWord(0, static_cast<uint64_t>(doc.width()) << 32 | static_cast<uint32_t>(doc.height()));
  h = MixWord(h, static_cast<uint64_t>(ImageModeNumber(doc.mode(), doc.depth())) << 8 | doc.depth());
  h = MixWord(h, doc.layerCount());
  for (size_t i = 0; i < doc.layerCount(); ++i) {
    const Layer& l = doc.layer(i);
    h = MixBytes(h, reinterpret_cast<const uint8_t*>(l.name().data()), l.name().size());
    h = MixWord(h, static_cast<uint64_t>(l.opacity()) << 1 | (l.hasTransparency() ? 1 : 0));
    // Planes lie back to back, so one run from the start of plane 0 covers the colours and any
    // transparency.
    h = MixBytes(h, l.row(0, 0), static_cast<size_t>(l.planeCount()) * l.planeBytes());
  }
  return h;
}

// Copies the layers themselves, not the pointers, so changes to either document don't reach the
// other.
std::unique_ptr<Document> Document::clone() const {
  auto d = std::make_unique<Document>(width_, height_, mode_, depth_);
  d->name_ = name_;
  for (const auto& l : layers_) d->layers_.push_back(std::make_unique<Layer>(*l));
  d->current_ = current_;
  d->selection_ = selection_;
  d->metadata_ = metadata_;
  return d;
}

// ------------------------------------------------------------ conversion

namespace {

// A pixel's colour in natural units: grey and RGB 0..1, Lab L* a* b*.
void DecodePixel(ColorMode mode, int depth, const uint32_t* in, double* out) {
  double full = depth == 16 ? kMax16 : 255.0;
  switch (mode) {
    case ColorMode::Grey: out[0] = in[0] / full; break;
    case ColorMode::RGB:
      for (int i = 0; i < 3; ++i) out[i] = in[i] / full;
      break;
    case ColorMode::Lab:
      out[0] = in[0] * 100.0 / full;
      if (depth == 16) {
        // 16-bit a* and b* have 128 steps per unit: 0 is -128, 16384 is 0 and 32768 is +128. The
        // 8-bit form has one step per unit with 0 at 128.
        out[1] = in[1] / 128.0 - 128.0;
        out[2] = in[2] / 128.0 - 128.0;
      } else {
        out[1] = static_cast<double>(in[1]) - 128.0;
        out[2] = static_cast<double>(in[2]) - 128.0;
      }
      break;
  }
}

uint32_t RoundClamp(double v, uint32_t max) {
  double r = std::floor(v + 0.5);
  // Written as a negated test so that NaN ends here along with negatives; converting either to
  // unsigned would be undefined.
  if (!(r > 0)) return 0;
  return r > max ? max : static_cast<uint32_t>(r);
}

void EncodePixel(ColorMode mode, int depth, const double* in, uint32_t* out) {
  uint32_t max = depth == 16 ? kMax16 : 255;
  double full = max;
  switch (mode) {
    case ColorMode::Grey: out[0] = RoundClamp(in[0] * full, max); break;
    case ColorMode::RGB:
      for (int i = 0; i < 3; ++i) out[i] = RoundClamp(in[i] * full, max);
      break;
    case ColorMode::Lab:
      out[0] = RoundClamp(in[0] * full / 100.0, max);
      if (depth == 16) {
        out[1] = RoundClamp((in[1] + 128.0) * 128.0, max);
        out[2] = RoundClamp((in[2] + 128.0) * 128.0, max);
      } else {
        // The 8-bit range ends at +127, so an a* of 128 gives 256 and is clamped to 255.
        out[1] = RoundClamp(in[1] + 128.0, max);
        out[2] = RoundClamp(in[2] + 128.0, max);
      }
      break;
  }
}

// The weights add up to 1, so a grey turned into equal R, G and B comes back as the same grey.
double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Converts `count` decoded colours (three doubles each, unused ones ignored)
// from one mode to another, in place.
void ConvertNatural(ColorMode from, ColorMode to, double* c, size_t count, const IccProfile* profile) {
  // A change of depth alone skips the conversion and so avoids rounding through float.
  if (from == to) return;
  std::vector<float> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    double* p = c + 3 * i;
    if (from == ColorMode::Grey) {
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<float>(p[0]);
    } else if (from == ColorMode::RGB) {
      for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<float>(p[k]);
    }
  }
  // For Lab input the loop above stored nothing; this call fills rgb. RGB is the common middle
  // step, so grey to Lab also passes through it.
  if (from == ColorMode::Lab) LabToRgb(c, rgb.data(), count, profile);
  if (to == ColorMode::Lab) {
    RgbToLab(rgb.data(), c, count, profile);
  } else if (to == ColorMode::RGB) {
    for (size_t i = 0; i < 3 * count; ++i) c[i] = rgb[i];
  } else {
    // Only the first of the three slots is set for grey, and EncodePixel reads just that one.
    for (size_t i = 0; i < count; ++i) c[3 * i] = Luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
}

}  // namespace

std::unique_ptr<Document> ConvertDocument(const Document& doc, ColorMode mode, int depth) {
  if (mode == doc.mode() && depth == doc.depth()) return doc.clone();
  auto out = std::make_unique<Document>(doc.width(), doc.height(), mode, depth);
  out->setName(doc.name());
  out->metadata() = doc.metadata();
  const int32_t w = doc.width(), h = doc.height();
  const int inPlanes = ColorPlanes(doc.mode()), outPlanes = ColorPlanes(mode);
  std::vector<double> buf(static_cast<size_t>(w) * 3);
  for (size_t li = 0; li < doc.layerCount(); ++li) {
    const Layer& src = doc.layer(li);
    Layer& dst = out->addLayer(src.name(), src.hasTransparency());
    dst.setOpacity(src.opacity());
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t in[3] = {0, 0, 0};
        for (int p = 0; p < inPlanes; ++p) in[p] = src.sample(p, x, y);
        DecodePixel(doc.mode(), doc.depth(), in, &buf[3 * static_cast<size_t>(x)]);
      }
      // A whole row is converted per call, with the source document's profile, before any of it is
      // encoded.
      ConvertNatural(doc.mode(), mode, buf.data(), static_cast<size_t>(w), &doc.metadata().icc);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t o[3];
        EncodePixel(mode, depth, &buf[3 * static_cast<size_t>(x)], o);
        for (int p = 0; p < outPlanes; ++p) dst.setSample(p, x, y, o[p]);
        if (src.hasTransparency()) {
          // Transparency bypasses the colour conversion and is at most rescaled. Its plane number
          // follows the colour planes, so from RGB to grey it moves from plane 3 to plane 1.
          uint32_t a = src.sample(inPlanes, x, y);
          if (depth != doc.depth()) a = depth == 16 ? To16(a) : To8(a);
          dst.setSample(outPlanes, x, y, a);
        }
      }
    }
  }
  // addLayer made each new layer current in turn, so the source's choice is restored last. Without
  // layers setCurrentLayer would throw.
  if (doc.layerCount()) out->setCurrentLayer(doc.currentLayer());
  if (doc.hasSelection()) out->setSelection(doc.selection());
  return out;
}

std::unique_ptr<Layer> Flatten(const Document& doc) {
  if (doc.layerCount() == 0) throw std::invalid_argument("document has no layers");
  // A single layer at full opacity is copied unchanged, keeping its own name and avoiding any
  // rounding.
  if (doc.layerCount() == 1 && doc.layer(0).opacity() == 100) return std::make_unique<Layer>(doc.layer(0));
  const int32_t w = doc.width(), h = doc.height();
  const int planes = ColorPlanes(doc.mode());
  const uint32_t imax = doc.depth() == 16 ? kMax16 : 255;
  const double max = imax;
  auto out = std::make_unique<Layer>("Flattened", w, h, doc.depth(), planes, true);
  bool opaque = true;
  // One row at a time, so the work memory stays small for large documents.
  std::vector<double> color(static_cast<size_t>(w) * planes);
  std::vector<double> alpha(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    std::fill(color.begin(), color.end(), 0.0);
    std::fill(alpha.begin(), alpha.end(), 0.0);
    for (size_t li = 0; li < doc.layerCount(); ++li) {
      const Layer& l = doc.layer(li);
      const double op = l.opacity() / 100.0;
      for (int32_t x = 0; x < w; ++x) {
        double a = (l.hasTransparency() ? l.sample(planes, x, y) / max : 1.0) * op;
        double A = alpha[x];
        // Colours are kept unmultiplied, hence the division by outA below. White at half opacity
        // over opaque black gives outA = 0.5 + 1 * 0.5 = 1 and colour 255 * 0.5 / 1 = 127.5,
        // stored as 128.
        double outA = a + A * (1.0 - a);
        // Where nothing has any coverage yet, dividing by outA would be a division by zero; the
        // pixel keeps its zeros.
        if (outA <= 0.0) continue;
        for (int p = 0; p < planes; ++p) {
          double& c = color[static_cast<size_t>(x) * planes + p];
          c = (l.sample(p, x, y) * a + c * A * (1.0 - a)) / outA;
        }
        alpha[x] = outA;
      }
    }
    for (int32_t x = 0; x < w; ++x) {
      for (int p = 0; p < planes; ++p) out->setSample(p, x, y, RoundClamp(color[static_cast<size_t>(x) * planes + p], imax));
      uint32_t a = RoundClamp(alpha[x] * max, imax);
      // Tests the rounded sample, so a tiny floating-point shortfall from full opacity doesn't
      // keep the transparency plane.
      if (a != imax) opaque = false;
      out->setSample(planes, x, y, a);
    }
  }
  if (opaque) out->setTransparency(false);
  return out;
}

}  // namespace plughost
