/*
 * Builds the dialog that stores the current settings as a custom preset, and carries out the
 * saving when OK is pressed. DeclareDialog creates the three text fields, ties them to member
 * buffers, and fills m_subsets with one on/off value per top-level parameter group. CreateControl
 * takes the window height from the number of those values and then loads the two drop-down lists.
 * OnBeforeOK reads the fields into the buffers, picks the settings whose group is still switched
 * on, and hands them to the application. m_subsets therefore links the checkboxes to the saving
 * step and has to be filled before either uses it.
 */
#include "workbench/SaveParameterDialog.h"

#include <set>

#include "core/Application.h"
#include "core/PluginMain.h"
#include "core/Session.h"
#include "ui/EditDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/MessageBox.h"
#include "ui/TextBox.h"
#include "ui/Translator.h"
#include "workbench/DialogLayout.h"

TARVELLO_NS_BEGIN

namespace {

// A borderless row: a label of the given width, then the field.
CFilterParamGroup* AddFieldRow(CFilterParamGroup* outer, const UIChar* caption, int labelWidth) {
  CFilterParamGroup* row = outer->AddGroup(UI_TEXT(""));
  // A caller that gets null leaves out the whole field, and its member pointer stays null. That is
  // why the later methods test the field pointers before using them.
  if (!row) return nullptr;
  row->SetDirection(ALIGN_HORIZONTAL);
  row->SetBorder(false);
  row->SetPadding(0);
  if (auto* label = static_cast<CFilterLabel*>(row->AddElementSafe(new CFilterLabel(row, caption)))) {
    label->SetWidth(labelWidth);
    label->SetHeight(22);
    label->SetMultiline(false);
  }
  return row;
}

// The values a preset can hold: those written to preset files.
bool SavedInPresets(CValue& value) { return value.CheckValueBehaviour(VB_PresetDocument); }

// The application whose presets the dialog stores: the dialog's own, else
// the running one.
CApplication* PresetsApplication(CGenericDialog* dialog) {
  return dialog->GetDialogApplication() ? dialog->GetDialogApplication() : gApplication;
}

}  // namespace

CSaveParameterDialog::CSaveParameterDialog(CApplication* application)
    : CGenericDialog(application),
      m_group{},
      m_groupDropDown(nullptr),
      m_name{},
      m_nameDropDown(nullptr),
      m_notes{},
      m_notesBox(nullptr) {}

CSaveParameterDialog::~CSaveParameterDialog() = default;

void CSaveParameterDialog::DeclareDialog() {
  // The buffers start empty, so a field that could not be created counts as empty text in
  // OnBeforeOK.
  m_group[0] = m_name[0] = m_notes[0] = 0;
  CFilterParamGroup* outer = AddDialogOuterGroup(this);
  if (outer) {
    AddBlankSpacer(outer, 3);

    if (CFilterParamGroup* row = AddFieldRow(outer, TRANSLATOR::_PresetName, 85)) {
      m_nameDropDown = static_cast<CEditDropDown*>(row->AddElementSafe(new CEditDropDown(row, UI_TEXT(""), this)));
      if (m_nameDropDown) {
        m_nameDropDown->SetToolTip(TRANSLATOR::_Custompresetname);
        m_nameDropDown->SetWidth(250);
        m_nameDropDown->SetHeight(22);
        // The array holds kNameSize + 1 characters, one more than the size passed here. Keep the
        // two in step when changing the limit.
        m_nameDropDown->SetBuffer(m_name, kNameSize);
        m_nameDropDown->SetText(m_initialName.c_str());
      }
    }
    AddBlankSpacer(outer, 3);
    if (CFilterParamGroup* row = AddFieldRow(outer, TRANSLATOR::_PresetGroup, 85)) {
      m_groupDropDown = static_cast<CEditDropDown*>(row->AddElementSafe(new CEditDropDown(row, UI_TEXT(""), this)));
      if (m_groupDropDown) {
        m_groupDropDown->SetToolTip(TRANSLATOR::_Custom_preset_group_name);
        m_groupDropDown->SetWidth(250);
        m_groupDropDown->SetHeight(22);
        m_groupDropDown->SetBuffer(m_group, kNameSize);
        m_groupDropDown->SetText(m_initialGroup.c_str());
      }
    }
    AddBlankSpacer(outer, 3);
    if (CFilterParamGroup* row = AddFieldRow(outer, TRANSLATOR::_Notes, 88)) {
      m_notesBox = static_cast<CTextBox*>(row->AddElementSafe(new CTextBox(row, m_initialNotes.c_str())));
      if (m_notesBox) {
        m_notesBox->SetToolTip(TRANSLATOR::_Custom_preset_description);
        m_notesBox->SetWidth(250);
        m_notesBox->SetHeight(60);
        m_notesBox->SetBuffer(m_notes, kNotesSize);
      }
    }
    AddBlankSpacer(outer, 3);

    if (CFilterParamGroup* subsets = outer->AddGroup(TRANSLATOR::_SettingsSubsets)) {
      if (auto* label = static_cast<CFilterLabel*>(subsets->AddElementSafe(
              new CFilterLabel(subsets, TRANSLATOR::_Please_specify_which_settings_subsets_you_wish_to_save)))) {
        label->SetHeight(30);
        label->SetFont(7);
      }
      // One checked box per parameter group a preset can hold; the list is
      // complete before any box binds to one of its values.
      m_subsets.GetValues().clear();
      // The groups come from the same application that OnBeforeOK saves from, so the keys
      // collected here match the parent keys looked up there.
      CApplication* application = PresetsApplication(this);
      if (application) {
        for (CValue& value : application->GetSession()->GetCurrent()->GetValues()) {
          // Level 1 values are the groups themselves. Groups that are not written to preset files
          // get no box, and OnBeforeOK then finds no subset for their settings and leaves those
          // out.
          if (value.GetValueLevel() != 1 || !SavedInPresets(value)) continue;
          CValue subset;
          // The subset takes over the group's key, because OnBeforeOK finds it again through the
          // parent key of each setting.
          subset.SetValueKey(value.GetValueKey());
          subset.SetValueName(value.GetValueName());
          subset.SetValueLevel(value.GetValueLevel());
          subset.SetMapKey(kUnmappedKey);
          subset.SetMinValue(0);
          subset.SetMaxValue(1);
          // Each box starts checked, so a user who changes nothing saves all the listed groups.
          subset.SetInt(1);
          m_subsets.GetValues().push_back(subset);
        }
      }
      // Each box is given the address of an element in m_subsets, and its state is read back from
      // there. Do not add or remove elements while the boxes exist.
      for (CValue& subset : m_subsets.GetValues()) {
        if (auto* box = static_cast<CFilterCheckbox*>(
                subsets->AddElementSafe(new CFilterCheckbox(subsets, subset.GetValueName(), &subset))))
          box->SetPadding(20);
      }
    }
  }
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
}

void CSaveParameterDialog::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  // Each subset box adds 25 pixels of height: three groups give 350 + 75 = 425, and none gives
  // 350. The list has to be filled by now, or the boxes get no room.
  Size(380, 350 + 25 * static_cast<int>(m_subsets.GetValues().size()), true);
  LoadComboBoxes();
  if (m_nameDropDown) m_nameDropDown->SetFocus();
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
}

void CSaveParameterDialog::LoadComboBoxes() {
  // Emptying both lists first lets this method run again without doubling the entries.
  if (m_groupDropDown) m_groupDropDown->RemoveAll();
  if (m_nameDropDown) m_nameDropDown->RemoveAll();
  CApplication* application = PresetsApplication(this);
  if (!application) return;
  // insert().second is true only for a text not met before, which keeps repeats out of the lists.
  // The comparison is exact, so "Warm" and "warm" both appear.
  std::set<std::wstring> groups, names;
  for (CPreset& preset : *application->GetPresets()) {
    const std::wstring group = preset.GetGroupName();
    // The order of the tests matters: a predefined preset is skipped before its group reaches the
    // set. If a custom preset later uses the same group name, that name is still new and gets
    // listed.
    if (!preset.IsPredefined() && !group.empty() && groups.insert(group).second && m_groupDropDown)
      m_groupDropDown->AddEntry(group.c_str());
    if (names.insert(preset.GetName()).second && m_nameDropDown) m_nameDropDown->AddEntry(preset.GetName());
  }
  if (m_groupDropDown) m_groupDropDown->SortAll();
  if (m_nameDropDown) m_nameDropDown->SortAll();
}

bool CSaveParameterDialog::OnBeforeOK() {
  // The controls must be read before the buffers are tested below, as the tests and AddPreset look
  // only at the buffers.
  if (m_nameDropDown) m_nameDropDown->ReadControl();
  if (m_groupDropDown) m_groupDropDown->ReadControl();
  if (m_notesBox) m_notesBox->ReadControl();
  // Either text alone is enough to go on; only two empty ones are refused. Notes play no part in
  // this.
  if (m_name[0] == 0 && m_group[0] == 0) return false;
  CApplication* application = PresetsApplication(this);
  if (!application) return false;

  CValueList* current = application->GetSession()->GetCurrent();
  CValueDataList values;
  for (CValue& value : current->GetValues()) {
    // Only level 2 values are collected, each judged by the box of its level 1 parent. With the
    // box of group A checked and that of group B cleared, the settings under A are added and those
    // under B are not.
    if (value.GetValueLevel() != 2) continue;
    CValue* subset = m_subsets.GetByKey(value.GetValueParentKey());
    if (subset && subset->GetInt() == 1) values.Add(value);
  }
  CPreset* preset = application->AddPreset(m_name, m_group, m_notes, &values);
  if (!preset) {
    // Nothing was stored; the dialog stays open so that the user can try
    // again (another name, or after making room on the disk).
    MessageBox(TRANSLATOR::_The_preset_could_not_be_saved);
    return false;
  }
  // The preset's id is known only after it has been stored, so the current settings are pointed at
  // it here. The list may lack this key, in which case the step is skipped.
  if (CValue* id = current->GetByKey(application->GetPresetIDKey())) id->SetInt(static_cast<int>(preset->GetId()));
  // The base class comes last and its answer decides the result, so it is asked only once the
  // preset has been stored.
  return CGenericDialog::OnBeforeOK();
}

TARVELLO_NS_END
