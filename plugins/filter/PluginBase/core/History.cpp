/*
 * Keeps undo steps as full snapshots of the values, with m_CurrentIndex marking the one in force
 * and -1 meaning the base values. AddToHistory grows or merges the list, while DoHistory copies a
 * snapshot back into the session's current values, so undo and redo are just moves of the index.
 */
#include "core/History.h"

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "core/Clock.h"

TARVELLO_NS_BEGIN

CValueList* CHistory::CurrentValues() { return m_Application ? m_Application->GetSession()->GetCurrent() : nullptr; }

void CHistory::AddToHistory(CHistoryEntry* entry) {
  if (!entry) return;
  // With five entries and index 2, three remain; at index -1 the list is emptied.
  m_Values.resize(static_cast<size_t>(m_CurrentIndex + 1));
  const uint64_t now = GetMillisecs();
  if (!m_Values.empty() && m_CurrentIndex != -1 && now - m_Values[m_CurrentIndex].time <= kMergeMilliseconds) {
    CHistoryEntry& current = m_Values[static_cast<size_t>(m_CurrentIndex)];
    for (CHistoryValueData& change : entry->changes) {
      auto same = std::find_if(current.changes.begin(), current.changes.end(),
                               [&](CHistoryValueData& c) { return c.GetValueKey() == change.GetValueKey(); });
      if (same != current.changes.end())
        same->CValueData::CopyDataFrom(&change);  // the new value; the old one stays
      else
        current.changes.push_back(change);
    }
    // Restarting the clock lets the window slide: changes at 0, 400 and 800 ms all form one step.
    current.time = now;
    current.values = entry->values;
    return;
  }
  CHistoryEntry copy(*entry);
  copy.time = now;
  m_Values.push_back(std::move(copy));
  m_CurrentIndex = static_cast<int>(m_Values.size()) - 1;
}

int CHistory::ClearHistory(int n) {
  const int count = static_cast<int>(m_Values.size());
  if (n == -1)
    m_Values.clear();
  else if (n > 0)
    m_Values.resize(static_cast<size_t>(count - std::min(n, count)));
  // Removing two of five entries moves index 4 to 2; an emptied list gives -1. The current values
  // themselves are not changed.
  m_CurrentIndex = std::min(m_CurrentIndex, static_cast<int>(m_Values.size()) - 1);
  return static_cast<int>(m_Values.size());
}

bool CHistory::DoHistory(int index) {
  const int count = static_cast<int>(m_Values.size());
  // Steps past either end are refused, not clamped: undoing 2 from index 0 asks for -2.
  if (count == 0 || index < -1 || index >= count || index == m_CurrentIndex) return false;
  CValueDataList& state = index == -1 ? m_BaseValues : m_Values[static_cast<size_t>(index)].values;
  if (CValueList* current = CurrentValues()) {
    for (CValue& value : current->GetValues()) {
      if (!value.CheckValueBehaviour(0x10)) continue;
      if (CValueData* stored = state.GetByKey(value.GetValueKey())) value.CopyDataFrom(stored);
    }
  }
  m_CurrentIndex = index;
  return true;
}

void CHistory::ApplyValueToHistory(long key) {
  CValueList* current = CurrentValues();
  CValue* value = current ? current->GetByKey(key) : nullptr;
  if (!value) return;
  auto apply = [value](CValueDataList& list) {
    if (CValueData* stored = list.GetByKey(value->GetValueKey()))
      stored->CopyDataFrom(static_cast<CValueData*>(value));
    else
      list.Add(*value);
  };
  // Snapshots that lack the key gain it.
  for (CHistoryEntry& entry : m_Values) apply(entry.values);
  apply(m_BaseValues);
}

TARVELLO_NS_END
