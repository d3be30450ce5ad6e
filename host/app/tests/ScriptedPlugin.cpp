/*
 * Lets a test play the part of a filter plug-in inside its own process. SetUp registers a plug-in
 * from a manifest built in memory and attaches ScriptedEntry as its entry point. A test then calls
 * Open, sets gScript and calls Run; ScriptedEntry logs each selector and hands the record to the
 * script. The script and the log are globals, so SetUp resets both before each test.
 */
#include "ScriptedPlugin.h"

namespace plughost::test {

std::function<void(int16_t, HostFilterRecord*, int16_t*)> gScript;
std::vector<int16_t> gSelectors;

namespace {
void ScriptedEntry(int16_t selector, void* record, intptr_t*, int16_t* result) {
  // Logged before the check below, so About calls show up in gSelectors although the script never
  // receives them.
  gSelectors.push_back(selector);
  if (gScript && selector != kFilterSelectorAbout) gScript(selector, static_cast<HostFilterRecord*>(record), result);
}
}  // namespace

void ScriptedHostTest::SetUp() {
  gSelectors.clear();
  gScript = nullptr;
  Manifest m;
  m.name = "Scripted";
  m.eventID = "scripted-event";
  m.modes = {{ColorMode::Grey, 8}, {ColorMode::Grey, 16}, {ColorMode::RGB, 8}, {ColorMode::RGB, 16}};
  plugin = session.plugins().add(std::make_unique<Plugin>(m, "/nowhere/Scripted.plugin"));
  plugin->attachEntry(ScriptedEntry);
}

void ScriptedHostTest::TearDown() { gScript = nullptr; }

Document& ScriptedHostTest::Open(ColorMode mode, int depth, int32_t w, int32_t h, bool alpha) {
  auto d = std::make_unique<Document>(w, h, mode, depth);
  Layer& l = d->addLayer("L", alpha);
  for (int p = 0; p < l.planeCount(); ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) l.setSample(p, x, y, Pattern(p, x, y));
  return session.openDocument(std::move(d));
}

// Needs a current document, so Open has to come first.
FilterRunResult ScriptedHostTest::Run(const Descriptor* descriptor, bool restore) {
  FilterRunOptions o;
  o.descriptor = descriptor;
  o.restoreOnFailure = restore;
  return RunFilter(session, *plugin, *session.currentDocument(), o);
}

void ScriptedHostTest::RequestInStart(const std::function<void(HostFilterRecord*)>& setUp,
                                      const std::function<void(HostFilterRecord*, int16_t)>& check) {
  // setUp and check are captured by reference, so this script serves the Run() below and not a
  // later one.
  gScript = [&](int16_t sel, HostFilterRecord* fr, int16_t* result) {
    if (sel != kFilterSelectorStart) return;
    setUp(fr);
    int16_t r = fr->advanceState();
    check(fr, r);
    // The rectangles are emptied so that Start returns with no request standing.
    fr->inRect = fr->outRect = fr->maskRect = HostRect32{0, 0, 0, 0};
    *result = 0;
  };
  Run();
}

}  // namespace plughost::test
