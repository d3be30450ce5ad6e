/*
 * Puts the installer view into one top-level window and runs the GTK main loop until that window
 * is destroyed. The view's onQuit destroys the window directly, while the close box first passes
 * OnDelete, which can refuse. Either way OnDestroy clears the window pointer and ends the loop,
 * and run then turns the last outcome into the exit status.
 */
#include "Tarvello_Plug_in_InstallerAppDelegate.h"

#include "InstallerPlaces.h"

namespace installer {

Tarvello_Plug_in_InstallerAppDelegate::Tarvello_Plug_in_InstallerAppDelegate(InstallerSetup setup,
                                                                             InstallerPrompts* prompts)
    : hlc(std::make_unique<InstallerViewController>(std::move(setup), prompts)) {}

Tarvello_Plug_in_InstallerAppDelegate::~Tarvello_Plug_in_InstallerAppDelegate() {
  if (window) {
    // Disconnected first, so that destroying the window does not call OnDestroy on an object that
    // is being destroyed.
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

void Tarvello_Plug_in_InstallerAppDelegate::applicationDidFinishLaunching() {
  window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, kInstallerTitle);
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_widget_set_size_request(GTK_WIDGET(window), 560, 420);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_icon_name(window, "system-software-install");
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
  gtk_container_add(GTK_CONTAINER(window), hlc->view());
  hlc->onQuit = [this] {
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
  };
  hlc->awakeFromNib();
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

void Tarvello_Plug_in_InstallerAppDelegate::OnDestroy(GtkWidget*, gpointer self) {
  auto* d = static_cast<Tarvello_Plug_in_InstallerAppDelegate*>(self);
  d->window = nullptr;
  // Quits only while run's loop is on, because gtk_main_quit needs a running main loop.
  if (d->running_) gtk_main_quit();
}

gboolean Tarvello_Plug_in_InstallerAppDelegate::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // The close box does nothing while an install runs: its outcome is still
  // to be shown.
  return static_cast<Tarvello_Plug_in_InstallerAppDelegate*>(self)->hlc->installing();
}

int Tarvello_Plug_in_InstallerAppDelegate::run() {
  if (!window) applicationDidFinishLaunching();
  running_ = true;
  gtk_main();
  running_ = false;
  const InstallOutcome* o = hlc->lastOutcome();
  // No outcome, as after a cancel without an install, counts as 0.
  return o && !o->succeeded() ? 1 : 0;
}

}  // namespace installer
