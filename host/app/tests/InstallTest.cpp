// make install: plughost, its manual page and the plug-in bundles land under
// the prefix, and the installed plughost finds the bundles beside itself;
// make uninstall takes them away again. (The installed installer is tested
// with the installer.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

TEST(Install, PlughostFindsTheInstalledBundlesBesideItself) {
  TempDir prefix;
  ProcessResult install = RunProgram({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  const std::string exe = prefix.file("bin/plughost");
  struct stat st;
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_TRUE(fs::is_regular_file(prefix.file("share/man/man1/plughost.1")));
  const std::string bundles = prefix.file("lib/tarvello/Plug-ins");
  ASSERT_TRUE(fs::is_regular_file(bundles + "/Zephyra.plugin/Contents/manifest.ini"));
  EXPECT_TRUE(fs::is_regular_file(bundles + "/Zephyra.plugin/Contents/Zephyra.so"));
  // The test-only fixtures are never installed.
  EXPECT_FALSE(fs::exists(bundles + "/TestInvert.plugin"));

  ProcessResult list = RunProgram({exe, "list"}, {{"TARVELLO_PLUGINS_DIR", "\x01"}});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find(bundles + "/Zephyra.plugin"), std::string::npos) << list.out;
  // The variable still names another folder.
  TempDir empty;
  ProcessResult none = RunProgram({exe, "list"}, {{"TARVELLO_PLUGINS_DIR", empty.path()}});
  EXPECT_EQ(none.out, "no plug-ins found\n");
}

// The manual pages, plughost's and the installer's, are valid man(7)
// input: groff finds nothing to warn about.
TEST(Install, TheManualPagesFormatWithoutWarnings) {
  struct Page {
    std::string path, title, mentions;
  } pages[] = {
      {std::string(BUILD_DIR) + "/host/app/plughost.1", ".TH PLUGHOST 1", "TARVELLO_ACCEPT_LICENSE"},
      {std::string(BUILD_DIR) + "/installer/tarvello-installer.1", ".TH TARVELLO\\-INSTALLER 1", "\\-\\-copy"},
  };
  for (const Page& p : pages) {
    ProcessResult r = RunProgram({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", p.path});
    EXPECT_EQ(r.exitCode, 0) << p.path;
    EXPECT_EQ(r.err, "") << p.path;
    const std::string text = ReadBytes(p.path);
    EXPECT_EQ(text.find(p.title), 0u) << p.path;
    EXPECT_NE(text.find(p.mentions), std::string::npos) << p.path;
  }
}

// make uninstall removes the files the manifest lists, links included, and
// then the folders of lib/tarvello they leave empty; anything else stays.
TEST(Install, UninstallRemovesWhatWasInstalledAndNothingElse) {
  TempDir t;
  const std::string p = t.file("prefix");
  const std::vector<std::string> installed = {
      p + "/bin/plughost", p + "/share/man/man1/plughost.1", p + "/lib/tarvello/Plug-ins/A.plugin/Contents/A.so",
      p + "/lib/tarvello/Installer/A 1 Plug-in/A.plugin", p + "/lib/tarvello/Installer/Common/C.plugin"};
  for (const std::string& f : installed) fs::create_directories(fs::path(f).parent_path());
  for (const std::string& f : {installed[0], installed[1], installed[2]}) std::ofstream(f) << "x";
  fs::create_symlink("../../Plug-ins/A.plugin", installed[3]);
  fs::create_symlink("../../Plug-ins/C.plugin", installed[4]);  // dangling: a link all the same
  // Things of the user's: a file beside the installed ones, a folder of
  // the prefix, a host's link into it.
  std::ofstream(p + "/bin/mine") << "mine";
  fs::create_directories(p + "/lib/tarvello/Plug-ins/Mine.plugin");
  fs::create_symlink(p + "/lib/tarvello/Installer/A 1 Plug-in", t.file("host link"));
  std::string manifest;
  for (const std::string& f : installed) manifest += (manifest.empty() ? "" : "\n") + f;
  std::ofstream(t.file("install_manifest.txt")) << manifest;

  const ProcessResult r = RunProgram({CMAKE_COMMAND, "-DMANIFEST=" + t.file("install_manifest.txt"), "-P",
                                      std::string(std::getenv("TARVELLO_SOURCE_DIR")) + "/cmake/Uninstall.cmake"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const std::string& f : installed) EXPECT_FALSE(fs::exists(fs::symlink_status(f))) << f;
  EXPECT_FALSE(fs::exists(p + "/lib/tarvello/Installer"));
  EXPECT_TRUE(fs::is_directory(p + "/lib/tarvello/Plug-ins/Mine.plugin"));
  EXPECT_FALSE(fs::exists(p + "/lib/tarvello/Plug-ins/A.plugin"));
  EXPECT_EQ(ReadBytes(p + "/bin/mine"), "mine");
  EXPECT_TRUE(fs::is_symlink(t.file("host link")));

  const ProcessResult again = RunProgram({CMAKE_COMMAND, "-DMANIFEST=" + t.file("missing.txt"), "-P",
                                          std::string(std::getenv("TARVELLO_SOURCE_DIR")) + "/cmake/Uninstall.cmake"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("Nothing to uninstall"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace plughost::test
