/*
 * Shares numbered pieces of work among threads. ParallelFor lets the caller work alongside the
 * others, while ParallelInOrder has workers produce pieces and the caller deliver them in
 * sequence. Both join their threads before returning and then rethrow the first captured exception
 * in the caller, and both run on the calling thread alone when one worker is enough.
 */
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace plughost {

namespace {

// Zero means no number was set, so WorkerThreads falls back to the processor count.
std::atomic<int> gThreads{0};

// The first exception of a set of threads.
class FirstError {
 public:
  void capture() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    failed_.store(true);
  }
  bool failed() const { return failed_.load(); }
  // Reads error_ without the lock, so it is called only after the threads are joined.
  void rethrow() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr error_;
  std::atomic<bool> failed_{false};
};

// Starts body(w) on threads w = first..last-1; fewer when the system
// refuses more threads (the work is shared out, so it still all gets done).
void StartThreads(std::vector<std::thread>& threads, int first, int last, const std::function<void(int)>& body) {
  threads.reserve(static_cast<size_t>(last - first));
  for (int w = first; w < last; ++w) {
    try {
      threads.emplace_back(body, w);
    } catch (const std::system_error&) {
      break;
    }
  }
}

}  // namespace

int WorkerThreads() {
  const int set = gThreads.load();
  if (set > 0) return set;
  // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed.
  static const int processors = std::max(1u, std::thread::hardware_concurrency());
  return processors;
}

void SetWorkerThreads(int threads) { gThreads.store(std::max(0, threads)); }

void ParallelFor(size_t count, const std::function<void(size_t, int)>& work, int maxThreads) {
  if (count == 0) return;
  const int limit = maxThreads > 0 ? std::min(maxThreads, WorkerThreads()) : WorkerThreads();
  const int threads = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(limit)));
  if (threads == 1) {
    for (size_t i = 0; i < count; ++i) work(i, 0);
    return;
  }
  std::atomic<size_t> next{0};
  FirstError error;
  auto body = [&](int worker) {
    try {
      // The atomic increment gives each index to one worker. After a failure, pieces already
      // running finish but no worker starts another.
      for (size_t i = next++; i < count && !error.failed(); i = next++) work(i, worker);
    } catch (...) {
      error.capture();
    }
  };
  std::vector<std::thread> others;
  StartThreads(others, 1, threads, body);
  // The caller is worker 0, so all pieces get done even if no other thread could be started.
  body(0);
  for (std::thread& t : others) t.join();
  error.rethrow();
}

void ParallelInOrder(size_t count, size_t window, const std::function<void(size_t, int)>& produce,
                     const std::function<void(size_t)>& deliver) {
  if (count == 0) return;
  window = std::max<size_t>(window, 1);
  const int workers = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(WorkerThreads())));
  auto oneByOne = [&] {
    for (size_t i = 0; i < count; ++i) {
      produce(i, 0);
      deliver(i);
    }
  };
  if (workers == 1) return oneByOne();
  // Piece i may be made once piece i - window has been delivered; the
  // caller delivers in order and makes nothing itself.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> ready(count, 0);
  size_t delivered = 0;  // pieces 0..delivered-1 are out
  size_t next = 0;       // the next piece to hand to a worker
  bool stop = false;
  FirstError error;
  auto worker = [&](int w) {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // With window 4 and two pieces delivered, pieces up to index 5 may start; piece 6 waits
        // for the third delivery. This bounds how many finished pieces wait.
        changed.wait(lock, [&] { return stop || next >= count || next < delivered + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      try {
        produce(i, w);
      } catch (...) {
        // Captured here because an exception leaving a thread's function would end the process.
        // Setting stop wakes the caller, which might otherwise wait for a piece that never becomes
        // ready.
        error.capture();
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
        return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      ready[i] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  StartThreads(threads, 0, workers, worker);
  // No thread could be started, so nothing has been produced yet and the caller can do it all.
  if (threads.empty()) return oneByOne();
  try {
    for (size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || ready[i]; });
        if (stop) break;
      }
      // Runs without the lock, so workers can go on producing during a slow delivery.
      deliver(i);
      std::lock_guard<std::mutex> lock(mutex);
      delivered = i + 1;
      changed.notify_all();
    }
  } catch (...) {
    error.capture();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Also releases workers still waiting for the window after deliver threw; without it the joins
    // would never return.
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
  error.rethrow();
}

}  // namespace plughost
