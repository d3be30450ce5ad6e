// The action system: event identifiers, playing events, listeners, and the
// display-pixels service a filter draws its preview with.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include "ActionControl.h"
#include "ScriptedPlugin.h"

namespace plughost::test {
namespace {

using ActionControlTest = ScriptedHostTest;

// The scripted filter records the descriptor {'tiAm': 7} in every Start.
void RecordSeven(int16_t sel, HostFilterRecord* fr, int16_t*) {
  // Selectors other than Start return with the record untouched, so the descriptor is left behind
  // once per run, at the point where the filter would settle its parameters.
  if (sel != kFilterSelectorStart) return;
  const HostActionDescriptorSuite* ds;
  ASSERT_EQ(fr->basicSuite->AcquireSuite(kHostActionDescriptorSuiteName, 2, reinterpret_cast<const void**>(&ds)), 0);
  HostActionDescriptor d;
  ds->Make(&d);
  ds->PutInteger(d, 'tiAm', 7);
  // The settings go back to the host as a handle stored in the record. The descriptor object they
  // were built in is a separate thing and is freed right here.
  ds->AsHandle(d, &fr->descriptorParameters->descriptor);
  ds->Free(d);
  fr->basicSuite->ReleaseSuite(kHostActionDescriptorSuiteName, 2);
}

// One notification as Listen received it. An amount of -1 means that the descriptor had no 'tiAm'
// to read.
struct Heard {
  HostTypeID event;
  int32_t amount;
};
// Listen is a plain function registered with a null context, so it has nowhere else to put what it
// hears. The list outlives a test, which is why the test that counts entries clears it first.
std::vector<Heard> gHeard;

// The -1 stays in place when GetInteger finds no 'tiAm'. That lets a test tell an empty descriptor
// from one that carries a value such as 7 or 9.
void Listen(HostTypeID event, HostActionDescriptor descriptor, int32_t, void*) {
  const HostActionDescriptorSuite* ds = ActionDescriptorSuiteTable();
  int32_t v = -1;
  ds->GetInteger(descriptor, 'tiAm', &v);
  gHeard.push_back({event, v});
}

// Checks the mapping between strings and numeric identifiers in both directions, first on the
// session's own object and then through the suite that plug-ins call.
TEST_F(ActionControlTest, Identifiers) {
  ActionControl& a = session.actions();
  EXPECT_EQ(a.typeID("duplicate"), kHostEventDuplicate);
  EXPECT_EQ(a.typeID("select"), kHostEventSelect);
  // A string that is no built-in event gets an identifier when it is first asked for. Asking again
  // must give the same number, and stringID must lead back to the exact text.
  HostTypeID id = a.typeID("df04cbe7-7dc2-436c-b010-4d0d39758adf");
  EXPECT_EQ(a.typeID("df04cbe7-7dc2-436c-b010-4d0d39758adf"), id);
  EXPECT_NE(a.typeID("another"), id);
  EXPECT_EQ(*a.stringID(id), "df04cbe7-7dc2-436c-b010-4d0d39758adf");
  // A string of four characters stands for its own character code, and the two trailing spaces
  // count as characters.
  EXPECT_EQ(a.typeID("Mk  "), static_cast<HostTypeID>('Mk  '));
  EXPECT_EQ(*a.stringID('slct'), "select");
  // An identifier without a string gives an empty optional here; the suite call at the end of the
  // test reports the same case as kHostErrUnknownEvent.
  EXPECT_FALSE(a.stringID(0x00FF0000));

  SuiteLedger ledger;
  // The suite functions take no session argument, so a frame for this session is put in place
  // before they are called. The nullptr means that no plug-in is the caller.
  SuiteRegistry::Frame frame(session.suites(), nullptr, &ledger, "test");
  const HostActionControlSuite* ac = ActionControlSuiteTable();
  // The identifier's text has 36 characters and needs 37 bytes with its terminator, so four bytes
  // must be refused and 255 are plenty.
  char small[4];
  EXPECT_EQ(ac->TypeIDToStringID(id, small, sizeof small), kHostErrBufferTooSmall);
  char big[255];
  EXPECT_EQ(ac->TypeIDToStringID(id, big, sizeof big), 0);
  EXPECT_STREQ(big, "df04cbe7-7dc2-436c-b010-4d0d39758adf");
  EXPECT_EQ(ac->TypeIDToStringID(0x00FF0000, big, sizeof big), kHostErrUnknownEvent);
}

// Registers a listener, then plays the scripted filter's event three times: a run that records,
// one that records nothing and one that fails. After each run the length of gHeard shows whether
// the listener was told.
TEST_F(ActionControlTest, ListenersHearSuccessfulFilterEventsWithTheRecordedDescriptor) {
  Open(ColorMode::RGB, 8, 4, 4, false);
  Manifest m;
  m.name = "Listener";
  m.kind = PluginKind::Automation;
  // The listener needs no entry point: the test calls the suite on its behalf, and only its
  // reference and its ledger are used.
  Plugin* listener = session.plugins().add(std::make_unique<Plugin>(m, "/nowhere/Listener.plugin"));
  const HostActionControlSuite* ac = ActionControlSuiteTable();
  {
    // The frame makes the listener the current caller and charges what it acquires to its own
    // ledger. It ends with this block, so the events below are played outside the listener's call.
    SuiteRegistry::Frame frame(session.suites(), listener, &session.actions().ledgerOf(listener), "Startup");
    ASSERT_EQ(ac->AddNotify(listener->ref(), kHostEventClassAll, Listen, nullptr), 0);
    ASSERT_EQ(ac->AddNotify(listener->ref(), kHostEventClassAll, Listen, nullptr), 0);  // replaces, not doubles
  }
  gHeard.clear();
  gScript = RecordSeven;
  session.actions().runFilterEvent(*plugin, nullptr, kHostPlaySilent, false);
  // One entry, although AddNotify was called twice for the same event class; a doubled
  // registration would give two here.
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].event, session.actions().typeID("scripted-event"));
  EXPECT_EQ(gHeard[0].amount, 7);

  // A run that leaves the descriptor it was given in place recorded nothing
  // of its own: the listeners hear an empty descriptor, not the settings the
  // run was given (a replayed step must not look like one still to be
  // done).
  gScript = nullptr;
  // The given amount is 9, unlike the 7 recorded before, so each possible mistake would show as
  // its own number in the check below.
  Descriptor given;
  given.put('tiAm', int32_t{9});
  FilterRunResult silent = session.actions().runFilterEvent(*plugin, &given, kHostPlaySilent, false);
  EXPECT_FALSE(silent.recorded);
  ASSERT_EQ(gHeard.size(), 2u);
  // The -1 is Listen's own starting value. A 9 would mean that the given settings were passed on,
  // a 7 that the first run's descriptor was still around.
  EXPECT_EQ(gHeard[1].amount, -1);
  // Back to one entry, so that the failed run below can be checked against the same count as the
  // first run.
  gHeard.pop_back();

  // A failed run notifies nobody.
  gScript = [](int16_t sel, HostFilterRecord*, int16_t* r) {
    if (sel == kFilterSelectorStart) *r = kHostErrUserCancelled;
  };
  session.actions().runFilterEvent(*plugin, nullptr, kHostPlaySilent, false);
  EXPECT_EQ(gHeard.size(), 1u);

  SuiteRegistry::Frame frame(session.suites(), listener, &session.actions().ledgerOf(listener), "Shutdown");
  EXPECT_EQ(ac->RemoveNotify(listener->ref(), kHostEventClassAll), 0);
  // The two registrations left one entry and the line above took it away, so a second removal has
  // nothing to find and is refused.
  EXPECT_EQ(ac->RemoveNotify(listener->ref(), kHostEventClassAll), kHostErrParam);
  EXPECT_EQ(session.actions().listenerCount(), 0u);
}

// Drives Play and Get through the suite as an automation plug-in would: a filter's event, an event
// nobody serves, a built-in event, and the same built-in event once a handler is set for it.
TEST_F(ActionControlTest, PlayRunsFiltersAndRegisteredEvents) {
  Open(ColorMode::RGB, 8, 4, 4, false);
  SuiteLedger ledger;
  SuiteRegistry::Frame frame(session.suites(), nullptr, &ledger, "automation call");
  const HostActionControlSuite* ac = ActionControlSuiteTable();
  const HostActionDescriptorSuite* ds = ActionDescriptorSuiteTable();

  // A filter event with a descriptor: played silently, the filter sees it.
  int32_t seen = -1;
  // Like seen, this starts at -1 so that a script that is not called cannot pass the checks by
  // accident.
  int16_t playInfo = -1;
  // The script refers to locals of this test, so it must not be called once the test has returned.
  gScript = [&](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    playInfo = fr->descriptorParameters->playInfo;
    HostActionDescriptor d;
    // The handle is turned into a descriptor that belongs to the script, which therefore frees it
    // after reading the value.
    if (ds->HandleToDescriptor(fr->descriptorParameters->descriptor, &d) == 0) {
      ds->GetInteger(d, 'cnRn', &seen);
      ds->Free(d);
    }
  };
  HostTypeID filterEvent;
  ASSERT_EQ(ac->StringIDToTypeID("scripted-event", &filterEvent), 0);
  HostActionDescriptor in, result = nullptr;
  ds->Make(&in);
  ds->PutInteger(in, 'cnRn', 1);
  EXPECT_EQ(ac->Play(&result, filterEvent, in, kHostPlaySilent), 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(playInfo, kHostPlaySilent);
  // Play hands back a descriptor even though the script records nothing of its own. It belongs to
  // the caller, who frees it.
  ASSERT_NE(result, nullptr);
  ds->Free(result);
  ds->Free(in);

  // Events nobody serves are refused; a built-in event without its
  // descriptor does nothing; a registered handler replaces the built-in one.
  EXPECT_EQ(ac->Play(nullptr, 'Nope', nullptr, kHostPlaySilent), kHostErrUnknownEvent);
  EXPECT_EQ(ac->Play(nullptr, kHostEventDuplicate, nullptr, kHostPlaySilent), kHostErrParam);
  // The refused duplicate must leave the document as it was opened, with its single layer.
  EXPECT_EQ(session.currentDocument()->layerCount(), 1u);
  int calls = 0;
  // What the handler puts into out comes back as Play's result. The handler accepts the missing
  // descriptor that the built-in event refused above, so a status of 0 already shows that it took
  // over.
  session.actions().setEventHandler(kHostEventDuplicate, [&](const Descriptor*, int32_t, Descriptor& out) {
    ++calls;
    out.put('ItmI', int32_t{2});
    return HostStatus{0};
  });
  EXPECT_EQ(ac->Play(&result, kHostEventDuplicate, nullptr, kHostPlaySilent), 0);
  EXPECT_EQ(calls, 1);
  int32_t item = 0;
  EXPECT_EQ(ds->GetInteger(result, 'ItmI', &item), 0);
  EXPECT_EQ(item, 2);
  ds->Free(result);

  HostActionReference ref;
  const HostActionReferenceSuite* rs = ActionReferenceSuiteTable();
  rs->Make(&ref);
  // The reference names the target layer rather than a numbered one. The document has one layer,
  // and the answer of 1 shows that item indexes count from one.
  rs->PutEnumerated(ref, kHostClassLayer, kHostEnumOrdinal, kHostEnumTarget);
  ASSERT_EQ(ac->Get(&result, ref), 0);
  EXPECT_EQ(ds->GetInteger(result, kHostKeyItemIndex, &item), 0);
  EXPECT_EQ(item, 1);
  ds->Free(result);
  rs->Free(ref);
}

// Draws into a small cairo surface from inside a filter run, because displayPixels is reached
// through the filter record, and reads the surface's pixels once the run is over.
TEST_F(ActionControlTest, DisplayPixelsDrawsRgbLabAndMasks) {
  Open(ColorMode::RGB, 8, 4, 4, false);
  // A new image surface starts out fully transparent, so a pixel that nothing was drawn on reads
  // as zero.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(surface);
  gScript = [cr](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    // Two pixels, planar RGB: red and blue; the second fully masked out.
    uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};
    uint8_t cover[2] = {255, 0};
    HostPixelMask mask{nullptr, cover, 2, 1, kHostMaskSimple};
    // Rows are 2 bytes apart, pixels 1 and planes 2. The first pixel is therefore made of bytes 0,
    // 2 and 4, which is 255, 0, 0 or red, and the second of bytes 1, 3 and 5, which is 0, 0, 255
    // or blue.
    HostPixelMap map{kHostPixelMapVersion, {0, 0, 2, 1}, kHostModeRGB, 2, 1, 2, rgb, nullptr, &mask};
    HostPlatformContext pc{cr, nullptr, nullptr};
    HostRect32 src{0, 0, 2, 1};
    // The position is given as row, then column: row 0, column 1 puts the red pixel at x = 1, y =
    // 0, where the check below looks for it.
    EXPECT_EQ(fr->displayPixels(&map, &src, 0, 1, &pc), 0);
    // A Lab white pixel, interleaved.
    uint8_t lab[3] = {255, 128, 128};
    // Interleaved data has its planes 1 byte apart and its pixels 3. The source rectangle still
    // spans two pixels while this map holds one, and the call is expected to succeed all the same.
    HostPixelMap labMap{kHostPixelMapVersion, {0, 0, 1, 1}, kHostModeLab, 3, 3, 1, lab, nullptr, nullptr};
    EXPECT_EQ(fr->displayPixels(&labMap, &src, 1, 0, &pc), 0);
    HostPlatformContext none{nullptr, nullptr, nullptr};
    EXPECT_EQ(fr->displayPixels(&labMap, &src, 0, 0, &none), kHostErrParam);
    // A copy that differs in its mode alone, so the refusal can have no other cause.
    HostPixelMap cmyk = labMap;
    cmyk.imageMode = kHostModeCMYK;
    EXPECT_EQ(fr->displayPixels(&cmyk, &src, 0, 0, &pc), kHostErrUnsupported);
  };
  Run();
  // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
  // directly.
  cairo_surface_flush(surface);
  // The stride counts bytes, so the row is found on the byte pointer before the cast. ARGB32
  // pixels are 32-bit words in the machine's byte order with alpha on top, so the constants below
  // hold on either byte order.
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
  };
  EXPECT_EQ(pixel(1, 0), 0xFFFF0000u);  // red, opaque
  EXPECT_EQ(pixel(2, 0), 0x00000000u);  // masked out: nothing drawn
  EXPECT_EQ(pixel(0, 1), 0xFFFFFFFFu);  // Lab white
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace plughost::test
