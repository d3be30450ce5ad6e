#include "core/RandomGenerator.h"

TARVELLO_NS_BEGIN

CRandomGenerator::CRandomGenerator() { Seed(1); }

CRandomGenerator::CRandomGenerator(unsigned int seed) { Seed(seed); }

void CRandomGenerator::Seed(unsigned int seed) {
  if (seed == 0) seed = 1;
  m_State[0] = static_cast<int32_t>(seed);
  // The seed is taken as a signed 32-bit number, as the C library does.
  int32_t word = static_cast<int32_t>(seed);
  for (int i = 1; i < kDegree; ++i) {
    // word = (16807 * word) % 2147483647 without overflow (Schrage).
    const int64_t hi = word / 127773;
    const int64_t lo = word % 127773;
    word = static_cast<int32_t>(16807 * lo - 2836 * hi);
    if (word < 0) word += 2147483647;
    m_State[i] = word;
  }
  m_Front = kSeparation;
  m_Rear = 0;
  for (int i = 0; i < 10 * kDegree; ++i) Next();
}

long CRandomGenerator::Next() {
  const uint32_t sum = static_cast<uint32_t>(m_State[m_Front]) + static_cast<uint32_t>(m_State[m_Rear]);
  m_State[m_Front] = static_cast<int32_t>(sum);
  const long result = static_cast<long>(sum >> 1);
  if (++m_Front >= kDegree) m_Front = 0;
  if (++m_Rear >= kDegree) m_Rear = 0;
  return result;
}

CRandomGenerator& CRandomGenerator::Shared() {
  static CRandomGenerator generator;
  return generator;
}

TARVELLO_NS_END
