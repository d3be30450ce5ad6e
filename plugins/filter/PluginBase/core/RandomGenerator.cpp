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

void CRandomGenerator::Generate(int32_t* out, size_t count) {
  // The sequence is x[n] = x[n - 31] + x[n - 3] (mod 2^32), each number
  // x[n] >> 1. The state holds the last 31 values, the oldest at the front:
  // unrolled into a line, the recurrence runs without wrapping indices.
  constexpr size_t kChunk = 4096;
  uint32_t line[kDegree + kChunk];
  for (int i = 0; i < kDegree; ++i) line[i] = static_cast<uint32_t>(m_State[(m_Front + i) % kDegree]);
  while (count > 0) {
    const size_t n = count < kChunk ? count : kChunk;
    for (size_t k = 0; k < n; ++k) {
      const uint32_t v = line[k] + line[k + kDegree - kSeparation];
      line[k + kDegree] = v;
      out[k] = static_cast<int32_t>(v >> 1);
    }
    for (int i = 0; i < kDegree; ++i) line[i] = line[n + i];
    out += n;
    count -= n;
  }
  for (int i = 0; i < kDegree; ++i) m_State[i] = static_cast<int32_t>(line[i]);
  m_Front = 0;
  m_Rear = kDegree - kSeparation;
}

CRandomGenerator& CRandomGenerator::Shared() {
  static CRandomGenerator generator;
  return generator;
}

TARVELLO_NS_END
