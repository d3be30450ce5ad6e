// The console's listener in an in-process plughost: which events it answers,
// the new layers and documents it makes and replays the filter on, once per
// settings document, and what each failure leaves.
#include <gtest/gtest.h>

#include "ConsoleHost.h"
#include "DocumentEvents.h"
#include "TestSupport.h"
#include "tvsdk/HostErrors.h"

namespace console_test {
namespace {

namespace pt = plughost::test;

using ConsoleReplay = ConsoleHostTest;

// What the console showed while f ran: its alerts go to standard error here.
template <typename F>
std::string AlertsOf(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

std::string Joined(const std::vector<std::string>& documents, bool trailingNul = false) {
  std::string data;
  for (size_t i = 0; i < documents.size(); ++i) data += (i ? std::string(1, '\0') : "") + documents[i];
  if (trailingNul) data.push_back('\0');
  return data;
}

TEST_F(ConsoleReplay, EventsThatAskForNoNewLayerOrDocumentAreLeftAlone) {
  ph::Plugin* other = AddScriptedFilter("Other", "another-filter");
  struct Case {
    const char* what;
    ph::Plugin* plugin;
    std::optional<int32_t> target;
  };
  const Case cases[] = {
      {"another filter's event", other, 1},
      {"no output target", filter, std::nullopt},
      {"the current layer", filter, 0},
  };
  for (const Case& c : cases) {
    session.documents().clear();
    Open();
    gFilter = ScriptedFilter();
    gFilter.target = c.target;
    gFilter.data = SettingsDocument("Soft");
    std::string alerts;
    ph::FilterRunResult r;
    alerts = AlertsOf([&] { r = Confirm(c.plugin); });
    EXPECT_EQ(r.result, 0) << c.what;
    EXPECT_EQ(r.followUpPlays, 0u) << c.what;
    EXPECT_EQ(alerts, "") << c.what;
    EXPECT_EQ(session.documents().size(), 1u) << c.what;
    EXPECT_EQ(session.currentDocument()->layerCount(), 1u) << c.what;
    EXPECT_TRUE(gFilter.replayed.empty()) << c.what;
  }
}

TEST_F(ConsoleReplay, WithoutReadableSettingsNothingIsDuplicated) {
  struct Case {
    const char* what;
    int32_t target;
    std::optional<std::string> data;
  };
  const Case cases[] = {
      {"new layer, no settings", 1, std::nullopt},
      {"new document, no settings", 2, std::nullopt},
      {"new layer, empty settings", 1, std::string()},
      {"new document, empty settings", 2, std::string()},
  };
  for (const Case& c : cases) {
    session.documents().clear();
    Open();
    gFilter = ScriptedFilter();
    gFilter.target = c.target;
    gFilter.data = c.data;
    const std::string alerts = AlertsOf([&] { EXPECT_EQ(Confirm().result, 0) << c.what; });
    EXPECT_EQ(alerts, "Error reading filtering data!\n") << c.what;
    EXPECT_EQ(session.documents().size(), 1u) << c.what;
    EXPECT_EQ(session.currentDocument()->layerCount(), 1u) << c.what;
    EXPECT_EQ(pt::FirstDifference(session.currentDocument()->layer(0), *original), "") << c.what;
  }
}

TEST_F(ConsoleReplay, ANewLayerIsAFilteredCopyAboveTheSourceAtTheChosenOpacity) {
  ph::Document& doc = Open("photo.tif", 80);
  gFilter.target = 1;
  gFilter.opacity = 60;
  gFilter.data = SettingsDocument("Soft skin");
  ph::FilterRunResult r;
  EXPECT_EQ(AlertsOf([&] { r = Confirm(); }), "");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.followUpFailure, "");
  ASSERT_EQ(doc.layerCount(), 2u);
  // The source is untouched and current again; the copy is named after the
  // settings document and filtered once, with them, from the console.
  EXPECT_EQ(pt::FirstDifference(doc.layer(0), *original), "");
  EXPECT_EQ(doc.layer(0).opacity(), 80);
  EXPECT_EQ(doc.currentLayer(), 0u);
  EXPECT_EQ(doc.layer(1).name(), "Soft skin");
  EXPECT_EQ(doc.layer(1).opacity(), 60);
  EXPECT_EQ(pt::FirstDifference(doc.layer(1), *Inverted()), "");
  EXPECT_EQ(gFilter.replayed, std::vector<std::string>{*gFilter.data});
  EXPECT_EQ(gFilter.fromConsole, std::vector<bool>{true});

  // Without an opacity the copy keeps the source's; without a name the
  // host names it.
  session.documents().clear();
  ph::Document& again = Open("photo.tif", 80);
  gFilter = ScriptedFilter();
  gFilter.target = 1;
  gFilter.data = SettingsDocument("");
  ASSERT_EQ(Confirm().result, 0);
  ASSERT_EQ(again.layerCount(), 2u);
  EXPECT_EQ(again.layer(1).opacity(), 80);
  EXPECT_EQ(again.layer(1).name(), "Background copy");
  EXPECT_EQ(pt::FirstDifference(again.layer(1), *Inverted()), "");
}

TEST_F(ConsoleReplay, ANewDocumentIsAFilteredCopyOfTheSourceDocument) {
  Open("photo.tif", 100);
  gFilter.target = 2;
  gFilter.opacity = 30;  // not read for a new document
  gFilter.data = SettingsDocument("Soft skin");
  ASSERT_EQ(Confirm().result, 0);
  auto& docs = session.documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(session.currentDocumentIndex(), 0u);
  EXPECT_EQ(pt::FirstDifference(docs[0]->layer(0), *original), "");
  EXPECT_EQ(docs[1]->name(), "Soft skin");
  ASSERT_EQ(docs[1]->layerCount(), 1u);
  EXPECT_EQ(docs[1]->layer(0).opacity(), 100);
  EXPECT_EQ(pt::FirstDifference(docs[1]->layer(0), *Inverted()), "");

  // A settings document without a name leaves the name to the host.
  session.documents().clear();
  Open("photo.tif", 100);
  gFilter = ScriptedFilter();
  gFilter.target = 2;
  gFilter.data = SettingsDocument("");
  ASSERT_EQ(Confirm().result, 0);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[1]->name(), "photo.tif copy");
}

TEST_F(ConsoleReplay, EverySettingsDocumentIsReplayedInOrderFromTheSource) {
  for (const int32_t target : {1, 2}) {
    session.documents().clear();
    ph::Document& doc = Open();
    gFilter = ScriptedFilter();
    gFilter.target = target;
    // A trailing NUL leaves an empty last record: it makes no duplicate.
    const std::vector<std::string> documents = {SettingsDocument("One", "1"), SettingsDocument("Two", "2")};
    gFilter.data = Joined(documents, true);
    ASSERT_EQ(Confirm().result, 0) << target;
    EXPECT_EQ(gFilter.replayed, documents) << target;
    if (target == 1) {
      ASSERT_EQ(doc.layerCount(), 3u);
      // Each copy was made from the source, directly above it: the later
      // one lies lower, and both are filtered once.
      EXPECT_EQ(doc.layer(1).name(), "Two");
      EXPECT_EQ(doc.layer(2).name(), "One");
      for (size_t i : {1u, 2u}) EXPECT_EQ(pt::FirstDifference(doc.layer(i), *Inverted()), "") << i;
      EXPECT_EQ(doc.currentLayer(), 0u);
    } else {
      ASSERT_EQ(session.documents().size(), 3u);
      EXPECT_EQ(session.documents()[1]->name(), "One");
      EXPECT_EQ(session.documents()[2]->name(), "Two");
      for (size_t i : {1u, 2u})
        EXPECT_EQ(pt::FirstDifference(session.documents()[i]->layer(0), *Inverted()), "") << i;
      EXPECT_EQ(session.currentDocumentIndex(), 0u);
    }
  }
}

// Every failure shows its alert and leaves the documents as they were: a
// duplicate that could not be completed is taken away again. The next
// settings document is still replayed.
TEST_F(ConsoleReplay, EachFailureShowsItsAlertAndLeavesTheDocumentsAsTheyWere) {
  struct Case {
    const char* what;
    int32_t target;
    HostTypeID failingEvent;  // a built-in event that fails on its first play; 0: the replay fails
    const char* alert;
  };
  const Case cases[] = {
      {"layer duplicate", 1, kHostEventDuplicate, "Error duplicating layer!\n"},
      {"opacity", 1, kHostEventSet, "Error setting layer opacity!\n"},
      {"layer replay", 1, 0, "Error filtering image!\n"},
      {"document duplicate", 2, kHostEventDuplicate, "Error duplicating document!\n"},
      {"document replay", 2, 0, "Error filtering image!\n"},
  };
  for (const Case& c : cases) {
    session.documents().clear();
    ph::Document& doc = Open();
    gFilter = ScriptedFilter();
    gFilter.target = c.target;
    gFilter.opacity = 60;
    gFilter.data = Joined({SettingsDocument("One"), SettingsDocument("Two")});
    int plays = 0;
    if (c.failingEvent) {
      // The host's own handler, failing once.
      session.actions().setEventHandler(c.failingEvent, [&](const ph::Descriptor*, int32_t, ph::Descriptor&) {
        return ++plays == 1 ? HostStatus{kHostErrParam} : HostStatus{kHostErrUnsupported};
      });
    } else {
      gFilter.failReplay = kHostErrMemoryFull;
    }
    ph::FilterRunResult r;
    const std::string alerts = AlertsOf([&] { r = Confirm(); });
    // Both documents failed: the same alert twice.
    EXPECT_EQ(alerts, std::string(c.alert) + c.alert) << c.what;
    EXPECT_NE(r.followUpFailure, "") << c.what;
    EXPECT_EQ(session.documents().size(), 1u) << c.what;
    EXPECT_EQ(doc.layerCount(), 1u) << c.what;
    EXPECT_EQ(pt::FirstDifference(doc.layer(0), *original), "") << c.what;
    EXPECT_EQ(doc.layer(0).opacity(), 80) << c.what;
    // A failed duplicate or opacity plays no filter.
    EXPECT_EQ(gFilter.replayed.size(), c.failingEvent ? 0u : 2u) << c.what;
    // The host's handlers again.
    ph::InstallDocumentEvents(session);
  }
}

TEST_F(ConsoleReplay, WithoutTheSourcesPositionOnlyTheFirstDocumentIsReplayed) {
  for (const int32_t target : {1, 2}) {
    session.documents().clear();
    ph::Document& doc = Open();
    gFilter = ScriptedFilter();
    gFilter.target = target;
    gFilter.data = Joined({SettingsDocument("One"), SettingsDocument("Two")});
    session.actions().setGetHandler([](const ph::Reference&, ph::Descriptor&) { return HostStatus{kHostErrParam}; });
    ASSERT_EQ(Confirm().result, 0) << target;
    ph::InstallDocumentEvents(session);
    // The second would have been made from the filtered copy and filtered
    // twice.
    EXPECT_EQ(gFilter.replayed.size(), 1u) << target;
    EXPECT_EQ(target == 1 ? doc.layerCount() : session.documents().size(), 2u) << target;
  }
}

}  // namespace
}  // namespace console_test
