// The built-in events on plughost's documents, played as an automation
// plug-in plays them: duplicating, setting, selecting and deleting layers
// and documents, reading their properties, and the listeners that hear of
// every one that succeeds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "HostSession.h"
#include "TestSupport.h"
#include "tvsdk/HostErrors.h"

namespace plughost::test {
namespace {

// Runs duplicate, set, select, delete and get against a real HostSession and checks the outcome
// mostly as one text snapshot. SetUp registers an automation plug-in and opens a suite frame for
// it. Each test then opens its documents, builds a descriptor whose target reference sits under
// kHostKeyNull, and sends it through Play. State() writes out the whole session, so a comparison
// also catches changes to layers or documents that the event did not name. The listener test adds
// two globals, because its callback is a plain function.
class DocumentEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    Manifest m;
    m.name = "Automation";
    m.kind = PluginKind::Automation;
    plugin = session.plugins().add(std::make_unique<Plugin>(m, "/nowhere/Automation.plugin"));
    // The frame is tied to the session's suites and to this plug-in's action ledger, so the
    // plug-in has to be added first.
    frame = std::make_unique<SuiteRegistry::Frame>(session.suites(), plugin, &session.actions().ledgerOf(plugin),
                                                   "test");
  }
  // The frame goes while the session it refers to is still alive.
  void TearDown() override { frame.reset(); }

  // A document "name" of `layers` layers named L1 (bottom), L2, ...; the
  // top one current.
  Document& Open(const std::string& name, int layers) {
    // The document starts with one layer, so the loop below adds layers - 1 more.
    auto d = MakeTestDocument(ColorMode::RGB, 8, 5, 3, false, static_cast<uint32_t>(layers));
    d->setName(name);
    d->layer(0).setName("L1");
    for (int i = 1; i < layers; ++i) {
      Layer& l = d->addLayer("L" + std::to_string(i + 1), false);
      // Each added layer gets its own first sample, 1 for L2 and 2 for L3, so a copy taken from
      // the wrong layer shows up as a difference.
      l.setSample(0, 0, 0, static_cast<uint32_t>(i));
    }
    // The session takes ownership; the returned reference is valid only while the document stays
    // open. The document opened last is the current one.
    return session.openDocument(std::move(d));
  }

  // Parts run from the object outwards: a layer first, then the document holding it. Without a
  // document part the current document is meant.
  static Reference Ref(std::vector<RefPart> parts) { return Reference{std::move(parts)}; }
  // Resolved when the event is played, so the same descriptor can mean another layer or document
  // after a select or duplicate.
  static RefPart Current(HostTypeID cls) {
    RefPart p;
    p.classID = cls;
    p.form = kHostFormEnumerated;
    p.enumType = kHostEnumOrdinal;
    p.enumValue = kHostEnumTarget;
    return p;
  }
  // Layers count from 0 and documents from 1: Index(kHostClassLayer, 1) is L2, while
  // Index(kHostClassDocument, 1) is the first document.
  static RefPart Index(HostTypeID cls, uint32_t i) {
    RefPart p;
    p.classID = cls;
    p.form = kHostFormIndex;
    p.number = i;
    return p;
  }
  static RefPart Named(HostTypeID cls, const std::string& name) {
    RefPart p;
    p.classID = cls;
    p.form = kHostFormName;
    p.name = name;
    return p;
  }
  static Descriptor On(const Reference& r) {
    Descriptor d;
    d.put(kHostKeyNull, r);
    return d;
  }
  // The new value travels in a nested layer object under kHostKeyTo, apart from the target. It is
  // a general Value so that tests can also pass a wrong unit or a plain integer.
  static Descriptor Opacity(const Reference& r, Value opacity) {
    Descriptor props;
    props.put(kHostKeyOpacity, std::move(opacity));
    Descriptor d = On(r);
    d.put(kHostKeyTo, Object{kHostClassLayer, std::make_shared<const Descriptor>(props)});
    return d;
  }

  // The result is handed over whatever the status, so a caller has to check the status before
  // relying on it.
  HostStatus Play(HostTypeID event, const Descriptor& d, Descriptor* result = nullptr) {
    Descriptor out;
    HostStatus st = session.actions().play(event, &d, kHostPlaySilent, out);
    if (result) *result = out;
    return st;
  }

  // Names and opacities of every document's layers, and the current ones:
  // "a:L1/100,L2/100*;b:..." with the current document first.
  std::string State() {
    // Shown counting from 1, to match Index for documents. The star marks the current layer of
    // each document, not just of the current one.
    std::string s = std::to_string(session.currentDocumentIndex() + 1);
    for (const auto& d : session.documents()) {
      s += ";" + d->name() + ":";
      for (size_t i = 0; i < d->layerCount(); ++i)
        s += (i ? "," : "") + d->layer(i).name() + "/" + std::to_string(d->layer(i).opacity()) +
             (i == d->currentLayer() ? "*" : "");
    }
    return s;
  }

  // Declared before the frame, so it is destroyed after it. The plug-in pointer does not own: the
  // session's plug-in list does.
  HostSession session;
  Plugin* plugin = nullptr;
  std::unique_ptr<SuiteRegistry::Frame> frame;
};

TEST_F(DocumentEvents, DuplicatingALayerPutsTheCopyAboveItAndMakesItCurrent) {
  Document& doc = Open("a", 2);
  doc.setCurrentLayer(0);
  doc.layer(0).setOpacity(70);
  // L1 is current at position 0. Its copy takes position 1 and pushes L2 up to 2, and it keeps the
  // opacity of 70.
  Descriptor d = On(Ref({Current(kHostClassLayer)}));
  d.put(kHostKeyTo, Ref({Current(kHostClassDocument)}));
  d.put(kHostKeyVersion, int32_t{2});
  d.put(kHostKeyName, Text{"Soft"});
  Descriptor result;
  ASSERT_EQ(Play(kHostEventDuplicate, d, &result), 0);
  EXPECT_EQ(State(), "1;a:L1/70,Soft/70*,L2/100");
  // The names differ, Soft against L1, so an empty result means that the rest of the content
  // agrees.
  EXPECT_EQ(FirstDifference(doc.layer(1), doc.layer(0)), "");
  // The item index counts from 1: the copy at position 1 reports 2.
  EXPECT_EQ(*result.get<int32_t>(kHostKeyItemIndex), 2);

  // By position, without a name (or with an empty one): named by the host.
  ASSERT_EQ(Play(kHostEventDuplicate, On(Ref({Index(kHostClassLayer, 2), Index(kHostClassDocument, 1)}))), 0);
  Descriptor emptyName = On(Ref({Named(kHostClassLayer, "L1")}));
  emptyName.put(kHostKeyName, Text{""});
  ASSERT_EQ(Play(kHostEventDuplicate, emptyName), 0);
  // The first play copies L2, then at position 2, to the top. The second finds L1 by name and
  // inserts its copy at position 1, beneath Soft.
  EXPECT_EQ(State(), "1;a:L1/70,L1 copy/70*,Soft/70,L2/100,L2 copy/100");
}

TEST_F(DocumentEvents, DuplicatingADocumentCopiesEveryLayerIntoANewCurrentDocument) {
  Open("a.tif", 2);
  Descriptor d = On(Ref({Current(kHostClassDocument)}));
  ASSERT_EQ(Play(kHostEventDuplicate, d), 0);
  // Added only after the first play, which therefore gets a name from the host. The last play
  // reuses the descriptor with a name, and by then its target is the third document.
  d.put(kHostKeyName, Text{"Look"});
  ASSERT_EQ(Play(kHostEventDuplicate, On(Ref({Index(kHostClassDocument, 1)}))), 0);
  ASSERT_EQ(Play(kHostEventDuplicate, d), 0);
  // Copies go to the end of the list, and host-made names may repeat: both unnamed copies are
  // called "a.tif copy".
  EXPECT_EQ(State(), "4;a.tif:L1/100,L2/100*;a.tif copy:L1/100,L2/100*;a.tif copy:L1/100,L2/100*;Look:L1/100,L2/100*");
  EXPECT_EQ(FirstDifference(session.documents()[3]->layer(1), session.documents()[0]->layer(1)), "");
}

TEST_F(DocumentEvents, SettingALayersOpacityAndName) {
  Open("a", 2);
  // A fraction of a percent is rounded to a whole one: 59.6 is stored as 60.
  ASSERT_EQ(Play(kHostEventSet, Opacity(Ref({Current(kHostClassLayer)}), UnitFloat{kHostUnitPercent, 59.6})), 0);
  Descriptor props;
  props.put(kHostKeyName, Text{"Top"});
  // Index 0 is L1, which is not current. Only the name is in the object, so its opacity stays at
  // 100 and L2 stays current.
  Descriptor rename = On(Ref({Index(kHostClassLayer, 0)}));
  rename.put(kHostKeyTo, Object{kHostClassLayer, std::make_shared<const Descriptor>(props)});
  ASSERT_EQ(Play(kHostEventSet, rename), 0);
  EXPECT_EQ(State(), "1;a:Top/100,L2/60*");
}

TEST_F(DocumentEvents, EventsThatNameNothingOrSayNothingChangeNothing) {
  Open("a", 2);
  Open("b", 1);
  // Document b is current and has a single layer. That makes index 1 a layer above the top, and
  // the current layer one that cannot be deleted.
  const std::string before = State();
  const Reference layer = Ref({Current(kHostClassLayer)});
  Descriptor noObject = On(layer);
  Descriptor intoOther = On(layer);
  // Document 1 is a, while the layer is in b. The reference is valid but the operation is not
  // offered, hence the unsupported status and not a parameter error.
  intoOther.put(kHostKeyTo, Ref({Index(kHostClassDocument, 1)}));
  Descriptor badName = On(layer);
  badName.put(kHostKeyName, int32_t{3});
  struct Case {
    const char* what;
    HostTypeID event;
    Descriptor descriptor;
    HostStatus expected;
  };
  // All rows share the two open documents, which works because no row may alter them. A row that
  // did would make the later state checks fail as well.
  const Case cases[] = {
      {"no target", kHostEventDuplicate, Descriptor(), kHostErrParam},
      {"a layer below the bottom", kHostEventSelect, On(Ref({Index(kHostClassLayer, 0xFFFFFFFFu)})), kHostErrParam},
      {"a layer above the top", kHostEventSelect, On(Ref({Index(kHostClassLayer, 1)})), kHostErrParam},
      {"document 0", kHostEventSelect, On(Ref({Index(kHostClassDocument, 0)})), kHostErrParam},
      {"document 3", kHostEventDuplicate, On(Ref({Index(kHostClassDocument, 3)})), kHostErrParam},
      {"a name nobody has", kHostEventDelete, On(Ref({Named(kHostClassLayer, "L9")})), kHostErrParam},
      {"a layer of document 9", kHostEventSelect, On(Ref({Index(kHostClassLayer, 0), Index(kHostClassDocument, 9)})),
       kHostErrParam},
      {"a name that is no text", kHostEventDuplicate, badName, kHostErrParam},
      {"into another document", kHostEventDuplicate, intoOther, kHostErrUnsupported},
      {"set without properties", kHostEventSet, noObject, kHostErrParam},
      {"opacity in pixels", kHostEventSet, Opacity(layer, UnitFloat{kHostUnitPixels, 50}), kHostErrParam},
      {"opacity above 100", kHostEventSet, Opacity(layer, UnitFloat{kHostUnitPercent, 100.5}), kHostErrParam},
      {"opacity below 0", kHostEventSet, Opacity(layer, UnitFloat{kHostUnitPercent, -1}), kHostErrParam},
      {"opacity not a number", kHostEventSet, Opacity(layer, UnitFloat{kHostUnitPercent, std::nan("")}),
       kHostErrParam},
      {"opacity as an integer", kHostEventSet, Opacity(layer, int32_t{50}), kHostErrParam},
      {"set on a document", kHostEventSet, On(Ref({Current(kHostClassDocument)})), kHostErrUnsupported},
      {"the document's last layer", kHostEventDelete, On(layer), kHostErrParam},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Play(c.event, c.descriptor), c.expected) << c.what;
    EXPECT_EQ(State(), before) << c.what;
  }
}

TEST_F(DocumentEvents, SelectingAndDeletingLayersAndDocuments) {
  Open("a", 3);
  Open("b", 1);
  // Selecting a layer by way of its document makes that document current too: b was current
  // before, a is afterwards.
  ASSERT_EQ(Play(kHostEventSelect, On(Ref({Index(kHostClassLayer, 1), Named(kHostClassDocument, "a")}))), 0);
  EXPECT_EQ(State(), "1;a:L1/100,L2/100*,L3/100;b:L1/100*");
  // The current layer deleted: the one below it is current.
  ASSERT_EQ(Play(kHostEventDelete, On(Ref({Current(kHostClassLayer)}))), 0);
  EXPECT_EQ(State(), "1;a:L1/100*,L3/100;b:L1/100*");
  // Index 1 is now L3, since L2 is gone. Deleting a layer that is not current leaves the current
  // one alone.
  ASSERT_EQ(Play(kHostEventDelete, On(Ref({Index(kHostClassLayer, 1)}))), 0);
  EXPECT_EQ(State(), "1;a:L1/100*;b:L1/100*");
  ASSERT_EQ(Play(kHostEventSelect, On(Ref({Index(kHostClassDocument, 2)}))), 0);
  ASSERT_EQ(Play(kHostEventDelete, On(Ref({Current(kHostClassDocument)}))), 0);
  EXPECT_EQ(State(), "1;a:L1/100*");
  // The last document stays open.
  EXPECT_EQ(Play(kHostEventDelete, On(Ref({Current(kHostClassDocument)}))), kHostErrParam);
}

TEST_F(DocumentEvents, GetReadsTheItemIndexNameAndOpacity) {
  Open("a", 1);
  Document& b = Open("b", 3);
  b.setCurrentLayer(1);
  b.layer(1).setOpacity(40);
  Descriptor layer, document;
  ASSERT_EQ(session.actions().get(Ref({Current(kHostClassLayer)}), layer), 0);
  // Nothing in the reference names a document, so this is the layer of b, which was opened last.
  EXPECT_EQ(*layer.get<int32_t>(kHostKeyItemIndex), 2);  // position 1 + 1
  EXPECT_EQ(layer.get<Text>(kHostKeyName)->utf8, "L2");
  EXPECT_EQ(*layer.get<UnitFloat>(kHostKeyOpacity), (UnitFloat{kHostUnitPercent, 40}));
  ASSERT_EQ(session.actions().get(Ref({Current(kHostClassDocument)}), document), 0);
  EXPECT_EQ(*document.get<int32_t>(kHostKeyItemIndex), 2);
  EXPECT_EQ(document.get<Text>(kHostKeyName)->utf8, "b");
  // What Get reports selects the same objects again.
  ASSERT_EQ(Play(kHostEventSelect, On(Ref({Index(kHostClassDocument, 1)}))), 0);
  // A reported layer index needs 1 taken off before it is used as a position, while a document's
  // is used as it stands. Document a was selected just before, so the return to b is a real
  // change.
  ASSERT_EQ(Play(kHostEventSelect, On(Ref({Index(kHostClassLayer, 2 - 1), Index(kHostClassDocument, 2)}))), 0);
  EXPECT_EQ(State(), "2;a:L1/100*;b:L1/100,L2/40*,L3/100");
  Descriptor none;
  EXPECT_EQ(session.actions().get(Ref({Index(kHostClassLayer, 7)}), none), kHostErrParam);
}

// Every event that succeeds is told to every listener of all events, with
// the descriptor it was played with; one that fails is told to nobody. A
// listener's plays count towards the event it heard.
std::vector<std::pair<HostTypeID, int32_t>> gHeard;
// Run by Listen when set. The test's answer captures the fixture, so it must be emptied before the
// test ends.
std::function<void(HostTypeID)> gAnswer;

void Listen(HostTypeID event, HostActionDescriptor descriptor, int32_t, void*) {
  // Stays -1 when the descriptor has no version, which tells the plays apart in gHeard.
  int32_t version = -1;
  ActionDescriptorSuiteTable()->GetInteger(descriptor, kHostKeyVersion, &version);
  // Recorded before answering, so an event stands ahead of the plays made in answer to it.
  gHeard.emplace_back(event, version);
  if (gAnswer) gAnswer(event);
}

TEST_F(DocumentEvents, ListenersHearEverySuccessfulEventAndItsDescriptor) {
  Open("a", 1);
  gHeard.clear();
  gAnswer = nullptr;
  ASSERT_EQ(ActionControlSuiteTable()->AddNotify(plugin->ref(), kHostEventClassAll, Listen, nullptr), 0);
  Descriptor d = On(Ref({Current(kHostClassLayer)}));
  d.put(kHostKeyVersion, int32_t{2});
  ASSERT_EQ(Play(kHostEventDuplicate, d), 0);
  // Only two layers exist after the duplicate, so index 5 fails and must leave no entry in gHeard.
  EXPECT_NE(Play(kHostEventDelete, On(Ref({Index(kHostClassLayer, 5)}))), 0);
  ASSERT_EQ(Play(kHostEventSelect, On(Ref({Index(kHostClassLayer, 0)}))), 0);
  EXPECT_EQ(gHeard, (std::vector<std::pair<HostTypeID, int32_t>>{{kHostEventDuplicate, 2}, {kHostEventSelect, -1}}));

  // A listener that answers a duplicate with plays of its own: they are
  // heard too (re-entrantly), and the first failure is described.
  gHeard.clear();
  gAnswer = [this](HostTypeID event) {
    // Without this return the select played below would be answered with further selects, without
    // end.
    if (event != kHostEventDuplicate) return;
    Play(kHostEventSelect, On(Ref({Index(kHostClassLayer, 0)})));
    Play(kHostEventSelect, On(Ref({Index(kHostClassLayer, 9)})));
  };
  // Notifies directly without duplicating anything, which gives access to the follow-up record.
  // The second play fails for want of a layer 9, yet still counts: two plays, one of them heard.
  const ActionControl::FollowUp f = session.actions().notify(kHostEventDuplicate, d);
  EXPECT_EQ(f.plays, 2u);
  EXPECT_EQ(f.failure,
            "the automation plug-in 'Automation' played \"select\" in answer, which failed with a parameter error "
            "(-50)");
  EXPECT_EQ(gHeard, (std::vector<std::pair<HostTypeID, int32_t>>{{kHostEventDuplicate, 2}, {kHostEventSelect, -1}}));
  gAnswer = nullptr;
  EXPECT_EQ(ActionControlSuiteTable()->RemoveNotify(plugin->ref(), kHostEventClassAll), 0);
}

}  // namespace
}  // namespace plughost::test
