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
  // its first preview is filtered. A watchdog cancels a dialog the script
  // leaves open.
  ph::FilterRunResult RunDialog(const std::function<void(CZephyraFilter&)>& script, const ph::Descriptor* settings = nullptr) {
    struct Job {
      std::function<void(CZephyraFilter&)> script;
      bool done = false;
      gint64 deadline;
    } job{script, false, g_get_monotonic_time() + 240 * G_USEC_PER_SEC};
    guint poll = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          auto* dialog = dynamic_cast<CZephyraFilter*>(CGenericDialog::GetTopModalDialog());
          if (!dialog) {
            if (g_get_monotonic_time() > j->deadline) return G_SOURCE_REMOVE;
            return G_SOURCE_CONTINUE;
          }
          GtkWidget* window = GTK_WIDGET(dialog->GetWindowHandle());
          if (!window || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
          j->done = true;
          uitest::IsolateFromThePointer(window);
          uitest::HoldFocus(window);
          WaitFiltered(*dialog);
          j->script(*dialog);
          return G_SOURCE_REMOVE;
        },
        &job);
    guint watchdog = g_timeout_add_seconds(
        240,
        [](gpointer) -> gboolean {
          ADD_FAILURE() << "the dialog was still open when the watchdog fired";
          while (CGenericDialog* top = CGenericDialog::GetTopModalDialog()) top->CloseDialog(2);
          return G_SOURCE_REMOVE;
        },
        nullptr);
    ph::FilterRunResult r = session.actions().runFilterEvent(*plugin, settings, kHostPlayShowDialog, false);
    g_source_remove(watchdog);
    if (!job.done) g_source_remove(poll);
    EXPECT_TRUE(job.done) << "the dialog never showed";
    return r;
  }

  // Waits until every visible tile of the preview is filtered and shown.
  static bool WaitFiltered(CZephyraFilter& dialog, int timeoutMs = 60000) {
    CImageView* view = dialog.GetImageView();
    return uitest::RunUntil(
        [&] {
          CImageFilter* filter = view ? view->GetImageFilter() : nullptr;
          return view && view->GetFilteredPerc() == 100 && filter && !filter->IsRunning() && !view->IsWaitingShown();
        },
        timeoutMs);
  }

  static void Shoot(CGenericDialog& d, const std::string& name) {
    if (cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(d.GetWindowHandle()))) {
      cairo_surface_write_to_png(shot, name.c_str());
      cairo_surface_destroy(shot);
    }
  }

  ph::HostSession session;
  ph::Plugin* plugin = nullptr;
};

}  // namespace zephyra_test
