// The fixture of a product's dialog tests on the virtual display: the
// product object on a fake application with its values and preferences
// declared, the product's images from a test bundle, a settings folder of
// the test's own, and the application as the running one.
#pragma once

#include <gtest/gtest.h>

#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/tests/UITestSupport.h"
#include "workbench/tests/ModalAnswers.h"

namespace wbtest {

TARVELLO_USING_NS

template <class Product>
class CProductDialogTest : public core_test::SettingsTest {
 protected:
  explicit CProductDialogTest(const char* bundle) : m_bundle(bundle) {}
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(m_bundle);
    ClearBundleImageCache();
    product = new Product(&app);
    app.SetFunction(product);
    product->InitFilterParams();
    product->InitPrefParams();
    gApplication = &app;
  }
  void TearDown() override {
    gApplication = nullptr;
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }
  int Pref(long key) { return app.GetPreferenceValue(key, -1); }
  void SetPref(long key, int value) { app.GetPreferences()->SetPrefParam(key, value); }
  // The preference as a fresh product object reads it back from the
  // settings folder.
  int StoredPref(long key) {
    FakeApplication reread;
    Product rereadProduct(&reread);
    rereadProduct.InitPrefParams();
    reread.LoadPreferences();
    return reread.GetPreferenceValue(key, -1);
  }
  // Whether the product's Preferences command opens a Dialog (cancelled
  // once it is on screen) and waits for it.
  template <class Dialog>
  bool PreferencesCommandOpens() {
    bool shown = false;
    WhenShown<Dialog>([&](Dialog& dialog) {
      shown = true;
      dialog.DoCancel();
    });
    app.ShowPreferences();
    return shown;
  }

  FakeApplication app;
  Product* product = nullptr;  // owned by the application

 private:
  const char* m_bundle;
};

}  // namespace wbtest
