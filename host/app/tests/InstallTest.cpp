// make install: plughost, its manual page and the plug-in bundles land under
// the prefix, and the installed plughost finds the bundles beside itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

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

// The manual page is valid man(7) input: groff finds nothing to warn about.
TEST(Install, TheManualPageFormatsWithoutWarnings) {
  const std::string page = std::string(BUILD_DIR) + "/host/app/plughost.1";
  ProcessResult r = RunProgram({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", page});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const std::string text = ReadBytes(page);
  EXPECT_EQ(text.find(".TH PLUGHOST 1"), 0u);
  EXPECT_NE(text.find("TARVELLO_ACCEPT_LICENSE"), std::string::npos);
}

}  // namespace
}  // namespace plughost::test
