// CPresetFile: preset files and the last-used document.
//
// A user preset is stored in the preset location as "<group>_<name>.xml"
// (the characters " * / : < > ? \ | replaced by "_"); the last-used values
// are "LastUsed.xml" in the settings folder. Older ".zps" preset files are
// listed and read too.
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
  // application's current values, unless the file exists and overwrite is
  // false. True only when written; the preset's file name is then its path.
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
};

TARVELLO_NS_END
