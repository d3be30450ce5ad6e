// For tests that need what a product's confirmed dialog records: the host
// descriptor the real product writes after its dialog closed with OK, with
// the values a test chose, built in-process on a fake host. The product is
// the one the test program is built with (NewApplicationFunction).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Descriptor.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "engine/ColorTables.h"

namespace core_test {

TARVELLO_USING_NS

// The descriptor ('pdOu', 'pdRw', 'pdNo') of a dialog run whose values
// `choose` set, after the built-in presets were loaded.
inline plughost::Descriptor DialogRunDescriptor(const std::function<void(CPSPluginApplication&)>& choose) {
  FakeFilterHost::Document doc;
  doc.width = doc.height = 1;
  FakeFilterHost host(doc);
  FakeHostCall call(host);
  plughost::Descriptor recorded;
  // The application profiles the host's (one-pixel) image as it starts.
  CreateLAB2YCrCbCTables(false);
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  application.LoadPresets(true);
  choose(application);
  host.EnableWriteProcs();
  EXPECT_EQ(application.WriteScriptParameters(), 0);
  const FakeFilterHost::Descriptor* entries = host.OutgoingDescriptor();
  EXPECT_NE(entries, nullptr);
  if (entries) {
    for (const FakeFilterHost::Entry& e : *entries) {
      if (e.key == 'pdRw')
        recorded.put(e.key, plughost::RawData{std::vector<uint8_t>(e.data.begin(), e.data.end())});
      else
        recorded.put(e.key, e.integer);
    }
  }
  return recorded;
}

}  // namespace core_test
