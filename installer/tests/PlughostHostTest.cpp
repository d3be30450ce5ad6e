// plughost's plug-ins folder as a host: the installer finds it through the
// paths file plughost writes, installs the build's shipped folder into it, and
// plughost then lists the filters from there and runs one.
#include <gtest/gtest.h>

#include "ImageFile.h"
#include "InstallerTestSupport.h"
#include "TestSupport.h"
#include "ZephyraLicenceSupport.h"
#include "core/tests/SettingsTestSupport.h"

namespace {

namespace ph = plughost;
namespace pt = plughost::test;
using namespace installer_test;

// Each test has a settings folder of its own, which the plug-in run by
// plughost reads.
class PlughostHost : public core_test::SettingsTest {};

TEST_F(PlughostHost, AfterAnInstallPlughostListsTheFiltersThereAndRunsOne) {
  zephyra_test::AcceptLicence();
  TempTree t;
  const std::string plugins = t.path("plughost's Plug-ins $(x) ü");
  MakeFolder(plugins);
  // plughost records the folder it reads in its paths file whenever it
  // looks for plug-ins: one run makes it a host the installer finds.
  const pt::ProcessResult first =
      pt::RunPlughostProgram({"list"}, {{"TARVELLO_PLUGINS_DIR", plugins}, {"XDG_CONFIG_HOME", t.path("config")}});
  ASSERT_EQ(first.exitCode, 0) << first.err;

  // No --source and no --host: the installer's own shipped folder, and the
  // hosts its paths files name.
  ProcessResult r = RunProgram({InstallerExecutable(), "--list"}, {{"XDG_CONFIG_HOME", t.path("config")}}, t.root());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  Zephyra 5 Plug-in\tZephyra Plug-in\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  plughost\t" + plugins + "/\n"), std::string::npos) << r.out;
  r = RunProgram({InstallerExecutable(), "--install"}, {{"XDG_CONFIG_HOME", t.path("config")}}, t.root());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinkTarget(plugins + "/Tarvello/Zephyra 5 Plug-in"), std::string(ShippedFolder()) + "/Zephyra 5 Plug-in");

  const pt::EnvList env = {{"TARVELLO_PLUGINS_DIR", plugins},
                           {"XDG_DATA_HOME", m_DataFolder},
                           {"DISPLAY", "\x01"},
                           {"WAYLAND_DISPLAY", "\x01"}};
  const pt::ProcessResult list = pt::RunPlughostProgram({"list"}, env);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find(plugins + "/Tarvello/Zephyra 5 Plug-in/Zephyra.plugin"), std::string::npos) << list.out;

  auto in = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 96, 64, false);
  ph::WriteImage(*in, Scratch("in.png"));
  const pt::ProcessResult run =
      pt::RunPlughostProgram({"--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("out.png")}, env);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto out = ph::ReadImage(Scratch("out.png"));
  ASSERT_EQ(out->width(), 96);
  EXPECT_NE(pt::FirstDifference(in->layer(0), out->layer(0)), "") << "Zephyra filtered the image";
}

}  // namespace
