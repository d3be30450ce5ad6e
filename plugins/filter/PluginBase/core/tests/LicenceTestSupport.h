// For tests that run a product's bundle through plughost: the licence
// agreement accepted in the test's own settings folder, as a user's Accept
// leaves it. The product is the one the test program is built with
// (NewApplicationFunction).
#pragma once

#include <gtest/gtest.h>

#include "core/LicenseAgreementPrompt.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"

namespace core_test {

TARVELLO_USING_NS

// The preferences document in the current data folder says that the user
// accepted the licence agreement.
inline void AcceptLicence() {
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  application.GetPreferences()->SetPrefParam(kLicenseAcceptedKey, 1);
  ASSERT_TRUE(application.SavePreferences());
}

}  // namespace core_test
