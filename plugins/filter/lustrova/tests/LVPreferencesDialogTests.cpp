// Lustrova's Preferences dialog: its three tabs, the two shade names, the
// brightness that belongs to the dark theme, Reset over the portrait's own
// list, Cancel, and OK that stores the preferences and measures the
// automatic mask again.
#include <gtest/gtest.h>

#include <tuple>

#include "LVApplication.h"
#include "LVPreferencesDialog.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/FakeImageProvider.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/tests/ModalAnswers.h"
#include "workbench/tests/ProductDialogTest.h"

using namespace uitest;

namespace {

// Each test builds a dialog on the fixture's application, plays a script while that dialog is
// shown, then compares preferences or measurements with what the script should have left behind.
// Pref reads the value in use and StoredPref the stored one, so a test can tell a live edit from
// one that OK has kept.
class LustrovaPreferences : public wbtest::CProductDialogTest<CLVApplication> {
 protected:
  LustrovaPreferences() : CProductDialogTest(LUSTROVA_DIALOG_TEST_BUNDLE) {}
  // Passes on RunShown's result, which the tests expect to be true when the script ends in DoOK
  // and false when it clicks Cancel.
  bool Run(CLVPreferencesDialog& d, const std::function<void()>& script) { return RunShown(d, script); }
};

TEST_F(LustrovaPreferences, ThreeTabsEditThePreferencesLive) {
  CLVPreferencesDialog dialog(&app);
  // An ASSERT that fails inside the script returns from the lambda only, so the checks after Run
  // still execute.
  EXPECT_TRUE(Run(dialog, [&] {
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 375, 400));
    CTabBar* tabs = dialog.GetSettingsTabBar();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetSelectIndex(), 0);
    // Skin Tones Mask: the latitude slider and the two switches.
    CFilterSlider* latitude = BoundControl<CFilterSlider>(dialog, 'prMl');
    ASSERT_NE(latitude, nullptr);
    EXPECT_TRUE(latitude->IsVisible());
    EXPECT_EQ(UIString(latitude->GetText()), L"Default Latitude");
    CFilterCheckbox* expand = BoundControl<CFilterCheckbox>(dialog, 'prSe');
    CFilterCheckbox* centre = BoundControl<CFilterCheckbox>(dialog, 'prCw');
    ASSERT_TRUE(expand && centre);
    ShootWindow(dialog, "lustrova-preferences-mask-dark.png");
    // The click must reach the live preference at once, while the dialog is still open; storage is
    // checked only after OK.
    ClickAt(centre, 6, 8);
    EXPECT_EQ(Pref('prCw'), 1);
    // Interface: the brightness belongs to the dark theme.
    tabs->SelectTab(1);
    ASSERT_NE(dialog.GetBrightnessSlider(), nullptr);
    EXPECT_TRUE(dialog.GetBrightnessSlider()->IsVisible());
    EXPECT_FALSE(latitude->IsVisible());
    EXPECT_TRUE(dialog.GetBrightnessSlider()->IsEnabled());
    CFilterDropDown* theme = BoundControl<CFilterDropDown>(dialog, 'prTm');
    ASSERT_NE(theme, nullptr);
    ShootWindow(dialog, "lustrova-preferences-interface-dark.png");
    // A choice is made in two steps, SelectEntry and then OnValueChanged, and both the preference
    // and the slider's state are checked after the second.
    theme->SelectEntry(1);
    theme->OnValueChanged();
    EXPECT_EQ(Pref('prTm'), 1);
    EXPECT_FALSE(dialog.GetBrightnessSlider()->IsEnabled());
    ShootWindow(dialog, "lustrova-preferences-interface-light.png");
    // Going back to entry 0 shows that the slider is enabled again, and leaves the dark theme on
    // for the next screenshot.
    theme->SelectEntry(0);
    theme->OnValueChanged();
    EXPECT_TRUE(dialog.GetBrightnessSlider()->IsEnabled());
    EXPECT_NE(BoundControl<CFilterCheckbox>(dialog, 'prMm'), nullptr);
    // Performance: threads and the thumbnails' cache and size.
    tabs->SelectTab(2);
    for (long key : {'prTi', 'prTs'}) {
      CFilterSlider* slider = BoundControl<CFilterSlider>(dialog, key);
      ASSERT_NE(slider, nullptr) << key;
      EXPECT_TRUE(slider->IsVisible()) << key;
    }
    CFilterDropDown* threads = BoundControl<CFilterDropDown>(dialog, 'prTc');
    ASSERT_NE(threads, nullptr);
    ShootWindow(dialog, "lustrova-preferences-performance-dark.png");
    threads->SelectEntry(2);
    threads->OnValueChanged();
    dialog.DoOK();
  }));
  // 'prCw' was changed on the first tab and 'prTc' on the last, so OK has to keep edits from tabs
  // that are no longer in front.
  EXPECT_EQ(Pref('prTc'), 2);
  EXPECT_EQ(Pref('prCw'), 1);
  EXPECT_EQ(StoredPref('prTc'), 2);
  EXPECT_EQ(StoredPref('prCw'), 1);
}

TEST_F(LustrovaPreferences, BothBackgroundShadesAreNamed) {
  // The values sit on the edge of the named ranges: 5 is still Black while 6 is Very Dark Gray,
  // and 96 is White while 95 is Very Light Gray.
  SetPref('prPb', 5);
  SetPref('prTb', 96);
  CLVPreferencesDialog dialog(&app);
  Run(dialog, [&] {
    ASSERT_TRUE(dialog.GetPreviewShadeLabel() && dialog.GetThumbnailShadeLabel());
    EXPECT_EQ(UIString(dialog.GetPreviewShadeLabel()->GetText()), L"Black");
    EXPECT_EQ(UIString(dialog.GetThumbnailShadeLabel()->GetText()), L"White");
    const std::tuple<long, int, CFilterLabel*, const wchar_t*> moves[] = {
        {'prPb', 6, dialog.GetPreviewShadeLabel(), L"Very Dark Gray"},
        {'prTb', 95, dialog.GetThumbnailShadeLabel(), L"Very Light Gray"}};
    for (auto [key, value, label, name] : moves) {
      CFilterSlider* slider = BoundControl<CFilterSlider>(dialog, key);
      ASSERT_NE(slider, nullptr) << key;
      // One step across the edge must rename the shade, and only the label paired with this slider
      // is read.
      slider->SetInt(value);
      slider->OnValueChanged();
      EXPECT_EQ(UIString(label->GetText()), name) << key;
    }
    dialog.DoCancel();
  });
}

// Reset covers the portrait's list (the mask defaults among it); Cancel
// then returns every preference to its opening value and writes nothing.
TEST_F(LustrovaPreferences, ResetCoversTheMaskDefaultsAndCancelUndoesIt) {
  // Each row holds a key, the value set before the dialog opens and the default Reset must give.
  // The two numbers differ in every row, so a key that Reset skipped would fail.
  const std::vector<std::tuple<long, int, int>> changed = {
      {'prTm', 1, 0},  {'prBl', 10, 80}, {'prPb', 90, 50}, {'prTb', 70, 20}, {'prTc', 4, 0},  {'prMm', 0, 1},
      {'prMl', 70, 40}, {'prSe', 0, 1},  {'prCw', 1, 0},   {'prTi', 9, 5},   {'prTs', 300, 480}};
  // These three lie outside Reset's list and must keep their values through the click.
  std::vector<std::pair<long, int>> untouched = {{'prMe', 0}, {'prWw', 1200}, {'prBr', 5}};
  for (auto [key, value, def] : changed) SetPref(key, value);
  for (auto [key, value] : untouched) SetPref(key, value);
  CLVPreferencesDialog dialog(&app);
  EXPECT_FALSE(Run(dialog, [&] {
    ASSERT_FALSE(dialog.GetFunctionButtons().empty());
    ClickAt(dialog.GetFunctionButtons()[0], 10, 10);
    for (auto [key, value, def] : changed) EXPECT_EQ(Pref(key), def) << key;
    for (auto [key, value] : untouched) EXPECT_EQ(Pref(key), value) << key;
    ClickAt(dialog.GetCancelButton(), 10, 10);
  }));
  // Cancel restores the opening values, not the defaults: 'prBl' goes from 10 to 80 on Reset and
  // back to 10 here.
  for (auto [key, value, def] : changed) EXPECT_EQ(Pref(key), value) << key;
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
}

// OK measures the automatic mask again: with the centre weighting switched
// on, skin beside a dark brown gives another automatic luminance.
TEST_F(LustrovaPreferences, OkMeasuresTheAutomaticMaskAgain) {
  // Columns 0 to 29 are (200, 150, 120) and columns 30 to 59 are (90, 60, 40), two equal halves,
  // so a change in weighting can shift the measured luminance.
  app.SetImageDataProvider(new FakeImageProvider(60, 40, false, [](int x, int, int c) {
    return x < 30 ? (c == 0 ? 200 : c == 1 ? 150 : 120) : (c == 0 ? 90 : c == 1 ? 60 : 40);
  }));
  // The weighting is set explicitly because the baseline of 43 holds for it switched off.
  SetPref('prCw', 0);
  product->CalcDefaultMask();
  EXPECT_EQ(product->GetAutoL(), 43);
  CLVPreferencesDialog dialog(&app);
  EXPECT_TRUE(Run(dialog, [&] {
    ClickAt(BoundControl<CFilterCheckbox>(dialog, 'prCw'), 6, 8);
    EXPECT_EQ(product->GetAutoL(), 43);  // not before OK
    dialog.DoOK();
  }));
  EXPECT_EQ(Pref('prCw'), 1);
  // The test never calls CalcDefaultMask a second time, so the move from 43 to 57 has to come from
  // OK.
  EXPECT_EQ(product->GetAutoL(), 57);
}

TEST_F(LustrovaPreferences, TheProductOpensIt) {
  EXPECT_TRUE(PreferencesCommandOpens<CLVPreferencesDialog>());
}

}  // namespace
