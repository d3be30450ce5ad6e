// The console loaded into an in-process plughost: a session with the
// console's bundle started as plughost starts it, an open document, and a
// scripted filter that answers to one of the filter events the console
// replays. The filter's dialog run records what the test says (an output
// target, an opacity, settings documents) and writes no pixels; its silent
// runs invert the current layer's colours and note the settings they were
// given.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AutomationPlugins.h"
#include "FilterRun.h"
#include "HostSession.h"

namespace console_test {

namespace ph = plughost;

// The filter event of the scripted filter: the third of the console's.
constexpr const char* kScriptedEvent = "8db7970f-1a73-4426-b762-89bd34743970";

// A settings document named `name` ("" for none), as the filters write them.
std::string SettingsDocument(const std::string& name, const std::string& body = "x");

struct ScriptedFilter {
  // What the confirmed dialog records; no output target: none recorded.
  std::optional<int32_t> target;
  std::optional<int32_t> opacity;
  std::optional<std::string> data;  // 'pdRw'; none: not recorded
  // Silent runs: fail with this code instead of filtering.
  int16_t failReplay = 0;
  // Noted by every silent run: the settings and whether 'cnRn' was 1.
  std::vector<std::string> replayed;
  std::vector<bool> fromConsole;
};

class ConsoleHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A document of one layer "Background" at the given opacity.
  ph::Document& Open(const std::string& name = "photo.tif", int opacity = 80);
  // A scripted filter of that name answering to that event.
  ph::Plugin* AddScriptedFilter(const std::string& name, const std::string& event);
  // The dialog run of the scripted filter (or of another one), and the
  // silent one.
  ph::FilterRunResult Confirm(ph::Plugin* which = nullptr);
  ph::FilterRunResult RunSilently(const ph::Descriptor* descriptor);

  // The layer as it was opened, with its colours inverted: what a replay
  // makes of it.
  std::unique_ptr<ph::Layer> Inverted() const;

  ph::HostSession session;
  std::unique_ptr<ph::AutomationPlugins> automation;
  ph::Plugin* console = nullptr;
  ph::Plugin* filter = nullptr;
  std::unique_ptr<ph::Layer> original;  // the opened layer
};

extern ScriptedFilter gFilter;

}  // namespace console_test
