// make install and the installer together, as a user installs: the
// installed plughost records its own plug-ins folder, the installed
// installer finds it through that paths file and installs the bundles
// installed with it (never the build's) into a host's folder, by a short
// name; plughost then lists the filters from there, opens a guide and runs
// one, and a second make install and install after a rebuild keep working.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageFile.h"
#include "InstallerTestSupport.h"
#include "TestSupport.h"
#include "ZephyraLicenceSupport.h"
#include "core/tests/SettingsTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace ph = plughost;
namespace pt = plughost::test;
using namespace installer_test;

// Each test has a settings folder of its own, which the plug-in run by
// plughost reads.
class PlughostHost : public core_test::SettingsTest {};

// Whether the path, links resolved, lies inside the folder.
bool ResolvesInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const std::string p = fs::canonical(path, ec).string();
  const std::string f = fs::canonical(folder, ec).string();
  return !ec && p.rfind(f + "/", 0) == 0;
}

TEST_F(PlughostHost, TheInstalledInstallerLinksTheInstalledPlugInsIntoAHost) {
  zephyra_test::AcceptLicence();
  TempTree t;
  const std::string prefix = t.path("prefix $(x) ü");
  const std::string config = t.path("config");
  auto makeInstall = [&] {
    const ProcessResult r = RunProgram({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, {}, t.root());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  };
  makeInstall();
  const std::string plughost = prefix + "/bin/plughost";
  const std::string installer = prefix + "/bin/tarvello-installer";
  const std::string plugins = prefix + "/lib/tarvello/Plug-ins";
  const std::string shipped = prefix + "/lib/tarvello/Installer";
  EXPECT_TRUE(fs::is_regular_file(prefix + "/share/man/man1/tarvello-installer.1"));
  for (const char* product : {"Zephyra 5 Plug-in/Zephyra", "Lustrova 2 Plug-in/Lustrova", "Kestrix 2 Plug-in/Kestrix"}) {
    const std::string p = product;
    EXPECT_TRUE(ResolvesInside(shipped + "/" + p + ".plugin", plugins)) << p;
    EXPECT_TRUE(ResolvesInside(shipped + "/" + p + "PluginUsersGuide.pdf", plugins)) << p;
  }
  EXPECT_TRUE(ResolvesInside(shipped + "/Common/TarvelloPluginConsole.plugin", plugins));

  // One run of the installed plughost makes it a host the installer offers.
  const EnvList own = {{"TARVELLO_PLUGINS_DIR", "\x01"}, {"XDG_CONFIG_HOME", config}};
  ProcessResult r = RunProgram({plughost, "list"}, own, t.root());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunProgram({installer, "--list"}, own, t.root());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("products in '" + shipped + "':\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  plughost\t" + plugins + "/\n"), std::string::npos) << r.out;

  // An install into another host's folder, by short name: links into the
  // prefix, nothing into the build, and not a word about a build folder.
  const std::string host = t.path("host");
  MakeFolder(host);
  auto installZephyra = [&] {
    const ProcessResult i = RunProgram({installer, "--install", "Zephyra", "--host", host}, own, t.root());
    ASSERT_EQ(i.exitCode, 0) << i.err;
    EXPECT_EQ(i.err, "");
    EXPECT_EQ(LinkTarget(host + "/Tarvello/Zephyra 5 Plug-in"), shipped + "/Zephyra 5 Plug-in");
    for (const char* entry : {"Zephyra 5 Plug-in/Zephyra.plugin/Contents/Zephyra.so",
                              "Zephyra 5 Plug-in/ZephyraPluginUsersGuide.pdf",
                              "Common/TarvelloPluginConsole.plugin/Contents/manifest.ini"})
      EXPECT_TRUE(ResolvesInside(host + "/Tarvello/" + entry, prefix)) << entry;
    EXPECT_FALSE(IsLink(host + "/Tarvello/Lustrova 2 Plug-in"));
  };
  installZephyra();

  // plughost finds the filter there, with no other folder to look in, and
  // the guide its Help opens beside the bundle.
  TempTree empty;
  const pt::EnvList env = {{"TARVELLO_PLUGINS_DIR", empty.root()},
                           {"XDG_DATA_HOME", m_DataFolder},
                           {"XDG_CONFIG_HOME", config},
                           {"DISPLAY", "\x01"},
                           {"WAYLAND_DISPLAY", "\x01"}};
  pt::ProcessResult list = pt::RunProgram({plughost, "--plugins", host + "/Tarvello", "list"}, env);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find(host + "/Tarvello/Zephyra 5 Plug-in/Zephyra.plugin"), std::string::npos) << list.out;
  pt::ProcessResult guide = pt::RunProgram({plughost, "--plugins", host + "/Tarvello", "guide", "zephyra"}, env);
  ASSERT_EQ(guide.exitCode, 0) << guide.err;
  EXPECT_EQ(guide.out, host + "/Tarvello/Zephyra 5 Plug-in/ZephyraPluginUsersGuide.pdf\n");

  auto in = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 96, 64, false);
  ph::WriteImage(*in, Scratch("in.png"));
  const pt::ProcessResult run = pt::RunProgram(
      {plughost, "--plugins", host + "/Tarvello", "--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("out.png")},
      env);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto out = ph::ReadImage(Scratch("out.png"));
  ASSERT_EQ(out->width(), 96);
  EXPECT_NE(pt::FirstDifference(in->layer(0), out->layer(0)), "") << "Zephyra filtered the image";

  // After a rebuild: make install over the earlier one, and the install
  // again, keep the host working.
  makeInstall();
  installZephyra();
  list = pt::RunProgram({plughost, "--plugins", host + "/Tarvello", "list"}, env);
  EXPECT_NE(list.out.find("Zephyra"), std::string::npos) << list.err;
}

}  // namespace
