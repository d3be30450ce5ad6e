/*
 * Chooses file names for presets and stores, loads and lists them. A save derives a base path from
 * group and name, keeps the preset's present file if its name still fits, and otherwise takes the
 * first numbered path that no other preset holds. The last-used document skips this naming and has
 * a fixed name in the settings folder. ToXML and FromXML serve both kinds, with the application's
 * current values as definitions.
 */
#include "core/PresetFile.h"

#include "core/ApplicationSettings.h"
#include "core/Preset.h"
#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

CValueList* CurrentValues(CApplicationSettings* application) {
  return application ? application->GetSession()->GetCurrent() : nullptr;
}

const wchar_t kPresetExtension[] = L".xml";

// The number-th file name of base: "<base>.xml", then "<base>_2.xml", ...
std::wstring NumberedPresetPath(const std::wstring& base, int number) {
  return number <= 1 ? base + kPresetExtension : base + L"_" + std::to_wstring(number) + kPresetExtension;
}

}  // namespace

// Replaces characters that Windows forbids in file names, so group Film/Soft and name Look:1 give
// Film_Soft_Look_1. Different presets can share a title (A with B_C, A_B with C); the numbered
// paths then keep them apart.
std::wstring CPresetFile::PresetFileTitle(const std::wstring& group, const std::wstring& name) {
  std::wstring title = group + L"_" + name;
  for (wchar_t& c : title)
    if (std::wstring(L"\"*/:<>?\\|").find(c) != std::wstring::npos) c = L'_';
  return title;
}

std::wstring CPresetFile::PresetFileBase(CPreset* preset) {
  CApplicationSettings* application = preset ? preset->GetApplication() : nullptr;
  if (!application) return std::wstring();
  CGenericFile base;
  base.SetPath(application->GetPreferences()->GetPresetsLocation());
  base.PathAppend(PresetFileTitle(preset->GetGroupName(), preset->GetName()).c_str());
  return base.GetPath();
}

bool CPresetFile::IsPresetFileName(CPreset* preset, const std::wstring& path, bool ignoreCase) {
  std::wstring base = PresetFileBase(preset);
  std::wstring name = path;
  if (base.empty()) return false;
  if (ignoreCase) {
    base = ToLowerAscii(base);
    name = ToLowerAscii(name);
  }
  const std::wstring extension = kPresetExtension;
  if (name.size() < base.size() + extension.size() || name.compare(0, base.size(), base) != 0 ||
      !EndsWith(name, extension))
    return false;
  const std::wstring suffix = name.substr(base.size(), name.size() - base.size() - extension.size());
  if (suffix.empty()) return true;
  // "_<number>" as NumberedPresetPath writes it: no sign, no leading zero.
  if (suffix.size() < 2 || suffix.size() > 10 || suffix[0] != L'_') return false;
  // At most nine digits follow the underscore, so number stays at or below 999999999 and fits a
  // 32-bit int.
  int number = 0;
  for (size_t i = 1; i < suffix.size(); ++i) {
    if (suffix[i] < L'0' || suffix[i] > L'9') return false;
    number = number * 10 + (suffix[i] - L'0');
  }
  // Building the path again rejects _02, which parses to 2 but would be written _2.
  return number >= 2 && NumberedPresetPath(base, number) == name;
}

// The preset is recognised by its address, so pass the list's own element; a copy would find the
// original as another preset.
bool CPresetFile::HoldsOtherPreset(CPreset* preset, const std::wstring& path) {
  CApplicationSettings* application = preset->GetApplication();
  for (CPreset& other : *application->GetPresets())
    if (&other != preset && path == other.GetFileName()) return true;
  CGenericFile file;
  file.SetPath(path);
  if (!file.Exists()) return false;
  // A file outside the list: the same preset when it reads back with this
  // name and group; anything else (another preset, or no preset at all) is
  // kept.
  CPreset stored(application);
  // LoadPreset takes its path from the preset, so this must come first.
  stored.SetFileName(path);
  return !(CPresetFile().LoadPreset(&stored, false) && std::wstring(stored.GetName()) == preset->GetName() &&
           std::wstring(stored.GetGroupName()) == preset->GetGroupName());
}

std::wstring CPresetFile::PresetFilePath(CPreset* preset) {
  const std::wstring base = PresetFileBase(preset);
  if (base.empty()) return base;
  const std::wstring own = preset->GetFileName();
  // A preset saved as _2 stays there even if the unnumbered path has become free.
  if (!own.empty() && IsPresetFileName(preset, own, false)) return own;
  for (int number = 1;; ++number) {
    std::wstring path = NumberedPresetPath(base, number);
    if (!HoldsOtherPreset(preset, path)) return path;
  }
}

bool CPresetFile::NewPresetFile(CPreset* preset, bool lastUsed, bool overwrite) {
  if (!preset) return false;
  CApplicationSettings* application = preset->GetApplication();
  if (lastUsed) {
    if (!UserPreferencesFolder(L"Settings", L"LastUsed", L"xml", nullptr, nullptr, nullptr)) return false;
  } else {
    if (!application) return false;
    SetPath(PresetFilePath(preset));
  }
  if (!overwrite && Exists()) return false;
  std::wstring text;
  preset->ToXML(text, CurrentValues(application), lastUsed ? 2 : 1);
  if (!Write(text)) return false;
  // Recorded only after a successful write, so a failed save leaves the old file name in place.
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
  // For the last-used document true means the file was read, even if FromXML refused its contents.
  return lastUsed ? true : named;
}

void CPresetFile::GetPresetFileNames(CApplicationSettings* application, std::list<std::wstring>& files) {
  if (!application) return;
  SetPath(application->GetPreferences()->GetPresetsLocation());
  GetFolderFiles(files, L"xml");
  GetFolderFiles(files, L"zps");
  // The default preset folder is the settings folder, where the last-used document also lies, so
  // it is filtered out here by its name.
  files.remove_if([](const std::wstring& path) {
    return EndsWith(path, std::wstring(L"Last Used.zps")) || EndsWith(path, std::wstring(L"LastUsed.xml"));
  });
  files.sort(StrCmpCaseInsensitive);
}

TARVELLO_NS_END
