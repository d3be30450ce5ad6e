/*
 * Turns file URLs into local paths and back, and lists, reads, writes, copies, renames and deletes
 * files and folders through POSIX calls. Functions given a UTF-16 URL resolve it with ResolveURL
 * and FileURLToPath; the wide-string DeleteFile and CopyFile convert their paths to UTF-8 and go
 * on to the narrow versions. WriteFileAtomically and CopyFile both end in WriteViaTemporary, which
 * fills and syncs a temporary file before giving it the final name, so that a half-written file
 * does not appear under that name.
 */
#include "core/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

// The folder part of a path ("." when it has none) and its last component.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = std::string(1, '.');
    name = path;
  } else {
    // A slash at the start is the root folder itself and is kept: "/a" splits into "/" and "a",
    // while "/a/b" splits into "/a" and "b".
    folder = path.substr(0, slash == 0 ? 1 : slash);
    name = path.substr(slash + 1);
  }
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The permissions an ordinary new file would get, needed because the temporary files are created
// with 0600. The mask is read from /proc since umask() can only report it by changing it, for the
// whole process. Where no such line is found, 022 is assumed, which gives 0644.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// write() may take only a part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Flushes the folder's entries, so that a new name also survives a crash. Errors are ignored
// because the file is already in place by then.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// An open file with no name in the folder (O_TMPFILE), which /proc can
// name later; -1 where the file system makes none.
int OpenUnnamedFile(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Without /proc the file could not be given a name afterwards, so the caller must take the named
  // way from the start.
  if (fd >= 0 && ::access("/proc/self/fd", X_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives the open file fd a name; false with errno when that fails (EEXIST:
// the name is taken).
bool LinkOpenFile(int fd, const std::string& name) {
  const std::string open = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes linkat name the open file behind
  // it and not the link.
  return ::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the open file fd a free hidden name ".tarvello-XXXXXX" in the
// folder; "" when that fails.
std::string LinkUnderHiddenName(int fd, const std::string& folder) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = ".tarvello-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const std::string hidden = JoinPath(folder, name);
    if (LinkOpenFile(fd, hidden)) return hidden;
    // Only a name already in use is worth another draw; other errors would come back each time.
    if (errno != EEXIST) break;
  }
  return "";
}

// Writes bytes to a temporary file beside path and moves it into place:
// replacing what is there, or only when nothing is there. The temporary
// file has no name while it is written where the file system allows it
// (O_TMPFILE), so that a process killed in the middle of a write (kill -9,
// a file-size limit) leaves nothing in the folder; it is named only to take
// the file's place. Elsewhere it is ".tarvello-XXXXXX" from the start,
// removed unless it took the file's place.
bool WriteViaTemporary(const std::string& path, const std::string& bytes, bool replace) {
  if (path.empty() || path.back() == '/') return false;
  std::string folder, name;
  SplitPath(path, folder, name);
  const int unnamed = OpenUnnamedFile(folder);
  std::string temporary;  // the temporary file's name, "" while it has none
  int fd = unnamed;
  if (fd < 0) {
    temporary = JoinPath(folder, ".tarvello-XXXXXX");
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
  }
  // A regular file that is replaced hands its permission bits on to the new one; otherwise the
  // bits come from the process's mask.
  struct stat existing;
  const mode_t mode = (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
                          ? (existing.st_mode & 07777)
                          : NewFileMode();
  // The data must reach the disk before the file gets its name, or a crash could leave the final
  // name on an empty or partial file.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (ok && unnamed >= 0) {
    if (replace) {
      // linkat cannot replace an existing file but rename can, so the file first gets a hidden
      // name and is then renamed over the target.
      temporary = LinkUnderHiddenName(fd, folder);
      ok = !temporary.empty();
    } else {
      // linkat fails when the name is taken, so nothing is ever replaced.
      ok = LinkOpenFile(fd, path);
    }
  }
  // The close comes first in the expression so that the descriptor is released even after a
  // failure; an error from close itself also counts as a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok && !temporary.empty()) {
    if (replace) {
      ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    } else {
      // link() fails when the name is taken, so nothing is ever replaced.
      ok = ::link(temporary.c_str(), path.c_str()) == 0;
      // These errors are typical of file systems without hard links. There the file is renamed
      // instead, if nothing is found under the name; lstat also counts a dangling link as
      // something.
      if (!ok && (errno == EPERM || errno == ENOTSUP || errno == EXDEV)) {
        struct stat taken;
        ok = ::lstat(path.c_str(), &taken) != 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
      }
    }
  }
  if (!temporary.empty()) ::unlink(temporary.c_str());  // after a rename there is nothing left to remove
  if (ok) SyncFolder(folder);
  return ok;
}

// Removes name inside the folder dirFd: a folder with everything in it,
// anything else (links included) by unlinking it.
void RemoveTreeAt(int dirFd, const char* name) {
  // O_NOFOLLOW makes the open fail on a symbolic link, so the link itself is unlinked below and
  // the folder it points to keeps its content.
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(dirFd, name, 0);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  // The names are collected before anything is removed, because deleting entries while readdir
  // runs may disturb the listing. Sorting makes the order of removal repeatable.
  std::vector<std::string> folders, files;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    const bool isFolder = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    (isFolder ? folders : files).push_back(entry->d_name);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  // Subfolders go through descriptors relative to fd, so no full path is built. The folder itself
  // can go only last, once it is empty.
  for (const std::string& folder : folders) RemoveTreeAt(fd, folder.c_str());
  for (const std::string& file : files) ::unlinkat(fd, file.c_str(), 0);
  ::closedir(dir);
  ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

bool ResolveURL(const std::u16string& url, std::string& path) {
  return FileURLToPath(Utf16ToUtf8(url), path);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Appends to entries in the order the file system gives, unsorted, without "." and "..". False
// means that the folder could not be opened.
bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    bool isFolder = entry->d_type == DT_DIR;
    // Some file systems do not report a type, and the entry must then be looked up. A symbolic
    // link counts as no folder in either case.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({entry->d_name, isFolder});
  }
  ::closedir(dir);
  return true;
}

// The content is gathered apart and moved to bytes only after the end of the file was reached, so
// a failed read leaves the caller's string as it was.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  try {
    std::string content;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      if (n == 0) break;
      content.append(buffer, static_cast<size_t>(n));
    }
    if (ok) bytes = std::move(content);
  } catch (const std::bad_alloc&) {
    ok = false;  // a file too large to hold reads as unreadable
  }
  ::close(fd);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  return WriteViaTemporary(path, bytes, true);
}

std::string PathToFileURL(const std::string& path, bool isFolder) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return std::string();
  std::string url(uri);
  g_free(uri);
  // The closing slash marks a folder; GetSubpaths tells folders from files by it.
  if (isFolder && url.back() != '/') url += '/';
  return url;
}

// Accepts URLs that are not fully escaped: "a b%20c%zz" becomes "a%20b%20c%25zz", since "%20" is a
// valid escape and "%zz" is not. A '#' or '?' is escaped too and so counts as part of the file
// name. The path changes only on success and loses its trailing slashes, except for the root "/".
bool FileURLToPath(const std::string& url, std::string& path) {
  // Escape what a URL may not hold, keeping the escapes it already has.
  std::string escaped;
  for (size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const bool validEscape = c == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
                             std::isxdigit(static_cast<unsigned char>(url[i + 2]));
    if ((c == '%' && !validEscape) || c == '#' || c == '?' || c <= 0x20 || c == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      escaped += hex;
    } else {
      escaped += static_cast<char>(c);
    }
  }
  gchar* hostname = nullptr;
  gchar* filename = g_filename_from_uri(escaped.c_str(), &hostname, nullptr);
  // A URL that names another host is refused, as its path would mean a different file here.
  const bool local = !hostname || std::strcmp(hostname, "localhost") == 0;
  g_free(hostname);
  if (!filename) return false;
  std::string result(filename);
  g_free(filename);
  if (!local) return false;
  path = StripTrailingSlashes(result);
  return true;
}

// Hands out 16 static buffers in turn, so a result holds only until the sixteenth call after it;
// keep a copy for longer use. Text beyond 127 UTF-16 units is cut off, and null gives an empty
// string. The buffers and the counter are shared without a lock.
const char16_t* _t(const char* text) {
  static char16_t gText[16][128];
  static int gCurText = 0;
  char16_t* buffer = gText[gCurText];
  gCurText = (gCurText + 1) % 16;
  const std::u16string units = text ? Utf8ToUtf16(text) : std::u16string();
  const size_t count = std::min<size_t>(units.size(), 127);
  std::copy_n(units.begin(), count, buffer);
  buffer[count] = u'\0';
  return buffer;
}

bool FSRef2String(const FSRef* ref, std::u16string& url) {
  if (!ref) return false;
  // The length is bounded by the array, so a path that fills it without a closing NUL is not read
  // past its end.
  const std::string path(ref->path, ::strnlen(ref->path, sizeof ref->path));
  struct stat st;
  const bool isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const std::string text = PathToFileURL(path, isFolder);
  if (text.empty()) return false;
  url = Utf8ToUtf16(text);
  return true;
}

bool String2FSRef(const std::u16string& url, FSRef* ref) {
  std::string path;
  if (!ref || !ResolveURL(url, path)) return false;
  struct stat st;
  // The entry must exist, though a dangling link will do, and the path must leave room for its
  // NUL.
  if (::lstat(path.c_str(), &st) != 0 || path.size() >= sizeof ref->path) return false;
  std::memcpy(ref->path, path.c_str(), path.size() + 1);
  return true;
}

// Adds to out the entries that match, or nothing when the folder cannot be resolved or listed.
// With foldersOnly the pattern is not looked at.
void GetSubpaths(const std::u16string& folder, const std::u16string& pattern, bool foldersOnly,
                 std::vector<std::u16string>& out, bool fullPath) {
  std::string path;
  std::vector<DirectoryEntry> entries;
  if (!ResolveURL(folder, path) || !ListDirectory(path, entries)) return;
  const std::u16string ending = u"." + pattern;
  for (const DirectoryEntry& entry : entries) {
    const std::string text = PathToFileURL(JoinPath(path, entry.name), entry.isFolder);
    if (text.empty()) continue;
    const std::u16string url = Utf8ToUtf16(text);
    // The comparison runs on the escaped URL: pattern "txt" looks for the ending ".txt". A
    // folder's URL ends in a slash, so such an ending does not match it.
    const bool take = foldersOnly ? url.back() == u'/' : (pattern == u"*" || EndsWith(url, ending));
    if (!take) continue;
    out.push_back(fullPath ? url : url.substr(url.rfind(u'/') + 1));
  }
  // Sorts the whole vector, including what the caller had in it before.
  std::sort(out.begin(), out.end());
}

void GetSubfiles(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& out,
                 bool fullPath) {
  GetSubpaths(folder, pattern, false, out, fullPath);
}

void GetSubdirs(const std::u16string& folder, std::vector<std::u16string>& out, bool fullPath) {
  GetSubpaths(folder, u"*", true, out, fullPath);
}

// remove() also deletes an empty folder, which the overloads that take a path do not, as they use
// unlink.
void DeleteFile(const std::u16string& url) {
  std::string path;
  if (ResolveURL(url, path)) ::remove(path.c_str());
}

void DeleteDir(const std::u16string& url) {
  std::string path;
  // The root is refused here, before SplitPath would give it an empty name.
  if (!ResolveURL(url, path) || path == "/") return;
  std::string folder, name;
  SplitPath(path, folder, name);
  const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  RemoveTreeAt(parent, name.c_str());
  ::close(parent);
}

// The new name must be a single component, so the entry stays in its folder. An embedded NUL is
// refused because c_str() would cut the name there. As rename does, this replaces a file that
// already has the new name.
bool RenameFile(const std::u16string& url, const std::u16string& newName) {
  std::string path;
  const std::string name = Utf16ToUtf8(newName);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || !ResolveURL(url, path) || path == "/")
    return false;
  std::string folder, oldName;
  SplitPath(path, folder, oldName);
  return ::rename(path.c_str(), JoinPath(folder, name).c_str()) == 0;
}

bool DeleteFile(const char* path) { return path && *path && ::unlink(path) == 0; }

bool DeleteFile(const std::wstring& path) {
  std::string bytes;
  return PathToUtf8(path, bytes) && DeleteFile(bytes.c_str());
}

// Compares device and inode, so two spellings of one name on a file system that ignores letter
// case are the same file, and so are two hard links. False when either one cannot be found.
bool IsSameFile(const std::wstring& first, const std::wstring& second) {
  std::string a, b;
  struct stat sa, sb;
  if (!PathToUtf8(first, a) || !PathToUtf8(second, b)) return false;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Only the folder part of destination is used, and the file keeps the source's name: "/a/x.txt"
// copied to "/b/y.txt" is written as "/b/x.txt". A destination folder therefore needs its closing
// slash. The whole file passes through memory.
bool CopyFile(const char* source, const char* destination, bool failIfExists) {
  if (!source || !destination) return false;
  const std::string from(source), to(destination);
  const size_t slash = from.rfind('/');
  const std::string name = slash == std::string::npos ? from : from.substr(slash + 1);
  const size_t folderEnd = to.rfind('/');
  const std::string folder = folderEnd == std::string::npos ? std::string() : to.substr(0, folderEnd + 1);
  std::string bytes;
  if (name.empty() || !ReadWholeFile(from, bytes)) return false;
  return WriteViaTemporary(folder + name, bytes, !failIfExists);
}

bool CopyFile(const std::wstring& source, const std::wstring& destination, bool failIfExists) {
  std::string from, to;
  return PathToUtf8(source, from) && PathToUtf8(destination, to) && CopyFile(from.c_str(), to.c_str(), failIfExists);
}

TARVELLO_NS_END
