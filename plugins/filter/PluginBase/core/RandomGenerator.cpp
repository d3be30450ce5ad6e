#include "core/RandomGenerator.h"

#include <algorithm>
#include <array>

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

namespace {

// Polynomials over the integers mod 2^32 modulo z^31 - z^28 - 1, the
// recurrence's own: with the state's values (the oldest first) standing
// for 1, z, ..., z^30, the value m places after the oldest stands for
// z^m, since z^31 = z^28 + 1 as x[n] = x[n - 3] + x[n - 31].
constexpr int kTerms = 31;
using Polynomial = std::array<uint32_t, kTerms>;

Polynomial Multiply(const Polynomial& a, const Polynomial& b) {
  std::array<uint32_t, 2 * kTerms - 1> product{};
  for (int i = 0; i < kTerms; ++i)
    for (int j = 0; j < kTerms; ++j) product[i + j] += a[i] * b[j];
  for (int d = 2 * kTerms - 2; d >= kTerms; --d) {
    product[d - 3] += product[d];
    product[d - kTerms] += product[d];
  }
  Polynomial reduced;
  std::copy(product.begin(), product.begin() + kTerms, reduced.begin());
  return reduced;
}

// Multiplies by z.
Polynomial Shift(const Polynomial& a) {
  Polynomial shifted{};
  for (int i = kTerms - 1; i > 0; --i) shifted[i] = a[i - 1];
  shifted[28] += a[kTerms - 1];
  shifted[0] += a[kTerms - 1];
  return shifted;
}

}  // namespace

void CRandomGenerator::Skip(uint64_t count) {
  // z^count, by squaring.
  Polynomial power{};
  power[0] = 1;
  Polynomial square{};
  square[1] = 1;
  for (uint64_t k = count; k != 0; k >>= 1) {
    if (k & 1) power = Multiply(power, square);
    square = Multiply(square, square);
  }
  uint32_t oldest[kDegree];
  for (int i = 0; i < kDegree; ++i) oldest[i] = static_cast<uint32_t>(m_State[(m_Front + i) % kDegree]);
  // The new state's value j is the one count + j places after the oldest.
  for (int j = 0; j < kDegree; ++j) {
    uint32_t value = 0;
    for (int i = 0; i < kDegree; ++i) value += power[i] * oldest[i];
    m_State[j] = static_cast<int32_t>(value);
    power = Shift(power);
  }
  m_Front = 0;
  m_Rear = kDegree - kSeparation;
}

CRandomGenerator& CRandomGenerator::Shared() {
  static CRandomGenerator generator;
  return generator;
}

TARVELLO_NS_END
