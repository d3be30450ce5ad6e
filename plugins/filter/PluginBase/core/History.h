// The undo and redo history of the current values. Each entry is one undo
// step: the changed values (with their old integers and display names), the
// time of the step and the complete values after it. Changes made within
// 500 ms of the previous one merge into the current step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;

// One changed parameter: its key and new value, with the old integer and the
// names the undo list shows.
class CHistoryValueData : public CValueData {
 public:
  CHistoryValueData() = default;
  explicit CHistoryValueData(const CValueData& data) : CValueData(data) {}

  virtual int GetOldValue() { return m_OldValue; }
  virtual int* GetOldValuePtr() { return &m_OldValue; }
  virtual void SetOldValue(int value) { m_OldValue = value; }
  virtual const wchar_t* GetName() { return m_Name.c_str(); }
  virtual void SetName(const wchar_t* text) { m_Name = text ? text : L""; }
  virtual void SetName(const std::wstring& text) { m_Name = text; }
  virtual const wchar_t* GetParentName() { return m_ParentName.c_str(); }
  virtual void SetParentName(const wchar_t* text) { m_ParentName = text ? text : L""; }
  virtual void SetParentName(const std::wstring& text) { m_ParentName = text; }

 private:
  int m_OldValue = 0;
  std::wstring m_Name;
  std::wstring m_ParentName;
};

struct CHistoryEntry {
  std::vector<CHistoryValueData> changes;
  uint64_t time = 0;      // GetMillisecs() of the step
  CValueDataList values;  // every value after the step
};

class CHistory : public TValueList<CHistoryEntry> {
 public:
  explicit CHistory(CApplicationSettings* application = nullptr) : m_Application(application) {}
  CHistory(const CHistory&) = default;
  CHistory& operator=(const CHistory&) = default;
  virtual ~CHistory() = default;

  virtual CApplicationSettings* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplicationSettings* application) { m_Application = application; }

  // Drops the redo tail, then merges the entry into the current step when
  // that is at most 500 ms old, else appends it as the new current step.
  void AddToHistory(CHistoryEntry* entry);
  // n = -1 removes every entry, n > 0 the last n (at most all); the current
  // index is kept within the entries. Returns the number of entries.
  int ClearHistory(int n);
  // Moves the current values that take part in the history to the state
  // after entry index (-1: the base values). False when there is no such
  // entry or it is already current.
  bool DoHistory(int index);
  bool UndoHistory(int n) { return DoHistory(m_CurrentIndex - n); }
  bool RedoHistory(int n) { return DoHistory(m_CurrentIndex + n); }
  bool CanUndo() const { return m_CurrentIndex != -1; }
  bool CanRedo() const { return m_CurrentIndex != static_cast<int>(m_Values.size()) - 1; }
  // Copies the current value of key into every entry and the base values,
  // so that undo and redo never change it.
  void ApplyValueToHistory(long key);

  int GetCurrentIndex() const { return m_CurrentIndex; }
  void SetCurrentIndex(int index) { m_CurrentIndex = index; }
  // The state before the first entry; the filter dialog fills it with the
  // current values when it opens.
  CValueDataList* GetBaseValues() { return &m_BaseValues; }

  // How close in time two changes must be to form one step.
  static constexpr uint64_t kMergeMilliseconds = 500;

 private:
  CValueList* CurrentValues();

  CApplicationSettings* m_Application;
  int m_CurrentIndex = -1;
  CValueDataList m_BaseValues;
};

TARVELLO_NS_END
