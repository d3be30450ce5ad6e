/*
 * Brings preset files from one folder into another and keeps out those written for a different
 * filter. The import dialog shows the presets its application has loaded and, on OK, turns the
 * checked rows into file paths, which the caller reads once the dialog has closed. Copying works
 * on such paths, not on presets, so it does not depend on the preset list staying loaded. It first
 * plans the copies, then asks at most one question, then copies and reports the number.
 */
#include "workbench/PresetImport.h"

#include <set>

#include "core/Application.h"
#include "core/FileSystem.h"
#include "core/GenericFile.h"
#include "core/Preset.h"
#include "core/PresetFile.h"
#include "core/ProductIdentity.h"
#include "core/XMLFormatter.h"
#include "core/TextUtils.h"
#include "ui/CheckboxTreeControl.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"
#include "workbench/PresetTree.h"

TARVELLO_NS_BEGIN

namespace {

// The file names of a folder's files (folders left out).
std::set<std::wstring> FileNamesIn(const std::wstring& folder) {
  // A folder that cannot be listed gives an empty set, the same as an empty folder, so CopyPresets
  // then finds no clash and asks nothing.
  std::set<std::wstring> names;
  std::string path;
  std::vector<DirectoryEntry> entries;
  if (!PathToUtf8(folder, path) || !ListDirectory(path, entries)) return names;
  for (const DirectoryEntry& entry : entries)
    if (!entry.isFolder) names.insert(ConvertPathToUnicode(entry.name.data(), static_cast<int>(entry.name.size())));
  return names;
}

// The files of the presets checked in a tree, in tree order.
std::vector<std::wstring> CheckedPresetFiles(CTreeControl* tree) {
  std::vector<std::wstring> files;
  if (!tree) return files;
  std::vector<CTreeItem*> checked;
  tree->GetRoot()->FindChecked(checked, true);
  for (CTreeItem* item : checked)
    if (item->data) files.emplace_back(static_cast<CPreset*>(item->data)->GetFileName());
  return files;
}

}  // namespace

std::vector<std::wstring> ForeignPresetFiles(CApplication* application) {
  std::vector<std::wstring> foreign;
  if (!application) return foreign;
  std::list<std::wstring> files;
  CPresetFile().GetPresetFileNames(application, files);
  // The current settings serve as the list of parameters this filter knows; each document is
  // measured against them. Files that cannot be read, have no name or hold no parameters are
  // passed over and not reported, since nothing shows that they belong to another filter.
  CValueList* definitions = application->GetSession()->GetCurrent();
  for (const std::wstring& path : files) {
    CGenericFile file;
    file.SetPath(path);
    std::wstring text;
    if (!file.ReadU(text)) continue;
    const XMLTagIndex document(text);
    std::wstring name;
    if (!document.GetTagText(name, L"zps", L"Name") || name.empty()) continue;  // no preset
    const tvsdk::SettingsOwnership ownership = MeasureSettingsOwnership(document, definitions);
    if (ownership.parameters > 0 && !ownership.BelongsToFilter()) foreign.push_back(path);
  }
  return foreign;
}

void ReportForeignPresets(const std::vector<std::wstring>& files) {
  if (files.empty()) return;
  UIString message;
  for (const std::wstring& path : files) {
    std::wstring name;
    GetFileNameFromPath(path, name);
    if (!message.empty()) message += UI_TEXT("\n");
    message += UI_TEXT("\"") + UIText(name) + UI_TEXT("\"");
    message += UITableText(TRANSLATOR::_holds_another_filters_settings);
    message += UIText(ZephyraName ? ZephyraName : L"this filter");
    message += UITableText(TRANSLATOR::_is_not_imported);
  }
  MessageBox(message.c_str());
}

// For "/Presets/Warm.xml" the name is "Warm.xml" and the folder part "/Presets/". A path that ends
// in "/" has an empty name, which CopyPresets skips.
void GetFilePathPart(const std::wstring& path, std::wstring& part, bool name) {
  const size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos)
    part = path;
  else
    part = name ? path.substr(slash + 1) : path.substr(0, slash + 1);
}

void GetFileNameFromPath(const std::wstring& path, std::wstring& part) { GetFilePathPart(path, part, true); }

int CopyPresets(const std::vector<std::wstring>& files, const std::wstring& folder) {
  // Listed once, before anything is copied, so files copied during this run do not count as
  // clashes.
  const std::set<std::wstring> present = FileNamesIn(folder);
  std::wstring base = folder;
  if (base.empty() || base.back() != L'/') base += L'/';

  // A file that already is the one it would be copied to (an import from
  // the destination folder itself) is not copied onto itself.
  struct Copy {
    std::wstring source;
    std::wstring destination;
  };
  std::vector<Copy> copies;
  bool clash = false;
  for (const std::wstring& file : files) {
    std::wstring name;
    GetFilePathPart(file, name, true);
    if (name.empty()) continue;
    const std::wstring destination = base + name;
    if (IsSameFile(file, destination)) continue;
    clash = clash || present.count(name) > 0;
    copies.push_back({file, destination});
  }
  // The question comes after the whole plan is known, so one answer covers the run. Take Warm.xml
  // and Cool.xml with Warm.xml already there: yes copies both and reports 2; no leaves the
  // existing Warm.xml alone and reports 1. Without a clash nothing is asked and overwriting stays
  // off.
  const bool overwrite = clash && QuestionBox(UITableText(TRANSLATOR::_There_are_already_some_presets));

  int copied = 0;
  for (const Copy& copy : copies)
    if (CopyFile(copy.source, copy.destination, !overwrite)) ++copied;

  UIString message = UIText(std::to_wstring(copied));
  message += UITableText(copied == 1 ? TRANSLATOR::_filecopied : TRANSLATOR::_filescopied);
  MessageBox(message.c_str());
  return copied;
}

int CopyPresets(CTreeControl* tree, const std::wstring& folder) { return CopyPresets(CheckedPresetFiles(tree), folder); }

CPresetManagerImportDialog_::CPresetManagerImportDialog_(CApplication* application)
    : CGenericDialog(application), m_tree(nullptr), m_presetsApplication(application) {}

CPresetManagerImportDialog_::~CPresetManagerImportDialog_() = default;

CPresetManagerImportDialog::~CPresetManagerImportDialog() = default;

void CPresetManagerImportDialog_::DeclareDialog() {
  CFilterParamGroup* outer = AddDialogOuterGroup(this);
  if (outer) {
    outer->SetInvisibleBorder(true);
    AddBlankSpacer(outer, 3);
    if (auto* label = static_cast<CFilterLabel*>(outer->AddElementSafe(new CFilterLabel(outer, UITableText(TRANSLATOR::_PresetsToImport)))))
      label->SetMultiline(false);
    m_tree = static_cast<CCheckboxTreeControl*>(
        outer->AddElementSafe(new CCheckboxTreeControl(outer, UITableText(TRANSLATOR::_Presets))));
    if (m_tree) {
      m_tree->SetWidth(360);
      m_tree->SetHeight(280);
    }
  }
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
}

void CPresetManagerImportDialog_::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(400, 400, true);
  AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
  // The tree is created in DeclareDialog but filled here, from the presets the application holds
  // at this moment. The caller must therefore load the folder's presets before it opens the
  // dialog.
  ReloadPresetTree(GetPresetsApplication(), m_tree, true, true, false);
}

bool CPresetManagerImportDialog_::OnBeforeOK() {
  // Taken as paths while the tree still exists; the caller copies the files after the dialog has
  // ended.
  m_chosenFiles = CheckedPresetFiles(m_tree);
  return CGenericDialog::OnBeforeOK();
}

TARVELLO_NS_END
