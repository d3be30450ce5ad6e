/*
 * Builds the per-user settings folder, lists it, and reads and writes the text files in it.
 * CGenericFile holds one wide path that UserPreferencesFolder or SetPath must set first; its file
 * methods pass that path to the free functions or turn it into bytes just before a system call.
 * The readers share one size-checked helper and differ in how they treat malformed UTF-8.
 * Failures, including running out of memory while reading or writing, come back as false.
 */
#include "core/GenericFile.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "core/FileSystem.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

// A folder level: found when it exists, else created.
bool FindOrCreateFolder(const std::string& path) {
  // Creating first and looking afterwards means a folder made by another process in between still
  // counts as found. EEXIST is also reported for a plain file of that name, hence the folder test;
  // errno is read before stat can change it.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's data folder as the XDG rules give it: XDG_DATA_HOME when it
// names an absolute path, otherwise (unset, empty, or relative, which the
// rules say to ignore) ~/.local/share. Empty when not even the home folder
// is an absolute path.
std::string UserDataFolder() {
  const gchar* dataFolder = g_get_user_data_dir();
  if (dataFolder && dataFolder[0] == '/') return dataFolder;
  const gchar* home = g_get_home_dir();
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.local/share";
}

// Keeps each level exactly one folder deep: a name such as "..", "a/b" or an empty one would move
// the settings folder elsewhere in the tree.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool CGenericFile::UserPreferencesFolder(const wchar_t* subfolder, const wchar_t* fileName, const wchar_t* extension,
                                         const wchar_t*, const wchar_t* productFolder,
                                         const wchar_t* versionFolder) {
  // The product's own names stand in for null arguments and may be null themselves, which ends in
  // false.
  if (!productFolder) productFolder = ZephyraPrefName;
  if (!versionFolder) versionFolder = VersionName;
  if (!productFolder || !versionFolder) return false;

  std::string folder = UserDataFolder();
  // Mode 0700 applies only to folders created here; an existing data folder keeps its permissions.
  if (folder.empty() || g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;

  std::vector<std::string> levels{"Tarvello", WideToUtf8(productFolder), WideToUtf8(versionFolder)};
  if (subfolder && *subfolder) levels.push_back(WideToUtf8(subfolder));
  // Each level is checked before it is joined to the path. A failure part way leaves the levels
  // already created on disk, but m_Path is untouched because it is set only after the loop.
  for (const std::string& level : levels) {
    if (!IsPlainName(level)) return false;
    folder += "/" + level;
    if (!FindOrCreateFolder(folder)) return false;
  }
  SetPath(ConvertPathToUnicode(folder.data(), static_cast<int>(folder.size())));
  if (fileName && *fileName) {
    PathAppend(fileName);
    if (extension && *extension) PathAddExtension(extension);
  }
  return true;
}

void CGenericFile::GetFolderFiles(std::list<std::wstring>& files, const wchar_t* extension) {
  std::string folder;
  std::vector<DirectoryEntry> entries;
  if (!PathToUtf8(m_Path, folder) || !ListDirectory(folder, entries)) return;
  const std::wstring ending = extension ? extension : L"";
  const bool all = ending == L"*";
  for (const DirectoryEntry& entry : entries) {
    const std::string bytes = JoinPath(folder, entry.name);
    std::wstring path = ConvertPathToUnicode(bytes.data(), static_cast<int>(bytes.size()));
    if (!all) {
      // The search covers the whole path, not just the name. For "xml", "/p/a.b.xml" compares
      // "xml" and matches, while "/p/1.2/notes" finds the folder's dot, compares "2/notes" and is
      // skipped.
      const size_t dot = path.rfind(L'.');
      if (dot == std::wstring::npos || path.compare(dot + 1, std::wstring::npos, ending) != 0) continue;
    }
    files.push_back(std::move(path));
  }
}

bool CGenericFile::Write(const std::wstring& text) { return WriteToFile(m_Path, text); }

bool CGenericFile::Read(std::wstring& text) { return ReadFromFile(m_Path, text); }

bool CGenericFile::ReadU(std::wstring& text) { return ReadFromFile(m_Path, text); }

bool CGenericFile::Exists() {
  std::string path;
  struct stat st;
  return PathToUtf8(m_Path, path) && ::stat(path.c_str(), &st) == 0;
}

void CGenericFile::PathAppend(const wchar_t* name) {
  // An empty path gets no separator, so appending "a" gives the relative "a" and not "/a".
  if (!m_Path.empty() && m_Path.back() != L':' && m_Path.back() != L'/') m_Path += L'/';
  if (name) m_Path += name;
}

void CGenericFile::PathAddExtension(const wchar_t* extension) {
  m_Path += L'.';
  if (extension) m_Path += extension;
}

// File operations report failure as false, running out of memory included.
bool WriteToFile(const std::wstring& path, const std::wstring& text) {
  try {
    std::string bytes;
    return PathToUtf8(path, bytes) && WriteFileAtomically(bytes, WideToUtf8(text));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

// The bytes of a settings file: a regular file of at most
// kMaxSettingsFileBytes.
bool ReadSettingsBytes(const std::wstring& path, std::string& content) {
  // The type and size are tested before opening, so a pipe cannot block the read and a huge file
  // is not loaded. The size is tested again afterwards because the file may have grown in between;
  // exactly 4194304 bytes still pass.
  std::string bytes;
  struct stat st;
  return PathToUtf8(path, bytes) && ::stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_size <= kMaxSettingsFileBytes && ReadWholeFile(bytes, content) &&
         static_cast<long long>(content.size()) <= kMaxSettingsFileBytes;
}

// The file is read into a local buffer first, so a failed read never touches text.
bool ReadSettingsFile(const std::wstring& path, std::wstring& text, bool replaceMalformed) {
  try {
    std::string content;
    if (!ReadSettingsBytes(path, content)) return false;
    if (!replaceMalformed) return Utf8ToWideStrict(content, text);
    text = Utf8ToWide(content);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool ReadFromFile(const std::wstring& path, std::wstring& text) { return ReadSettingsFile(path, text, false); }

bool CGenericFile::Read(std::string& bytes) {
  try {
    std::string content;
    if (!ReadSettingsBytes(m_Path, content)) return false;
    // Appending comes last, and a string append that runs out of memory leaves the string as it
    // was, so bytes is unchanged on every failure.
    bytes += content;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ReadFromFileReplacingMalformed(const std::wstring& path, std::wstring& text) {
  return ReadSettingsFile(path, text, true);
}

std::wstring ConvertPathToUnicode(const char* bytes, int length) {
  // A negative length becomes 0; cast directly to size_t it would turn into a huge count.
  return Utf8PathToWide(bytes, length > 0 ? static_cast<size_t>(length) : 0);
}

// This is a less-than test for sorting, not an equality test: "Abc" and "abc" give false in both
// directions.
bool StrCmpCaseInsensitive(const std::wstring& a, const std::wstring& b) { return ToLowerAscii(a) < ToLowerAscii(b); }

TARVELLO_NS_END
