#include "InstallerTestSupport.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace installer_test {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUnprivileged = 65534;

// Gives the owner full rights on each folder before listing it, because a folder left at 0555
// blocks the removal of its entries: 0555 | 0700 gives 0755. Links are skipped, so nothing they
// point to changes through them.
void MakeWritable(const fs::path& root) {
  std::error_code ec;
  struct stat st;
  if (lstat(root.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(root.c_str(), st.st_mode | S_IRWXU);
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) MakeWritable(it->path());
  }
}

}  // namespace

TempTree::TempTree() {
  gchar* d = g_dir_make_tmp("tarvello-installer-XXXXXX", nullptr);
  if (!d) throw std::runtime_error("no temporary folder");
  root_ = d;
  g_free(d);
  // g_dir_make_tmp creates the folder for its owner alone; the unprivileged user has to be able to
  // enter it too.
  chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
  MakeWritable(root_);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void MakeFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot make " + path + ": " + ec.message());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  MakeFolder(fs::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void MakeLink(const std::string& target, const std::string& link) {
  if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

std::string LinkTarget(const std::string& link) {
  std::error_code ec;
  fs::path t = fs::read_symlink(link, ec);
  return ec ? "" : t.string();
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void MakeBundle(const std::string& folder, const std::string& name) {
  WriteFile(folder + "/" + name + "/Contents/manifest.ini", "[Plug-in]\nName=" + name + "\n");
}

void MakeShippedFolder(const std::string& folder, const std::vector<std::string>& productFolders, bool common) {
  MakeFolder(folder);
  for (const std::string& p : productFolders) {
    // Takes the text before the first space: "Zephyra 5 Plug-in" gives "Zephyra.plugin". A name
    // without a space is used whole.
    const std::string bundle = p.substr(0, p.find(' ')) + ".plugin";
    MakeBundle(folder + "/" + p, bundle);
  }
  if (common) MakeBundle(folder + "/Common", "TarvelloPluginConsole.plugin");
}

void WriteHostPathsFile(const std::string& preferencesFolder, const std::string& host, const std::string& folder) {
  // The NUL is built as a one-character string, because a "\0" literal would be read as empty.
  WriteFile(preferencesFolder + "/" + host + " Paths", host + std::string(1, '\0') + folder);
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot s;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string p = it->path().string();
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) continue;
    // The mode is printed in decimal, so 0555 reads 365. For a link this text is replaced by the
    // target, without mode or owner.
    std::string d = "mode " + std::to_string(st.st_mode & 07777) + " uid " + std::to_string(st.st_uid);
    if (S_ISLNK(st.st_mode))
      d = "link -> " + LinkTarget(p);
    else if (S_ISDIR(st.st_mode))
      d = "folder, " + d;
    else
      d = "file, " + d + ": " + ReadFileBytes(p);
    s[it->path().lexically_relative(root).string()] = d;
    // Folders that are not the user's to read stay closed to the walk.
    if (S_ISDIR(st.st_mode) && access(p.c_str(), R_OK | X_OK) != 0) it.disable_recursion_pending();
  }
  return s;
}

std::vector<std::string> ChangedPaths(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [path, what] : before) {
    auto a = after.find(path);
    if (a == after.end() || a->second != what) changed.push_back(path);
  }
  for (const auto& [path, what] : after)
    if (!before.count(path)) changed.push_back(path);
  std::sort(changed.begin(), changed.end());
  return changed;
}

void GiveToUnprivilegedUser(const std::string& root) {
  if (geteuid() != 0) return;
  std::error_code ec;
  // The walk does not yield the root, so it is changed first. lchown acts on a link itself and
  // leaves its target alone.
  lchown(root.c_str(), kUnprivileged, kUnprivileged);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    lchown(it->path().c_str(), kUnprivileged, kUnprivileged);
}

namespace {

// Runs in the child before the program starts. The user id goes last, since after it the process
// may no longer change its groups. On failure the child ends with 125 instead of running as root.
void DropPrivileges(gpointer) {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0) _exit(125);
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                         bool unprivileged) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gchar** envp = g_get_environ();
  // The value "\x01" is a marker for removing the variable. Both calls may return a new array, so
  // the result has to replace envp.
  for (const auto& [name, value] : env)
    envp = value == "\x01" ? g_environ_unsetenv(envp, name.c_str())
                           : g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  ProcessResult r;
  const gboolean ok = g_spawn_sync(cwd.c_str(), args.data(), envp, G_SPAWN_DEFAULT,
                                   unprivileged ? DropPrivileges : nullptr, nullptr, &out, &err, &status, &error);
  g_strfreev(envp);
  if (!ok) {
    r.err = error ? error->message : "cannot start";
    g_clear_error(&error);
    return r;
  }
  r.out = out ? out : "";
  r.err = err ? err : "";
  g_free(out);
  g_free(err);
  // A child ended by a signal has no exit status and yields -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

const char* InstallerExecutable() { return TARVELLO_INSTALLER_EXECUTABLE; }
const char* ShippedFolder() { return TARVELLO_SHIPPED_FOLDER; }

// The first call settles the path and later ones reuse it. Root needs a copy, because the
// unprivileged user may be unable to enter the folder of the original.
const std::string& UnprivilegedInstaller::path() {
  if (!path_.empty()) return path_;
  if (geteuid() != 0) return path_ = InstallerExecutable();
  folder_ = std::make_unique<TempTree>();
  const std::string copy = folder_->path("tarvello-installer");
  std::error_code ec;
  fs::copy_file(InstallerExecutable(), copy, ec);
  if (ec) throw std::runtime_error("cannot copy the installer: " + ec.message());
  chmod(copy.c_str(), 0755);
  return path_ = copy;
}

void MakeStandInPkexec(const std::string& bin, const std::string& record, const std::string& grant, int refuseWith) {
  auto q = [](const std::string& s) {
    std::string r = "'";
    // Ends the quoted part, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
  };
  std::string script =
      "#!/bin/sh\n"
      "# Stands in for pkexec: records the arguments, one NUL after each.\n"
      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
      q(record) + "\n";
  if (refuseWith >= 0) {
    script += "exit " + std::to_string(refuseWith) + "\n";
  } else {
    if (!grant.empty()) script += "chmod u+w -- " + q(grant) + "\n";
    // The status is saved at once, because the chmod that may follow would overwrite $?.
    script += "\"$@\"\nstatus=$?\n";
    if (!grant.empty()) script += "chmod u-w -- " + q(grant) + "\n";
    script += "exit $status\n";
  }
  WriteFile(bin + "/pkexec", script);
  chmod((bin + "/pkexec").c_str(), 0755);
}

// Each argument ends at its NUL, so "a\0\0" gives "a" and an empty argument, and newlines inside a
// script survive. Bytes after the last NUL are dropped, and a missing record gives an empty list.
std::vector<std::string> RecordedArguments(const std::string& record) {
  std::vector<std::string> args;
  const std::string bytes = ReadFileBytes(record);
  std::string::size_type start = 0;
  while (start < bytes.size()) {
    std::string::size_type nul = bytes.find('\0', start);
    if (nul == std::string::npos) break;
    args.push_back(bytes.substr(start, nul - start));
    start = nul + 1;
  }
  return args;
}

}  // namespace installer_test
