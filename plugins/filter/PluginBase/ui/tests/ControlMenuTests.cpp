// Menus of the controls, popped up for real: the value box's list of
// entries (separators where the entries have them, the current entry
// checked, the chosen entry's number written to the value), and the context
// menus of sliders and tab bars with their items' states and ids.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PopupTestSupport.h"
#include "ui/ContextMenu.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/ValueDropDownBox.h"

using namespace uitest;

namespace {

struct MenuSeen {
  std::vector<std::string> labels;  // "-" for a separator
  std::vector<bool> checked;
};

MenuSeen Read(GtkMenu* menu) {
  MenuSeen seen;
  for (GtkWidget* item : MenuItems(menu)) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      seen.labels.push_back("-");
      seen.checked.push_back(false);
      continue;
    }
    seen.labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
    seen.checked.push_back(GTK_IS_CHECK_MENU_ITEM(item) &&
                           gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
  }
  return seen;
}

TEST(ValueBoxMenu, OneItemPerEntryTheCurrentCheckedAndTheChoiceWritten) {
  REQUIRE_DISPLAY();
  int quality = 1;
  CFilterDropDown* dd = nullptr;
  CAnnounceDialog dialog;
  dialog.declare = [&](CTestDialog* d) {
    dd = static_cast<CFilterDropDown*>(d->AddElementSafe(new CFilterDropDown(d, UI_TEXT("Quality"), &quality)));
    CDRect r = MakeCDRect(10, 10, 33, 260);
    dd->SetRect(&r);
    dd->AddEntry(UI_TEXT("Draft"), 0);
    dd->AddEntry(UI_TEXT("Normal"), 1);
    dd->AddSeparator();
    dd->AddEntry(UI_TEXT("Best"), 2);
    dd->AddEntry(UI_TEXT("Largest"), 65534);
  };
  MenuSeen seen;
  RunModal(&dialog, [&] {
    // The entry numbered 65534 can be chosen like any other.
    OnNextMenu([&](GtkMenu* menu) {
      seen = Read(menu);
      gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), MenuItems(menu)[4], TRUE);
    });
    ClickAt(dd, 150, 10);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Draft", "Normal", "-", "Best", "Largest"}));
    EXPECT_EQ(seen.checked, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(quality, 65534);
    EXPECT_EQ(dialog.Count(), 1);
    // A dismissed menu leaves the value; a value of no entry checks nothing.
    quality = 7;
    OnNextMenu([&](GtkMenu* menu) {
      seen = Read(menu);
      gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    });
    ClickAt(dd, 150, 10);
    EXPECT_EQ(quality, 7);
    EXPECT_EQ(seen.checked, (std::vector<bool>(5, false)));
    // A click on the caption opens nothing.
    ClickAt(dd, 20, 10);
    EXPECT_EQ(quality, 7);
    dialog.CloseDialog(1);
  });
}

// The slider menu of the dialogs: undo, redo and the reset command.
class CSliderMenuProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override {
    m_menu->AddItem(UI_TEXT("Undo"), MENU_ITEM_UNDO, MENU_MOD_COMMAND, 'Z');
    m_menu->AddItem(UI_TEXT("Redo"), MENU_ITEM_REDO, MENU_MOD_COMMAND, 'Y');
    m_menu->AddSeparator();
    m_menu->AddItem(UI_TEXT("Set to zero (0)"), 40080);
  }
};

// A dialog whose history can redo but not undo, and that resets a slider
// on the reset command as the filter dialog does.
class CHistoryDialog : public CAnnounceDialog {
 public:
  bool CanUndo() override { return false; }
  bool CanRedo() override { return true; }
  void OnAction(CGenericControl* source, CDPoint* point, int id) override {
    CTestDialog::OnAction(source, point, id);
    if (id == 40080)
      if (auto* slider = dynamic_cast<CFilterTrackBar*>(source)) slider->ResetValue();
  }
};

TEST(ControlMenus, ASlidersMenuFollowsTheHistoryAndItsCommandReachesTheDialog) {
  REQUIRE_DISPLAY();
  CValue value = MakeRangeValue('tstA', 0, 100, 60);
  CFilterSlider* slider = nullptr;
  CHistoryDialog dialog;
  dialog.declare = [&](CTestDialog* d) {
    slider = static_cast<CFilterSlider*>(d->AddElementSafe(new CFilterSlider(d, UI_TEXT("Detail"), &value)));
    CDRect r = MakeCDRect(10, 10, 30, 310);
    slider->SetRect(&r);
    slider->SetContextMenuProvider(static_cast<CContextMenuProvider*>(
        CContextMenuProvider::Get<CSliderMenuProvider>(UI_TEXT("CSliderMenuProvider"))));
  };
  std::vector<bool> enabled;
  RunModal(&dialog, [&] {
    OnNextMenu([&](GtkMenu* menu) {
      for (GtkWidget* item : MenuItems(menu)) enabled.push_back(gtk_widget_get_sensitive(item));
      gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), MenuItemWithId(menu, 40080), TRUE);
    });
    CUIPoint p = At(150, 10);
    CCocoaUI::proxy->Control_DoRMouseDown(slider, &p);
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_TRUE(slider->HasFocus());
    dialog.CloseDialog(1);
  });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(dialog.actions, (std::vector<int>{40080}));
  EXPECT_EQ(dialog.actionSources, (std::vector<CGenericControl*>{slider}));
}

class CTabMenuProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override {
    m_menu->AddItem(UI_TEXT("Delete Preview"), 40004);
    m_menu->AddItem(UI_TEXT("New Preview"), 40003);
  }
};

TEST(ControlMenus, ARightClickOnATabSelectsItBeforeItsMenuOpens) {
  REQUIRE_DISPLAY();
  CTabBar* bar = nullptr;
  CTestDialog dialog;
  dialog.declare = [&](CTestDialog* d) {
    CFilterParamGroup* group = d->AddGroup(UI_TEXT(""));
    CDRect g = MakeCDRect(0, 0, 100, 400);
    group->SetRect(&g);
    bar = group->AddTabBar();
    CDRect r = MakeCDRect(10, 10, 36, 390);
    bar->SetRect(&r);
    for (const UIChar* t : {UI_TEXT("Preview 1"), UI_TEXT("Preview 2")}) bar->AddTab(t, t, t, false);
    bar->SetContextMenuProvider(
        static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<CTabMenuProvider>(UI_TEXT("CTabMenuProvider"))));
  };
  int selectedWhenShown = -1;
  RunModal(&dialog, [&] {
    ASSERT_TRUE(RunUntil([&] { return bar->GetTab(1)->GetRect()->right > 0; }));
    CDRect second = *bar->GetTab(1)->GetRect();
    OnNextMenu([&](GtkMenu* menu) {
      selectedWhenShown = bar->GetSelectIndex();
      gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), MenuItemWithId(menu, 40004), TRUE);
    });
    CUIPoint p = At(second.left + 5, 15);
    CCocoaUI::proxy->Control_DoRMouseDown(bar, &p);
    dialog.CloseDialog(1);
  });
  EXPECT_EQ(selectedWhenShown, 1);
  EXPECT_EQ(dialog.actions, (std::vector<int>{40004}));
}

}  // namespace
