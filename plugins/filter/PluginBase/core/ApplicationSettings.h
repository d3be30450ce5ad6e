// CApplicationSettings: the part of the application object that holds the
// run's session, the preset list and the preferences, and the operations
// that load, import, add, find and delete presets and load and save the
// preferences. The application object (CApplication) derives from it; the
// settings classes (presets, preferences, session, history) reach the
// application through it.
//
// The product object plugs in through FillProductPresets and
// OnProductPresetChanged, which the application forwards to it when one is
// set; GetPresetIDKey names the value that records the chosen preset.
#pragma once

#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/Preferences.h"
#include "core/Preset.h"
#include "core/Session.h"

TARVELLO_NS_BEGIN

class CApplicationSettings {
 public:
  CApplicationSettings();
  CApplicationSettings(const CApplicationSettings&) = delete;
  CApplicationSettings& operator=(const CApplicationSettings&) = delete;
  virtual ~CApplicationSettings();

  virtual CSession* GetSession() { return &m_Session; }
  virtual void SetSession(CSession* session);
  // Built-in presets first, then the user's preset files in listing order.
  virtual std::vector<CPreset>* GetPresets() { return &m_Presets; }
  virtual void SetPresets(std::vector<CPreset>* presets);
  virtual CPreferences* GetPreferences() { return &m_Preferences; }
  virtual void SetPreferences(CPreferences* preferences);

  // Rebuilds the preset list: the product's built-in presets (group
  // "Generic Presets") when withBuiltIn, then every readable preset file of
  // the preset location.
  virtual void LoadPresets(bool withBuiltIn);
  // Once (until 'prIm' is set): copies the previous product version's preset
  // files into the preset location without overwriting any, then saves the
  // preferences, with 'prIm' set when every preset was copied or was already
  // there (one that could not be written is tried again at the next start).
  virtual void ImportPresets();
  // Stores a user preset: one of the same name (letter case ignored) that is
  // not built in takes the new texts and values, else a new one is
  // appended; either way it gets a fresh identifier and its file is written
  // (CPresetFile::PresetFilePath: never over another preset's file). A
  // replaced preset whose file name changed only in letter case loses its
  // old file; one that moved to another group keeps it. Null, with the list
  // as it was, when the file cannot be written.
  virtual CPreset* AddPreset(const wchar_t* name, const wchar_t* group, const wchar_t* description,
                             CValueDataList* values);
  // The first preset with that identifier, or null.
  virtual CPreset* FindPreset(long id);
  // Deletes the preset's file and removes it from the list (also when the
  // file could not be deleted); false when no preset has the identifier.
  virtual bool DeletePreset(long id);
  // The same for every preset of the group; true when any was deleted.
  virtual bool DeletePresets(const wchar_t* group);
  virtual bool LoadPreferences();
  virtual bool SavePreferences();
  // The settings folder (created when missing).
  virtual void GetPreferencesPath(std::wstring& path);

  // The value key under which a preset's identifier is recorded.
  virtual long GetPresetIDKey() = 0;
  // Product hooks: the application forwards them to its product object.
  virtual void FillProductPresets(const wchar_t* groupName);
  virtual void OnProductPresetChanged(CPreset* preset);

 protected:
  CSession m_Session;
  std::vector<CPreset> m_Presets;
  CPreferences m_Preferences;
};

TARVELLO_NS_END
