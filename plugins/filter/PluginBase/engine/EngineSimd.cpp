/*
 * Decides whether the AVX2 loops run, from a processor check made once and a pin that can change
 * at any time.
 */
#include "engine/EngineSimd.h"

#include <atomic>

TARVELLO_NS_BEGIN

namespace EngineSimd {

namespace {
std::atomic<bool> sPinned{false};
}  // namespace

bool Avx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && !sPinned.load(std::memory_order_relaxed);
}

void PinBaseline(bool pinned) { sPinned.store(pinned, std::memory_order_relaxed); }

}  // namespace EngineSimd

TARVELLO_NS_END
