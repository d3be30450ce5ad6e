// For tests that run the Zephyra bundle through plughost: the licence
// agreement accepted in the test's own settings folder, as a user's Accept
// leaves it.
#pragma once

#include <gtest/gtest.h>

#include "ZPApplication.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"

namespace zephyra_test {

TARVELLO_USING_NS

// The preferences document in the current data folder says that the user
// accepted the licence agreement.
inline void AcceptLicence() {
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  application.GetPreferences()->SetPrefParam(CZPApplicationMeta::kLicenseAcceptedKey, 1);
  ASSERT_TRUE(application.SavePreferences());
}

}  // namespace zephyra_test
