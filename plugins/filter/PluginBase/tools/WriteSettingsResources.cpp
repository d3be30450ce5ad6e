// Writes what a host needs to know of a product's settings without loading
// the plug-in, from the product's own tables (through the product object the
// host entry point builds). The build compiles it with each product's
// sources and runs it for the bundle's Resources folder:
//
//   Presets/NN_<group>_<name>.xml   the built-in presets as preset documents,
//                                   NN their place in the table, written by
//                                   the framework's preset-document writer;
//   Parameters.ini                  the filter's parameter table: every value
//                                   of its settings as the dialog names and
//                                   shows it (a key file, one group per value
//                                   in table order), so that a host can tell
//                                   the filter's settings documents from
//                                   another filter's and show their values.
#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "core/ApplicationFunction.h"
#include "core/FileSystem.h"
#include "core/GenericFile.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/PresetFile.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "ui/Translator.h"

TARVELLO_USING_NS

namespace {

// The key file's format; a host reads the versions it knows.
constexpr int kParameterTableVersion = 1;

bool WritePresets(CPSPluginApplication& application, const char* folderPath, const char* tool) {
  const std::wstring folder = Utf8ToWide(folderPath);
  std::error_code ec;
  std::filesystem::create_directories(folderPath, ec);
  if (!std::filesystem::is_directory(folderPath, ec)) {
    std::fprintf(stderr, "%s: cannot create the folder %s\n", tool, folderPath);
    return false;
  }
  // Documents of an earlier build go: the folder holds exactly the table.
  CGenericFile dir;
  dir.SetPath(folder);
  std::list<std::wstring> old;
  dir.GetFolderFiles(old, L"xml");
  for (const std::wstring& file : old) DeleteFile(file);

  int position = 0;
  for (CPreset& preset : *application.GetPresets()) {
    wchar_t prefix[8];
    std::swprintf(prefix, 8, L"%02d_", ++position);
    CGenericFile file;
    file.SetPath(folder);
    file.PathAppend((prefix + CPresetFile::PresetFileTitle(preset.GetGroupName(), preset.GetName())).c_str());
    file.PathAddExtension(L"xml");
    std::wstring text;
    preset.ToXML(text, application.GetSession()->GetCurrent(), VB_PresetDocument);
    if (!file.Write(text)) {
      std::fprintf(stderr, "%s: cannot write %s\n", tool, WideToUtf8(file.GetPath()).c_str());
      return false;
    }
  }
  return true;
}

void SetText(GKeyFile* table, const std::string& group, const char* key, const wchar_t* text) {
  g_key_file_set_string(table, group.c_str(), key, WideToUtf8(text ? text : L"").c_str());
}

bool WriteParameterTable(CPSPluginApplication& application, const char* path, const char* tool) {
  GKeyFile* table = g_key_file_new();
  g_key_file_set_comment(table, nullptr, nullptr,
                         " The filter's parameters as its dialog names and shows them, written from the product's "
                         "table when the bundle was built.",
                         nullptr);
  const char* kTable = "Parameters";
  g_key_file_set_integer(table, kTable, "Version", kParameterTableVersion);
  SetText(table, kTable, "Product", ZephyraName);
  g_key_file_set_integer(table, kTable, "PresetIdentifierKey", ValueKeyToInt32(application.GetPresetIDKey()));
  // The group of the built-in presets, and the one the dialog's lists show
  // for a saved preset without a group.
  SetText(table, kTable, "BuiltInPresetsGroup", TRANSLATOR::_GenericPresets);
  SetText(table, kTable, "UngroupedPresetsGroup", TRANSLATOR::_CustomPresets);
  for (CValue& value : application.GetSession()->GetCurrent()->GetValues()) {
    const std::string group = "Value " + std::to_string(ValueKeyToInt32(value.GetValueKey()));
    const char* g = group.c_str();
    SetText(table, group, "Name", value.GetValueName());
    SetText(table, group, "ToolTip", value.GetValueToolTip());
    SetText(table, group, "Description", value.GetValueDescription());
    g_key_file_set_integer(table, g, "Level", value.GetValueLevel());
    g_key_file_set_integer(table, g, "Parent", ValueKeyToInt32(value.GetValueParentKey()));
    g_key_file_set_integer(table, g, "Format", static_cast<int>(value.GetFormat()));
    g_key_file_set_integer(table, g, "Minimum", value.GetMinValue());
    g_key_file_set_integer(table, g, "Maximum", value.GetMaxValue());
    g_key_file_set_integer(table, g, "Default", value.GetDefaultValue());
    g_key_file_set_integer(table, g, "Step", value.GetValueStep());
    g_key_file_set_boolean(table, g, "Mapped", value.IsMapped());
    SetText(table, group, "ScriptingName", value.GetValueScriptingName());
    std::vector<std::string> choices;
    for (int i = 0; i < value.GetEnumEntriesCount(); ++i) choices.push_back(WideToUtf8(value.GetEnumEntry(i)));
    if (!choices.empty()) {
      std::vector<const gchar*> list;
      for (const std::string& choice : choices) list.push_back(choice.c_str());
      g_key_file_set_string_list(table, g, "Choices", list.data(), list.size());
    }
  }
  GError* error = nullptr;
  const bool saved = g_key_file_save_to_file(table, path, &error);
  if (!saved) std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path, error ? error->message : "");
  g_clear_error(&error);
  g_key_file_free(table);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PRESETS-FOLDER PARAMETER-TABLE\n", argv[0]);
    return 2;
  }
  CPSPluginApplication application;
  CApplicationFunction* product = NewApplicationFunction(&application);
  application.SetFunction(product);
  product->InitFilterParams();
  product->InitPrefParams();
  product->FillPredefinedPresets(const_cast<wchar_t*>(TRANSLATOR::_GenericPresets));
  if (!WritePresets(application, argv[1], argv[0])) return 1;
  if (!WriteParameterTable(application, argv[2], argv[0])) return 1;
  return 0;
}
