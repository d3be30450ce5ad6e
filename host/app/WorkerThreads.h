// Worker threads for the host's bulk pixel work: image files read and
// written in strips or bands side by side, large pixel copies. The results
// never depend on the number of threads: every piece of work is cut the
// same way and lands in its own place.
#pragma once

#include <cstddef>
#include <functional>

namespace plughost {

// Threads that bulk work may use: every processor, or the number set last
// (tests use 1 and odd numbers to show that the bytes stay the same).
int WorkerThreads();
// 0 goes back to every processor.
void SetWorkerThreads(int threads);

// Calls work(i, worker) for every i in 0..count-1, on up to WorkerThreads()
// threads (and at most maxThreads when that is above 0; the caller is one of
// them); worker is 0..threads-1 and lets a piece of work use scratch memory
// of its thread. Returns when every call has returned. When calls throw,
// the remaining ones are skipped and the first exception is rethrown here.
void ParallelFor(size_t count, const std::function<void(size_t i, int worker)>& work, int maxThreads = 0);

// Like ParallelFor, but `deliver(i)` is called on the calling thread for
// i = 0, 1, 2, ... in order, each as soon as produce(i) has returned: file
// pieces made side by side and written one after the other. At most `window`
// pieces are made ahead of the one being delivered, so their memory stays
// bounded. produce(i, worker) runs on the worker threads (on the calling
// thread too when there is one thread).
void ParallelInOrder(size_t count, size_t window, const std::function<void(size_t i, int worker)>& produce,
                     const std::function<void(size_t i)>& deliver);

}  // namespace plughost
