// Kestrix's Preferences dialog: its two tabs, the live theme and
// background shades of both backgrounds, and what OK and Cancel leave.
#include <gtest/gtest.h>

#include "KestrixApplication.h"
#include "KestrixPreferencesDialog.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/FilterCheckbox.h"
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

// Drives a real preferences dialog over the fixture's application and compares three views of a
// setting: the control on screen, the value the application holds and the value on disk. Controls
// are found by the four-character key of the preference they edit, the same key that Pref and
// StoredPref take. Each scripted session runs in a lambda handed to RunShown, which must end in
// DoOK or DoCancel and whose result tells the two apart.
class KestrixPreferences : public wbtest::CProductDialogTest<CZPApplication> {
 protected:
  KestrixPreferences() : wbtest::CProductDialogTest<CZPApplication>(KESTRIX_DIALOG_TEST_BUNDLE) {}
};

TEST_F(KestrixPreferences, BothBackgroundsAreNamedAndTheThumbnailSettingsAreOnThePerformanceTab) {
  CZPPreferencesDialog dialog(&app);
  EXPECT_TRUE(RunShown(dialog, [&] {
    // An ASSERT that fails in here returns from the lambda only, so the checks after RunShown
    // still run.
    ASSERT_NE(dialog.GetSettingsTabBar(), nullptr);
    ASSERT_EQ(dialog.GetSettingsTabBar()->GetTabCount(), 2);
    EXPECT_EQ(UIString(dialog.GetSettingsTabBar()->GetTab(0)->GetText()), L"Interface");
    EXPECT_EQ(UIString(dialog.GetSettingsTabBar()->GetTab(1)->GetText()), L"Performance");
    ShootWindow(dialog, "kestrix-preferences-interface-dark.png");
    // The defaults: main preview 50 % (medium), thumbnails 20 % (very dark).
    EXPECT_EQ(UIString(dialog.GetColorNameLabel()->GetText()), L"Medium Gray");
    EXPECT_EQ(UIString(dialog.GetThumbnailColorNameLabel()->GetText()), L"Very Dark Gray");
    CFilterSlider* thumbnail = BoundControl<CFilterSlider>(dialog, 'prTb');
    ASSERT_NE(thumbnail, nullptr);
    // 90 is far from the default 20, so the label has to move from very dark to very light.
    thumbnail->SetInt(90);
    thumbnail->OnValueChanged();
    EXPECT_EQ(UIString(dialog.GetThumbnailColorNameLabel()->GetText()), L"Very Light Gray");
    CFilterCheckbox* match = BoundControl<CFilterCheckbox>(dialog, 'prMm');
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(match->IsVisible());
    // The theme is live; the brightness belongs to the dark theme.
    CFilterDropDown* theme = BoundControl<CFilterDropDown>(dialog, 'prTm');
    ASSERT_NE(theme, nullptr);
    theme->SelectEntry(1);
    theme->OnValueChanged();
    EXPECT_FALSE(dialog.GetBrightnessSlider()->IsEnabled());
    ShootWindow(dialog, "kestrix-preferences-interface-light.png");
    // Back to the dark entry, since the next picture is a dark one and OK would otherwise keep the
    // light theme.
    theme->SelectEntry(0);
    theme->OnValueChanged();
    dialog.GetSettingsTabBar()->SelectTab(1);
    // The key is a multi-character constant held in a long, so a failure message prints it as a
    // number.
    for (long key : {'prTi', 'prTs'}) {
      CFilterSlider* slider = BoundControl<CFilterSlider>(dialog, key);
      ASSERT_NE(slider, nullptr) << key;
      EXPECT_TRUE(slider->IsVisible()) << key;
    }
    CFilterDropDown* threads = BoundControl<CFilterDropDown>(dialog, 'prTc');
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->GetEntriesCount(), 9);
    ShootWindow(dialog, "kestrix-preferences-performance-dark.png");
    // Used without a null check because the loop above has already asserted that this slider
    // exists.
    BoundControl<CFilterSlider>(dialog, 'prTs')->SetInt(300);
    BoundControl<CFilterSlider>(dialog, 'prTs')->OnValueChanged();
    dialog.DoOK();
  }));
  // One value was edited on each tab, so a single OK has to keep both, in memory and on disk.
  EXPECT_EQ(Pref('prTb'), 90);
  EXPECT_EQ(Pref('prTs'), 300);
  EXPECT_EQ(StoredPref('prTs'), 300);
  EXPECT_EQ(StoredPref('prTb'), 90);
}

TEST_F(KestrixPreferences, CancelLeavesThePreferencesAsTheyWere) {
  CZPPreferencesDialog dialog(&app);
  EXPECT_FALSE(RunShown(dialog, [&] {
    CFilterSlider* cache = BoundControl<CFilterSlider>(dialog, 'prTi');
    ASSERT_NE(cache, nullptr);
    cache->SetInt(30);
    cache->OnValueChanged();
    // The edit reaches the application's preferences while the dialog is still open, so Cancel has
    // to put 5 back, not merely drop the 30.
    EXPECT_EQ(Pref('prTi'), 30);
    dialog.DoCancel();
  }));
  EXPECT_EQ(Pref('prTi'), 5);
  // No file at all shows that neither the live edit nor the cancelling saved anything.
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
}

TEST_F(KestrixPreferences, TheProductOpensIt) {
  EXPECT_TRUE(PreferencesCommandOpens<CZPPreferencesDialog>());
}

}  // namespace
