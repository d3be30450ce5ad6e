// Helpers of the tests that pop up real menus: the menu on the screen, its
// items, and an answer given to the next menu once it is shown.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "UITestSupport.h"

namespace uitest {

// The pop-up menu currently shown, when there is one.
inline GtkMenu* OpenMenu() {
  GtkMenu* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_visible(w) || !GTK_IS_BIN(w)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (child && GTK_IS_MENU(child) && gtk_widget_get_visible(child)) found = GTK_MENU(child);
  }
  g_list_free(windows);
  return found;
}

inline GtkWidget* MenuItemWithId(GtkMenu* menu, int id) {
  GtkWidget* item = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next)
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), "tarvello-menu-id")) == id) item = GTK_WIDGET(l->data);
  g_list_free(children);
  return item;
}

// Answers the next menu: activates the item with the id, or dismisses it (0).
inline void AnswerMenu(int id) {
  auto* answer = new int(id);
  g_timeout_add(
      30,
      [](gpointer data) -> gboolean {
        GtkMenu* menu = OpenMenu();
        if (!menu) return G_SOURCE_CONTINUE;
        int* id = static_cast<int*>(data);
        if (*id == 0) {
          gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
        } else {
          GtkWidget* item = MenuItemWithId(menu, *id);
          EXPECT_NE(item, nullptr);
          if (item) gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), item, TRUE);
        }
        delete id;
        return G_SOURCE_REMOVE;
      },
      answer);
}

// Runs the function on the next menu once it is shown (it must answer or
// dismiss the menu).
inline void OnNextMenu(std::function<void(GtkMenu*)> act) {
  auto* job = new std::function<void(GtkMenu*)>(std::move(act));
  g_timeout_add(
      30,
      [](gpointer data) -> gboolean {
        GtkMenu* menu = OpenMenu();
        if (!menu) return G_SOURCE_CONTINUE;
        auto* f = static_cast<std::function<void(GtkMenu*)>*>(data);
        (*f)(menu);
        delete f;
        return G_SOURCE_REMOVE;
      },
      job);
}

// The items of a menu in order.
inline std::vector<GtkWidget*> MenuItems(GtkMenu* menu) {
  std::vector<GtkWidget*> items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) items.push_back(GTK_WIDGET(l->data));
  g_list_free(children);
  return items;
}

}  // namespace uitest
