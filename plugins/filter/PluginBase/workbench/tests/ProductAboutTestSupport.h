// Test support for a product's About command: what the About box it opens
// shows (its caption, the product's title and version) and whether it came
// up above the application's main window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "core/Application.h"
#include "ui/CocoaUI.h"
#include "ui/FilterLabel.h"
#include "workbench/AboutDialog.h"

namespace wbtest {

TARVELLO_USING_NS

struct ShownAbout {
  bool shown = false;
  std::string caption, title, version;
  bool runsForm = false;  // the run's form (above the main window), not the host's
};

// Runs the application's About command and closes the box it opens.
inline ShownAbout RunProductAbout(CApplication& application) {
  ShownAbout seen;
  struct Watch {
    ShownAbout* seen;
    CApplication* application;
  } watch{&seen, &application};
  const guint id = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        auto* about = dynamic_cast<CAboutDialog*>(CGenericDialog::GetTopModalDialog());
        if (!about || !about->GetWindowHandle()) return G_SOURCE_CONTINUE;
        w->seen->shown = true;
        w->seen->caption = gtk_window_get_title(GTK_WINDOW(about->GetWindowHandle()));
        w->seen->title = UITextToUTF8(about->GetTitleLabel()->GetText());
        w->seen->version = UITextToUTF8(about->GetVersionLabel()->GetText());
        w->seen->runsForm = !about->IsMainDialog();
        about->DoOK();
        return G_SOURCE_REMOVE;
      },
      &watch);
  application.ShowAbout();
  if (!seen.shown) g_source_remove(id);
  return seen;
}

// The product's About command opens the run's About box with this caption,
// title and version.
inline void ExpectProductAbout(CApplication& application, const std::string& caption, const std::string& title,
                               const std::string& version) {
  ASSERT_TRUE(CCocoaUI::IsDisplayAvailable());
  const ShownAbout about = RunProductAbout(application);
  EXPECT_TRUE(about.shown);
  EXPECT_EQ(about.caption, caption);
  EXPECT_EQ(about.title, title);
  EXPECT_EQ(about.version, version);
  EXPECT_TRUE(about.runsForm);
}

}  // namespace wbtest
