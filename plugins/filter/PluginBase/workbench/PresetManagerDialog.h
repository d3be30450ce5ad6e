// The Preset Manager: the custom presets of a product in a tree with check
// boxes, grouped by preset group. The user renames a preset or edits its
// notes in place, deletes presets, copies their files to another folder
// (Export), brings presets in from another folder (Import) and chooses the
// folder the product keeps its presets in. Every change but the folder is
// on disk at once; the folder is stored only by OK.
//
// The dialog works on a presets application that need not be the running
// one, and builds its controls in CreateChildren, so that a dialog of
// another deliverable can show other presets and add controls around them.
#pragma once

#include <string>
#include <vector>

#include "ui/CheckboxTreeControl.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CPreset;
class CPresetManagerDialog_;

// The manager's tree: selection, in-place edits and check changes go to the
// dialog that holds it.
class CPresetManagerCheckboxTreeControl : public CCheckboxTreeControl {
 public:
  CPresetManagerCheckboxTreeControl(CGenericControl* parent, const UIChar* text, CPresetManagerDialog_* manager);
  ~CPresetManagerCheckboxTreeControl() override;
  void OnSelectionChange(bool final) override;
  bool OnEditItem(int field) override;
  void OnCheckChange() override;

 private:
  CPresetManagerDialog_* m_manager;
};

class CPresetManagerDialog_ : public CGenericDialog {
 public:
  explicit CPresetManagerDialog_(CApplication* application);
  ~CPresetManagerDialog_() override;

  void CreateControl(bool update) override;
  // Enabling never enables a button that has nothing to act on.
  void EnableElements(bool enable) override;
  void DeclareDialog() override;
  // Stores a new preset location (a custom preset that was current falls
  // back to the built-in preset 'setA'), then reloads the presets.
  bool OnBeforeOK() override;
  // Reloads the presets: those shown from a location not stored go.
  bool OnBeforeCancel(bool closing) override;
  // The same after the close box.
  void OnCancel() override;

  // The manager's controls: spacers into the first group, the groups of
  // controls into the second.
  virtual void CreateChildren(CFilterParamGroup* spacerParent, CFilterParamGroup* parent, CGenericControl* extra);
  // Rename and Notes need a selected preset, Delete a selected or a checked
  // preset, Export a checked preset; Import is always possible.
  virtual void OnPresetSelectionChange(bool final);
  virtual void OnPresetCheckChange();
  virtual CApplication* GetPresetsApplication() { return m_presetsApplication; }
  virtual void SetPresetsApplication(CApplication* application) { m_presetsApplication = application; }

  // The location from the preferences and the tree again (after the presets
  // application changed its presets).
  void OnInit();
  // The tree again from the presets application's presets.
  void LoadPresets();
  // Shows the presets of the location text without storing it.
  void LoadLocationPresets();
  // An in-place edit ended: the name (true) or the notes of the selected
  // preset, and its file is written again. False keeps the editor open with
  // the old text: a name another custom preset has, or a file that could
  // not be written (the user is told; the preset stays as it was).
  bool OnPresetEdit(bool name);

  // What the buttons do.
  void BrowseLocation();
  void ResetLocation();
  void EditSelected(int field);
  void DeleteChosen();
  void ImportPresets();
  void ExportPresets();

  // The preset of the tree's selected item, or null.
  CPreset* GetSelectedPreset();
  // The presets of the checked leaves, in tree order.
  std::vector<CPreset*> GetCheckedPresets();

  const std::wstring& GetLocationText() const { return m_locationText; }
  void SetLocationText(const std::wstring& text);
  bool IsAnyChecked() const { return m_anyChecked; }
  CPresetManagerCheckboxTreeControl* GetTree() { return m_tree; }
  CFilterLabel* GetLocationLabel() { return m_locationLabel; }
  CPushButton* GetRenameButton() { return m_renameButton; }
  CPushButton* GetNotesButton() { return m_notesButton; }
  CPushButton* GetDeleteButton() { return m_deleteButton; }
  CPushButton* GetImportButton() { return m_importButton; }
  CPushButton* GetExportButton() { return m_exportButton; }

 private:
  CFilterLabel* m_locationLabel;
  CPresetManagerCheckboxTreeControl* m_tree;
  std::wstring m_locationText;
  CPushButton* m_renameButton;
  CPushButton* m_notesButton;
  CPushButton* m_deleteButton;
  CPushButton* m_importButton;
  CPushButton* m_exportButton;
  bool m_anyChecked;
  CApplication* m_presetsApplication;
};

class CPresetManagerDialog : public CPresetManagerDialog_ {
 public:
  explicit CPresetManagerDialog(CApplication* application) : CPresetManagerDialog_(application) {}
  ~CPresetManagerDialog() override;
};

// The manager's buttons: each hands its click to the manager it sits in.
class CPresetManagerButton : public CPushButton {
 public:
  CPresetManagerButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CPresetManagerButton() override;

 protected:
  CPresetManagerDialog_* Manager();
};

class CBrowsePushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CResetPushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CRenamePushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CDescribePushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CDeletePushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CImportPushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

class CExportPushButton : public CPresetManagerButton {
 public:
  using CPresetManagerButton::CPresetManagerButton;
  void OnClicked(CDPoint* point) override;
};

// The filter dialog's Presets button: the manager on the dialog's
// application; afterwards, whatever the user chose, the filter dialog shows
// the presets (and the values) as they now are.
class CManagePresetsButton : public CPushButton {
 public:
  CManagePresetsButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CManagePresetsButton() override;
  void OnClicked(CDPoint* point) override;
};

// The text of the question Delete asks about the checked presets (or, with
// none checked, the selected one): the number of checked presets, and the
// names of the first four.
UIString DeleteQuestionText(const std::vector<CPreset*>& checked, int checkedCount, CPreset* selected);

TARVELLO_NS_END
