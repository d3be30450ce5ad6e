#include "WindowCloser.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "Interrupts.h"

namespace plughost {

namespace {

// How often the shown windows are asked to close once interrupted.
constexpr guint kCloseIntervalMs = 50;

bool gWatching = false;
guint gClosing = 0;

// Asks every window shown to close: a top-level window as its close box
// would (a dialog's modal run ends as cancelled), a menu as Escape would.
void CloseShownWindows() {
  if (!gdk_display_get_default()) return;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
      gtk_window_close(window);
    } else if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window)); child && GTK_IS_MENU(child)) {
      gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
  }
  g_list_free(windows);
}

gboolean OnCloseTick(gpointer) {
  // A later run of the process that handles interrupts anew is not
  // interrupted: its windows stay.
  if (!Interrupted()) {
    gClosing = 0;
    return G_SOURCE_REMOVE;
  }
  CloseShownWindows();
  return G_SOURCE_CONTINUE;
}

void StartClosing() {
  if (gClosing) return;
  CloseShownWindows();
  gClosing = g_timeout_add(kCloseIntervalMs, OnCloseTick, nullptr);
}

gboolean OnWake(gint fd, GIOCondition, gpointer) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  if (Interrupted()) StartClosing();
  return G_SOURCE_CONTINUE;
}

gboolean OnPoll(gpointer) {
  if (Interrupted()) StartClosing();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void CloseWindowsWhenInterrupted() {
  if (gWatching) return;
  gWatching = true;
  if (Interrupted()) StartClosing();
  const int fd = InterruptWakeFd();
  if (fd >= 0)
    g_unix_fd_add(fd, G_IO_IN, OnWake, nullptr);
  else
    // Without the pipe the flag is looked at as often as windows are closed.
    g_timeout_add(kCloseIntervalMs, OnPoll, nullptr);
}

}  // namespace plughost
