/*
 * Keeps menus as plain item lists and turns them into GTK widgets only while they are shown.
 * ShowMenu builds a temporary widget tree, pops it up and runs a nested main loop; the signal
 * handlers record the chosen id in a MenuRun on ShowMenu's stack and quit the loop. Everything
 * that points at that MenuRun has to be gone before ShowMenu returns. Providers add a shared menu
 * on top, built at the first GetMenu and deleted with the provider at the last Release.
 */
#include "ui/ContextMenu.h"

#include <gtk/gtk.h>

#include <cwctype>

#include "ui/CocoaUI.h"
#include "ui/GenericControl.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"
#include "ui/PlatformAlert.h"

TARVELLO_NS_BEGIN

std::map<UIString, CContextMenuProvider*> CContextMenuProvider::providers;

namespace {

// State of one ShowMenu call, shared with the handlers by pointer. A chosen value of 0 means
// nothing was picked, so an item with id 0 cannot be told from a dismissal; fallback is the id of
// the pending idle source, or 0.
struct MenuRun {
  GMainLoop* loop = nullptr;
  int chosen = 0;
  guint fallback = 0;
};

void OnItemActivate(GtkMenuItem* item, gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  run->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "tarvello-menu-id"));
}

void OnSelectionDone(GtkMenuShell*, gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  if (run->loop && g_main_loop_is_running(run->loop)) g_main_loop_quit(run->loop);
}

gboolean QuitAfterDeactivate(gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise ShowMenu
  // would try to remove a source that no longer exists.
  run->fallback = 0;
  if (run->loop && g_main_loop_is_running(run->loop)) g_main_loop_quit(run->loop);
  return G_SOURCE_REMOVE;
}

// A menu taken down without a selection-done (its grab broke) still ends
// the loop, once the pending activation has been delivered.
void OnDeactivate(GtkMenuShell*, gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  if (!run->fallback) run->fallback = g_idle_add(QuitAfterDeactivate, run);
}

guint KeyvalOfItemKey(int key) {
  if (key <= 0) return 0;
  if (key == '=') return GDK_KEY_plus;
  // The arrow constants are not characters and must be caught before the Unicode conversion below.
  if (key == MENU_KEY_UP) return GDK_KEY_Up;
  if (key == MENU_KEY_DOWN) return GDK_KEY_Down;
  return gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<guint32>(key)));
}

// Maps Option to Mod1 and Command to Control: modifiers 5 (Shift and Command) become Shift and
// Control.
GdkModifierType ModifiersOfItem(int modifiers) {
  int mods = 0;
  if (modifiers & MENU_MOD_SHIFT) mods |= GDK_SHIFT_MASK;
  if (modifiers & MENU_MOD_OPTION) mods |= GDK_MOD1_MASK;
  if (modifiers & MENU_MOD_COMMAND) mods |= GDK_CONTROL_MASK;
  return static_cast<GdkModifierType>(mods);
}

// A fresh GTK menu made from the model (the temporary copy shown once).
GtkWidget* BuildMenu(CContextMenu::Menu* model, MenuRun* run, int depth) {
  GtkWidget* menu = gtk_menu_new();
  // Stops the recursion when a menu contains itself, directly or through others; a menu nested
  // deeper than 16 comes out empty.
  if (!model || depth > 16) return menu;
  for (const CContextMenu::Item& item : model->items) {
    GtkWidget* widget;
    if (item.separator) {
      widget = gtk_separator_menu_item_new();
    } else {
      std::string label = UITextToUTF8(item.text);
      widget = item.checked ? gtk_check_menu_item_new_with_label(label.c_str())
                            : gtk_menu_item_new_with_label(label.c_str());
      // Setting the check mark makes GTK emit "activate", so this has to come before the handler
      // is connected below, or building the menu would already record a choice.
      if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
      gtk_widget_set_sensitive(widget, item.enabled);
      if (guint keyval = KeyvalOfItemKey(item.key)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        // This only displays the shortcut beside the label; no accelerator group is involved, so
        // the key itself triggers nothing here.
        if (child && GTK_IS_ACCEL_LABEL(child))
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), keyval, ModifiersOfItem(item.modifiers));
      }
      g_object_set_data(G_OBJECT(widget), "tarvello-menu-id", GINT_TO_POINTER(item.id));
      if (item.subMenu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), BuildMenu(item.subMenu->GetMenuHandle(), run, depth + 1));
      } else {
        // Only items without a submenu report a choice; opening a submenu leaves the result alone.
        g_signal_connect(widget, "activate", G_CALLBACK(OnItemActivate), run);
      }
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

}  // namespace

CContextMenu::CContextMenu() : m_menu(nullptr) { CreateMenu(); }

CContextMenu::~CContextMenu() { DestroyMenu(); }

void CContextMenu::CreateMenu() {
  if (!m_menu) m_menu = new Menu();
}

void CContextMenu::DestroyMenu() {
  // Submenus are raw pointers in the items, so they survive this. A handle taken earlier from
  // GetMenuHandle does not.
  delete m_menu;
  m_menu = nullptr;
}

void CContextMenu::AddItem(const UIChar* text, int id, int modifiers, int key, const UIChar*) {
  if (!m_menu) return;
  Item item;
  item.text = text ? text : UI_TEXT("");
  item.id = id;
  item.modifiers = modifiers & (MENU_MOD_SHIFT | MENU_MOD_OPTION | MENU_MOD_COMMAND);
  item.key = key > 0 ? static_cast<int>(std::towlower(static_cast<wint_t>(key))) : 0;
  m_menu->items.push_back(item);
}

void CContextMenu::AddSeparator() {
  if (!m_menu) return;
  Item item;
  item.separator = true;
  m_menu->items.push_back(item);
}

void CContextMenu::AddSubMenu(const UIChar* text, CContextMenu* subMenu) {
  if (!m_menu) return;
  Item item;
  item.text = text ? text : UI_TEXT("");
  item.subMenu = subMenu;
  m_menu->items.push_back(item);
}

void CContextMenu::RemoveAll() {
  DestroyMenu();
  CreateMenu();
}

int CContextMenu::GetItemCount() { return m_menu ? static_cast<int>(m_menu->items.size()) : 0; }

int CContextMenu::GetItemID(int index) {
  if (!m_menu || index < 0 || index >= static_cast<int>(m_menu->items.size())) return 0;
  return m_menu->items[static_cast<size_t>(index)].id;
}

// The pointer refers into the vector and is good only until items are added or removed. Submenu
// entries keep the default id 0, so a search for 0 can find one of them.
CContextMenu::Item* CContextMenu::FindItem(int id) {
  if (!m_menu) return nullptr;
  for (Item& item : m_menu->items)
    if (!item.separator && item.id == id) return &item;
  return nullptr;
}

void CContextMenu::CheckItem(int id, bool check) {
  if (Item* item = FindItem(id)) item->checked = check;
}

void CContextMenu::EnableItem(int id, bool enable) {
  if (Item* item = FindItem(id)) item->enabled = enable;
}

void CContextMenu::SetItemText(int id, const UIChar* text) {
  if (Item* item = FindItem(id)) item->text = text ? text : UI_TEXT("");
}

int CContextMenu::ShowMenu(CGenericControl* control, CDPoint* point) {
  if (!m_menu || !control || !CCocoaUI::IsDisplayAvailable()) return 0;
  // The menu opens over the control's view, or over its dialog's content
  // for a control without one.
  GtkWidget* anchor = static_cast<GtkWidget*>(control->GetControlHandle());
  int x = point ? point->h : 0, y = point ? point->v : 0;
  if (!anchor || !gtk_widget_get_realized(anchor)) {
    CGenericDialog* dialog = control->GetDialog();
    anchor = dialog ? static_cast<GtkWidget*>(dialog->GetContentView()) : nullptr;
    // The anchor is now the dialog's content, so the point is moved by the control's position: (5,
    // 8) in a control at left 20, top 30 becomes (25, 38).
    CDRect frame = *control->GetRect();
    x += frame.left;
    y += frame.top;
  }
  if (!anchor || !gtk_widget_get_realized(anchor)) return 0;
  // A GtkLayout places its children in its bin window, which moves when the layout scrolls, so
  // positions have to be relative to that window.
  GdkWindow* window = GTK_IS_LAYOUT(anchor) ? gtk_layout_get_bin_window(GTK_LAYOUT(anchor))
                                            : gtk_widget_get_window(anchor);
  if (!window) return 0;

  // In the look of the control's theme.
  {
    MacControlDC dc(control);
    SetPlatformWindowsDark(dc.GetColorTheme() != 1);
  }
  MenuRun run;
  GtkWidget* menu = BuildMenu(m_menu, &run, 0);
  // Holding a reference of our own keeps the menu object valid through gtk_widget_destroy until
  // the unref at the end.
  g_object_ref_sink(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
  g_signal_connect(menu, "selection-done", G_CALLBACK(OnSelectionDone), &run);
  g_signal_connect(menu, "deactivate", G_CALLBACK(OnDeactivate), &run);
  GdkRectangle at{x, y, 1, 1};
  // The menu takes the pointer with the event that opened it; a menu opened
  // from the keyboard or a timer gets a press of its own.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger || (trigger->type != GDK_BUTTON_PRESS && trigger->type != GDK_KEY_PRESS)) {
    if (trigger) gdk_event_free(trigger);
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops the event's window reference, so the event needs one of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(window));
    trigger->button.button = 3;
    trigger->button.x = x;
    trigger->button.y = y;
    trigger->button.time = GDK_CURRENT_TIME;
    // A made-up event has no device yet; GTK looks to the event for the device to grab.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // A menu that could not be shown (no pointer grab) returns at once.
  if (gtk_widget_get_visible(menu)) {
    run.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    run.loop = nullptr;
  }
  // When selection-done ended the loop, the idle source from OnDeactivate may still be waiting; it
  // would later write to a MenuRun that no longer exists.
  if (run.fallback) g_source_remove(run.fallback);
  g_signal_handlers_disconnect_by_data(menu, &run);
  gtk_menu_detach(GTK_MENU(menu));
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  return run.chosen;
}

CContextMenuProvider::CContextMenuProvider() : m_menu(nullptr), m_referenceCount(0) {}

CContextMenuProvider::~CContextMenuProvider() {
  delete m_menu;
  m_menu = nullptr;
}

CContextMenu* CContextMenuProvider::GetMenu() {
  if (!m_menu) {
    // The member is set before ConstructMenu runs, so an implementation may call GetMenu without
    // starting a second construction.
    m_menu = new CContextMenu();
    ConstructMenu();
  }
  return m_menu;
}

void CContextMenuProvider::Release() {
  if (--m_referenceCount > 0) return;
  // The provider does not know its own name, so its entry is found by pointer. The caller must not
  // use the provider after the last Release.
  for (auto it = providers.begin(); it != providers.end(); ++it)
    if (it->second == this) {
      providers.erase(it);
      break;
    }
  delete this;
}

TARVELLO_NS_END
