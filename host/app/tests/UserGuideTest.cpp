// The filters' user guides: every filter's bundle has its guide beside it,
// where its Help looks, and `plughost guide` says where it is, or with a
// display opens it with the desktop's default viewer (a stand-in here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HostFailure.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

TEST(UserGuide, EveryFilterShipsItsGuideAndTheDesktopsViewerOpensIt) {
  const char* display = std::getenv("DISPLAY");
  for (const char* filter : {"Zephyra", "Lustrova", "Kestrix"}) {
    const std::string guide = std::string(REAL_PLUGINS_DIR) + "/" + filter + "PluginUsersGuide.pdf";
    EXPECT_EQ(ReadBytes(guide).rfind("%PDF-", 0), 0u) << guide;

    // Without a display: where it is.
    ProcessResult r = RunPlughostProgram({"guide", filter}, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, guide + "\n");
    EXPECT_EQ(r.err, "");

    if (!display || !*display) continue;
    // With one, the desktop's viewer for PDF files gets it.
    StandInViewer viewer;
    r = RunPlughostProgram({"guide", filter}, viewer.Environment());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, guide + "\n");
    EXPECT_EQ(viewer.Opened(), std::vector<std::string>{guide}) << filter;
  }
  if (!display || !*display) GTEST_SKIP() << "no display: the viewer was not tried";
}

TEST(UserGuide, AGuideThatIsMissingOrNoneIsSaid) {
  TempDir t;
  // A filter whose manifest names a guide that is not there.
  std::filesystem::create_directories(t.file("Plug-ins/Guided.plugin/Contents"));
  std::ofstream(t.file("Plug-ins/Guided.plugin/Contents/manifest.ini"))
      << "[Plug-in]\nName=Guided\nModes=rgb8\nUserGuide=GuidedPluginUsersGuide.pdf\n";
  const EnvList env = {{"TARVELLO_PLUGINS_DIR", t.file("Plug-ins")}, {"DISPLAY", "\x01"}};
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"guide", "Guided"}, kExitPluginLoad,
       "Guided's user guide '" + t.file("Plug-ins/GuidedPluginUsersGuide.pdf") + "' is missing"},
      {{"guide", "TestInvert"}, kExitPluginLoad, "TestInvert has no user guide"},
      {{"guide", "Guidd"}, kExitPluginLoad, "did you mean 'Guided'?"},
      {{"guide"}, kExitUsage, "guide needs PLUGIN"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunPlughostProgram(c.args, env);
    EXPECT_EQ(r.exitCode, c.code) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace plughost::test
