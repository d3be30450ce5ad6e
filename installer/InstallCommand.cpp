/*
 * Collects the changes of an install as shell pieces, joins them into one script, runs it and
 * translates its exit status into an outcome with a message. The caller adds pieces in the order
 * they must run, with EnterMakerFolder ahead of the entry pieces that rely on the current folder.
 * Along the way it records the folders changed and marks the command as needed.
 * NeedsAdministratorRights judges the recorded folders, and RunInstallCommand then blocks its
 * caller in a main loop until the shell has ended.
 */
#include "InstallCommand.h"

#include <gio/gio.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>

#include "InstallerPlaces.h"

namespace installer {

// Within single quotes the shell gives no character a meaning except the quote itself, so that one
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty path
// still gives a word, ''.
std::string ShellQuote(const std::string& path) {
  std::string q = "'";
  for (char c : path) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += "'";
  return q;
}

// Shared by the plan's notes and the script's own refusal, so the user reads the same words
// whether the link is found before or during the run.
std::string LinkedMakerFolderText(const std::string& makerFolder) {
  return "The folder '" + makerFolder +
         "' is a symbolic link, not a folder of the plug-ins folder; nothing is installed there.";
}

namespace {

// An entry of the folder the command is in, as a shell word that cannot
// read as an option.
std::string Entry(const std::string& name) { return ShellQuote("./" + name); }

}  // namespace

// With -f a path that does not exist is no failure, which matters because "set -e" would otherwise
// end the script there.
void InstallCommand::Remove(const std::string& path) { pieces_.push_back("rm -Rf -- " + ShellQuote(path)); }

void InstallCommand::Link(const std::string& target, const std::string& link) {
  // Without -n, ln would follow an existing link to a folder and create the new link inside that
  // folder. A real folder is not replaced either way, so it has to be removed first.
  pieces_.push_back("ln -sfn -- " + ShellQuote(target) + " " + ShellQuote(link));
}

void InstallCommand::MakeFolder(const std::string& path) { pieces_.push_back("mkdir -p -- " + ShellQuote(path)); }

// For parent /opt/hosts and name Tarvello, p becomes "/opt/hosts" and the folder entered must read
// "/opt/hosts/Tarvello". If a link to /srv took its place after the -L test, d reads "/srv" and
// the script exits. Stripping a final "/" from p keeps a parent of "/" from giving "//Tarvello".
void InstallCommand::EnterMakerFolder(const std::string& parent, const std::string& name) {
  // The shared end of both tests; RunInstallCommand recognises this exit status and gives it a
  // message of its own.
  const std::string refuse = "then printf '%s\\n' \"$refused\" >&2; exit " + std::to_string(kRefusedMakerFolder) + "; fi";
  // The physical paths of the plug-ins folder and of the folder entered
  // are compared, each read whole (a name may end in a line break: the "."
  // keeps it).
  pieces_.push_back("refused=" + ShellQuote(LinkedMakerFolderText(JoinPath(parent, name))) + "; cd -P -- " +
                    ShellQuote(parent) + "; if [ -L " + Entry(name) + " ]; " + refuse + "; mkdir -p -- " + Entry(name) +
                    "; p=$(pwd -P; echo .); p=${p%?.}; p=${p%/}; cd -P -- " + Entry(name) +
                    "; d=$(pwd -P; echo .); if [ \"${d%?.}\" != \"$p\"/" + ShellQuote(name) + " ]; " + refuse);
}

void InstallCommand::RemoveEntry(const std::string& name) { pieces_.push_back("rm -Rf -- " + Entry(name)); }

void InstallCommand::LinkEntry(const std::string& target, const std::string& name) {
  pieces_.push_back("ln -sfn -- " + ShellQuote(target) + " " + Entry(name));
}

void InstallCommand::CopyEntry(const std::string& source, const std::string& name) {
  // The entry must be gone by now: cp -R into an existing folder would put the copy inside it.
  pieces_.push_back("cp -R -L -- " + ShellQuote(source) + " " + Entry(name));
}

// Adds no piece to the script. A changed folder that is not recorded here is not considered when
// the rights are decided, so the command could run without the rights it needs.
void InstallCommand::ChangesFolder(const std::string& folder) {
  if (std::find(changedFolders_.begin(), changedFolders_.end(), folder) == changedFolders_.end())
    changedFolders_.push_back(folder);
}

// One shell runs all the pieces, so the folder entered by one piece is still the current one for
// the next.
std::string InstallCommand::Script() const {
  std::string s = "set -e;";
  for (const std::string& p : pieces_) s += " " + p + ";";
  return s;
}

bool CanChangeFolder(const std::string& folder) {
  if (geteuid() == 0) return true;
  std::string f = folder;
  // A folder still to be made is made in the nearest one that exists.
  while (!f.empty() && !PathExists(f)) {
    // With only /a existing, /a/b/c is cut to /a/b and then to /a, whose permissions decide.
    std::string::size_type slash = f.find_last_of('/');
    if (slash == std::string::npos) return false;
    f = slash == 0 ? "/" : f.substr(0, slash);
    // "/" is cut to "/" again, so without this test the loop would not end.
    if (f == "/" && !PathExists(f)) return false;
  }
  // Creating or removing an entry takes both write and search permission on the folder.
  return !f.empty() && access(f.c_str(), W_OK | X_OK) == 0;
}

bool NeedsAdministratorRights(const InstallCommand& command, const std::function<bool(const std::string&)>& canChange) {
  for (const std::string& f : command.changedFolders())
    if (!canChange(f)) return true;
  return false;
}

void LogToSystem(const std::string& line) {
  static bool opened = false;
  if (!opened) {
    // openlog may keep the pointer it is given, so the name has to be a string that outlives the
    // call, as a literal does.
    openlog("tarvello-installer", LOG_PID, LOG_USER);
    opened = true;
  }
  syslog(LOG_NOTICE, "%s", line.c_str());
}

namespace {

// Lives on RunInstallCommand's stack, which is still there when the callback writes to it because
// that function waits in the loop.
struct Waiting {
  GMainLoop* loop = nullptr;
  GBytes* output = nullptr;
  GError* error = nullptr;
};

void CommunicateDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* w = static_cast<Waiting*>(data);
  // The error stream has no result of its own, since it is merged into the output.
  // RunInstallCommand releases whichever of output and error is set.
  g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &w->output, nullptr, &w->error);
  g_main_loop_quit(w->loop);
}

std::string Trimmed(const std::string& s) {
  std::string t = s;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

}  // namespace

InstallOutcome RunInstallCommand(const InstallCommand& command, bool withAdministratorRights) {
  InstallOutcome o;
  o.privileged = withAdministratorRights;
  // Leaves before anything is logged or a password is asked for.
  if (!command.needed()) {
    o.result = InstallOutcome::Result::NothingToInstall;
    o.message = "Nothing was installed.";
    return o;
  }
  // The argument list points into this string, so it has to stay alive until the process is
  // started.
  const std::string script = command.Script();
  std::vector<const char*> argv;
  gchar* pkexec = nullptr;
  if (withAdministratorRights) {
    pkexec = g_find_program_in_path("pkexec");
    if (!pkexec) {
      o.result = InstallOutcome::Result::NoAdministratorTool;
      o.message =
          "Installing into the chosen folders needs administrator rights, and pkexec, which asks for them, is not "
          "installed. Install pkexec, or choose folders you can write.";
      return o;
    }
    argv.push_back(pkexec);
  }
  argv.push_back("/bin/sh");
  argv.push_back("-c");
  argv.push_back(script.c_str());
  argv.push_back(nullptr);
  LogToSystem(script);

  GError* error = nullptr;
  // Standard input stays the installer's: pkexec may ask for the password
  // on the terminal.
  GSubprocess* proc = g_subprocess_newv(
      argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE),
      &error);
  // The argument list points to this string too, so it is freed only after the start has been
  // tried.
  g_free(pkexec);
  if (!proc) {
    o.result = InstallOutcome::Result::Failed;
    o.message =
        std::string("The installation could not be started: ") + (error ? error->message : "unknown error") + ".";
    g_clear_error(&error);
    return o;
  }
  Waiting w;
  w.loop = g_main_loop_new(nullptr, FALSE);
  g_subprocess_communicate_async(proc, nullptr, nullptr, CommunicateDone, &w);
  // Returns once CommunicateDone has stored its result and quit the loop.
  g_main_loop_run(w.loop);
  g_main_loop_unref(w.loop);
  if (w.output) {
    gsize n = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(w.output, &n));
    // Messages may quote paths that are not UTF-8: shown, not lost.
    gchar* text = g_utf8_make_valid(bytes ? bytes : "", static_cast<gssize>(n));
    o.output = Trimmed(text);
    g_free(text);
    g_bytes_unref(w.output);
  }
  if (w.error) {
    g_clear_error(&w.error);
    // The process may still be running when reading its output failed, and its exit status may be
    // asked for only after it has ended.
    g_subprocess_wait(proc, nullptr, nullptr);
  }
  // A process ended by a signal leaves exitStatus at -1, which selects the "was stopped" message
  // below.
  if (g_subprocess_get_if_exited(proc)) o.exitStatus = g_subprocess_get_exit_status(proc);
  g_object_unref(proc);

  // Statuses 126 and 127 mean refused rights only when pkexec was used; from a plain shell they
  // fall through to the general failure message, which quotes the number.
  if (o.exitStatus == 0) {
    o.result = InstallOutcome::Result::Installed;
    o.message = "The plug-ins were installed.";
  } else if (withAdministratorRights && (o.exitStatus == 126 || o.exitStatus == 127)) {
    // pkexec's own statuses: the request was dismissed, or rights could
    // not be obtained.
    o.result = InstallOutcome::Result::NotAuthorised;
    o.message =
        "Nothing was installed: installing into the chosen folders needs administrator rights, and they were "
        "not given.";
  } else if (o.exitStatus == kRefusedMakerFolder) {
    o.result = InstallOutcome::Result::Failed;
    o.message = "The installation stopped: a maker folder is a symbolic link, not a folder of its plug-ins folder.";
  } else {
    o.result = InstallOutcome::Result::Failed;
    o.message = o.exitStatus < 0
                    ? std::string("The installation failed: the command was stopped.")
                    : "The installation failed (the command ended with status " + std::to_string(o.exitStatus) + ").";
  }
  return o;
}

}  // namespace installer
