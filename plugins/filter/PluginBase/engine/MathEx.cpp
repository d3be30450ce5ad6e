#include "engine/MathEx.h"

#include <utility>

TARVELLO_NS_BEGIN

void MathEx::QuicksortW(int* keys, int* first, int* second, int from, int to) {
  // Hoare partition around the first key; recurse on the smaller part and
  // loop on the larger one, so that the depth stays logarithmic (a run of
  // ascending keys would otherwise recurse once per key). The parts are
  // disjoint: the order they are sorted in does not change the result.
  while (from < to) {
    const int pivot = keys[from];
    int i = from - 1;
    int j = to + 1;
    for (;;) {
      do {
        --j;
      } while (keys[j] < pivot);
      do {
        ++i;
      } while (keys[i] > pivot);
      if (i >= j) break;
      std::swap(keys[i], keys[j]);
      std::swap(first[i], first[j]);
      std::swap(second[i], second[j]);
    }
    if (j - from < to - (j + 1)) {
      QuicksortW(keys, first, second, from, j);
      from = j + 1;
    } else {
      QuicksortW(keys, first, second, j + 1, to);
      to = j;
    }
  }
}

int MathEx::Ceil(double x) {
  const int whole = static_cast<int>(x);
  return (x - whole > 0.0) ? whole + 1 : whole;
}

CIntArrayEx::~CIntArrayEx() { delete[] m_items; }

void CIntArrayEx::Add(int value) {
  std::lock_guard<std::mutex> lock(m_region);
  if (m_count == m_capacity) {
    const int capacity = m_capacity + m_growthStep;
    int* items = new int[capacity];
    for (int i = 0; i < m_count; ++i) items[i] = m_items[i];
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
  }
  m_items[m_count++] = value;
}

int CIntArrayEx::GetCount() const {
  std::lock_guard<std::mutex> lock(m_region);
  return m_count;
}

int CIntArrayEx::GetCapacity() const {
  std::lock_guard<std::mutex> lock(m_region);
  return m_capacity;
}

int CIntArrayEx::Get(int index) const {
  std::lock_guard<std::mutex> lock(m_region);
  return (index >= 0 && index < m_count) ? m_items[index] : 0;
}

TARVELLO_NS_END
