// The value box's pop-up menu, popped up for real: one item per entry,
// separators where the entries have them, the current entry checked, and the
// chosen entry's number written to the value.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PopupTestSupport.h"
#include "ui/FilterDropDown.h"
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

}  // namespace
