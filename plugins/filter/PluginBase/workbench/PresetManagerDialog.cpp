/*
 * Runs the Preset Manager: it shows the presets of a folder and lets the user rename, annotate,
 * delete, import and export them. Button clicks and tree events are passed on to the dialog, which
 * does the work and then refreshes the tree and the button states. The folder shown is kept in the
 * dialog and put into the application's preferences just long enough to load from it; OK makes it
 * permanent, while the cancel paths reload from the stored one. Work on files happens at once and
 * is not undone by Cancel. Tree rows point into the application's preset list, so a change to that
 * list must be followed by a refill of the tree.
 */
#include "workbench/PresetManagerDialog.h"

#include <algorithm>

#include "core/Application.h"
#include "core/FileSystem.h"
#include "core/FolderBrowser.h"
#include "core/Preset.h"
#include "core/PresetFile.h"
#include "core/Session.h"
#include "core/TextUtils.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"
#include "workbench/PresetImport.h"
#include "workbench/PresetTree.h"
#ifndef TARVELLO_NARROW_TEXT  // the filter dialog's Manage Presets button; the console has neither
#include "workbench/FilterDialog.h"
#endif

TARVELLO_NS_BEGIN

namespace {

// The preset OnBeforeOK falls back to. The value of a multi-character constant is up to the
// compiler, so it must be built the same way as the ids it is compared with.
constexpr long kFallbackPresetId = 'setA';
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
// How many names the delete question spells out before it ends in "...".
constexpr int kNamesListed = 4;

// A borderless row of buttons.
CFilterParamGroup* AddButtonRow(CFilterParamGroup* parent) {
  CFilterParamGroup* row = parent->AddGroup(UI_TEXT(""));
  if (!row) return nullptr;
  row->SetDirection(ALIGN_HORIZONTAL);
  row->SetBorder(false);
  row->SetPadding(0);
  return row;
}

// Returns null when there is no row or the button could not be added, so the dialog's button
// members may be null and are tested before use.
template <class T>
T* AddButton(CFilterParamGroup* row, const UIChar* caption) {
  if (!row) return nullptr;
  T* button = static_cast<T*>(row->AddElementSafe(new T(row, caption)));
  if (button) {
    button->SetWidth(kButtonWidth);
    button->SetHeight(kButtonHeight);
  }
  return button;
}

// Writes the preset's file again after its name or notes changed (the
// preset already holds the new text; `previous` is how it was). The new
// file is written first and the old one removed only after that, so a
// failed write leaves the preset as it was, on disk and in the list.
bool RewritePresetFile(CPreset* preset, CPreset previous) {
  CPresetFile file;
  if (!file.NewPresetFile(preset, false, true)) {
    *preset = previous;
    MessageBox(UITableText(TRANSLATOR::_The_preset_could_not_be_saved));
    return false;
  }
  // Equal names mean that the new text went into the same file, as can happen when only the notes
  // change. Deleting the old name then would remove the preset just saved.
  const std::wstring oldFile = previous.GetFileName();
  // A file that differs in name only by letter case on a file system that
  // ignores case is the file just written.
  if (!oldFile.empty() && oldFile != preset->GetFileName() && !IsSameFile(oldFile, preset->GetFileName()))
    DeleteFile(oldFile);
  return true;
}

}  // namespace

// ------------------------------------------------------------------ tree

CPresetManagerCheckboxTreeControl::CPresetManagerCheckboxTreeControl(CGenericControl* parent, const UIChar* text,
                                                                     CPresetManagerDialog_* manager)
    : CCheckboxTreeControl(parent, text), m_manager(manager) {}

CPresetManagerCheckboxTreeControl::~CPresetManagerCheckboxTreeControl() = default;

void CPresetManagerCheckboxTreeControl::OnSelectionChange(bool final) {
  if (m_manager) m_manager->OnPresetSelectionChange(final);
}

// Field 0 is the name, any other field the notes. The result goes back to the tree: false when the
// edit was refused or could not be saved.
bool CPresetManagerCheckboxTreeControl::OnEditItem(int field) {
  return m_manager ? m_manager->OnPresetEdit(field == 0) : false;
}

void CPresetManagerCheckboxTreeControl::OnCheckChange() {
  if (m_manager) m_manager->OnPresetCheckChange();
}

// --------------------------------------------------------------- buttons

CPresetManagerButton::~CPresetManagerButton() = default;

// Null when the button sits in a dialog of another kind; a click then does no more than an
// ordinary push button's.
CPresetManagerDialog_* CPresetManagerButton::Manager() { return dynamic_cast<CPresetManagerDialog_*>(GetDialog()); }

void CBrowsePushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->BrowseLocation();
}

void CResetPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->ResetLocation();
}

void CRenamePushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->EditSelected(0);
}

void CDescribePushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->EditSelected(1);
}

void CDeletePushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->DeleteChosen();
}

void CImportPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->ImportPresets();
}

void CExportPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (CPresetManagerDialog_* manager = Manager()) manager->ExportPresets();
}

#ifndef TARVELLO_NARROW_TEXT
CManagePresetsButton::~CManagePresetsButton() = default;

void CManagePresetsButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  CApplication* application = GetApplication();
  if (!application) return;
  // A copy of the settings from before the manager ran, because OK may select another preset and
  // change the current values. The filter dialog gets it to compare with.
  CValueDataList before;
  before.FillFrom(application->GetSession()->GetCurrent());
  {
    // The inner block destroys the manager before the filter dialog is told. The result of DoModal
    // is not looked at, since presets may have been renamed or deleted even when the user cancels.
    CPresetManagerDialog manager(application);
    manager.SetPresetsApplication(application);
    manager.DoModal(GetDialog(), TRANSLATOR::_PresetManager, false);
  }
  if (auto* filterDialog = dynamic_cast<CGenericFilterDlg*>(GetDialog())) filterDialog->OnPresetsManaged(before);
}
#endif

// ---------------------------------------------------------------- dialog

CPresetManagerDialog_::CPresetManagerDialog_(CApplication* application)
    : CGenericDialog(application),
      m_locationLabel(nullptr),
      m_tree(nullptr),
      m_renameButton(nullptr),
      m_notesButton(nullptr),
      m_deleteButton(nullptr),
      m_importButton(nullptr),
      m_exportButton(nullptr),
      m_anyChecked(false),
      m_presetsApplication(application) {}

CPresetManagerDialog_::~CPresetManagerDialog_() = default;

CPresetManagerDialog::~CPresetManagerDialog() = default;

void CPresetManagerDialog_::DeclareDialog() {
  CFilterParamGroup* outer = AddDialogOuterGroup(this);
  if (outer) {
    outer->SetInvisibleBorder(true);
    CreateChildren(outer, outer, nullptr);
  }
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
}

void CPresetManagerDialog_::CreateChildren(CFilterParamGroup* spacerParent, CFilterParamGroup* parent,
                                           CGenericControl*) {
  AddBlankSpacer(spacerParent, 3);
  if (CFilterParamGroup* location = parent->AddGroup(UITableText(TRANSLATOR::_Preset_Location))) {
    location->SetBorderStyle(1);
    m_locationLabel = static_cast<CFilterLabel*>(location->AddElementSafe(new CFilterLabel(location, UI_TEXT(""))));
    if (m_locationLabel) m_locationLabel->SetHeight(48);
  }
  if (CFilterParamGroup* row = AddButtonRow(parent)) {
    AddButton<CBrowsePushButton>(row, UITableText(TRANSLATOR::_Browse));
    AddButton<CResetPushButton>(row, UITableText(TRANSLATOR::_Reset));
  }
  AddBlankSpacer(spacerParent, 20);
  if (CFilterParamGroup* presets = parent->AddGroup(UITableText(TRANSLATOR::_Presets))) {
    presets->SetBorderStyle(1);
    presets->SetBorderPadding(2);
    m_tree = static_cast<CPresetManagerCheckboxTreeControl*>(
        presets->AddElementSafe(new CPresetManagerCheckboxTreeControl(presets, UITableText(TRANSLATOR::_Presets), this)));
    if (m_tree) {
      m_tree->SetWidth(350);
      m_tree->SetHeight(195);
      m_tree->SetPadding(0);
    }
  }
  if (CFilterParamGroup* row = AddButtonRow(parent)) {
    m_renameButton = AddButton<CRenamePushButton>(row, UITableText(TRANSLATOR::_Rename));
    m_notesButton = AddButton<CDescribePushButton>(row, UITableText(TRANSLATOR::_Notes));
    m_deleteButton = AddButton<CDeletePushButton>(row, UITableText(TRANSLATOR::_Delete));
    m_importButton = AddButton<CImportPushButton>(row, UITableText(TRANSLATOR::_Import));
    m_exportButton = AddButton<CExportPushButton>(row, UITableText(TRANSLATOR::_Export));
  }
}

// Changes what the dialog shows and remembers, not the preferences. The tooltip repeats the path
// for when it is too long for the label.
void CPresetManagerDialog_::SetLocationText(const std::wstring& text) {
  m_locationText = text;
  if (m_locationLabel) {
    const UIString shown = UIText(text);
    m_locationLabel->SetText(shown.c_str());
    m_locationLabel->SetToolTip(shown.c_str());
  }
}

void CPresetManagerDialog_::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(400, 480, true);
  OnInit();
  AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false);
}

// Needs the label and the tree, so CreateControl calls it after the base class has run. The
// application's preset list is taken as already loaded from the stored location; only the tree is
// filled.
void CPresetManagerDialog_::OnInit() {
  CApplication* presets = GetPresetsApplication();
  SetLocationText(presets ? presets->GetPreferences()->GetPresetsLocation() : L"");
  LoadPresets();
}

// Refills the tree from the list in memory and reads no folder itself; LoadLocationPresets does
// that first. The flag is cleared by hand because it describes the checks of the old rows, and the
// buttons are then set to match.
void CPresetManagerDialog_::LoadPresets() {
  ReloadPresetTree(GetPresetsApplication(), m_tree, true, true, false);
  m_anyChecked = false;
  OnPresetSelectionChange(false);
}

void CPresetManagerDialog_::LoadLocationPresets() {
  CApplication* presets = GetPresetsApplication();
  if (!presets) return;
  CPreferences* preferences = presets->GetPreferences();
  // LoadPresets of the application reads the folder named in the preferences, so the shown
  // location is lent to them for the load and the stored one put back afterwards. Without the last
  // step, browsing would change the preference even if the user cancels, and OnBeforeOK would see
  // no difference to save.
  const std::wstring stored = preferences->GetPresetsLocation();
  preferences->SetPresetsLocation(m_locationText);
  presets->LoadPresets(true);
  LoadPresets();
  preferences->SetPresetsLocation(stored);
}

void CPresetManagerDialog_::EnableElements(bool enable) {
  CGenericDialog::EnableElements(enable);
  // The base class enables controls without regard to the selection, so the button rules are
  // applied again after it.
  if (enable) OnPresetSelectionChange(false);
}

// Null for a group row as well as for no selection, as only preset rows carry data.
CPreset* CPresetManagerDialog_::GetSelectedPreset() {
  CTreeItem* item = m_tree ? m_tree->GetSelection() : nullptr;
  return item && item->data ? static_cast<CPreset*>(item->data) : nullptr;
}

std::vector<CPreset*> CPresetManagerDialog_::GetCheckedPresets() {
  std::vector<CPreset*> presets;
  if (!m_tree) return presets;
  std::vector<CTreeItem*> checked;
  m_tree->GetRoot()->FindChecked(checked, true);
  for (CTreeItem* item : checked)
    if (item->data) presets.push_back(static_cast<CPreset*>(item->data));
  return presets;
}

// Rename and Notes need a selected preset, Export needs a checked one, Delete takes either, and
// Import stays available. With two presets checked and a group row selected, for example, Delete,
// Export and Import are on while Rename and Notes are off. `final` plays no part.
void CPresetManagerDialog_::OnPresetSelectionChange(bool) {
  const bool selected = GetSelectedPreset() != nullptr;
  auto enable = [](CPushButton* button, bool on) {
    if (button) button->EnableControl(on);
  };
  enable(m_renameButton, selected);
  enable(m_notesButton, selected);
  enable(m_deleteButton, selected || m_anyChecked);
  enable(m_exportButton, m_anyChecked);
  enable(m_importButton, true);
}

void CPresetManagerDialog_::OnPresetCheckChange() {
  // Remembered so that a mere change of selection need not search the tree for checks again.
  m_anyChecked = !GetCheckedPresets().empty();
  OnPresetSelectionChange(false);
}

// Called by the tree once the item holds the new text; the preset still has the old one. False
// tells the tree that the edit did not go through.
bool CPresetManagerDialog_::OnPresetEdit(bool name) {
  CPreset* preset = GetSelectedPreset();
  CTreeItem* item = m_tree ? m_tree->GetSelection() : nullptr;
  if (!preset || !item) return false;
  // A whole copy, since RewritePresetFile needs the old file name and, if the write fails, every
  // old value to put back.
  CPreset previous = *preset;
  if (name) {
    const std::wstring newName = WideText(item->name);
    // An unchanged name is accepted without writing the file.
    if (newName == preset->GetName()) return true;
    // Names are compared without regard to case: "warm" is refused while another custom preset is
    // called "Warm". The edited preset itself is skipped, so it can change from "warm" to "Warm".
    // Built-in presets are skipped too, so a custom preset may share a name with one of them.
    const std::wstring folded = ToLowerAscii(newName);
    if (CApplication* presets = GetPresetsApplication()) {
      for (CPreset& other : *presets->GetPresets()) {
        if (&other == preset || other.IsPredefined()) continue;
        if (ToLowerAscii(std::wstring(other.GetName())) == folded) {
          MessageBox(UITableText(TRANSLATOR::_Apreset_with_the_specified_name_already_exists_Please_specify_a_different_name));
          return false;
        }
      }
    }
    preset->SetName(newName);
  } else {
    preset->SetDescription(WideText(item->description));
  }
  return RewritePresetFile(preset, previous);
}

void CPresetManagerDialog_::EditSelected(int field) {
  // Only opens the edit field in the tree; the new text comes back later through OnEditItem and
  // OnPresetEdit.
  if (m_tree && GetSelectedPreset()) m_tree->StartEditItem(field);
}

// A count of zero means that the selected preset is to be deleted, so `selected` matters in that
// case alone. Otherwise the question is about the checked presets.
UIString DeleteQuestionText(const std::vector<CPreset*>& checked, int checkedCount, CPreset* selected) {
  UIString text = UITableText(TRANSLATOR::_Are_you_sure_you_want_to_permanently_delete_the);
  if (checkedCount == 0) {
    text += UITableText(TRANSLATOR::_preset_);
    if (selected) text += UIText(selected->GetName());
    text += UI_TEXT("'?");
  } else if (checkedCount == 1) {
    text += UITableText(TRANSLATOR::_checkedpreset);
    if (!checked.empty()) text += UIText(checked.front()->GetName());
    text += UI_TEXT("'?");
  } else {
    // Six checked presets give the number 6, four quoted names on lines of their own and a last
    // line "...". With exactly four, all are named and the dots are left out.
    text += UIText(std::to_wstring(checkedCount));
    text += UITableText(TRANSLATOR::_checkedpresets);
    text += UI_TEXT("\n");
    for (size_t i = 0; i < checked.size() && i < static_cast<size_t>(kNamesListed); ++i) {
      text += UI_TEXT("\n'");
      text += UIText(checked[i]->GetName());
      text += UI_TEXT("'");
    }
    if (checkedCount > kNamesListed) text += UI_TEXT("\n...");
  }
  return text;
}

void CPresetManagerDialog_::DeleteChosen() {
  CApplication* presets = GetPresetsApplication();
  if (!presets || !m_tree) return;
  std::vector<CTreeItem*> leaves;
  m_tree->GetRoot()->FindChecked(leaves, true);
  // Checks take precedence over the selection: with two presets checked and a third selected, the
  // two are deleted and the third stays. The selected preset is used only when nothing is checked.
  const std::vector<CPreset*> checked = GetCheckedPresets();
  CPreset* selected = GetSelectedPreset();
  if (leaves.empty() && !selected) return;
  if (!QuestionBox(DeleteQuestionText(checked, static_cast<int>(leaves.size()), selected).c_str())) return;
  // The identifiers first: deleting changes the list the tree points into.
  std::vector<long> ids;
  if (leaves.empty())
    ids.push_back(selected->GetId());
  else
    for (CPreset* preset : checked) ids.push_back(preset->GetId());
  for (long id : ids) presets->DeletePreset(id);
  // The application's list has already lost the deleted presets, so refilling the tree is enough.
  // It also drops the row pointers to them.
  LoadPresets();
}

void CPresetManagerDialog_::BrowseLocation() {
  // The browser gets the folder now shown. If the user backs out, neither the location nor the
  // list changes.
  std::wstring folder = m_locationText;
  if (!BrowseForFolder(folder, this, TRANSLATOR::_Preset_Location)) return;
  SetLocationText(folder);
  LoadLocationPresets();
}

void CPresetManagerDialog_::ResetLocation() {
  CApplication* presets = GetPresetsApplication();
  if (!presets) return;
  std::wstring folder;
  // The default location is the application's preferences folder. As with Browse, it is shown and
  // loaded now but stored only on OK.
  presets->GetPreferencesPath(folder);
  SetLocationText(folder);
  LoadLocationPresets();
}

void CPresetManagerDialog_::ImportPresets() {
  CApplication* presets = GetPresetsApplication();
  if (!presets) return;
  std::wstring folder;
  if (!BrowseForFolder(folder, this, TRANSLATOR::_ImportPath)) return;
  CPreferences* preferences = presets->GetPreferences();
  const std::wstring stored = preferences->GetPresetsLocation();
  // The preferences point at the import folder while the import dialog is open, because both the
  // loading and ForeignPresetFiles look in the preset location.
  preferences->SetPresetsLocation(folder);
  presets->LoadPresets(true);
  // Another filter's presets are not offered: the user is told which.
  ReportForeignPresets(ForeignPresetFiles(presets));
  {
    CPresetManagerImportDialog import(GetDialogApplication());
    import.SetPresetsApplication(presets);
    // The copies go to the location shown in the manager, which may not be the stored one yet.
    // Cancelling the import copies nothing, but the steps below still run and bring the manager's
    // own list back.
    if (import.DoModal(this, UITableText(TRANSLATOR::_ImportPresets), false)) CopyPresets(import.GetChosenFiles(), m_locationText);
  }
  // Must come before LoadLocationPresets, which saves and restores whatever location it finds:
  // with the import folder still in place, that folder would be left in the preferences.
  preferences->SetPresetsLocation(stored);
  LoadLocationPresets();
}

void CPresetManagerDialog_::ExportPresets() {
  std::wstring folder;
  if (!BrowseForFolder(folder, this, TRANSLATOR::_ExportPath)) return;
  // Exports the checked presets, not the selected one. Nothing is reloaded, and the shown location
  // stays as it is.
  CopyPresets(m_tree, folder);
}

bool CPresetManagerDialog_::OnBeforeOK() {
  CApplication* presets = GetPresetsApplication();
  if (presets) {
    CPreferences* preferences = presets->GetPreferences();
    // The preferences are written only when the location differs from the stored one. If saving
    // fails, the user is told, but the new location stays in force in memory and the dialog goes
    // on to close.
    if (m_locationText != preferences->GetPresetsLocation()) {
      preferences->SetPresetsLocation(m_locationText);
      if (!presets->SavePreferences()) presets->ReportUnsavedSettings("preferences (with the preset location)");
      // A custom preset may have lived in the old folder: the selection
      // falls back to the first built-in preset.
      CSession* session = presets->GetSession();
      if (CValue* id = session->GetCurrent()->GetByKey(presets->GetPresetIDKey())) {
        CPreset* current = presets->FindPreset(id->GetInt());
        // A built-in preset does not depend on the folder and stays selected. An id that is not
        // found is treated like a custom preset. The value is set along with the session so that
        // the two agree on the id.
        if (!current || !current->IsPredefined()) {
          session->SelectPreset(kFallbackPresetId);
          id->SetInt(static_cast<int>(kFallbackPresetId));
        }
      }
    }
    // Done even when the location is unchanged, so that the list matches the files in the folder
    // after the work done here. It comes after the new location is set, as that is where it loads
    // from.
    presets->LoadPresets(true);
  }
  return CGenericDialog::OnBeforeOK();
}

bool CPresetManagerDialog_::OnBeforeCancel(bool closing) {
  // The preferences still hold the stored location, so this replaces the presets of a folder that
  // was only looked at. Renamed files and finished copies stay as they are.
  if (CApplication* presets = GetPresetsApplication()) presets->LoadPresets(true);
  return CGenericDialog::OnBeforeCancel(closing);
}

void CPresetManagerDialog_::OnCancel() {
  // The close box ends the dialog without asking OnBeforeCancel: the
  // presets shown from a location not stored go here instead.
  if (GetDialogResult() != 2)
    if (CApplication* presets = GetPresetsApplication()) presets->LoadPresets(true);
}

TARVELLO_NS_END
