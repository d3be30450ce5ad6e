// Moving preset files between folders for the Preset Manager: the Import
// Presets dialog, in which the user checks the presets of another folder to
// bring in, and CopyPresets, which copies preset files into a folder byte
// for byte under their own names (legacy ".zps" files travel like ".xml"
// ones), asks once before it overwrites anything and says how many files it
// copied.
#pragma once

#include <string>
#include <vector>

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CCheckboxTreeControl;
class CTreeControl;

class CPresetManagerImportDialog_ : public CGenericDialog {
 public:
  explicit CPresetManagerImportDialog_(CApplication* application);
  ~CPresetManagerImportDialog_() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  // The files of the checked presets become the chosen files (none is fine).
  bool OnBeforeOK() override;
  virtual CApplication* GetPresetsApplication() { return m_presetsApplication; }
  virtual void SetPresetsApplication(CApplication* application) { m_presetsApplication = application; }

  const std::vector<std::wstring>& GetChosenFiles() const { return m_chosenFiles; }
  CCheckboxTreeControl* GetTree() { return m_tree; }

 private:
  CCheckboxTreeControl* m_tree;
  std::vector<std::wstring> m_chosenFiles;
  CApplication* m_presetsApplication;
};

class CPresetManagerImportDialog : public CPresetManagerImportDialog_ {
 public:
  explicit CPresetManagerImportDialog(CApplication* application) : CPresetManagerImportDialog_(application) {}
  ~CPresetManagerImportDialog() override;
};

// Copies the files into the folder under their own names. When names clash
// with files there (exact letters), one question decides whether they are
// overwritten; a file that is itself the destination (the folder it comes
// from is the folder copied into) is left alone. Each copy goes through a
// temporary file. Ends with a message of how many files were copied; returns
// that number.
int CopyPresets(const std::vector<std::wstring>& files, const std::wstring& folder);
// The same for the files of the presets checked in a preset tree.
int CopyPresets(CTreeControl* tree, const std::wstring& folder);

// The preset files in the application's preset location that hold another
// filter's settings: named documents with values, too few of which are this
// filter's (IsOwnSettingsDocument). The preset list leaves them out.
std::vector<std::wstring> ForeignPresetFiles(CApplication* application);
// Tells the user, one line per file, that these presets are not imported;
// nothing when there are none.
void ReportForeignPresets(const std::vector<std::wstring>& files);

// The part of a path after its last "/" (name true) or up to and including
// it (name false); the whole path when it has no "/".
void GetFilePathPart(const std::wstring& path, std::wstring& part, bool name);
void GetFileNameFromPath(const std::wstring& path, std::wstring& part);

TARVELLO_NS_END
