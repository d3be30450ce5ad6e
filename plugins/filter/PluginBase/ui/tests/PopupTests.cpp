// Context menus popped up for real: they run nested and return the chosen
// item. A menu takes the pointer, which only one client of the display can
// hold, so these tests run one at a time.
#include <gtest/gtest.h>

#include <string>

#include "PopupTestSupport.h"
#include "ui/ContextMenu.h"

using namespace uitest;

namespace {

class Popup : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(); }
  CCommonUIProxy* proxy() { return CCocoaUI::proxy; }
};

// A control of the given type in the dialog, for the menus to open on.
template <class Control>
Control* AddMenuControl(CTestDialog* dialog) {
  auto* control = static_cast<Control*>(dialog->AddElementSafe(new Control(dialog, "M", nullptr)));
  CDRect r = MakeCDRect(10, 10, 40, 100);
  control->SetRect(&r);
  return control;
}

// The position of an item matters as well as its id: the separator takes index 2, so the test
// reads Redo as items[1] and Reset as items[3]. An item put in between shifts those indexes.
class MenuProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override {
    m_menu->AddItem(UI_TEXT("Undo"), 104, MENU_MOD_COMMAND, 'Z');
    m_menu->AddItem(UI_TEXT("Redo"), 105, MENU_MOD_COMMAND, 'Y');
    m_menu->AddSeparator();
    m_menu->AddItem(UI_TEXT("Reset"), 40080);
  }
};


class MenuControl : public CRecordingControl {
 public:
  using CRecordingControl::CRecordingControl;
  // The control, not the provider, decides the state of an item, by id. Redo (105) comes out
  // disabled and Reset (40080) checked; ids without a rule here stay enabled and unchecked.
  bool GetPopupMenuItemEnabled(int id) override { return id != 105; }
  bool GetPopupMenuItemChecked(int id) override { return id == 40080; }
};

TEST_F(Popup, AContextMenuRunsNestedAndReturnsTheChosenItem) {
  CTestDialog d;
  MenuControl* control = nullptr;
  d.declare = [&](CTestDialog* dd) {
    control = AddMenuControl<MenuControl>(dd);
    control->SetContextMenuProvider(
        static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<MenuProvider>(UI_TEXT("MenuProvider"))));
  };
  RunModal(&d, [&] {
    CUIPoint p = At(5, 5);
    // The answer has to be queued before the press, because the press does not return until the
    // menu closes. The queued timer polls from inside the menu's own loop.
    AnswerMenu(40080);
    proxy()->Control_DoRMouseDown(control, &p);
    const auto& items = control->GetContextMenu()->GetMenuHandle()->items;
    EXPECT_FALSE(items[1].enabled);
    EXPECT_TRUE(items[3].checked);
    // Id 0 cancels the menu. The dismissal still reaches the dialog as an action, which is why the
    // list at the end is 40080 followed by 0.
    AnswerMenu(0);
    proxy()->Control_DoRMouseDown(control, &p);
    CContextMenu sub;
    sub.AddItem(UI_TEXT("Inner"), 77);
    CContextMenu menu;
    menu.AddSubMenu(UI_TEXT("More"), &sub);
    // AnswerMenu cannot be used here: it looks for the id among the direct items of the top menu,
    // and 77 sits one level down. This timer takes the submenu of the first item and activates its
    // first entry.
    g_timeout_add(
        30,
        [](gpointer) -> gboolean {
          GtkMenu* top = OpenMenu();
          if (!top) return G_SOURCE_CONTINUE;
          GList* children = gtk_container_get_children(GTK_CONTAINER(top));
          GtkWidget* subMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(children->data));
          g_list_free(children);
          GList* inner = gtk_container_get_children(GTK_CONTAINER(subMenu));
          gtk_menu_shell_activate_item(GTK_MENU_SHELL(subMenu), GTK_WIDGET(inner->data), TRUE);
          g_list_free(inner);
          // The submenu was never popped up: the top menu closes on its own.
          gtk_menu_shell_cancel(GTK_MENU_SHELL(top));
          return G_SOURCE_REMOVE;
        },
        nullptr);
    CDPoint at = MakeCDPoint(5, 5);
    // The top menu is cancelled after the inner item was activated, so a result of 77 shows that
    // the earlier choice wins over the cancel.
    EXPECT_EQ(menu.ShowMenu(control, &at), 77);
    d.CloseDialog(1);
  });
  EXPECT_EQ(d.actions, (std::vector<int>{40080, 0}));
}

TEST_F(Popup, KeyEquivalentsShowLowerCaseWithPlusForEquals) {
  CTestDialog d;
  CRecordingControl* control = nullptr;
  d.declare = [&](CTestDialog* dd) { control = AddMenuControl<CRecordingControl>(dd); };
  // The accelerators are read while the menu is open and checked after the dialog has closed. The
  // struct belongs to the test body, so it outlives the timer that writes to it.
  struct Seen {
    guint key = 0;
    GdkModifierType mods = static_cast<GdkModifierType>(0);
    guint zKey = 0;
    GdkModifierType zMods = static_cast<GdkModifierType>(0);
    guint upKey = 0, downKey = 0;
    std::string upLabel;
  } seen;
  RunModal(&d, [&] {
    CContextMenu menu;
    menu.AddItem(UI_TEXT("Zoom In"), 1, MENU_MOD_COMMAND, '=');
    // The label must show Control and Shift and nothing else, so the additional 8 may not add a
    // modifier to it.
    menu.AddItem(UI_TEXT("Undo"), 2, MENU_MOD_COMMAND | MENU_MOD_SHIFT | 8, 'Z');
    // A slider's steps: Shift with the arrow keys, not the characters of
    // the arrows' key codes.
    menu.AddItem(UI_TEXT("Increase by 10"), 3, MENU_MOD_SHIFT, MENU_KEY_UP);
    menu.AddItem(UI_TEXT("Decrease by 10"), 4, MENU_MOD_SHIFT, MENU_KEY_DOWN);
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
          GtkMenu* open = OpenMenu();
          if (!open) return G_SOURCE_CONTINUE;
          auto* s = static_cast<Seen*>(data);
          gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(MenuItemWithId(open, 1)))), &s->key,
                                    &s->mods);
          gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(MenuItemWithId(open, 2)))), &s->zKey,
                                    &s->zMods);
          GdkModifierType mods;
          GtkAccelLabel* up = GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(MenuItemWithId(open, 3))));
          gtk_accel_label_get_accel(up, &s->upKey, &mods);
          gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(MenuItemWithId(open, 4)))),
                                    &s->downKey, &mods);
          // At this point mods holds what the last read stored, that of item 4. Items 3 and 4 are
          // both added with Shift, so the text for the Up key is still "Shift+Up". The returned
          // string is owned here and has to be freed.
          gchar* shown = gtk_accelerator_get_label(s->upKey, mods);
          s->upLabel = shown;
          g_free(shown);
          gtk_menu_shell_cancel(GTK_MENU_SHELL(open));
          return G_SOURCE_REMOVE;
        },
        &seen);
    CDPoint at = MakeCDPoint(5, 5);
    // Cancelling without a choice gives 0, so 0 cannot serve as the id of a real item.
    EXPECT_EQ(menu.ShowMenu(control, &at), 0);
    d.CloseDialog(1);
  });
  EXPECT_EQ(seen.key, static_cast<guint>(GDK_KEY_plus));
  EXPECT_EQ(seen.mods, GDK_CONTROL_MASK);
  // The upper-case 'Z' becomes the lower-case key value; Shift appears in the modifier mask alone.
  EXPECT_EQ(seen.zKey, static_cast<guint>(GDK_KEY_z));
  EXPECT_EQ(seen.zMods, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_EQ(seen.upKey, static_cast<guint>(GDK_KEY_Up));
  EXPECT_EQ(seen.downKey, static_cast<guint>(GDK_KEY_Down));
  EXPECT_EQ(seen.upLabel, "Shift+Up");
}

}  // namespace
