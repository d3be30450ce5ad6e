// The folder chooser of the preset manager (export, import, preset
// location): a modal open dialog that picks one folder, new folders allowed.
// Without a display nothing can be chosen.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericDialog;

class FileAndFolderBrowser {
 public:
  // Runs the chooser with the title (null: none), starting in the path;
  // folders when folder is true, else files; one selection only. True with
  // the chosen path stored, false (path unchanged) when nothing was chosen.
  bool Browse(bool folder, const wchar_t* title);

  std::u16string& GetPath() { return m_Path; }
  void SetPath(const std::u16string& path) { m_Path = path; }

 private:
  std::u16string m_Path;
};

// path: the starting folder on entry, the chosen one after true. The parent
// dialog is not used.
bool BrowseForFileOrFolder(bool folder, std::wstring& path, CGenericDialog* parent, const wchar_t* title);
bool BrowseForFolder(std::wstring& path, CGenericDialog* parent, const wchar_t* title);

TARVELLO_NS_END
