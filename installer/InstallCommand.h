// The one shell command that makes every change of an install: POSIX sh
// pieces, each ending in ";", run once with the user's own rights when the
// user may change every folder it touches, otherwise through pkexec with
// administrator rights. Every path reaches the shell single-quoted behind
// "--", and the command is handed over as one argument, never as a file.
//
// Inside a host's plug-ins folder the command works from the maker folder
// itself: it enters it once, checking there, with the rights it runs with,
// that it is a real folder of the plug-ins folder and not a link, and then
// names its entries relative to it. A maker folder swapped for a link
// while the command waits for a password is refused, and one swapped after
// the check cannot move the changes elsewhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace installer {

// The path as one single-quoted shell word: ' becomes '\''.
std::string ShellQuote(const std::string& path);

// The status with which the command refuses a maker folder that is a link.
inline constexpr int kRefusedMakerFolder = 3;

// Why a maker folder that is a symbolic link gets nothing installed.
std::string LinkedMakerFolderText(const std::string& makerFolder);

class InstallCommand {
 public:
  // rm -Rf: removes the entry (a link itself, never what it points to).
  void Remove(const std::string& path);
  // ln -sfn: a symbolic link at `link` to `target`, replacing a link there.
  void Link(const std::string& target, const std::string& link);
  // mkdir -p: the folder and any folder missing above it.
  void MakeFolder(const std::string& path);
  // Makes the folder `name` inside `parent` when missing and enters it,
  // for the *Entry pieces after it. The command stops with status
  // kRefusedMakerFolder and a message when the entry is a symbolic link, or
  // when the folder entered is not `name` of `parent` once links are
  // resolved.
  void EnterMakerFolder(const std::string& parent, const std::string& name);
  // The same as Remove, Link and a recursive copy, for an entry of the
  // folder entered last. A copy follows links: it copies what they point to.
  void RemoveEntry(const std::string& name);
  void LinkEntry(const std::string& target, const std::string& name);
  void CopyEntry(const std::string& source, const std::string& name);
  // A folder whose entries the command creates or removes: the user must
  // be able to write it, or the command needs administrator rights.
  void ChangesFolder(const std::string& folder);
  // The command installs something and has to run.
  void MarkNeeded() { needed_ = true; }

  bool needed() const { return needed_; }
  const std::vector<std::string>& pieces() const { return pieces_; }
  const std::vector<std::string>& changedFolders() const { return changedFolders_; }
  // The whole command line. It starts with "set -e;", so the first piece
  // that fails ends the command with a failure status.
  std::string Script() const;

 private:
  std::vector<std::string> pieces_;
  std::vector<std::string> changedFolders_;
  bool needed_ = false;
};

// Whether the user running the installer can create and remove entries in
// a folder (for a folder still to be made: in the nearest existing folder
// above it). Root can.
bool CanChangeFolder(const std::string& folder);

// Whether some folder the command changes is not the user's to change.
bool NeedsAdministratorRights(const InstallCommand& command,
                              const std::function<bool(const std::string&)>& canChange = CanChangeFolder);

struct InstallOutcome {
  enum class Result {
    Installed,           // the command ran and succeeded
    NothingToInstall,    // no piece was needed: nothing ran
    Failed,              // the command ran and failed, or could not start
    NotAuthorised,       // administrator rights were refused or not given
    NoAdministratorTool  // administrator rights are needed and pkexec is missing
  };
  Result result = Result::NothingToInstall;
  bool privileged = false;
  // The command's exit status (-1 when it did not end normally).
  int exitStatus = -1;
  // What the command wrote to its standard output and error.
  std::string output;
  // A sentence or two for the user.
  std::string message;
  // What was left out: host rows without a usable folder, products whose
  // folders went missing.
  std::vector<std::string> notes;

  bool succeeded() const { return result == Result::Installed; }
};

// Runs the command once: "/bin/sh -c SCRIPT", or with administrator rights
// "pkexec /bin/sh -c SCRIPT" (pkexec found on PATH). The script is written
// to the system log first. While it runs, the default main context keeps
// dispatching, so an open window stays drawn.
InstallOutcome RunInstallCommand(const InstallCommand& command, bool withAdministratorRights);

// A line in the system log (the text is an argument, never a format).
void LogToSystem(const std::string& line);

}  // namespace installer
