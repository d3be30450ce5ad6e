#include "core/PresetFile.h"

#include "core/ApplicationSettings.h"
#include "core/Preset.h"
#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

CValueList* CurrentValues(CApplicationSettings* application) {
  return application ? application->GetSession()->GetCurrent() : nullptr;
}

}  // namespace

std::wstring CPresetFile::PresetFileTitle(const std::wstring& group, const std::wstring& name) {
  std::wstring title = group + L"_" + name;
  for (wchar_t& c : title)
    if (std::wstring(L"\"*/:<>?\\|").find(c) != std::wstring::npos) c = L'_';
  return title;
}

bool CPresetFile::NewPresetFile(CPreset* preset, bool lastUsed, bool overwrite) {
  if (!preset) return false;
  CApplicationSettings* application = preset->GetApplication();
  if (lastUsed) {
    if (!UserPreferencesFolder(L"Settings", L"LastUsed", L"xml", nullptr, nullptr, nullptr)) return false;
  } else {
    if (!application) return false;
    SetPath(application->GetPreferences()->GetPresetsLocation());
    PathAppend(PresetFileTitle(preset->GetGroupName(), preset->GetName()).c_str());
    PathAddExtension(L"xml");
  }
  if (!overwrite && Exists()) return false;
  std::wstring text;
  preset->ToXML(text, CurrentValues(application), lastUsed ? 2 : 1);
  if (!Write(text)) return false;
  preset->SetFileName(m_Path);
  return true;
}

bool CPresetFile::LoadPreset(CPreset* preset, bool lastUsed) {
  if (!preset) return false;
  if (lastUsed) {
    if (!UserPreferencesFolder(L"Settings", L"LastUsed", L"xml", nullptr, nullptr, nullptr)) return false;
  } else {
    SetPath(preset->GetFileName());
  }
  std::wstring text;
  if (!ReadU(text)) return false;
  const bool named = preset->FromXML(text, CurrentValues(preset->GetApplication()));
  return lastUsed ? true : named;
}

void CPresetFile::GetPresetFileNames(CApplicationSettings* application, std::list<std::wstring>& files) {
  if (!application) return;
  SetPath(application->GetPreferences()->GetPresetsLocation());
  GetFolderFiles(files, L"xml");
  GetFolderFiles(files, L"zps");
  files.remove_if([](const std::wstring& path) {
    return EndsWith(path, std::wstring(L"Last Used.zps")) || EndsWith(path, std::wstring(L"LastUsed.xml"));
  });
  files.sort(StrCmpCaseInsensitive);
}

TARVELLO_NS_END
