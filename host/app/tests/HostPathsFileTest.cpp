// The paths file through which the installer finds plughost's plug-ins
// folder: what it holds, when it is written, and that a file that cannot be
// written costs a run nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "HostPathsFile.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace ph = plughost;
namespace pt = plughost::test;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(HostPathsFile, OnlyTheAbsolutePathOfAnExistingFolderIsRecorded) {
  pt::TempDir t;
  fs::create_directories(t.file("Plug-ins"));
  Write(t.file("a file"), "x");
  struct Case {
    const char* name;
    std::string folder;
    bool recorded;
    std::string holds;  // the folder part of the file
  } cases[] = {
      {"an existing folder", t.file("Plug-ins"), true, t.file("Plug-ins") + "/"},
      {"its trailing slash is not doubled", t.file("Plug-ins") + "/", true, t.file("Plug-ins") + "/"},
      {"a missing folder", t.file("gone"), false, ""},
      {"a file", t.file("a file"), false, ""},
      {"a relative path", "Plug-ins", false, ""},
      {"nothing", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = t.file(std::string("config ") + c.name);
    EXPECT_EQ(ph::RecordPluginsFolder(c.folder, config), c.recorded);
    const std::string file = ph::HostPathsFilePath(config);
    EXPECT_EQ(file, config + "/plughost Paths");
    if (c.recorded)
      EXPECT_EQ(Bytes(file), std::string("plughost") + '\0' + c.holds);
    else
      EXPECT_FALSE(fs::exists(file));
  }
}

TEST(HostPathsFile, AFileNamingTheFolderIsKeptAndOneNamingAnotherIsReplaced) {
  pt::TempDir t;
  fs::create_directories(t.file("Plug-ins"));
  fs::create_directories(t.file("config"));
  const std::string file = ph::HostPathsFilePath(t.file("config"));
  const std::string bytes = ph::HostPathsFileBytes(t.file("Plug-ins"));
  Write(file, bytes);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  EXPECT_TRUE(ph::RecordPluginsFolder(t.file("Plug-ins"), t.file("config")));
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not written again";

  Write(file, ph::HostPathsFileBytes("/elsewhere/"));
  EXPECT_TRUE(ph::RecordPluginsFolder(t.file("Plug-ins"), t.file("config")));
  EXPECT_EQ(Bytes(file), bytes);
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(t.file("config")), fs::directory_iterator()), 1);
}

// A configuration folder that cannot be made or written: the file is not
// recorded, and the run goes on as without it.
TEST(HostPathsFile, AConfigurationFolderThatCannotBeWrittenCostsTheRunNothing) {
  pt::TempDir t;
  Write(t.file("not a folder"), "x");
  EXPECT_FALSE(ph::RecordPluginsFolder(t.path(), t.file("not a folder")));
  EXPECT_FALSE(ph::RecordPluginsFolder(t.path(), t.file("not a folder") + "/inside"));
  EXPECT_FALSE(ph::RecordPluginsFolder(t.path(), "relative/config"));

  // plughost's own folder, which it records.
  const pt::ProcessResult r = pt::RunPlughostProgram(
      {"list"}, {{"TARVELLO_PLUGINS_DIR", "\x01"}, {"XDG_CONFIG_HOME", t.file("not a folder") + "/inside"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// plughost records its own folder (here the build's) whenever it looks for
// plug-ins there, and never a folder chosen for one run: the hosts the
// installer offers do not follow whichever run came last.
TEST(HostPathsFile, PlughostRecordsItsOwnFolderAndNoFolderChosenForOneRun) {
  pt::TempDir t;
  fs::create_directories(t.file("scratch"));
  fs::create_directories(t.file("config"));
  const std::string file = t.file("config/plughost Paths");
  const std::string own = ph::HostPathsFileBytes(REAL_PLUGINS_DIR);
  struct Case {
    const char* name;
    pt::EnvList env;
    std::vector<std::string> args;
    bool records;
  } cases[] = {
      {"its own folder", {{"TARVELLO_PLUGINS_DIR", "\x01"}}, {"list"}, true},
      {"its own folder named by the variable", {{"TARVELLO_PLUGINS_DIR", REAL_PLUGINS_DIR}}, {"list"}, true},
      {"a folder of the variable", {{"TARVELLO_PLUGINS_DIR", t.file("scratch")}}, {"list"}, false},
      {"a folder of the variable, another command", {{"TARVELLO_PLUGINS_DIR", t.file("scratch")}},
       {"presets", "Zephyra"}, false},
  };
  for (const Case& c : cases) {
    // The file named another folder before the run.
    Write(file, ph::HostPathsFileBytes("/elsewhere/"));
    pt::EnvList env = c.env;
    env.push_back({"XDG_CONFIG_HOME", t.file("config")});
    pt::RunPlughostProgram(c.args, env);
    EXPECT_EQ(Bytes(file), c.records ? own : ph::HostPathsFileBytes("/elsewhere/")) << c.name;
  }
  // A folder of --plugins is read besides the own one, which alone is
  // recorded.
  fs::remove(file);
  ASSERT_EQ(pt::RunPlughostProgram({"list", "--plugins", t.file("scratch")},
                                   {{"TARVELLO_PLUGINS_DIR", "\x01"}, {"XDG_CONFIG_HOME", t.file("config")}})
                .exitCode,
            0);
  EXPECT_EQ(Bytes(file), own);
  // Commands that look for no plug-ins write nothing.
  fs::remove(file);
  EXPECT_EQ(pt::RunPlughostProgram({"--version"}, {{"XDG_CONFIG_HOME", t.file("config")}}).exitCode, 0);
  EXPECT_FALSE(fs::exists(file));
}

TEST(HostPathsFile, TheConfigurationFolderIsXdgConfigHomeOrTheHomesConfig) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string config = savedConfig ? savedConfig : "";
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(ph::UserConfigFolder(), "/cfg");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(ph::UserConfigFolder(), "/home/someone/.config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ph::UserConfigFolder(), "/home/someone/.config");
  if (savedConfig) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
