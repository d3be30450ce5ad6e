// Zephyra's Preferences dialog: live changes, the shade names of the
// preview background, Reset, and what OK, Cancel and the close box leave.
#include <gtest/gtest.h>

#include <tuple>

#include "ZPApplication.h"
#include "ZPPreferencesDialog.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/ValueDropDownBox.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/tests/ModalAnswers.h"
#include "workbench/tests/ProductDialogTest.h"

using namespace uitest;

namespace {

class ZephyraPreferences : public wbtest::CProductDialogTest<CZPApplication> {
 protected:
  ZephyraPreferences() : CProductDialogTest(ZEPHYRA_DIALOG_TEST_BUNDLE) {}
  bool Run(CZPPreferencesDialog& d, const std::function<void()>& script) { return RunShown(d, script); }
};

TEST_F(ZephyraPreferences, ChangesShowAtOnceAndTheBrightnessBelongsToTheDarkTheme) {
  CZPPreferencesDialog dialog(&app);
  EXPECT_TRUE(Run(dialog, [&] {
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 375, 400));
    ASSERT_NE(dialog.GetSettingsTabBar(), nullptr);
    EXPECT_EQ(dialog.GetSettingsTabBar()->GetTabCount(), 2);
    EXPECT_EQ(dialog.GetSettingsTabBar()->GetSelectIndex(), 0);
    ShootWindow(dialog, "zephyra-preferences-interface-dark.png");
    EXPECT_TRUE(dialog.GetBrightnessSlider()->IsEnabled());
    // The theme choice is live: Silver, and the brightness has no use.
    CFilterDropDown* theme = BoundControl<CFilterDropDown>(dialog, 'prTm');
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(std::wstring(theme->GetBox()->GetEntryText(1)), L"Silver");
    theme->SelectEntry(1);
    theme->OnValueChanged();
    EXPECT_EQ(Pref('prTm'), 1);
    EXPECT_FALSE(dialog.GetBrightnessSlider()->IsEnabled());
    ShootWindow(dialog, "zephyra-preferences-interface-light.png");
    theme->SelectEntry(0);
    theme->OnValueChanged();
    EXPECT_TRUE(dialog.GetBrightnessSlider()->IsEnabled());
    // The threads on the second tab: Auto and 1 to 8.
    dialog.GetSettingsTabBar()->SelectTab(1);
    CFilterDropDown* threads = BoundControl<CFilterDropDown>(dialog, 'prTc');
    ASSERT_NE(threads, nullptr);
    EXPECT_TRUE(threads->IsVisible());
    EXPECT_EQ(threads->GetEntriesCount(), 9);
    ShootWindow(dialog, "zephyra-preferences-performance-dark.png");
    threads->SelectEntry(3);
    threads->OnValueChanged();
    dialog.DoOK();
  }));
  EXPECT_EQ(Pref('prTc'), 3);
  // OK wrote the preferences document.
  EXPECT_EQ(StoredPref('prTc'), 3);
}

TEST_F(ZephyraPreferences, TheBackgroundsShadeIsNamed) {
  const std::pair<int, const wchar_t*> shades[] = {{5, L"Black"},      {20, L"Very Dark Gray"},  {40, L"Dark Gray"},
                                                   {60, L"Medium Gray"}, {80, L"Light Gray"}, {95, L"Very Light Gray"},
                                                   {96, L"White"}};
  for (auto [value, name] : shades) EXPECT_STREQ(CPreferencesDialog::ShadeName(value), name) << value;
  // The dialog's label follows the slider.
  CZPPreferencesDialog dialog(&app);
  Run(dialog, [&] {
    CFilterSlider* background = BoundControl<CFilterSlider>(dialog, 'prPb');
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(UIString(dialog.GetColorNameLabel()->GetText()), L"Medium Gray");
    background->SetInt(95);
    background->OnValueChanged();
    EXPECT_EQ(UIString(dialog.GetColorNameLabel()->GetText()), L"Very Light Gray");
    dialog.DoCancel();
  });
}

// Reset puts the interface, cache and performance preferences back; Cancel
// returns every preference to the value it had when the dialog opened and
// writes nothing; so does the close box.
TEST_F(ZephyraPreferences, ResetThenCancelOrTheCloseBoxLeaveThePreferencesAsTheyWere) {
  const std::vector<std::tuple<long, int, int>> changed = {
      {'prTm', 1, 0},  {'prBl', 10, 80}, {'prPb', 90, 50}, {'prTb', 70, 20}, {'prTc', 4, 0},  {'prTx', 9, 40},
      {'prTi', 9, 5},  {'prTs', 300, 480}, {'prBo', 1, 0}, {'prBf', 1, 0},   {'prBb', 1, 0}};
  const std::vector<std::pair<long, int>> untouched = {{'prWw', 1200}, {'prBr', 5}, {'prU1', 0}, {'prLa', 1}};
  for (bool closeBox : {false, true}) {
    for (auto [key, value, def] : changed) SetPref(key, value);
    for (auto [key, value] : untouched) SetPref(key, value);
    CZPPreferencesDialog dialog(&app);
    EXPECT_FALSE(Run(dialog, [&] {
      CGenericControl* reset = dialog.GetFunctionButtons().empty() ? nullptr : dialog.GetFunctionButtons()[0];
      ASSERT_NE(reset, nullptr);
      EXPECT_EQ(UIString(reset->GetText()), L"Reset");
      ClickAt(reset, 10, 10);
      for (auto [key, value, def] : changed) EXPECT_EQ(Pref(key), def) << key;
      for (auto [key, value] : untouched) EXPECT_EQ(Pref(key), value) << key;
      if (closeBox) {
        gtk_window_close(GTK_WINDOW(dialog.GetWindowHandle()));
      } else {
        ClickAt(dialog.GetCancelButton(), 10, 10);
      }
    }));
    for (auto [key, value, def] : changed) EXPECT_EQ(Pref(key), value) << key << (closeBox ? " close box" : "");
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  }
}

TEST_F(ZephyraPreferences, TheProductOpensItOverTheMainWindow) {
  // Without a main window it opens on its own; the product waits for it.
  EXPECT_TRUE(PreferencesCommandOpens<CZPPreferencesDialog>());
}

}  // namespace
