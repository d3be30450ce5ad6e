/*
 * Counts heap allocations in one per-thread counter, raised by the replaced global operator new
 * and the malloc and calloc wrappers, and reads the peak resident size from Linux's /proc. Nothing
 * resets the counter, so a measurement is the difference of two readings.
 */
#include "BenchMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
thread_local uint64_t t_allocations = 0;
}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);

void* __wrap_malloc(size_t size) {
  ++t_allocations;
  return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
  ++t_allocations;
  return __real_calloc(count, size);
}
}

// Calls __real_malloc so that __wrap_malloc doesn't count the same allocation again. Size 0
// becomes 1 because malloc(0) may return null, which would throw here.
void* operator new(size_t size) {
  ++t_allocations;
  if (void* p = __real_malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return __real_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace bench {

uint64_t ThreadAllocations() { return t_allocations; }

void ResetPeakResident() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    // Writing 5 sets the kernel's VmHWM back to the current resident size.
    std::fputs("5", f);
    std::fclose(f);
  }
}

double PeakResidentMiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0.0;
  char line[256];
  double kib = 0.0;
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    // atof skips the blanks and stops at the unit: "VmHWM: 2048 kB" gives 2048, returned as 2.0.
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  }
  std::fclose(f);
  return kib / 1024.0;
}

}  // namespace bench
