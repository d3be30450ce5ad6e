// The install command: how paths are quoted, which pieces an install is
// made of and in what order, when administrator rights are asked for, and
// how the command's end is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "HostsListController.h"
#include "InstallCommand.h"
#include "InstallerPlaces.h"
#include "InstallerTestSupport.h"
#include "PluginsListController.h"

namespace installer {
namespace {

using namespace installer_test;

// Names that would end a double-quoted or unquoted word early, run a
// command, or read as an option.
const std::vector<std::string>& HostileNames() {
  // The last entry reads a'\''b once C++ has taken its escapes, which is the very sequence
  // ShellQuote writes for an inner quote, so quoting text that looks quoted already is covered
  // too.
  static const std::vector<std::string> names = {"with  two spaces", "it's",         "say \"cheese\"", "$(touch pwned)",
                                                 "`touch pwned`",    "-rf",          "Plüg-ins 写真",  "back\\slash",
                                                 "line\nbreak",      "$HOME ${x} *", "a'\\''b"};
  return names;
}

// A real shell is the judge: it parses the quoted word and printf hands it back. The name is an
// argument of '%s' and not the format, so printf leaves its backslashes as they are.
TEST(ShellQuoting, EveryNameReachesTheShellUnchanged) {
  TempTree t;
  for (const std::string& name : HostileNames()) {
    const ProcessResult r = RunProgram({"/bin/sh", "-c", "printf '%s' " + ShellQuote(name)}, {}, t.root());
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_EQ(r.out, name);
  }
  // An inner quote closes the quoted part, adds an escaped quote and opens a new part: 'it', then
  // \', then 's'.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  // A command substitution that ran would leave an entry named pwned.
  EXPECT_TRUE(TakeSnapshot(t.root()).empty()) << "nothing ran";
}

// A shipped folder with Zephyra and Kestrix, Common, and an old console
// left in Zephyra's folder; one host folder.
class InstallPlanTest : public testing::Test {
 protected:
  void SetUp() override {
    src = t.path("ship");
    host = t.path("host/Plug-ins");
    MakeShippedFolder(src, {"Zephyra 5 Plug-in", "Kestrix 2 Plug-in"}, true);
    // This bundle gives a plan something to remove from the shipped product folder itself, not
    // only from the host.
    MakeBundle(src + "/Zephyra 5 Plug-in", "TarvelloPluginConsole.plugin");
    MakeFolder(host);
    // Rows 0 and 4 of the product table are the two folders made above, so reordering the table
    // means changing these indexes.
    plugins = {PluginsListController::ProductTable()[0], PluginsListController::ProductTable()[4]};
  }

  InstallPlan Plan(const std::vector<std::string>& hostFolders) {
    HostsListController hlc;
    for (const std::string& f : hostFolders) hlc.addRow(f);
    return hlc.PlanInstall(src, plugins);
  }

  std::string Q(const std::string& p) const { return ShellQuote(p); }

  TempTree t;
  std::string src, host;
  std::vector<tableDataObject> plugins;
};

// The piece that makes and enters a host's maker folder.
std::string EnterPiece(const std::string& host) {
  // Builds the piece with the command's own method, so the tests below check where it stands in
  // the plan without repeating its text.
  InstallCommand c;
  c.EnterMakerFolder(host, "Tarvello");
  return c.pieces().front();
}

// Pins the whole sequence for one host: enter the maker folder, remove the old entries of both
// products, link both, replace Common, then remove the old consoles. The removals must precede the
// links, or they would delete what was just installed.
TEST_F(InstallPlanTest, AFirstInstallMakesTheMakerFolderInsideTheCommandAndLinksByName) {
  const InstallPlan plan = Plan({host});
  const std::string d = host + "/Tarvello";
  // Inside the maker folder, entries are named relative to it.
  const std::vector<std::string> expected = {
      EnterPiece(host),
      "rm -Rf -- './Zephyra 5 Plug-in'",
      "rm -Rf -- './Zephyra.plugin'",
      "rm -Rf -- './Kestrix 2 Plug-in'",
      "rm -Rf -- './Kestrix.plugin'",
      "ln -sfn -- " + Q(src + "/Zephyra 5 Plug-in") + " './Zephyra 5 Plug-in'",
      "ln -sfn -- " + Q(src + "/Kestrix 2 Plug-in") + " './Kestrix 2 Plug-in'",
      "rm -Rf -- './Common'",
      "ln -sfn -- " + Q(src + "/Common") + " './Common'",
      "rm -Rf -- './TarvelloPluginConsole.plugin'",
      "rm -Rf -- " + Q(src + "/Zephyra 5 Plug-in/TarvelloPluginConsole.plugin"),
  };
  EXPECT_EQ(plan.command.pieces(), expected);
  EXPECT_TRUE(plan.command.needed());
  EXPECT_TRUE(plan.notes.empty());
  // The script is "set -e;" followed by a space, the piece and a semicolon for each piece, so
  // pieces A and B give "set -e; A; B;". With set -e the shell stops at a piece that fails.
  std::string script = "set -e;";
  for (const std::string& p : expected) script += " " + p + ";";
  EXPECT_EQ(plan.command.Script(), script);
  // Nothing happened yet: no folder was made outside the command.
  EXPECT_FALSE(EntryExists(d));
  // The host folder is listed because the maker folder has yet to be made in it, and the product
  // folder because its old console is removed there.
  EXPECT_EQ(plan.command.changedFolders(), (std::vector<std::string>{host, src + "/Zephyra 5 Plug-in"}));
}

// Once the maker folder exists, entries change inside it and no longer in the host folder, so it
// takes the host's place in changedFolders. That list decides whether administrator rights are
// needed.
TEST_F(InstallPlanTest, AnExistingMakerFolderIsWhatTheCommandChanges) {
  MakeFolder(host + "/Tarvello");
  const InstallPlan plan = Plan({host});
  EXPECT_EQ(plan.command.changedFolders().front(), host + "/Tarvello");
  EXPECT_EQ(plan.command.pieces().front(), EnterPiece(host));
}

TEST_F(InstallPlanTest, CopiesInsteadOfLinksWhenAsked) {
  HostsListController hlc;
  hlc.addRow(host);
  const InstallPlan plan = hlc.PlanInstall(src, plugins, InstallMethod::Copy);
  const std::vector<std::string>& p = plan.command.pieces();
  // rfind with position 0 can match only at the start, so this tests that no piece begins with "ln
  // ".
  for (const std::string& piece : p) EXPECT_EQ(piece.rfind("ln ", 0), std::string::npos) << piece;
  // The -L makes cp follow links in the source, so the copy holds the files themselves.
  EXPECT_NE(std::find(p.begin(), p.end(), "cp -R -L -- " + Q(src + "/Zephyra 5 Plug-in") + " './Zephyra 5 Plug-in'"),
            p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "cp -R -L -- " + Q(src + "/Common") + " './Common'"), p.end());
}

TEST_F(InstallPlanTest, AMakerFolderThatIsALinkIsLeftAlone) {
  // A Tarvello link planted in the host folder, to a folder elsewhere (or
  // to nothing): nothing may be removed or linked through it.
  MakeFolder(t.path("elsewhere"));
  MakeLink(t.path("elsewhere"), host + "/Tarvello");
  MakeFolder(t.path("host 2"));
  // This link's target does not exist, so a check that follows links would take the maker folder
  // for one still to be made.
  MakeLink(t.path("nothing here"), t.path("host 2/Tarvello"));
  const InstallPlan plan = Plan({host, t.path("host 2")});
  EXPECT_FALSE(plan.command.needed());
  EXPECT_TRUE(plan.command.pieces().empty());
  // One note for each host left out, in the order of the rows.
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_EQ(plan.notes[0], "The folder '" + host + "/Tarvello' is a symbolic link, not a folder of the plug-ins "
                            "folder; nothing is installed there.");
}

// The shipped Zephyra folder still holds the console made in SetUp, so there is something the plan
// would remove if Common were there. Without Common neither that console nor the one in the maker
// folder is touched.
TEST_F(InstallPlanTest, WithoutCommonNoConsoleIsRemovedFromTheProductFolders) {
  std::filesystem::remove_all(src + "/Common");
  const InstallPlan plan = Plan({host});
  EXPECT_TRUE(plan.command.needed());
  for (const std::string& p : plan.command.pieces()) {
    EXPECT_EQ(p.find("Common"), std::string::npos) << p;
    EXPECT_EQ(p.find("TarvelloPluginConsole"), std::string::npos) << p;
  }
  ASSERT_EQ(plan.notes.size(), 1u);
  EXPECT_NE(plan.notes[0].find("'Common' is missing"), std::string::npos);
}

TEST_F(InstallPlanTest, AMissingProductIsLeftOutAndItsInstalledCopyKept) {
  std::filesystem::remove_all(src + "/Kestrix 2 Plug-in");
  const InstallPlan plan = Plan({host});
  // Neither a removal nor a link may name the product: with its source gone, a removal would
  // delete the installed copy and put nothing in its place.
  for (const std::string& p : plan.command.pieces()) EXPECT_EQ(p.find("Kestrix"), std::string::npos) << p;
  ASSERT_EQ(plan.notes.size(), 1u);
  EXPECT_NE(plan.notes[0].find("'Kestrix 2 Plug-in' is missing"), std::string::npos);
  EXPECT_TRUE(plan.command.needed());

  std::filesystem::remove_all(src);
  EXPECT_FALSE(Plan({host}).command.needed()) << "nothing to link, nothing to run";
}

TEST_F(InstallPlanTest, RowsWithoutAnAbsoluteExistingFolderAreSkippedAndPathsJoinWithASeparator) {
  WriteFile(t.path("a file"), "x");
  // The first three rows fail for different reasons (a relative path, a missing folder, a plain
  // file) and give one note each. The fourth is valid and still gets its pieces, so one bad row
  // does not stop the others.
  const InstallPlan plan = Plan({"relative/Plug-ins", t.path("missing"), t.path("a file"), host});
  ASSERT_EQ(plan.notes.size(), 3u);
  for (const std::string& n : plan.notes) EXPECT_NE(n.find("is not an existing folder"), std::string::npos) << n;
  // addRow ends the folder in "/", an edited cell may not: both give the
  // same maker folder.
  HostsListController edited;
  edited.addRow(host);
  // The cell is overwritten with the same folder without its final "/". The column key is spelled
  // "Collumn2" and has to be passed that way.
  edited.setCell(0, "Collumn2", host);
  EXPECT_EQ(edited.PlanInstall(src, plugins).command.pieces(), plan.command.pieces());
  for (const std::string& p : plan.command.pieces()) {
    EXPECT_EQ(p.find("relative"), std::string::npos) << p;
    // This text would appear if the folder and the maker name were joined without a separator.
    EXPECT_EQ(p.find("Plug-insTarvello"), std::string::npos) << p;
  }
}

TEST_F(InstallPlanTest, AMakerFolderThatIsTheShippedFolderIsLeftAlone) {
  // Shipped as <parent>/Tarvello, with <parent> chosen as a host; and a
  // maker folder that is a link to the shipped folder.
  const std::string shipped = t.path("parent/Tarvello");
  std::filesystem::create_directories(t.path("parent"));
  std::filesystem::rename(src, shipped);
  // Plan reads src, so it has to follow the move; otherwise the products would count as missing
  // and the overlap would not be tested.
  src = shipped;
  MakeFolder(t.path("linked host"));
  MakeLink(shipped, t.path("linked host/Tarvello"));
  const InstallPlan plan = Plan({t.path("parent"), t.path("linked host")});
  EXPECT_TRUE(plan.command.pieces().empty());
  EXPECT_FALSE(plan.command.needed());
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_NE(plan.notes[0].find("is the installer's own folder or holds it"), std::string::npos);
  EXPECT_TRUE(FoldersOverlap(shipped, shipped + "/Common"));
  // "Common" is a prefix of "Common 2" as text, yet the two are siblings. The comparison therefore
  // has to go by whole path components.
  EXPECT_FALSE(FoldersOverlap(shipped + "/Common", shipped + "/Common 2"));
}

TEST_F(InstallPlanTest, AdministratorRightsOnlyWhenAChangedFolderIsNotTheUsers) {
  const InstallPlan plan = Plan({host});
  EXPECT_FALSE(NeedsAdministratorRights(plan.command, [](const std::string&) { return true; }));
  // Refusing the host folder alone is enough, because it is one of the changed folders of a first
  // install.
  EXPECT_TRUE(NeedsAdministratorRights(plan.command, [&](const std::string& f) { return f != host; }));
  EXPECT_TRUE(CanChangeFolder(host));
  EXPECT_TRUE(CanChangeFolder(host + "/Tarvello/not yet")) << "made inside the nearest existing folder";
  // Root can write to a folder whatever its mode says, so this part would fail when the tests run
  // as root.
  if (geteuid() != 0) {
    chmod(host.c_str(), 0555);
    EXPECT_FALSE(CanChangeFolder(host));
    EXPECT_FALSE(CanChangeFolder(host + "/Tarvello"));
    // Write permission is given back so that the folder can be changed again after the test.
    chmod(host.c_str(), 0755);
  }
}

// ---------------------------------------------------------- running it

class RunCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    MakeFolder(t.path("bin"));
    setenv("PATH", (t.path("bin") + ":" + savedPath).c_str(), 1);
  }
  // PATH belongs to the whole process, so a changed value would reach the tests that run later.
  void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

  // A command that makes one folder of the tree.
  InstallCommand MakingFolder(const std::string& name) const {
    InstallCommand c;
    c.MakeFolder(t.path(name));
    c.MarkNeeded();
    return c;
  }

  TempTree t;
  std::string savedPath;
};

TEST_F(RunCommandTest, WithTheUsersRightsTheScriptRunsDirectly) {
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "");
  const InstallCommand c = MakingFolder("made/here");
  const InstallOutcome o = RunInstallCommand(c, false);
  EXPECT_EQ(o.result, InstallOutcome::Result::Installed) << o.output;
  EXPECT_EQ(o.exitStatus, 0);
  EXPECT_FALSE(o.privileged);
  EXPECT_TRUE(IsUsableFolder(t.path("made/here")));
  EXPECT_FALSE(EntryExists(t.path("pkexec-args"))) << "pkexec was not used";
}

TEST_F(RunCommandTest, WithAdministratorRightsTheScriptIsOneArgumentOfPkexec) {
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "");
  // The name holds a quote and a command substitution, so a second round of shell parsing on the
  // way through pkexec would change it or break the script.
  const InstallCommand c = MakingFolder("it's $(x)");
  const InstallOutcome o = RunInstallCommand(c, true);
  EXPECT_EQ(o.result, InstallOutcome::Result::Installed) << o.output;
  EXPECT_TRUE(o.privileged);
  // Exactly three arguments: the shell, -c and the unaltered script.
  EXPECT_EQ(RecordedArguments(t.path("pkexec-args")), (std::vector<std::string>{"/bin/sh", "-c", c.Script()}));
  EXPECT_TRUE(IsUsableFolder(t.path("it's $(x)")));
}

// The check is the command's own, made with the rights it runs with: a
// maker folder that is a link when the command runs (swapped in after the
// plan was made, while a password was asked for, or even while the command
// runs) is refused there, and nothing is changed through the link.
TEST_F(RunCommandTest, AMakerFolderSwappedForALinkIsRefusedByTheCommandItself) {
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "");
  MakeShippedFolder(t.path("ship"), {"Zephyra 5 Plug-in"}, true);
  struct Case {
    const char* name;
    bool privileged;
    // The link replaces the folder inside the command, after its first
    // check: a stand-in mkdir swaps it.
    bool duringTheCommand;
  } cases[] = {{"before", false, false}, {"before, privileged", true, false}, {"during", false, true},
               {"during, privileged", true, true}};
  // Each case has its own host and target folder, so what one leaves behind cannot affect the
  // next.
  for (const Case& c : cases) {
    const std::string host = t.path(std::string("host ") + c.name);
    const std::string target = t.path(std::string("other folder ") + c.name);
    // The maker folder is a real one while the plan is made. The plan therefore accepts the host,
    // and the refusal can come only from the running command.
    MakeFolder(host + "/Tarvello");
    HostsListController hlc;
    hlc.addRow(host);
    const InstallPlan plan =
        hlc.PlanInstall(t.path("ship"), {PluginsListController::ProductTable()[0]}, InstallMethod::Link);
    ASSERT_TRUE(plan.command.needed()) << c.name;
    // Someone else's folder, with entries the command would remove.
    MakeBundle(target + "/Zephyra 5 Plug-in", "Zephyra.plugin");
    MakeBundle(target, "TarvelloPluginConsole.plugin");
    // Taken after the target is filled and before the command runs, so that any difference later
    // is the command's doing.
    const Snapshot before = TakeSnapshot(target);
    const std::string mkdir = t.path("bin/mkdir");
    if (c.duringTheCommand) {
      // Found before the real mkdir through PATH, this script puts the link in place when the
      // command calls mkdir. The relative ./Tarvello names the maker folder because the command is
      // in the host folder by then.
      WriteFile(mkdir, "#!/bin/sh\nrm -rf ./Tarvello && ln -s " + ShellQuote(target) + " ./Tarvello\n");
      chmod(mkdir.c_str(), 0755);
    } else {
      // std::filesystem::remove deletes a folder only when it is empty, which this one is.
      std::filesystem::remove(host + "/Tarvello");
      MakeLink(target, host + "/Tarvello");
    }

    const InstallOutcome o = RunInstallCommand(plan.command, c.privileged);
    std::filesystem::remove(mkdir);
    EXPECT_EQ(o.result, InstallOutcome::Result::Failed) << c.name << ": " << o.output;
    // The refusal has an exit status of its own, which tells it apart from a piece that failed for
    // another reason.
    EXPECT_EQ(o.exitStatus, kRefusedMakerFolder) << c.name;
    EXPECT_NE(o.message.find("a maker folder is a symbolic link"), std::string::npos) << o.message;
    EXPECT_NE(o.output.find("'" + host + "/Tarvello' is a symbolic link"), std::string::npos) << o.output;
    EXPECT_TRUE(ChangedPaths(before, TakeSnapshot(target)).empty()) << c.name << ": changed through the link";
    // The link itself must also survive: the command neither removes it nor puts a folder in its
    // place.
    EXPECT_EQ(LinkTarget(host + "/Tarvello"), target) << c.name;
  }
}

TEST_F(RunCommandTest, FailuresAreReportedNeverAsSuccess) {
  WriteFile(t.path("a file"), "x");
  InstallCommand failing;
  // "a file" is a plain file, so no folder can be made below it and the first piece fails.
  failing.MakeFolder(t.path("a file/Tarvello"));
  // This piece would succeed on its own, so its missing folder shows that the script stopped
  // before it.
  failing.MakeFolder(t.path("after the failure"));
  failing.MarkNeeded();
  InstallOutcome o = RunInstallCommand(failing, false);
  EXPECT_EQ(o.result, InstallOutcome::Result::Failed);
  EXPECT_FALSE(o.succeeded());
  EXPECT_NE(o.exitStatus, 0);
  EXPECT_NE(o.message.find("failed"), std::string::npos);
  EXPECT_NE(o.output.find("mkdir"), std::string::npos) << o.output;
  EXPECT_FALSE(EntryExists(t.path("after the failure"))) << "the command stops at its first failure";

  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "", 126);
  const InstallCommand c = MakingFolder("never");
  o = RunInstallCommand(c, true);
  EXPECT_EQ(o.result, InstallOutcome::Result::NotAuthorised);
  EXPECT_NE(o.message.find("not given"), std::string::npos);
  EXPECT_FALSE(EntryExists(t.path("never")));

  setenv("PATH", t.path("empty").c_str(), 1);
  o = RunInstallCommand(c, true);
  EXPECT_EQ(o.result, InstallOutcome::Result::NoAdministratorTool);
  EXPECT_NE(o.message.find("pkexec"), std::string::npos);

  // A command with no pieces and no mark that it is needed has its own result. It does not count
  // as a success, although nothing failed.
  o = RunInstallCommand(InstallCommand(), false);
  EXPECT_EQ(o.result, InstallOutcome::Result::NothingToInstall);
  EXPECT_FALSE(o.succeeded());
}

}  // namespace
}  // namespace installer
