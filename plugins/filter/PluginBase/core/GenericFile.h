// Settings files and folders. Every product keeps its files in its settings
// folder, created level by level on first use:
//
//   <user data folder>/Tarvello/<short name>/<version>/Settings
//
// (the user data folder is the XDG data folder, normally ~/.local/share).
// CGenericFile holds one path and does the file work; texts are stored as
// UTF-8 without byte-order mark and replaced atomically.
#pragma once

#include <list>
#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericFile {
 public:
  CGenericFile() = default;
  virtual ~CGenericFile() = default;

  virtual const wchar_t* GetPath() { return m_Path.c_str(); }
  virtual void SetPath(const wchar_t* path) { m_Path = path ? path : L""; }
  virtual void SetPath(const std::wstring& path) { m_Path = path; }
  // Builds and creates the settings folder of productFolder and
  // versionFolder (defaults: the product's short name and version) with the
  // given subfolder, and sets the path to it, or to fileName.extension in it
  // when fileName is given. makerFolder is not used: the maker folder is
  // always "Tarvello". False when a level can be neither found nor created.
  virtual bool UserPreferencesFolder(const wchar_t* subfolder, const wchar_t* fileName, const wchar_t* extension,
                                     const wchar_t* makerFolder, const wchar_t* productFolder,
                                     const wchar_t* versionFolder);
  // Appends the full paths of the entries of the folder named by the path,
  // in file-system order: all for "*", else those ending with "." extension
  // (case-sensitive, after the last dot).
  virtual void GetFolderFiles(std::list<std::wstring>& files, const wchar_t* extension);
  virtual bool Write(const std::wstring& text);
  virtual bool Read(std::wstring& text);
  // Appends the file's bytes as they are stored (the console hands a preset
  // document to the host so); false, bytes unchanged, when the file is
  // missing, no regular file or larger than kMaxSettingsFileBytes.
  virtual bool Read(std::string& bytes);
  virtual bool ReadU(std::wstring& text);
  virtual bool Exists();
  // Appends "/" (unless the path is empty or ends with "/" or ":") and name.
  virtual void PathAppend(const wchar_t* name);
  virtual void PathAddExtension(const wchar_t* extension);

 protected:
  std::wstring m_Path;
};

// Writes text as UTF-8, replacing the file atomically; true on success.
bool WriteToFile(const std::wstring& path, const std::wstring& text);
// Settings documents are small; a larger file is none and is not read (a
// file in the preset folder that would fill the memory of every run).
constexpr long long kMaxSettingsFileBytes = 4ll << 20;
// Reads a whole UTF-8 file; false, text unchanged, when it is missing, no
// regular file, larger than kMaxSettingsFileBytes or not valid UTF-8.
bool ReadFromFile(const std::wstring& path, std::wstring& text);
// The same, but bytes that are not UTF-8 read as U+FFFD each, as
// WriteToFile writes a character it cannot store, instead of refusing the
// whole file.
bool ReadFromFileReplacingMalformed(const std::wstring& path, std::wstring& text);
// Decodes length bytes of a path: UTF-8, and a byte that is not part of a
// UTF-8 sequence (a file name that is not UTF-8) kept so that the path
// opens the same file again (Utf8PathToWide).
std::wstring ConvertPathToUnicode(const char* bytes, int length);
// True when a sorts before b, 'A'..'Z' folded to lower case.
bool StrCmpCaseInsensitive(const std::wstring& a, const std::wstring& b);

TARVELLO_NS_END
