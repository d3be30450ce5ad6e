// Zephyra's dialog run by plughost's filter run in this process, on a real
// photograph: the test drives the dialog through the toolkit's proxy, as
// the window system delivers a user's clicks and keys, while plughost's
// run waits for it as it does for `plughost run Zephyra ... --dialog`.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "ActionFile.h"
#include "FilterRun.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "PluginRegistry.h"
#include "TestSupport.h"
#include "ZephyraFilter.h"
#include "ZephyraLicenceSupport.h"
#include "core/PluginMain.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/ImageView.h"
#include "workbench/tests/FilterDialogRun.h"

namespace zephyra_test {

namespace ph = plughost;
namespace pt = plughost::test;

TARVELLO_USING_NS

constexpr const char* kZephyraEvent = "20aaaca7-3fdf-4855-9bfe-93aa9e773cc0";

class ZephyraDialogRun : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    AcceptLicence();
    CPluginBundle::SetPath(ZEPHYRA_DIALOG_TEST_BUNDLE);
    ClearBundleImageCache();
    plugin = session.plugins().add(
        std::make_unique<ph::Plugin>(ph::ReadManifest(ZEPHYRA_MANIFEST, "Zephyra"), ZEPHYRA_DIALOG_TEST_BUNDLE));
    plugin->attachEntry(&PluginMain);
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }

  // Opens the photograph as the run's document.
  ph::Document& Open(const std::string& photo) { return session.openDocument(ph::ReadImage(photo)); }

  // Runs Zephyra with its dialog on the current document, as plughost's
  // `run --dialog` does; the script runs once the dialog is on screen and
  // its first preview is filtered.
  ph::FilterRunResult RunDialog(const std::function<void(CZephyraFilter&)>& script, const ph::Descriptor* settings = nullptr) {
    return wbtest::RunFilterDialog<CZephyraFilter>(session, *plugin, script, settings);
  }
  static bool WaitFiltered(CZephyraFilter& dialog, int timeoutMs = 60000) { return wbtest::WaitFiltered(dialog, timeoutMs); }
  static void Shoot(CGenericDialog& d, const std::string& name) { uitest::ShootWindow(d, name); }

  ph::HostSession session;
  ph::Plugin* plugin = nullptr;
};

}  // namespace zephyra_test
