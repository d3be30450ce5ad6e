// CPresetFile: preset files and the last-used document.
//
// A user preset is stored in the preset location as "<group>_<name>.xml"
// (the characters " * / : < > ? \ | replaced by "_"). Different presets can
// give the same name ("a/b" and "a_b", group "x_y" with "z" and group "x"
// with "y_z"): a preset whose name is already the file of another preset
// gets the first free one of "<group>_<name>_2.xml", "..._3.xml", ... The
// last-used values are "LastUsed.xml" in the settings folder. Older ".zps"
// preset files are listed and read too.
#pragma once

#include <list>
#include <string>

#include "core/FrameworkNamespace.h"
#include "core/GenericFile.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;
class CPreset;

class CPresetFile : public CGenericFile {
 public:
  // Writes the preset's document (last-used kind 2, else kind 1) against the
  // application's current values to PresetFilePath, unless that file exists
  // and overwrite is false. True only when written; the preset's file name
  // is then its path. The path stays set either way.
  bool NewPresetFile(CPreset* preset, bool lastUsed, bool overwrite);
  // Reads the preset from its file (or the last-used document). A preset
  // file counts only when it has a name; the last-used document counts when
  // it could be read.
  bool LoadPreset(CPreset* preset, bool lastUsed);
  // Appends the preset files of the application's preset location: ".xml"
  // then ".zps" files, without the last-used documents, sorted ignoring
  // case (stable).
  void GetPresetFileNames(CApplicationSettings* application, std::list<std::wstring>& files);

  // "<group>_<name>" with the characters a file name cannot hold replaced.
  static std::wstring PresetFileTitle(const std::wstring& group, const std::wstring& name);

  // Where the preset's file goes in the application's preset location: its
  // own file when that already carries the preset's group and name (plain or
  // numbered), else the first of "<title>.xml", "<title>_2.xml", ... that
  // holds no other preset. A file holds another preset when a different
  // preset of the list has it, or when it is not a preset of this name and
  // group (a preset being replaced keeps its file). Empty without an
  // application.
  std::wstring PresetFilePath(CPreset* preset);
  // Whether path is one of the file names PresetFilePath can choose for the
  // preset's group and name, plain or numbered; with ignoreCase, 'A'..'Z'
  // and 'a'..'z' count as the same letters.
  bool IsPresetFileName(CPreset* preset, const std::wstring& path, bool ignoreCase);

 private:
  // <preset location>/<title>, the path the numbered names extend; empty
  // without an application.
  static std::wstring PresetFileBase(CPreset* preset);
  static bool HoldsOtherPreset(CPreset* preset, const std::wstring& path);
};

TARVELLO_NS_END
