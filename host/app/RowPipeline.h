// Rows a decoder makes, stored on a thread of their own while the decoder
// goes on: the decoder fills one buffer of a small ring while the rows of
// the buffers it handed over before are stored (split into a layer's
// planes, where the layer's fresh memory is met for the first time). The
// rows are stored in the order they were handed over, each exactly as the
// decoder made it, so the layer is the same as when the decoder stores
// them itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plughost {

class RowPipeline {
 public:
  // Stores the rows of a buffer (first row y, n rows); throws nothing.
  using Store = std::function<void(const uint8_t* rows, uint32_t y, uint32_t n)>;

  // `buffers` buffers of `bytes` each. Without a thread of its own (the
  // system refuses one) the rows are stored when handed over.
  RowPipeline(size_t bytes, int buffers, Store store);
  // Stores what was handed over and ends the thread.
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // A buffer to fill, once one is free. A buffer taken and never handed
  // over is lost to the ring (a decoder that stops half-way).
  uint8_t* take();
  // Rows y..y+n-1 are in `buffer`, to be stored.
  void hand(uint8_t* buffer, uint32_t y, uint32_t n);
  // Returns once every row handed over is stored.
  void finish();

 private:
  struct Filled {
    uint8_t* buffer;
    uint32_t y, n;
  };
  void run();

  Store store_;
  std::vector<std::vector<uint8_t>> storage_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t*> free_;
  std::deque<Filled> filled_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace plughost
