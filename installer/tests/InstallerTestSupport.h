// Helpers of the installer tests: temporary trees with stand-in shipped
// folders and host folders, snapshots of whole trees (to show that nothing
// outside an install's targets changed), running the installer program,
// and a stand-in pkexec that records its arguments.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace installer_test {

// A folder under the system's temporary folder, removed with everything in
// it at the end (read-only folders in it included).
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  std::string root_;
};

void MakeFolder(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
void MakeLink(const std::string& target, const std::string& link);
std::string LinkTarget(const std::string& link);
bool IsLink(const std::string& path);

// A stand-in bundle: <folder>/<name>/Contents/manifest.ini.
void MakeBundle(const std::string& folder, const std::string& name);

// A shipped folder: the given product folders (each with its bundle) and,
// when common is set, "Common" with the console bundle.
void MakeShippedFolder(const std::string& folder, const std::vector<std::string>& productFolders, bool common);

// A host paths file as a host writes it: its own data, a NUL, the folder.
void WriteHostPathsFile(const std::string& preferencesFolder, const std::string& host, const std::string& folder);

// Every entry under root, links not followed, keyed by relative path:
// its type, permissions, link target or content.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root);
// The relative paths that were added, removed or changed.
std::vector<std::string> ChangedPaths(const Snapshot& before, const Snapshot& after);

// The whole tree owned by the user the unprivileged runs use.
void GiveToUnprivilegedUser(const std::string& root);

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
using EnvList = std::vector<std::pair<std::string, std::string>>;

// Runs a program in cwd with the environment changed as env says (a value
// of "\x01" unsets the variable). unprivileged: when the tests run as
// root, the program runs as the user "nobody".
ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                         bool unprivileged = false);

// The installer program of this build, in its shipped folder.
const char* InstallerExecutable();

// The installer program as the unprivileged user can run it: when the
// tests run as root, a copy in a folder of its own (the build's folder may
// be closed to other users); otherwise the build's program.
class UnprivilegedInstaller {
 public:
  // Copies the program on first use.
  const std::string& path();

 private:
  std::unique_ptr<TempTree> folder_;
  std::string path_;
};
const char* ShippedFolder();

// Writes bin/pkexec: it records its arguments (NUL after each) in record,
// and runs them with status; with grant set it first makes that folder
// writable, as administrator rights would, and read-only again after.
// A status other than -1 is returned without running anything (a refused
// password).
void MakeStandInPkexec(const std::string& bin, const std::string& record, const std::string& grant,
                       int refuseWith = -1);
std::vector<std::string> RecordedArguments(const std::string& record);

}  // namespace installer_test
