// File-system helpers of the framework, on POSIX calls with UTF-8 paths.
//
// Two families: plain paths (8-bit text is UTF-8 here) for the settings
// files and the preset manager, and file URL strings (UTF-16, percent
// escaped, a folder's URL ends with "/") for the update download, which
// addresses the plug-in bundle and its neighbours that way. Nothing here
// follows symbolic links when deleting, and nothing shows a message.
#pragma once

#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "tvsdk/PluginsSuite.h"

TARVELLO_NS_BEGIN

// A file reference: the absolute UTF-8 path of a file or folder.
using FSRef = HostFileSpec;

struct DirectoryEntry {
  std::string name;    // the file name's bytes (UTF-8, unless the name is not)
  bool isFolder;       // a real folder (a symbolic link to one is not)
};

// folder "/" name, without doubling a trailing "/".
std::string JoinPath(const std::string& folder, const std::string& name);

// The entries of a folder one level deep, in the order the file system
// returns them, without "." and ".."; names that are not valid UTF-8 too.
// False when the folder cannot be opened.
bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries);

// Whole-file read; false when the file cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Replaces the file atomically: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the target. An existing file
// keeps its permissions. The previous file stays intact on failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// file:// URLs of absolute paths and back.
std::string PathToFileURL(const std::string& path, bool isFolder);
bool FileURLToPath(const std::string& url, std::string& path);

// Reads 8-bit (UTF-8) text into the next of 16 rotating buffers of 128
// UTF-16 units (at most 127 copied) and returns it; valid until 16 further
// calls. Main thread only.
const char16_t* _t(const char* text);

// The file URL string of a reference; false when none can be made.
bool FSRef2String(const FSRef* ref, std::u16string& url);
// Resolves a file URL string (characters a URL may not hold are escaped
// first); false when it is no file URL or nothing exists there.
bool String2FSRef(const std::u16string& url, FSRef* ref);

// Appends the URL strings (fullPath) or the texts after their last "/" of
// the entries of folder: folders only, or those whose URL ends with "."
// pattern ("*": all). Then sorts the whole list by code units.
void GetSubpaths(const std::u16string& folder, const std::u16string& pattern, bool foldersOnly,
                 std::vector<std::u16string>& out, bool fullPath);
void GetSubfiles(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& out,
                 bool fullPath);
void GetSubdirs(const std::u16string& folder, std::vector<std::u16string>& out, bool fullPath);

// Deletes the object a file URL names (a file, a link or an empty folder).
void DeleteFile(const std::u16string& url);
// Deletes a folder and everything in it, depth first; symbolic links are
// removed, never followed. Failures are ignored.
void DeleteDir(const std::u16string& url);
// Renames the object in its own folder; newName must be a plain file name.
bool RenameFile(const std::u16string& url, const std::u16string& newName);

// Deletes a file by its path; true on success.
bool DeleteFile(const char* path);
bool DeleteFile(const std::wstring& path);
// Whether two paths name one existing file (links followed, and names that
// differ only in letter case on a file system that ignores it).
bool IsSameFile(const std::wstring& first, const std::wstring& second);
// Copies source into the folder of destination (destination up to and
// including its last "/"), keeping the source's name. An item of that name
// is replaced unless failIfExists is true, in which case the copy fails.
bool CopyFile(const char* source, const char* destination, bool failIfExists);
bool CopyFile(const std::wstring& source, const std::wstring& destination, bool failIfExists);

TARVELLO_NS_END
