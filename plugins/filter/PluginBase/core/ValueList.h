// Lists of values. TValueList keeps its elements by value in insertion order
// and finds them by value key (first match). CValueDataList (stored values
// with a list identifier) is what presets, previews, history states and
// scheduler entries are; CValueList (full values with definitions) holds the
// current parameters of a run and the preferences.
#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

template <class T>
class TValueList {
 public:
  std::vector<T>& GetValues() { return m_Values; }
  const std::vector<T>& GetValues() const { return m_Values; }

  // The first element with that key, or null. The address stays valid until
  // the list changes length.
  T* GetByKey(long key) {
    for (T& value : m_Values)
      if (value.GetValueKey() == key) return &value;
    return nullptr;
  }

  // Appends a copy (for a list of CValueData, the data part of v).
  template <class U>
    requires std::derived_from<U, T>
  void Add(const U& v) {
    m_Values.push_back(T(static_cast<const T&>(v)));
  }

  // Replaces the list by one element made from each source element, in order.
  template <class U>
    requires std::derived_from<U, T>
  void FillFrom(TValueList<U>* source) {
    m_Values.clear();
    if (!source) return;
    m_Values.reserve(source->GetValues().size());
    for (U& v : source->GetValues()) m_Values.push_back(T(static_cast<const T&>(v)));
  }

  // Each own element takes the data of the source's element with its key;
  // the length does not change.
  template <class U>
  void UpdateFrom(TValueList<U>* source) {
    if (!source) return;
    for (T& value : m_Values)
      if (U* found = source->GetByKey(value.GetValueKey())) value.CopyDataFrom(found);
  }

  // Appends, as second holds it, every element of second whose stored state
  // differs from first's element of the same key (keys only in one list are
  // skipped). The list is not cleared first.
  template <class U>
    requires std::derived_from<U, T>
  void Difference(TValueList<U>* first, TValueList<U>* second) {
    if (!first || !second) return;
    for (U& a : first->GetValues()) {
      U* b = second->GetByKey(a.GetValueKey());
      if (b && !a.EqualsTo(b)) m_Values.push_back(T(static_cast<const T&>(*b)));
    }
  }

 protected:
  std::vector<T> m_Values;
};

class CValueList;
class XMLTagIndex;

class CValueDataList : public TValueList<CValueData> {
 public:
  CValueDataList() = default;
  CValueDataList(const CValueDataList&) = default;
  CValueDataList& operator=(const CValueDataList&) = default;
  virtual ~CValueDataList() = default;

  virtual long GetId() { return m_Id; }
  virtual long* GetIdPtr() { return &m_Id; }
  virtual void SetId(long id) { m_Id = id; }
  // Appends the value blocks of the values that kind selects (kind 0: all);
  // a value whose key has no definition is always written. True.
  virtual bool ToXML(std::wstring& out, CValueList* definitions, int kind);
  // Appends one value per definition found in text (read with the
  // definition as master, clamped); false when none was found.
  virtual bool FromXML(std::wstring& text, CValueList* definitions);

  // A fresh list identifier: seeded from the seconds since 1 January 2001,
  // then one more on every call.
  static long GenerateUniqueId();
  static long LastGeneratedId;

 protected:
  // FromXML over a document indexed once.
  bool ReadValues(const XMLTagIndex& document, CValueList* definitions);

 private:
  long m_Id = 0;
};

class CValueList : public TValueList<CValue> {
 public:
  CValueList() = default;
  CValueList(const CValueList&) = default;
  CValueList& operator=(const CValueList&) = default;
  virtual ~CValueList() = default;

  // Appends the value blocks of every value, in list order. True.
  virtual bool ToXML(std::wstring& out);
  // Reads each value in place, each its own master; true when any was found.
  virtual bool FromXML(std::wstring& text);
};

TARVELLO_NS_END
