// The installer program from the command line: installs into host folders
// whose names would break a careless shell command, changes nothing but its
// targets, asks for administrator rights (pkexec) only for a folder the user
// cannot write, and reports every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "InstallerTestSupport.h"

namespace {

using namespace installer_test;

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. The text goes unchanged into file and folder names, so it must hold no slash and no
// NUL.
struct HostileCase {
  const char* name;
  std::string text;
};

// One tree per case: a shipped folder and a host folder named with the
// case's text, an earlier install in the host folder, and bystanders.
class HostileNames : public testing::TestWithParam<HostileCase> {
 protected:
  // With the text "-rf" the source folder is "ship -rf" and the host folder "hosts/-rf Plug-ins",
  // so the text is tried both at the end and at the start of a path component.
  void SetUp() override {
    const std::string n = GetParam().text;
    src = t.path("ship " + n);
    host = t.path("hosts/" + n + " Plug-ins");
    dest = host + "/Tarvello";
    MakeShippedFolder(src, {"Zephyra 5 Plug-in", "Kestrix 2 Plug-in"}, true);
    // An older package's console inside a product folder.
    MakeBundle(src + "/Zephyra 5 Plug-in", "TarvelloPluginConsole.plugin");
    // The earlier install: a copied product folder, an old bundle, a
    // Common link to an older Common, the console in the maker folder,
    // and a file of the user's own.
    MakeBundle(dest + "/Zephyra 5 Plug-in", "Zephyra.plugin");
    MakeBundle(dest, "Zephyra.plugin");
    MakeBundle(dest, "TarvelloPluginConsole.plugin");
    MakeBundle(t.path("old common " + n), "TarvelloPluginConsole.plugin");
    // MakeLink makes no parent folders, so this has to follow the MakeBundle calls that create the
    // maker folder.
    MakeLink(t.path("old common " + n), dest + "/Common");
    WriteFile(dest + "/notes of mine.txt", "keep me");
    MakeBundle(host + "/Another Maker", "Other.plugin");
    WriteFile(t.path("bystander/" + n), "untouched");
    // The program runs in this folder, which lies inside the tree. A "$(touch pwned)" that a shell
    // expanded would leave cwd/pwned, and the snapshot comparison would report it.
    MakeFolder(t.path("cwd"));
  }

  // The unprivileged flag picks two things that belong together: the program path that the other
  // user can reach, and the switch to that user in the child.
  ProcessResult Install(const std::vector<std::string>& extra = {}, bool unprivileged = false) {
    std::vector<std::string> argv = {
        unprivileged ? program.path() : InstallerExecutable(), "--install", "--source", src, "--host", host};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgram(argv, Env(), t.path("cwd"), unprivileged);
  }

  EnvList Env() const {
    return {{"XDG_CONFIG_HOME", t.path("config")}, {"PATH", t.path("bin") + ":/usr/bin:/bin"}, {"HOME", t.path("cwd")}};
  }

  // Every path the install may change, relative to the tree.
  std::set<std::string> Targets() const {
    // Cuts the root and the slash after it, which gives the form of the snapshot keys: with root
    // "/tmp/x", "/tmp/x/hosts/a" becomes "hosts/a".
    auto rel = [&](const std::string& p) { return p.substr(t.root().size() + 1); };
    std::set<std::string> s;
    // Replacing a folder by a link makes the entries below it vanish from the snapshot, and the
    // tests look up exact paths, not prefixes. Each level down to manifest.ini therefore needs its
    // own entry here.
    for (const char* entry :
         {"/Zephyra 5 Plug-in", "/Zephyra 5 Plug-in/Zephyra.plugin", "/Zephyra 5 Plug-in/Zephyra.plugin/Contents",
          "/Zephyra 5 Plug-in/Zephyra.plugin/Contents/manifest.ini", "/Zephyra.plugin", "/Zephyra.plugin/Contents",
          "/Zephyra.plugin/Contents/manifest.ini", "/Kestrix 2 Plug-in", "/Common", "/TarvelloPluginConsole.plugin",
          "/TarvelloPluginConsole.plugin/Contents", "/TarvelloPluginConsole.plugin/Contents/manifest.ini"})
      s.insert(rel(dest + entry));
    // The console is also removed from the shipped product folder. That folder itself is not
    // listed, because a snapshot keeps a folder's mode and owner but not its times, so losing a
    // child leaves its entry equal.
    for (const char* entry : {"/TarvelloPluginConsole.plugin", "/TarvelloPluginConsole.plugin/Contents",
                              "/TarvelloPluginConsole.plugin/Contents/manifest.ini"})
      s.insert(rel(src + "/Zephyra 5 Plug-in" + entry));
    return s;
  }

  // LinkTarget gives an empty string for anything but a link, so each equality proves both that
  // the entry is a link and that it holds exactly this path.
  void ExpectInstalled() {
    EXPECT_EQ(LinkTarget(dest + "/Zephyra 5 Plug-in"), src + "/Zephyra 5 Plug-in");
    EXPECT_EQ(LinkTarget(dest + "/Kestrix 2 Plug-in"), src + "/Kestrix 2 Plug-in");
    EXPECT_EQ(LinkTarget(dest + "/Common"), src + "/Common");
    EXPECT_FALSE(EntryExistsAt(dest + "/Zephyra.plugin")) << "the old bundle is removed";
    EXPECT_FALSE(EntryExistsAt(dest + "/TarvelloPluginConsole.plugin")) << "the console lives in Common";
    EXPECT_FALSE(EntryExistsAt(src + "/Zephyra 5 Plug-in/TarvelloPluginConsole.plugin"));
    EXPECT_EQ(ReadFileBytes(dest + "/notes of mine.txt"), "keep me");
    EXPECT_EQ(
        ReadFileBytes(t.path("old common " + GetParam().text) + "/TarvelloPluginConsole.plugin/Contents/manifest.ini"),
        "[Plug-in]\nName=TarvelloPluginConsole.plugin\n")
        << "removing the old Common link leaves what it pointed to";
  }

  // Uses lstat, so a link counts as an entry even when its target is gone. With stat, a leftover
  // dangling link would pass for removed.
  static bool EntryExistsAt(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
  }

  // Takes the second snapshot itself, so it has to be called after the install. Targets may change
  // but need not; ExpectInstalled checks the outcome.
  void ExpectOnlyTargetsChanged(const Snapshot& before) {
    const std::set<std::string> targets = Targets();
    const Snapshot after = TakeSnapshot(t.root());
    for (const std::string& p : ChangedPaths(before, after))
      EXPECT_TRUE(targets.count(p)) << "changed outside the install's targets: " << p << " was "
                                    << (before.count(p) ? before.at(p) : "absent") << ", is "
                                    << (after.count(p) ? after.at(p) : "absent");
  }

  TempTree t;
  // Under root this keeps its copy in a temporary tree of its own, so the copy stays out of the
  // snapshots of t.
  UnprivilegedInstaller program;
  std::string src, host, dest;
};

TEST_P(HostileNames, InstallLinksTheProductsAndChangesNothingElse) {
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "");
  const Snapshot before = TakeSnapshot(t.root());
  const ProcessResult r = Install();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("installed Zephyra Plug-in into '" + dest + "'"), std::string::npos) << r.out;
  ExpectInstalled();
  EXPECT_FALSE(EntryExistsAt(t.path("pkexec-args"))) << "no administrator rights for the user's own folders";
  ExpectOnlyTargetsChanged(before);
}

TEST_P(HostileNames, AFolderTheUserCannotWriteIsInstalledThroughPkexec) {
  // The host folder is the user's but read-only, with no maker folder yet;
  // the stand-in pkexec grants the write as administrator rights would.
  std::filesystem::remove_all(dest);
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), host);
  GiveToUnprivilegedUser(t.root());
  chmod(host.c_str(), 0555);
  const Snapshot before = TakeSnapshot(t.root());
  const ProcessResult r = Install({}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> args = RecordedArguments(t.path("pkexec-args"));
  // A script split at its spaces would give more than three arguments. ASSERT also protects the
  // indexing that follows.
  ASSERT_EQ(args.size(), 3u) << "pkexec /bin/sh -c SCRIPT, the script as one argument";
  EXPECT_EQ(args[0], "/bin/sh");
  EXPECT_EQ(args[1], "-c");
  EXPECT_EQ(args[2].rfind("set -e; refused=", 0), 0u) << args[2];
  // The maker folder was made inside the command: a real folder, never a
  // link into the shipped folder.
  EXPECT_FALSE(IsLink(dest));
  EXPECT_TRUE(std::filesystem::is_directory(dest));
  EXPECT_EQ(LinkTarget(dest + "/Zephyra 5 Plug-in"), src + "/Zephyra 5 Plug-in");
  EXPECT_EQ(LinkTarget(dest + "/Common"), src + "/Common");
  EXPECT_FALSE(EntryExistsAt(src + "/Zephyra 5 Plug-in/TarvelloPluginConsole.plugin"));
  std::set<std::string> targets = Targets();
  targets.insert(dest.substr(t.root().size() + 1));
  targets.insert("pkexec-args");
  for (const std::string& p : ChangedPaths(before, TakeSnapshot(t.root())))
    EXPECT_TRUE(targets.count(p)) << "changed outside the install's targets: " << p;
}

// Ten texts run through both tests above. The last mixes several of the others, since quoting that
// copes with one kind of character can still fail when it meets them together.
INSTANTIATE_TEST_SUITE_P(Names, HostileNames,
                         testing::Values(HostileCase{"Spaces", "with  two spaces"}, HostileCase{"SingleQuote", "it's"},
                                         HostileCase{"DoubleQuotes", "say \"cheese\""},
                                         HostileCase{"CommandSubstitution", "$(touch pwned)"},
                                         HostileCase{"Backticks", "`touch pwned`"}, HostileCase{"LeadingDash", "-rf"},
                                         HostileCase{"NonAscii", "Plüg-ins 写真"},
                                         HostileCase{"Backslash", "back\\slash"}, HostileCase{"Newline", "line\nbreak"},
                                         HostileCase{"Everything", "-x 'a' \"b\" $(touch pwned) `id` \\ ü"}),
                         [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// A plain tree for the failures.
class InstallFailures : public testing::Test {
 protected:
  void SetUp() override {
    src = t.path("ship");
    host = t.path("host");
    MakeShippedFolder(src, {"Zephyra 5 Plug-in"}, true);
    MakeFolder(host);
    MakeFolder(t.path("cwd"));
  }
  // Takes the arguments by value because the program's path is put in front of them. HOME is not
  // set here, so the child inherits it.
  ProcessResult Run(std::vector<std::string> args, bool unprivileged = false) {
    args.insert(args.begin(), unprivileged ? program.path() : InstallerExecutable());
    return RunProgram(args, {{"XDG_CONFIG_HOME", t.path("config")}, {"PATH", t.path("bin") + ":/usr/bin:/bin"}},
                      t.path("cwd"), unprivileged);
  }
  TempTree t;
  UnprivilegedInstaller program;
  std::string src, host;
};

TEST_F(InstallFailures, AFailingCommandIsReportedAndStopsAtTheFailure) {
  // The maker folder's name is taken by a file: mkdir fails.
  WriteFile(host + "/Tarvello", "a file of the same name");
  const Snapshot before = TakeSnapshot(t.root());
  const ProcessResult r = Run({"--install", "--source", src, "--host", host});
  // Status 1 marks an install that began and failed; in these tests a request refused beforehand
  // gives 2.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error: The installation failed (the command ended with status 1)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mkdir"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("installed"), std::string::npos) << r.out;
  EXPECT_TRUE(ChangedPaths(before, TakeSnapshot(t.root())).empty());
}

TEST_F(InstallFailures, RefusedAdministratorRightsChangeNothing) {
  // An earlier install in a maker folder the user cannot write: its Common
  // stays until the command that replaces it runs.
  MakeFolder(host + "/Tarvello");
  MakeLink(src + "/Common", host + "/Tarvello/Common");
  MakeStandInPkexec(t.path("bin"), t.path("pkexec-args"), "", 126);
  GiveToUnprivilegedUser(t.root());
  chmod((host + "/Tarvello").c_str(), 0555);
  chmod(host.c_str(), 0555);
  const Snapshot before = TakeSnapshot(t.root());
  const ProcessResult r = Run({"--install", "--source", src, "--host", host}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("needs administrator rights, and they were not given"), std::string::npos) << r.err;
  // Proves that the rights were asked for; an installer that gave up earlier would leave the same
  // Common link behind.
  EXPECT_EQ(RecordedArguments(t.path("pkexec-args")).size(), 3u);
  const std::vector<std::string> changed = ChangedPaths(before, TakeSnapshot(t.root()));
  EXPECT_EQ(changed, (std::vector<std::string>{"pkexec-args"}));
  EXPECT_EQ(LinkTarget(host + "/Tarvello/Common"), src + "/Common");
}

TEST_F(InstallFailures, BadRequestsAreRefusedBeforeAnythingRuns) {
  WriteFile(t.path("a file"), "x");
  const Snapshot before = TakeSnapshot(t.root());
  // The runs share one tree, and the single comparison after the loop covers them together. The
  // expected text is searched for within stderr. The near misses are small: "Zepyra" and "--cpy"
  // each lack one letter, and "zephyra 5 plugin" lacks the hyphen.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--install", "Kestrix Plug-in", "--source", src, "--host", host}, "the product 'Kestrix Plug-in' is not in"},
      {{"--install", "--source", src, "--host", t.path("missing")}, "is not an existing folder"},
      {{"--install", "--source", src, "--host", t.path("a file")}, "is not an existing folder"},
      {{"--install", "--source", src}, "no host was found"},
      {{"--install", "--source", t.path("cwd"), "--host", host}, "no product lies in"},
      {{"--install", "--bogus"}, "unknown option --bogus"},
      {{"--install", "--cpy", "--source", src, "--host", host}, "unknown option --cpy; did you mean '--copy'?"},
      {{"--install", "Zepyra", "--source", src, "--host", host},
       "the product 'Zepyra' is not in '" + src + "'; did you mean 'Zephyra'? (see --list)"},
      {{"--install", "zephyra 5 plugin", "--source", src, "--host", host}, "did you mean 'Zephyra 5 Plug-in'?"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_TRUE(ChangedPaths(before, TakeSnapshot(t.root())).empty());
}

TEST_F(InstallFailures, AProductIsNamedByItsShortDisplayOrFolderNameInAnyCase) {
  for (const char* name : {"Zephyra", "zephyra", "ZEPHYRA", "Zephyra Plug-in", "zephyra 5 plug-in"}) {
    // Clears the previous round's links; otherwise a name that installed nothing would still find
    // the link of the name before it.
    std::filesystem::remove_all(host + "/Tarvello");
    const ProcessResult r = Run({"--install", name, "--source", src, "--host", host});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(LinkTarget(host + "/Tarvello/Zephyra 5 Plug-in"), src + "/Zephyra 5 Plug-in") << name;
  }
}

TEST_F(InstallFailures, APlantedMakerFolderLinkIsRefusedAndNothingChangesThroughIt) {
  // <host>/Tarvello links to a folder of someone else's, which holds
  // entries of the names the install removes.
  const std::string target = t.path("someone else's folder");
  // This folder lies in the tree as well, so the snapshot walk, which does not follow links, still
  // visits its entries by their own paths.
  MakeBundle(target + "/Zephyra 5 Plug-in", "Zephyra.plugin");
  MakeBundle(target, "Zephyra.plugin");
  MakeBundle(target + "/Common", "TarvelloPluginConsole.plugin");
  MakeLink(target, host + "/Tarvello");
  const Snapshot before = TakeSnapshot(t.root());
  const ProcessResult r = Run({"--install", "--source", src, "--host", host});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("The folder '" + host + "/Tarvello' is a symbolic link, not a folder of the plug-ins folder; "
                       "nothing is installed there."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("installed"), std::string::npos) << r.out;
  EXPECT_TRUE(ChangedPaths(before, TakeSnapshot(t.root())).empty());
}

TEST_F(InstallFailures, CopiesHoldTheBundlesThemselvesAndReplaceAnEarlierInstall) {
  // As `make install` ships them: the product folder links to a bundle
  // kept elsewhere.
  std::filesystem::remove_all(src + "/Zephyra 5 Plug-in/Zephyra.plugin");
  MakeBundle(t.path("bundles"), "Zephyra.plugin");
  // The relative link resolves from the product folder: up to ship, up to the root, then into
  // bundles. Copied as a link into the host it would point to host/bundles, which does not exist,
  // so the copy has to hold the bundle's files.
  MakeLink("../../bundles/Zephyra.plugin", src + "/Zephyra 5 Plug-in/Zephyra.plugin");
  MakeFolder(host + "/Tarvello");
  MakeLink(src + "/Zephyra 5 Plug-in", host + "/Tarvello/Zephyra 5 Plug-in");  // an earlier install, as a link
  const ProcessResult r = Run({"--install", "Zephyra", "--copy", "--source", src, "--host", host});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("copied Zephyra Plug-in into '" + host + "/Tarvello'"), std::string::npos) << r.out;
  const std::string copied = host + "/Tarvello/Zephyra 5 Plug-in/Zephyra.plugin";
  // Were the old link kept and written through, the copies would land in the shipped folder and
  // this entry would still be a link.
  EXPECT_FALSE(IsLink(host + "/Tarvello/Zephyra 5 Plug-in"));
  EXPECT_FALSE(IsLink(copied));
  EXPECT_FALSE(IsLink(host + "/Tarvello/Common"));
  // The copy needs nothing it came from.
  std::filesystem::remove_all(t.path("bundles"));
  // With both origins gone, anything in the copy that still led back to them would fail to read
  // below.
  std::filesystem::remove_all(src);
  EXPECT_EQ(ReadFileBytes(copied + "/Contents/manifest.ini"), "[Plug-in]\nName=Zephyra.plugin\n");
  EXPECT_TRUE(std::filesystem::is_directory(host + "/Tarvello/Common/TarvelloPluginConsole.plugin"));
}

TEST_F(InstallFailures, AnInstallFromABuildFolderSaysItsLinksPointIntoIt) {
  WriteFile(t.path("build/CMakeCache.txt"), "# a build tree\n");
  MakeShippedFolder(t.path("build/Installer"), {"Zephyra 5 Plug-in"}, true);
  ProcessResult r = Run({"--install", "--source", t.path("build/Installer"), "--host", host});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("the products are installed from the build folder '" + t.path("build/Installer") +
                       "': the links made point into it"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("make install"), std::string::npos);
  EXPECT_EQ(LinkTarget(host + "/Tarvello/Zephyra 5 Plug-in"), t.path("build/Installer/Zephyra 5 Plug-in"));
  // From elsewhere, nothing is said.
  r = Run({"--install", "--source", src, "--host", host});
  // The host still holds the links made from the build folder, yet stderr must be empty: the note
  // depends on the source of this install, not on what an earlier one left.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(InstallFailures, ListShowsTheProductsAndTheHostsFound) {
  MakeShippedFolder(src, {"Lustrova 2 Plug-in"}, true);
  WriteHostPathsFile(t.path("config"), "plughost", host + "/");
  ProcessResult r = Run({"--list", "--source", src});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The output is compared whole, so order counts: Zephyra comes before Lustrova, which is not
  // alphabetical. Each product line gives the folder name, a tab and the display name, which lacks
  // the number.
  EXPECT_EQ(r.out, "products in '" + src +
                       "':\n  Zephyra 5 Plug-in\tZephyra Plug-in\n"
                       "  Lustrova 2 Plug-in\tLustrova Plug-in\nhosts:\n  plughost\t" +
                       host + "/\n");
  r = Run({"--list", "--source", src, "--default-plugin", "Lustrova 2 Plug-in"});
  EXPECT_EQ(r.out, "products in '" + src +
                       "':\n  Lustrova 2 Plug-in\tLustrova Plug-in\n"
                       "single product: Lustrova 2 Plug-in\nhosts:\n  plughost\t" +
                       host + "/\n");

  // With no host named, the hosts found are installed into, and a product
  // may be named by its display name.
  r = Run({"--install", "lustrova plug-in", "--source", src});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The host file gave the folder with a slash at its end, and the link must still be found at the
  // usual place.
  EXPECT_EQ(LinkTarget(host + "/Tarvello/Lustrova 2 Plug-in"), src + "/Lustrova 2 Plug-in");
  EXPECT_FALSE(IsLink(host + "/Tarvello/Zephyra 5 Plug-in"));
}

}  // namespace
