/*
 * Passes row buffers between a decoder and a storing thread: take() gives a free buffer, hand()
 * queues it, run() stores it and frees it again. One mutex guards both lists and done_, and one
 * condition variable serves both waits.
 */
#include "RowPipeline.h"

#include <system_error>
#include <utility>

namespace plughost {

RowPipeline::RowPipeline(size_t bytes, int buffers, Store store) : store_(std::move(store)) {
  storage_.resize(static_cast<size_t>(buffers < 1 ? 1 : buffers));
  for (std::vector<uint8_t>& b : storage_) {
    b.resize(bytes);
    free_.push_back(b.data());
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Stored on the decoder's thread, as handed over.
  }
}

RowPipeline::~RowPipeline() { finish(); }

uint8_t* RowPipeline::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !free_.empty(); });
  uint8_t* buffer = free_.back();
  free_.pop_back();
  return buffer;
}

void RowPipeline::hand(uint8_t* buffer, uint32_t y, uint32_t n) {
  // Also true after finish(), so rows handed over later are stored on the caller's thread.
  if (!thread_.joinable()) {
    store_(buffer, y, n);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filled_.push_back({buffer, y, n});
  }
  changed_.notify_all();
}

void RowPipeline::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RowPipeline::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ || !filled_.empty(); });
    // Testing the queue rather than done_ drains what was handed over before the thread ends.
    if (filled_.empty()) return;  // done, and everything stored
    const Filled f = filled_.front();
    filled_.pop_front();
    // Storing without the lock lets the decoder take and hand over buffers meanwhile.
    lock.unlock();
    store_(f.buffer, f.y, f.n);
    lock.lock();
    free_.push_back(f.buffer);
    changed_.notify_all();
  }
}

}  // namespace plughost
