// A product's filter dialog run by plughost's filter run in the test's own
// process, as `plughost run <filter> ... --dialog` runs it: the test drives
// the dialog through the toolkit's proxy, as the window system delivers a
// user's clicks and keys, while the run waits for the dialog to end.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FilterRun.h"
#include "HostSession.h"
#include "PluginRegistry.h"
#include "core/ImageFilter.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/FilterDialog.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/UndoRedoDropDown.h"

namespace wbtest {

TARVELLO_USING_NS

// Waits until every visible tile of the dialog's preview is filtered and
// shown.
inline bool WaitFiltered(CGenericFilterDlg& dialog, int timeoutMs = 60000) {
  CImageView* view = dialog.GetImageView();
  return uitest::RunUntil(
      [&] {
        CImageFilter* filter = view ? view->GetImageFilter() : nullptr;
        return view && view->GetFilteredPerc() == 100 && filter && !filter->IsRunning() && !view->IsWaitingShown();
      },
      timeoutMs);
}

// Whether the undo list, the preset list and the preview tabs' list show
// thumbnails, in this order.
inline std::vector<bool> ListThumbnails(CGenericFilterDlg& dialog) {
  CThumbnailDropDown* lists[] = {dialog.GetUndoRedoDropDown(), dialog.GetPresetDropDown(),
                                 dialog.GetPreviewTabBar() ? dialog.GetPreviewTabBar()->GetPreviewTabDropDown() : nullptr};
  std::vector<bool> shown;
  for (CThumbnailDropDown* list : lists) shown.push_back(list && list->IsThumbEnabled());
  return shown;
}

// Runs the plug-in's filter with its dialog (of class Dialog) on the
// session's current document; the script runs once the dialog is on screen
// and its first preview is filtered. A watchdog cancels a dialog the script
// leaves open.
template <class Dialog>
plughost::FilterRunResult RunFilterDialog(plughost::HostSession& session, plughost::Plugin& plugin,
                                          const std::function<void(Dialog&)>& script,
                                          const plughost::Descriptor* settings = nullptr) {
  struct Job {
    std::function<void(Dialog&)> script;
    bool done = false;
    gint64 deadline;
  } job{script, false, g_get_monotonic_time() + 240 * G_USEC_PER_SEC};
  guint poll = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        auto* dialog = dynamic_cast<Dialog*>(CGenericDialog::GetTopModalDialog());
        if (!dialog) return g_get_monotonic_time() > j->deadline ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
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
  plughost::FilterRunResult r = session.actions().runFilterEvent(plugin, settings, kHostPlayShowDialog, false);
  g_source_remove(watchdog);
  if (!job.done) g_source_remove(poll);
  EXPECT_TRUE(job.done) << "the dialog never showed";
  return r;
}

}  // namespace wbtest
