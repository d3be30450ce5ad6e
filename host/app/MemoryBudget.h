// Weighing a run's memory before its image is read: a small file can
// declare an image of billions of pixels, and a run that starts on more than
// the machine can hold ends in the system killing it (or every other
// program) instead of in a message.
//
// What a run needs is reckoned from the sizes the image file declares: its
// pixels as plughost holds them (every layer), the converted copy when the
// run converts it, the copy of the filtered layer the filter reads its input
// from, and the filter's own working memory, which its manifest gives in
// bytes per pixel of an 8-bit RGB image (MemoryPerPixel; more samples need
// proportionally more). What the machine can give is the least of the
// system's available memory (MemAvailable), the room left under the limit
// of the control group plughost runs in, and TARVELLO_MEMORY_LIMIT when that
// is set (bytes, or with K, M or G), for runs that share a machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Document.h"

namespace plughost {

struct AvailableMemory {
  uint64_t bytes = UINT64_MAX;  // UINT64_MAX: no bound could be read
  std::string bound;            // what gives it, for messages
};

// The memory a run can use now.
AvailableMemory MeasureAvailableMemory();

// "1.4 GB", "512 MB": bytes in decimal units, for messages.
std::string MemoryAmount(uint64_t bytes);

// What a run will do with the image besides holding it.
struct RunMemory {
  std::string filter;                 // "" when no filter runs (info, selections)
  double workingBytesPerPixel = 0;    // the filter's, for 8-bit RGB
  int32_t maxImageSide = 0;           // the largest side the filters take; 0: any
  std::string maxImageSideFilter;     // the filter that takes no larger one
  std::optional<ColorMode> convertTo; // converted before filtering
  std::optional<int> convertDepth;
};

// The budget of one image read: readers call reserveLayer for every layer
// before they allocate it, and reserveBuffer for every large buffer of
// their own (the file's bytes, strips and tiles, a decoder's coefficients),
// so that a small file that makes a reader allocate far more than its
// pixels is refused too.
class ReadBudget {
 public:
  ReadBudget(const RunMemory* run, AvailableMemory available);

  // Throws HostFailure(kExitModeRefused) when the filter takes no image of
  // that size, or HostFailure(kExitInput) naming the memory the run would
  // need when that is more than is available.
  void reserveLayer(const std::string& path, uint64_t width, uint64_t height, ColorMode mode, bool transparency,
                    int depth);

  // A buffer the reader holds while it reads, beside the layers reserved so
  // far. Throws HostFailure(kExitInput) naming the memory reading needs when
  // that is more than is available; releaseBuffer gives it back once the
  // reader has freed it.
  void reserveBuffer(const std::string& path, uint64_t bytes);
  void releaseBuffer(uint64_t bytes);
  // The bytes of buffers that still fit beside the layers and buffers
  // reserved so far.
  uint64_t bufferRoom() const;

 private:
  const RunMemory* run_;
  AvailableMemory available_;
  uint64_t layersBytes_ = 0;     // the layers reserved so far
  uint64_t convertedBytes_ = 0;  // their converted copies
  uint64_t buffersBytes_ = 0;    // the readers' buffers held now
};

// A reader's buffer reserved in the budget for as long as it lives.
class BufferReservation {
 public:
  BufferReservation(ReadBudget& budget, const std::string& path, uint64_t bytes) : budget_(budget), bytes_(bytes) {
    budget_.reserveBuffer(path, bytes_);
  }
  ~BufferReservation() { budget_.releaseBuffer(bytes_); }
  BufferReservation(const BufferReservation&) = delete;
  BufferReservation& operator=(const BufferReservation&) = delete;

 private:
  ReadBudget& budget_;
  uint64_t bytes_;
};

}  // namespace plughost
