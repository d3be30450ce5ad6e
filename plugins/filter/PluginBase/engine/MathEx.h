// Small numeric helpers of the engine: a descending quicksort that keeps two
// companion arrays aligned with its keys, a ceiling for double sizes, the
// rounding of the engine's means, and the lock-guarded integer array the
// noise profiler keeps in its tile records.
#pragma once

#include <mutex>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class MathEx {
 public:
  // Sorts keys[from..to] (both inclusive) into descending order; every
  // exchange is applied to first[] and second[] at the same indices.
  static void QuicksortW(int* keys, int* first, int* second, int from, int to);

  // Integer part of x (toward zero), plus 1 when a positive fraction is left.
  static int Ceil(double x);

  // q / 4 (flooring), rounded up only when the remainder is three quarters:
  // the engine's means are (4 sum) / count taken through this.
  template <typename T>
  static T QuarterRound(T q) {
    return (q & 3) == 3 ? (q >> 2) + 1 : (q >> 2);
  }
};

// Growable int array guarded by a lock. The profiler only constructs and
// destroys these; the accessors are here for completeness.
class CIntArrayEx {
 public:
  CIntArrayEx() = default;
  ~CIntArrayEx();
  CIntArrayEx(const CIntArrayEx&) = delete;
  CIntArrayEx& operator=(const CIntArrayEx&) = delete;

  void Add(int value);
  int GetCount() const;
  int GetCapacity() const;
  int GetGrowthStep() const { return m_growthStep; }
  // Bounds-checked read; 0 for an index outside the array.
  int Get(int index) const;

 private:
  int m_growthStep = 1000;
  int m_capacity = 0;
  int m_count = 0;
  int* m_items = nullptr;
  mutable std::mutex m_region;
};

TARVELLO_NS_END
