// CSession: the live state of one filter run: the current values the dialog
// edits and the filter uses, the values the dialog opened with, the preview
// tabs and the undo history. It also writes and reads the last-used
// document and applies a chosen preset.
#pragma once

#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/History.h"
#include "core/Preview.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;

class CSession {
 public:
  explicit CSession(CApplicationSettings* application = nullptr);
  CSession(const CSession&) = default;
  CSession& operator=(const CSession&) = default;
  virtual ~CSession() = default;

  virtual CApplicationSettings* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplicationSettings* application) { m_Application = application; }
  virtual std::vector<CPreview>* GetPreviews() { return &m_Previews; }
  virtual void SetPreviews(std::vector<CPreview>* previews) {
    if (previews) m_Previews = *previews;
  }
  virtual bool IsHistoryGroupped() { return m_HistoryGrouped; }
  virtual void SetHistoryGroupped(bool grouped) { m_HistoryGrouped = grouped; }
  virtual CValueData* GetDefault() { return &m_Default; }
  virtual void SetDefault(CValueData* value) {
    if (value) m_Default = *value;
  }
  // The current values: the product's filter parameters as declared.
  virtual CValueList* GetCurrent() { return &m_Current; }
  virtual void SetCurrent(CValueList* values) {
    if (values) m_Current = *values;
  }
  // The values the dialog opened with.
  virtual CValueDataList* GetInitial() { return &m_Initial; }
  virtual void SetInitial(CValueDataList* values) {
    if (values) m_Initial = *values;
  }
  virtual CHistory* GetHistory() { return &m_History; }
  virtual void SetHistory(CHistory* history) {
    if (history) m_History = *history;
  }

  // A new preview with copies of the current values and of the history's
  // entries and position, appended; the address is valid until the previews
  // change.
  CPreview* AddPreview();
  CPreview* FindPreview(long id);
  // The preview's values become the current ones; its history entries and
  // position become the session's.
  bool SelectPreview(long id);
  // Stores the current values, history entries and position into the preview.
  bool UpdatePreview(long id);
  bool DeletePreview(long id);
  // Applies the preset's values to the current values and tells the product.
  bool SelectPreset(long id);
  // Writes the level-2 values and the preset identifier as the last-used
  // document; true when it was written.
  bool SaveLastUsed();
  // Reads the last-used document into the current values; the preset
  // identifier ends up naming an existing preset (the first one when the
  // document's is gone).
  void LoadLastUsed();

 private:
  void TakeValues(CValueDataList& source);

  CApplicationSettings* m_Application;
  std::vector<CPreview> m_Previews;
  bool m_HistoryGrouped = false;
  CValueData m_Default;
  CValueList m_Current;
  CValueDataList m_Initial;
  CHistory m_History;
};

TARVELLO_NS_END
