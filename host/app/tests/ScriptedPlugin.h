// A filter plug-in whose every call is a function of the test, linked into
// the test program, for in-process tests of the host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FilterRun.h"
#include "HostSession.h"

namespace plughost::test {

// What the scripted plug-in does on each call (About excluded), and the
// selectors it was called with.
extern std::function<void(int16_t, HostFilterRecord*, int16_t*)> gScript;
extern std::vector<int16_t> gSelectors;

class ScriptedHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A sample pattern: the document opened by Open holds Pattern(p, x, y).
  static uint32_t Pattern(int p, int32_t x, int32_t y) { return static_cast<uint32_t>((p * 50 + x * 3 + y * 7) % 200); }
  Document& Open(ColorMode mode, int depth, int32_t w, int32_t h, bool alpha);
  FilterRunResult Run(const Descriptor* descriptor = nullptr, bool restore = false);
  // Runs a Start that makes one request and hands the record to check.
  void RequestInStart(const std::function<void(HostFilterRecord*)>& setUp,
                      const std::function<void(HostFilterRecord*, int16_t)>& check);

  HostSession session;
  Plugin* plugin = nullptr;
};

}  // namespace plughost::test
