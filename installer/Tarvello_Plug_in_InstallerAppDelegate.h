// The installer as a desktop application: one window holding the installer
// view, centred and brought to the front when it opens; the application
// ends when the window closes.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "InstallerViewController.h"

namespace installer {

class Tarvello_Plug_in_InstallerAppDelegate {
 public:
  explicit Tarvello_Plug_in_InstallerAppDelegate(InstallerSetup setup, InstallerPrompts* prompts = nullptr);
  ~Tarvello_Plug_in_InstallerAppDelegate();
  Tarvello_Plug_in_InstallerAppDelegate(const Tarvello_Plug_in_InstallerAppDelegate&) = delete;
  Tarvello_Plug_in_InstallerAppDelegate& operator=(const Tarvello_Plug_in_InstallerAppDelegate&) = delete;

  // Makes the window, fills it and shows it, centred and in front.
  void applicationDidFinishLaunching();
  // Runs until the window closes; 0 when the last install succeeded or
  // none was tried, 1 when it failed.
  int run();

  GtkWindow* window = nullptr;
  std::unique_ptr<InstallerViewController> hlc;

  static constexpr int kWidth = 720;
  static constexpr int kHeight = 500;

 private:
  static void OnDestroy(GtkWidget* widget, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  bool running_ = false;
};

}  // namespace installer
