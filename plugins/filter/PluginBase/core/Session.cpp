#include "core/Session.h"

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "core/PresetFile.h"

TARVELLO_NS_BEGIN

CSession::CSession(CApplicationSettings* application) : m_Application(application), m_History(application) {}

void CSession::TakeValues(CValueDataList& source) {
  for (CValue& value : m_Current.GetValues())
    if (CValueData* stored = source.GetByKey(value.GetValueKey())) value.CopyDataFrom(stored);
}

CPreview* CSession::AddPreview() {
  CPreview preview;
  // Identifiers are drawn from a small range (2^15): a preview that drew
  // one already in use would share it, and its tab would load and delete
  // another tab's values, so it draws again.
  while (FindPreview(preview.GetId())) preview.SetId(CPreview().GetId());
  preview.FillFrom(&m_Current);
  preview.GetHistory()->GetValues() = m_History.GetValues();
  preview.GetHistory()->SetCurrentIndex(m_History.GetCurrentIndex());
  preview.GetHistory()->SetApplication(m_Application);
  m_Previews.push_back(std::move(preview));
  return &m_Previews.back();
}

CPreview* CSession::FindPreview(long id) {
  for (CPreview& preview : m_Previews)
    if (preview.GetId() == id) return &preview;
  return nullptr;
}

bool CSession::SelectPreview(long id) {
  CPreview* preview = FindPreview(id);
  if (!preview) return false;
  TakeValues(*preview);
  m_History.GetValues() = preview->GetHistory()->GetValues();
  m_History.SetCurrentIndex(preview->GetHistory()->GetCurrentIndex());
  return true;
}

bool CSession::UpdatePreview(long id) {
  CPreview* preview = FindPreview(id);
  if (!preview) return false;
  preview->FillFrom(&m_Current);
  preview->GetHistory()->GetValues() = m_History.GetValues();
  preview->GetHistory()->SetCurrentIndex(m_History.GetCurrentIndex());
  return true;
}

bool CSession::DeletePreview(long id) {
  auto it = std::find_if(m_Previews.begin(), m_Previews.end(), [id](CPreview& p) { return p.GetId() == id; });
  if (it == m_Previews.end()) return false;
  m_Previews.erase(it);
  return true;
}

bool CSession::SelectPreset(long id) {
  CPreset* preset = m_Application ? m_Application->FindPreset(id) : nullptr;
  if (!preset) return false;
  // Only what a preset file can hold: a built-in preset also lists values
  // that preset files leave out (the output choice the host asked for),
  // and choosing it must not reset them.
  for (CValue& value : m_Current.GetValues())
    if (CValueData* stored = preset->GetByKey(value.GetValueKey()))
      if (value.CheckValueBehaviour(VB_PresetDocument)) value.CopyDataFrom(stored);
  m_Application->OnProductPresetChanged(preset);
  return true;
}

bool CSession::SaveLastUsed() {
  const long idKey = m_Application ? m_Application->GetPresetIDKey() : 0;
  CValueDataList values;
  for (CValue& value : m_Current.GetValues())
    if (value.GetValueLevel() == 2 || value.GetValueKey() == idKey) values.Add(value);
  CPreset preset(m_Application, L"", L"", L"", &values);
  return CPresetFile().NewPresetFile(&preset, true, true);
}

void CSession::LoadLastUsed() {
  const long idKey = m_Application ? m_Application->GetPresetIDKey() : 0;
  std::vector<CPreset>* presets = m_Application ? m_Application->GetPresets() : nullptr;
  auto setToFirstPreset = [&] {
    if (CValue* id = m_Current.GetByKey(idKey); id && presets && !presets->empty())
      id->SetInt(static_cast<int>(presets->front().GetId()));
  };
  setToFirstPreset();
  CPreset document(m_Application);
  if (!CPresetFile().LoadPreset(&document, true)) return;
  // Read as it is written: a value the last-used document leaves out (one
  // an earlier build stored there) is not taken from it.
  for (CValue& value : m_Current.GetValues())
    if (CValueData* stored = document.GetByKey(value.GetValueKey());
        stored && value.CheckValueBehaviour(VB_LastUsedDocument))
      value.CopyDataFrom(stored);
  setToFirstPreset();
  if (CValue* id = m_Current.GetByKey(idKey); id && m_Application && m_Application->FindPreset(document.GetId()))
    id->SetInt(static_cast<int>(document.GetId()));
}

TARVELLO_NS_END
