#include "core/ApplicationSettings.h"

#include <algorithm>
#include <list>

#include "core/FileSystem.h"
#include "core/PreferencesFile.h"
#include "core/PresetFile.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {
constexpr long kPresetsImportedKey = 'prIm';
}  // namespace

CApplicationSettings::CApplicationSettings() : m_Session(this), m_Preferences(this) {
  m_Session.GetHistory()->SetApplication(this);
  // Values shown as text are formatted by the running application's
  // current definitions.
  SetCurrentDefinitions(m_Session.GetCurrent());
}

CApplicationSettings::~CApplicationSettings() {
  if (GetCurrentDefinitions() == m_Session.GetCurrent()) SetCurrentDefinitions(nullptr);
}

void CApplicationSettings::SetSession(CSession* session) {
  if (session) m_Session = *session;
}

void CApplicationSettings::SetPresets(std::vector<CPreset>* presets) {
  if (presets) m_Presets = *presets;
}

void CApplicationSettings::SetPreferences(CPreferences* preferences) {
  if (preferences) m_Preferences = *preferences;
}

void CApplicationSettings::FillProductPresets(const wchar_t*) {}

void CApplicationSettings::OnProductPresetChanged(CPreset*) {}

void CApplicationSettings::LoadPresets(bool withBuiltIn) {
  m_Presets.clear();
  if (withBuiltIn) FillProductPresets(TRANSLATOR::_GenericPresets);
  std::list<std::wstring> files;
  CPresetFile().GetPresetFileNames(this, files);
  for (const std::wstring& file : files) {
    CPreset preset(this);
    preset.SetFileName(file);
    if (CPresetFile().LoadPreset(&preset, false)) m_Presets.push_back(preset);
  }
}

void CApplicationSettings::ImportPresets() {
  if (CValue* imported = m_Preferences.GetByKey(kPresetsImportedKey); imported && imported->GetInt() != 0) return;
  const std::wstring location = m_Preferences.GetPresetsLocation();
  bool complete = true;
  CGenericFile previous;
  if (previous.UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, GetPreviousProductName(),
                                     GetPreviousProductVersion())) {
    m_Preferences.SetPresetsLocation(previous.GetPath());
    LoadPresets(false);
    m_Preferences.SetPresetsLocation(location);
    for (CPreset& preset : m_Presets) {
      CPresetFile file;
      // Not written and not there: this preset is still to be imported.
      if (!file.NewPresetFile(&preset, false, false) && !file.Exists()) complete = false;
    }
  }
  m_Presets.clear();
  // Marked done only when every preset was written or was already here, so
  // that one that could not be stored is tried again at the next start.
  if (complete) m_Preferences.SetPrefParam(kPresetsImportedKey, 1);
  SavePreferences();
}

CPreset* CApplicationSettings::AddPreset(const wchar_t* name, const wchar_t* group, const wchar_t* description,
                                         CValueDataList* values) {
  const std::wstring folded = ToLowerAscii(name ? name : L"");
  auto same = std::find_if(m_Presets.begin(), m_Presets.end(), [&](CPreset& p) {
    return !p.IsPredefined() && ToLowerAscii(p.GetName()) == folded;
  });
  size_t index;
  CPreset previous;
  const bool replacing = same != m_Presets.end();
  if (replacing) {
    index = static_cast<size_t>(same - m_Presets.begin());
    previous = *same;
    same->SetName(name);
    same->SetGroupName(group);
    same->SetDescription(description);
    same->FillFrom(values);
  } else {
    index = m_Presets.size();
    m_Presets.emplace_back(this, name, group, description, values);
  }
  CPreset& preset = m_Presets[index];
  preset.SetId(CValueDataList::GenerateUniqueId());
  CPresetFile file;
  if (!file.NewPresetFile(&preset, false, true)) {
    // Nothing was stored: the list shows what is on disk.
    if (replacing)
      preset = previous;
    else
      m_Presets.pop_back();
    return nullptr;
  }
  // A preset replaced under its name or group in other letters is stored
  // under the new letters: its old file, which differs only in them (or in
  // its number), would bring the old version back. The file of a preset
  // that moved to another group stays. On a file system that ignores
  // letter case the old name is the file just written, and stays.
  const std::wstring oldFile = previous.GetFileName();
  if (replacing && !oldFile.empty() && oldFile != preset.GetFileName() &&
      file.IsPresetFileName(&preset, oldFile, true) && !IsSameFile(oldFile, preset.GetFileName()))
    DeleteFile(oldFile);
  return &preset;
}

CPreset* CApplicationSettings::FindPreset(long id) {
  for (CPreset& preset : m_Presets)
    if (preset.GetId() == id) return &preset;
  return nullptr;
}

bool CApplicationSettings::DeletePreset(long id) {
  auto it = std::find_if(m_Presets.begin(), m_Presets.end(), [id](CPreset& p) { return p.GetId() == id; });
  if (it == m_Presets.end()) return false;
  DeleteFile(std::wstring(it->GetFileName()));
  m_Presets.erase(it);
  return true;
}

bool CApplicationSettings::DeletePresets(const wchar_t* group) {
  const std::wstring name = group ? group : L"";
  bool deleted = false;
  for (auto it = m_Presets.begin(); it != m_Presets.end();) {
    if (name == it->GetGroupName()) {
      DeleteFile(std::wstring(it->GetFileName()));
      it = m_Presets.erase(it);
      deleted = true;
    } else {
      ++it;
    }
  }
  return deleted;
}

bool CApplicationSettings::LoadPreferences() { return CPreferencesFile().Load(m_Preferences); }

bool CApplicationSettings::SavePreferences() { return CPreferencesFile().Save(m_Preferences); }

void CApplicationSettings::GetPreferencesPath(std::wstring& path) { path = CPreferencesFile().GetPreferencesPath(); }

TARVELLO_NS_END
