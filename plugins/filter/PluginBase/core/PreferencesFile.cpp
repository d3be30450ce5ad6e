#include "core/PreferencesFile.h"

#include "core/Preferences.h"

TARVELLO_NS_BEGIN

// A byte that is not UTF-8 (the file was edited, or damaged) costs only the
// character it stands for: everything else, the accepted licence among it,
// is still read, and kept when the document is written again.
bool CPreferencesFile::Load(CPreferences& preferences) {
  preferences.Default();
  std::wstring text;
  if (!UserPreferencesFolder(L"Settings", L"Preferences", L"xml", nullptr, nullptr, nullptr) ||
      !ReadFromFileReplacingMalformed(m_Path, text))
    return false;
  preferences.FromXML(text);
  return true;
}

bool CPreferencesFile::Save(CPreferences& preferences) {
  if (!UserPreferencesFolder(L"Settings", L"Preferences", L"xml", nullptr, nullptr, nullptr)) return false;
  std::wstring previous, text;
  ReadFromFileReplacingMalformed(m_Path, previous);  // no document yet: nothing to keep
  preferences.ToXMLKeeping(text, previous);
  return Write(text);
}

const wchar_t* CPreferencesFile::GetPreferencesPath() {
  UserPreferencesFolder(L"Settings", nullptr, nullptr, nullptr, nullptr, nullptr);
  return GetPath();
}

TARVELLO_NS_END
