// Memory measurements for the benchmarks: heap allocations counted per
// thread (operator new and, through the linker's --wrap, malloc and calloc
// of the framework's own code) and the process's peak resident size.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made by the calling thread since it started.
uint64_t ThreadAllocations();

// Resets the peak resident size to the current one.
void ResetPeakResident();
// Peak resident size in MiB since the last reset.
double PeakResidentMiB();

}  // namespace bench
