// The Save Settings dialog: stores the current settings of the filter
// dialog as a custom preset with a name, a group and notes, holding the
// parameter groups ("settings subsets") whose boxes are checked. The preset
// is created, or replaces the custom preset of the same name (letter case
// aside), through the running application's AddPreset, which writes its
// file; the new preset becomes the current one.
#pragma once

#include <string>

#include "core/ValueList.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CEditDropDown;
class CTextBox;

class CSaveParameterDialog : public CGenericDialog {
 public:
  static constexpr int kNameSize = 200;   // characters kept: kNameSize - 1
  static constexpr int kNotesSize = 500;  // characters kept: kNotesSize - 1

  explicit CSaveParameterDialog(CApplication* application);
  ~CSaveParameterDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  // Stores the preset; refused (the dialog stays open) when name and group
  // are both empty, or when the preset could not be written (the user is
  // told).
  bool OnBeforeOK() override;
  bool OnBeforeCancel(bool) override { return true; }

  // Fills the name list with the names of all presets and the group list
  // with the groups of the custom presets, each text once, sorted.
  void LoadComboBoxes();

  // The texts the three fields show first (set before DoModal).
  void SetInitialName(const std::wstring& text) { m_initialName = text; }
  void SetInitialGroup(const std::wstring& text) { m_initialGroup = text; }
  void SetInitialNotes(const std::wstring& text) { m_initialNotes = text; }

  CValueList* GetSubsets() { return &m_subsets; }
  CEditDropDown* GetNameDropDown() { return m_nameDropDown; }
  CEditDropDown* GetGroupDropDown() { return m_groupDropDown; }
  CTextBox* GetNotesBox() { return m_notesBox; }

 private:
  CValueList m_subsets;
  UIChar m_group[kNameSize + 1];
  CEditDropDown* m_groupDropDown;
  UIChar m_name[kNameSize + 1];
  CEditDropDown* m_nameDropDown;
  UIChar m_notes[kNotesSize + 1];
  CTextBox* m_notesBox;
  std::wstring m_initialName;
  std::wstring m_initialGroup;
  std::wstring m_initialNotes;
};

TARVELLO_NS_END
