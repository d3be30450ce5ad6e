// Writes a product's built-in presets into a folder as preset documents, one
// file per preset ("NN_<group>_<name>.xml", NN its place in the table), so
// that a host can list them and run one by name without loading the
// plug-in. The build compiles it with each product's sources and runs it
// for the bundle's Resources/Presets folder; the presets come from the
// product's own tables (through the product object the host entry point
// builds), written by the framework's preset-document writer.
#include <cstdio>
#include <filesystem>
#include <list>
#include <string>

#include "core/ApplicationFunction.h"
#include "core/FileSystem.h"
#include "core/GenericFile.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/PresetFile.h"
#include "core/TextUtils.h"
#include "ui/Translator.h"

TARVELLO_USING_NS

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::wstring folder = Utf8ToWide(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (!std::filesystem::is_directory(argv[1], ec)) {
    std::fprintf(stderr, "%s: cannot create the folder %s\n", argv[0], argv[1]);
    return 1;
  }
  // Documents of an earlier build go: the folder holds exactly the table.
  CGenericFile dir;
  dir.SetPath(folder);
  std::list<std::wstring> old;
  dir.GetFolderFiles(old, L"xml");
  for (const std::wstring& file : old) DeleteFile(file);

  CPSPluginApplication application;
  CApplicationFunction* product = NewApplicationFunction(&application);
  application.SetFunction(product);
  product->InitFilterParams();
  product->InitPrefParams();
  product->FillPredefinedPresets(const_cast<wchar_t*>(TRANSLATOR::_GenericPresets));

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
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], WideToUtf8(file.GetPath()).c_str());
      return 1;
    }
  }
  return 0;
}
