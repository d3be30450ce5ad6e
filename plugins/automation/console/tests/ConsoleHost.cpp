#include "ConsoleHost.h"

#include <cstdlib>
#include <cstring>

#include "ScriptedFilter.h"
#include "tvsdk/HostErrors.h"

namespace console_test {

ScriptedFilter gFilter;

namespace {

// The console's alerts go to standard error without a display: the tests
// read them there, and no window waits for an answer.
const bool kNoDisplay = [] {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  return true;
}();

// A silent run: notes its settings, then inverts the colour planes.
int16_t FilterSilently(HostFilterRecord* fr) {
  bool fromConsole = false;
  gFilter.replayed.push_back(GivenSettings(fr, &fromConsole));
  gFilter.fromConsole.push_back(fromConsole);
  if (!InvertFilteredArea(fr)) return kHostErrParam;
  // Failing after the pixels went back: the host must restore the layer.
  return gFilter.failReplay;
}

void ScriptedEntry(int16_t selector, void* record, intptr_t*, int16_t* result) {
  auto* fr = static_cast<HostFilterRecord*>(record);
  if (selector == kFilterSelectorStart) {
    if (fr->descriptorParameters->playInfo == kHostPlayShowDialog)
      RecordConfirmed(fr, gFilter.target, gFilter.data, gFilter.opacity);
    else
      *result = FilterSilently(fr);
  } else if (selector == kFilterSelectorContinue) {
    fr->outRect = HostRect32{0, 0, 0, 0};
  }
}

}  // namespace

std::string SettingsDocument(const std::string& name, const std::string& body) {
  std::string text = "<rdf:RDF>\r\n<rdf:Document>\r\n";
  if (!name.empty()) text += "<zps:Name><![CDATA[" + name + "]]></zps:Name>\r\n";
  return text + "<zps:Body>" + body + "</zps:Body>\r\n</rdf:Document>\r\n</rdf:RDF>\r\n";
}

void ConsoleHostTest::SetUp() {
  ASSERT_TRUE(kNoDisplay);
  gFilter = ScriptedFilter();
  // The scripted filter comes first: the built bundle that answers to the
  // same event (found by the scan) is not the one the host replays.
  filter = AddScriptedFilter("Scripted", kScriptedEvent);
  session.plugins().scan({TARVELLO_PLUGINS_DIR});
  console = session.plugins().find("TarvelloPluginConsole");
  ASSERT_NE(console, nullptr) << "the console is built into " << TARVELLO_PLUGINS_DIR;
  automation = std::make_unique<ph::AutomationPlugins>(session);
  automation->startAll();
  ASSERT_EQ(automation->started().size(), 1u);
  ASSERT_EQ(session.actions().listenerCount(), 1u);
}

void ConsoleHostTest::TearDown() {
  automation.reset();  // the console's Shutdown
  EXPECT_EQ(session.actions().listenerCount(), 0u);
  EXPECT_FALSE(session.hasViolations());
}

ph::Document& ConsoleHostTest::Open(const std::string& name, int opacity) {
  auto d = std::make_unique<ph::Document>(6, 4, ph::ColorMode::RGB, 8);
  d->setName(name);
  ph::Layer& l = d->addLayer("Background", false);
  l.setOpacity(opacity);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) l.setSample(p, x, y, static_cast<uint32_t>((p * 70 + x * 30 + y * 9) % 256));
  original = std::make_unique<ph::Layer>(l);
  return session.openDocument(std::move(d));
}

ph::Plugin* ConsoleHostTest::AddScriptedFilter(const std::string& name, const std::string& event) {
  ph::Manifest m;
  m.name = name;
  m.eventID = event;
  m.modes = {{ph::ColorMode::RGB, 8}};
  ph::Plugin* p = session.plugins().add(std::make_unique<ph::Plugin>(m, "/nowhere/" + name + ".plugin"));
  p->attachEntry(ScriptedEntry);
  return p;
}

ph::FilterRunResult ConsoleHostTest::Confirm(ph::Plugin* which) {
  return session.actions().runFilterEvent(which ? *which : *filter, nullptr, kHostPlayShowDialog, false);
}

ph::FilterRunResult ConsoleHostTest::RunSilently(const ph::Descriptor* descriptor) {
  return session.actions().runFilterEvent(*filter, descriptor, kHostPlaySilent, false);
}

std::unique_ptr<ph::Layer> ConsoleHostTest::Inverted() const {
  auto out = std::make_unique<ph::Layer>(*original);
  for (int p = 0; p < out->colorPlanes(); ++p)
    for (int32_t y = 0; y < out->height(); ++y)
      for (int32_t x = 0; x < out->width(); ++x) out->setSample(p, x, y, 255 - out->sample(p, x, y));
  return out;
}

}  // namespace console_test
