// CPreview: one preview tab of the filter dialog: a complete alternative set
// of values (its list identifier identifies the tab), a name and an undo
// history of its own.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"
#include "core/History.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CPreview : public CValueDataList {
 public:
  // A new preview takes a random identifier (a C-library random() number
  // shifted right by 16 bits).
  CPreview();
  CPreview(const CPreview&) = default;
  CPreview& operator=(const CPreview&) = default;
  ~CPreview() override = default;

  virtual const wchar_t* GetName() { return m_Name.c_str(); }
  virtual void SetName(const wchar_t* text) { m_Name = text ? text : L""; }
  virtual void SetName(const std::wstring& text) { m_Name = text; }
  virtual CHistory* GetHistory() { return &m_History; }
  virtual void SetHistory(CHistory* history) {
    if (history) m_History = *history;
  }

 private:
  std::wstring m_Name;
  CHistory m_History;
};

TARVELLO_NS_END
