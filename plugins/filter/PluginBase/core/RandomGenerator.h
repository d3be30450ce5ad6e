// A private pseudo-random generator that yields exactly the numbers of the
// C library's random()/srandom() (the additive feedback generator of degree
// 31 with separation 3), without sharing the host process's random state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CRandomGenerator {
 public:
  // Starts as the C library does before any srandom call (seed 1).
  CRandomGenerator();
  explicit CRandomGenerator(unsigned int seed);

  // srandom(seed): seed 0 counts as 1.
  void Seed(unsigned int seed);
  // random(): the next number in 0 .. 2^31 - 1.
  long Next();
  // The next `count` numbers at once, as Next would give them one by one.
  void Generate(int32_t* out, size_t count);
  // Passes over the next `count` numbers as `count` calls of Next would, in
  // a time that grows with the logarithm of count: parts of one sequence
  // can then be drawn side by side.
  void Skip(uint64_t count);

  // The framework's shared generator (main thread only), used where the C
  // library's random() would be: preview identifiers.
  static CRandomGenerator& Shared();

 private:
  static constexpr int kDegree = 31;
  static constexpr int kSeparation = 3;
  int32_t m_State[kDegree];
  int m_Front;
  int m_Rear;
};

TARVELLO_NS_END
