// The engine's hot row loops are compiled twice: for the x86-64 baseline
// (SSE2) and for processors with AVX2, where the compiler's vectorised
// loops take eight 32-bit samples at a time. Both copies compute the same
// integers bit for bit; which one runs is decided once per process from the
// processor, and tests can pin the baseline to check that it gives the
// same results.
//
// A step hands its loop to EngineSimd::Run as a lambda marked
// ENGINE_ROW_LOOP; the lambda is inlined into both copies.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

namespace EngineSimd {

// True when the AVX2 copies run: the processor has AVX2 and the baseline
// is not pinned.
bool Avx2();

// Pins the baseline copies (true) or lets the processor decide (false).
void PinBaseline(bool pinned);

template <class Loop>
__attribute__((target("avx2"))) void RunAvx2(const Loop& loop) {
  loop();
}

template <class Loop>
void RunBaseline(const Loop& loop) {
  loop();
}

template <class Loop>
inline void Run(const Loop& loop) {
  if (Avx2()) {
    RunAvx2(loop);
  } else {
    RunBaseline(loop);
  }
}

// a when c holds, else b, without a branch: per-sample choices written
// this way let the compiler vectorise the loop around them (chains of
// conditional expressions on one value are turned into branches).
inline int Select(bool c, int a, int b) { return b ^ ((a ^ b) & -static_cast<int>(c)); }

}  // namespace EngineSimd

#define ENGINE_ROW_LOOP __attribute__((always_inline))

TARVELLO_NS_END
