// Context menus: the toolkit's menu object and the shared providers that
// build one menu for every control of a kind.
#pragma once

#include <map>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "ui/UIText.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class CGenericControl;

// Modifier bits of a menu item's keyboard equivalent.
enum { MENU_MOD_SHIFT = 1, MENU_MOD_OPTION = 2, MENU_MOD_COMMAND = 4 };
// Keyboard equivalents that are no characters: the up and down arrow keys
// (outside the characters' range, where a menu's function keys are).
enum { MENU_KEY_UP = 0xF700, MENU_KEY_DOWN = 0xF701 };

class CContextMenu {
 public:
  struct Item {
    UIString text;
    int id = 0;
    int modifiers = 0;
    int key = 0;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    CContextMenu* subMenu = nullptr;  // shared, not owned
  };
  // The platform menu: the items as the menu shows them.
  struct Menu {
    std::vector<Item> items;
  };

  CContextMenu();
  virtual ~CContextMenu();
  CContextMenu(const CContextMenu&) = delete;
  CContextMenu& operator=(const CContextMenu&) = delete;

  // Appends an item; `key` is the character of its keyboard equivalent (0
  // for none), shown in lower case, '=' as '+', or MENU_KEY_UP/DOWN. The shortcut text is not
  // shown on this platform.
  virtual void AddItem(const UIChar* text, int id, int modifiers = 0, int key = 0,
                       const UIChar* shortcutText = nullptr);
  virtual void AddSeparator();
  // The other menu is shown as a submenu; it must live as long as this one.
  virtual void AddSubMenu(const UIChar* text, CContextMenu* subMenu);
  virtual void RemoveAll();
  // Top-level items, separators included.
  virtual int GetItemCount();
  virtual int GetItemID(int index);
  // These act on the first top-level item with the id; submenus are not
  // searched and unknown ids change nothing.
  virtual void CheckItem(int id, bool check);
  virtual void EnableItem(int id, bool enable);
  virtual void SetItemText(int id, const UIChar* text);

  void CreateMenu();
  void DestroyMenu();
  Menu* GetMenuHandle() { return m_menu; }
  // Pops the menu up over the control at the point (control coordinates) in
  // a nested loop; the id of the chosen item, or 0 when dismissed.
  int ShowMenu(CGenericControl* control, CDPoint* point);

 private:
  Item* FindItem(int id);
  Menu* m_menu;
};

// Builds one menu, on first use, for every control that holds it; looked up
// by name in one registry per plug-in and reference-counted by its controls.
class CContextMenuProvider {
 public:
  CContextMenuProvider();
  virtual ~CContextMenuProvider();
  // Fills the menu with the provider's items.
  virtual void ConstructMenu() = 0;

  CContextMenu* GetMenu();
  // Drops one use; the last one removes the provider from the registry and
  // deletes it with its menu.
  void Release();
  int GetReferenceCount() const { return m_referenceCount; }

  // The provider registered under the name (made and registered when
  // missing), with one more use.
  template <class T>
  static void* Get(const UIString& name) {
    auto it = providers.find(name);
    CContextMenuProvider* provider;
    if (it == providers.end()) {
      provider = new T();
      providers[name] = provider;
    } else {
      provider = it->second;
    }
    ++provider->m_referenceCount;
    return provider;
  }

  static std::map<UIString, CContextMenuProvider*> providers;

 protected:
  CContextMenu* m_menu;
  int m_referenceCount;
};

TARVELLO_NS_END
