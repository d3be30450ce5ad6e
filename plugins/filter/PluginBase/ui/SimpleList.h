// A list of at most 200 items of one type, held in place: the entry texts
// and numbers of value drop-downs, the bracketing dialog's entries.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

template <class T>
class CSimpleList {
 public:
  static constexpr int kCapacity = 200;

  CSimpleList() : m_capacity(kCapacity), m_count(0), m_items() {}
  virtual ~CSimpleList() = default;
  virtual void Init() {}

  // Copies the item to the end; false (nothing added) when the list is full.
  bool Add(const T* item) {
    if (!item || m_count >= m_capacity) return false;
    m_items[m_count++] = *item;
    return true;
  }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  // Empties the list; the items stay constructed.
  void Clear() { m_count = 0; }
  // The item at an index below the capacity; null outside 0 .. capacity - 1.
  T* Get(int index) { return index >= 0 && index < m_capacity ? &m_items[index] : nullptr; }

 private:
  int m_capacity;
  int m_count;
  T m_items[kCapacity];
};

TARVELLO_NS_END
