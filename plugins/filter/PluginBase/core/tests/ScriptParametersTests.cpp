// The host action descriptor: what a dialog run records, what a replay
// restores, and the per-value entries of older recordings.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "FakeFilterHost.h"
#include "FakeHostCall.h"
#include "core/ApplicationFunction.h"
#include "core/HostSuites.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"

TARVELLO_USING_NS

namespace {

using Entry = FakeFilterHost::Entry;

Entry Integer(HostKeyID key, int32_t v) {
  Entry e;
  e.key = key;
  e.type = kHostTypeInteger;
  e.integer = v;
  return e;
}
Entry UnitFloat(HostKeyID key, double v) {
  Entry e;
  e.key = key;
  e.type = kHostTypeUnitFloat;
  e.number = v;
  e.unitOrEnumType = kHostUnitPercent;
  return e;
}
Entry Boolean(HostKeyID key, bool v) {
  Entry e;
  e.key = key;
  e.type = kHostTypeBoolean;
  e.integer = v ? 1 : 0;
  return e;
}
Entry RawData(HostKeyID key, const std::string& bytes) {
  Entry e;
  e.key = key;
  e.type = kHostTypeRawData;
  e.data = bytes;
  return e;
}
Entry Enumerated(HostKeyID key, HostTypeID type, HostTypeID value) {
  Entry e;
  e.key = key;
  e.type = kHostTypeEnumerated;
  e.unitOrEnumType = type;
  e.enumValue = value;
  return e;
}

// An application with a small parameter table on the fake host.
class ScriptParametersTest : public testing::Test {
 protected:
  ScriptParametersTest() : host(Document()), call(host) {}
  static FakeFilterHost::Document Document() {
    FakeFilterHost::Document d;
    d.width = 8;
    d.height = 8;
    return d;
  }

  // 'pdOu' and 'pdNo' only when withOutput: a product may declare neither.
  static void Declare(CPSPluginApplication& app, bool withOutput = true) {
    auto add = [&app](long key, int min, int max, int def, int step = 1, ValueFormat format = VF_Plain) {
      CValue v(key, L"V", L"", L"", min, max, def, step, 100, format, 2, 0, 0, L"", false);
      app.AddFilterParam(v);
    };
    add('stvS', INT_MIN, INT_MAX, 0);
    add('cnRn', 0, 1, 0);
    if (withOutput) {
      add('pdOu', 0, 2, 0);
      add('pdNo', 0, 100, 100);
    }
    add('tsAd', 0, 100, 20);
    add('tsPc', 0, 100, 10, 2, VF_Percent);
    add('tsBo', 0, 1, 0);
    add('tsFc', 0, 5, 0);
    add('tsIn', 0, 1000, 0, 5);
  }
  static int Value(CPSPluginApplication& app, long key) { return app.GetSession()->GetCurrent()->GetByKey(key)->GetInt(); }
  static void Set(CPSPluginApplication& app, long key, int v) { app.GetSession()->GetCurrent()->GetByKey(key)->SetInt(v); }

  FakeFilterHost host;
  FakeHostCall call;
};

TEST_F(ScriptParametersTest, ADialogRunRecordsOutputSettingsAndOpacityInThatOrder) {
  CPSPluginApplication app;
  Declare(app);
  Set(app, 'pdOu', 1);
  Set(app, 'pdNo', 55);
  Set(app, 'tsAd', 42);
  Set(app, 'stvS', 123456789);
  host.EnableWriteProcs();
  host.descriptorParameters.recordInfo = 2;
  EXPECT_EQ(app.WriteScriptParameters(), 0);
  const FakeFilterHost::Descriptor* out = host.OutgoingDescriptor();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->size(), 3u);
  EXPECT_EQ((*out)[0].key, static_cast<HostKeyID>('pdOu'));
  EXPECT_EQ((*out)[0].integer, 1);
  EXPECT_EQ((*out)[1].key, static_cast<HostKeyID>('pdRw'));
  EXPECT_EQ((*out)[1].type, kHostTypeRawData);
  EXPECT_EQ((*out)[2].key, static_cast<HostKeyID>('pdNo'));
  EXPECT_EQ((*out)[2].integer, 55);
  EXPECT_EQ(host.descriptorParameters.recordInfo, 0);
  // The settings document, one byte per character, no terminator.
  const std::string& document = (*out)[1].data;
  EXPECT_EQ(document.find('\0'), std::string::npos);
  EXPECT_NE(document.find("<rdf:RDF"), std::string::npos);
  EXPECT_NE(document.find("123456789"), std::string::npos);

  // Replayed silently on a fresh run, every value comes back.
  CPSPluginApplication replay;
  Declare(replay);
  host.SetIncomingDescriptor(*out, kHostPlaySilent, false);
  bool showDialog = true;
  EXPECT_EQ(replay.ReadScriptParameters(&showDialog), 0);
  EXPECT_FALSE(showDialog);
  for (long key : {'pdOu', 'pdNo', 'tsAd', 'stvS', 'tsPc', 'tsBo'}) EXPECT_EQ(Value(replay, key), Value(app, key));
}

// A settings document that gives no value of this filter (markers only, an
// empty entry, another filter's values) or that is mostly another filter's
// changes nothing, and the run does not go on with the last-used values:
// the error goes to the host, before the run asks or stores anything
// (CheckGivenSettings) and again when the values are read.
TEST_F(ScriptParametersTest, SettingsThatAreNotTheFiltersOwnStopTheRun) {
  const std::string header =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n<rdf:Document rdf:about=\"\">\r\n";
  auto block = [](long key, int value) {
    const std::string k = std::to_string(ValueKeyToInt32(key));
    return "<zps:VM_" + k + "><rdf:Seq><rdf:_1>-1," + std::to_string(value) + "</rdf:_1></rdf:Seq></zps:VM_" + k + ">";
  };
  const std::string end = "</rdf:Document></rdf:RDF>";
  const std::string kinds[] = {
      header + "<zps:Name><![CDATA[x]]></zps:Name>" + end,
      header + block(12345, 7) + end,
      "",
      // One value of the filter among three of another's.
      header + block('tsAd', 7) + block('otA1', 1) + block('otA2', 2) + block('otA3', 3) + end,
  };
  for (const std::string& document : kinds) {
    for (bool early : {true, false}) {
      CPSPluginApplication app;
      Declare(app);
      Set(app, 'tsAd', 42);
      host.SetIncomingDescriptor({RawData('pdRw', document)}, kHostPlaySilent, false);
      call.result = 0;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(early ? app.CheckGivenSettings() : app.LoadLastParams()) << document;
      const std::string said = testing::internal::GetCapturedStderr();
      if (!early) {
        EXPECT_TRUE(app.HasUnusableSettings());
      }
      EXPECT_EQ(call.result, kHostErrParam);
      EXPECT_NE(said.find("are not its own"), std::string::npos) << said;
      EXPECT_EQ(Value(app, 'tsAd'), 42);
    }
  }
  // A document with one of the filter's values, or with as many of its
  // values as of others (an older document of its own with retired
  // values), is applied as before; the values it does not know are left.
  for (const std::string& document : {header + block('tsAd', 7) + end,
                                      header + block('tsAd', 7) + block('tsBo', 1) + block('otA1', 1) + block('otA2', 1) + end}) {
    CPSPluginApplication app;
    Declare(app);
    host.SetIncomingDescriptor({RawData('pdRw', document)}, kHostPlaySilent, false);
    EXPECT_TRUE(app.CheckGivenSettings());
    EXPECT_TRUE(app.LoadLastParams());
    EXPECT_FALSE(app.HasUnusableSettings());
    EXPECT_EQ(Value(app, 'tsAd'), 7);
  }
}

// The descriptor handed in is disposed of once, whether the older per-value
// read disposed of it or the new recording replaces it.
TEST_F(ScriptParametersTest, TheIncomingDescriptorIsDisposedOfOnce) {
  for (bool withReadProcs : {false, true}) {
    CPSPluginApplication app;
    Declare(app);
    const int disposedBefore = host.disposedHandles;
    host.SetIncomingDescriptor({Integer('tsAd', 42)}, kHostPlayShowDialog, withReadProcs);
    const HostHandle incoming = host.descriptorParameters.descriptor;
    bool showDialog = false;
    EXPECT_EQ(app.ReadScriptParameters(&showDialog), 0) << withReadProcs;
    EXPECT_EQ(app.WriteScriptParameters(), 0) << withReadProcs;
    EXPECT_FALSE(host.HoldsHandle(incoming)) << withReadProcs;
    EXPECT_EQ(host.disposedHandles - disposedBefore, 1) << withReadProcs;
    EXPECT_NE(host.descriptorParameters.descriptor, incoming) << withReadProcs;
    EXPECT_NE(host.OutgoingDescriptor(), nullptr) << withReadProcs;
  }
}

TEST_F(ScriptParametersTest, UndeclaredOutputAndOpacityAreRecordedAsZeroAndHundred) {
  CPSPluginApplication app;
  Declare(app, false);
  host.EnableWriteProcs();
  EXPECT_EQ(app.WriteScriptParameters(), 0);
  const FakeFilterHost::Descriptor* out = host.OutgoingDescriptor();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((*out)[0].integer, 0);
  EXPECT_EQ((*out)[2].integer, 100);
}

TEST_F(ScriptParametersTest, TheFirstFailingPutIsReported) {
  for (HostKeyID failing : {static_cast<HostKeyID>('pdOu'), static_cast<HostKeyID>('pdRw')}) {
    CPSPluginApplication app;
    Declare(app);
    host.EnableWriteProcs();
    host.failPutKey = failing;
    EXPECT_EQ(app.WriteScriptParameters(), kHostErrMemoryFull) << failing;
  }
  host.failPutKey = 0;
  // Without descriptor parameters or write procedures nothing is written.
  CPSPluginApplication app;
  Declare(app);
  host.descriptorParameters.writeDescriptorProcs = nullptr;
  EXPECT_EQ(app.WriteScriptParameters(), 0);
  host.record.descriptorParameters = nullptr;
  EXPECT_EQ(app.WriteScriptParameters(), 0);
}

TEST_F(ScriptParametersTest, PlayInformationDecidesTheDialog) {
  struct Case {
    int16_t playInfo;
    bool dialog;
  };
  for (const Case& c : {Case{kHostPlayDefault, false}, Case{kHostPlayShowDialog, true}, Case{kHostPlaySilent, false}}) {
    CPSPluginApplication app;
    Declare(app);
    host.SetIncomingDescriptor({}, c.playInfo, false);
    EXPECT_TRUE(app.ReadScriptParams());
    EXPECT_EQ(app.IsSilentMode(), !c.dialog) << c.playInfo;
  }
  CPSPluginApplication app;
  Declare(app);
  host.record.descriptorParameters = nullptr;
  bool showDialog = false;
  EXPECT_EQ(app.ReadScriptParameters(&showDialog), 0);
  EXPECT_TRUE(showDialog);  // no descriptor: the dialog is shown
  EXPECT_EQ(app.ReadScriptParameters(nullptr), kHostErrMissingParameter);
}

TEST_F(ScriptParametersTest, OutputToANewLayerWritesNoPixelsUnlessSilent) {
  struct Case {
    int output;
    bool silent;
    bool applies;
  };
  for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{2, false, false}, Case{2, true, true}}) {
    CPSPluginApplication app;
    Declare(app);
    Set(app, 'pdOu', c.output);
    app.SetSilentMode(c.silent);
    EXPECT_EQ(app.OnBeforeApply(), c.applies) << c.output << (c.silent ? " silent" : "");
  }
}

// A step that was confirmed with its result on a new layer or document and
// is replayed silently does what the confirmed dialog did: it writes no
// pixels and records the step again, so that the console makes the layer
// or document. The console's own replays (marked 'cnRn', and carrying no
// output target beside their settings) filter.
TEST_F(ScriptParametersTest, ASilentReplayOfANewLayerStepLeavesTheLayerToTheConsole) {
  CPSPluginApplication dialogRun;
  Declare(dialogRun);
  Set(dialogRun, 'pdOu', 1);
  Set(dialogRun, 'pdNo', 60);
  Set(dialogRun, 'tsAd', 42);
  host.EnableWriteProcs();
  ASSERT_EQ(dialogRun.WriteScriptParameters(), 0);
  ASSERT_NE(host.OutgoingDescriptor(), nullptr);
  const FakeFilterHost::Descriptor step = *host.OutgoingDescriptor();
  const Entry settings = step[1];
  ASSERT_EQ(settings.key, static_cast<HostKeyID>('pdRw'));

  struct Case {
    const char* what;
    FakeFilterHost::Descriptor descriptor;
    int16_t playInfo;
    bool applies;
  };
  const Case cases[] = {
      {"the recorded step", step, kHostPlaySilent, false},
      {"the step from the console", {step[0], settings, step[2], Integer('cnRn', 1)}, kHostPlaySilent, true},
      {"the console's replay", {settings, Integer('cnRn', 1)}, kHostPlaySilent, true},
      {"the settings alone", {settings}, kHostPlaySilent, true},
      {"a step to the current layer", {Integer('pdOu', 0), settings}, kHostPlaySilent, true},
      {"the step with its dialog", step, kHostPlayShowDialog, false},
  };
  for (const Case& c : cases) {
    CPSPluginApplication replay;
    Declare(replay);
    host.SetIncomingDescriptor(c.descriptor, c.playInfo, true);
    ASSERT_TRUE(replay.ReadScriptParams()) << c.what;
    EXPECT_EQ(replay.OnBeforeApply(), c.applies) << c.what;
    EXPECT_EQ(Value(replay, 'tsAd'), 42) << c.what;
    if (c.playInfo != kHostPlaySilent) continue;
    // Only the replay that leaves its result to the console records it.
    host.descriptorParameters.descriptor = nullptr;
    EXPECT_TRUE(replay.SaveLastParams()) << c.what;
    const FakeFilterHost::Descriptor* recorded = host.OutgoingDescriptor();
    EXPECT_EQ(recorded != nullptr, !c.applies) << c.what;
    if (recorded && !c.applies) {
      ASSERT_EQ(recorded->size(), 3u);
      EXPECT_EQ((*recorded)[0].integer, 1) << c.what;
      EXPECT_EQ((*recorded)[2].integer, 60) << c.what;
    }
  }

  // The output target and opacity beside the settings decide, also when the
  // settings document holds others.
  CPSPluginApplication replay;
  Declare(replay);
  host.SetIncomingDescriptor({Integer('pdOu', 2), settings, Integer('pdNo', 30)}, kHostPlaySilent, true);
  ASSERT_TRUE(replay.ReadScriptParams());
  EXPECT_EQ(Value(replay, 'pdOu'), 2);
  EXPECT_EQ(Value(replay, 'pdNo'), 30);
  EXPECT_FALSE(replay.OnBeforeApply());
}

TEST_F(ScriptParametersTest, RunFromConsoleFlag) {
  CPSPluginApplication app;
  Declare(app);
  EXPECT_FALSE(app.IsRunningFromConsole());
  host.SetIncomingDescriptor({Integer('cnRn', 1)}, kHostPlaySilent, false);
  bool showDialog = true;
  app.ReadScriptParameters(&showDialog);
  EXPECT_TRUE(app.IsRunningFromConsole());
}

// A product without output options records its settings alone and is not
// marked as run from the console, whatever the descriptor holds.
TEST_F(ScriptParametersTest, AProductWithoutOutputOptionsRecordsOnlyItsSettings) {
  class SettingsOnly : public CProductTables {
   public:
    using CProductTables::CProductTables;
    bool HasOutputOptions() override { return false; }
  };
  CPSPluginApplication app;
  app.SetFunction(new SettingsOnly(&app));
  Declare(app);
  Set(app, 'pdOu', 1);
  Set(app, 'tsAd', 42);
  host.EnableWriteProcs();
  EXPECT_EQ(app.WriteScriptParameters(), 0);
  const FakeFilterHost::Descriptor* out = host.OutgoingDescriptor();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->size(), 1u);
  EXPECT_EQ((*out)[0].key, static_cast<HostKeyID>('pdRw'));

  Entry console = Integer('cnRn', 1);
  std::vector<Entry> replayed = *out;
  replayed.push_back(console);
  CPSPluginApplication replay;
  replay.SetFunction(new SettingsOnly(&replay));
  Declare(replay);
  host.SetIncomingDescriptor(replayed, kHostPlaySilent, false);
  bool showDialog = true;
  EXPECT_EQ(replay.ReadScriptParameters(&showDialog), 0);
  EXPECT_FALSE(showDialog);
  EXPECT_EQ(Value(replay, 'tsAd'), 42);
  EXPECT_FALSE(replay.IsRunningFromConsole());
}

TEST_F(ScriptParametersTest, OlderPerValueEntriesAreConvertedAndClamped) {
  CPSPluginApplication app;
  Declare(app, false);
  host.SetIncomingDescriptor({Enumerated('tsFc', 'tpFc', 'fcC3'), UnitFloat('tsPc', 51.0), Boolean('tsBo', true),
                              Integer('tsIn', 123), Integer('tsAd', 500), Integer('zzzz', 1), Integer('tsBo', 0)},
                             kHostPlaySilent);
  bool showDialog = true;
  EXPECT_EQ(app.ReadScriptParameters(&showDialog), 0);
  EXPECT_EQ(Value(app, 'tsFc'), 2);    // 'fcC1' + 2
  EXPECT_EQ(Value(app, 'tsPc'), 25);   // 51 / step 2, truncated
  EXPECT_EQ(Value(app, 'tsBo'), 1);
  EXPECT_EQ(Value(app, 'tsIn'), 24);   // 123 / step 5
  EXPECT_EQ(Value(app, 'tsAd'), 100);  // clamped
  // 'zzzz' is no value of the product: the read ends there, so the last
  // 'tsBo' entry is never applied.
  EXPECT_EQ(Value(app, 'tsBo'), 1);
  // The host's handle was disposed of and cleared.
  EXPECT_EQ(host.disposedHandles, 1);
  EXPECT_EQ(host.descriptorParameters.descriptor, nullptr);
}

TEST_F(ScriptParametersTest, EnumeratedEntriesBelowTheFirstCodeAndUnknownTypes) {
  struct Case {
    HostTypeID type, value;
    int expected;  // after clamping to 0..5
  };
  const Case cases[] = {{'tpFc', 'fcC0', 5},  // 8, clamped
                        {'tpFc', 'fcC1', 0},  {'tpFf', 'ffC1' + 4, 4}, {'tpFf', 'ffC0', 0}, {'tpNt', 'tnTa' + 3, 3},
                        {'tpPd', 'pdLw', 3},  {'tpPt', 'dtLg', 4},     {'tpPd', 'xxxx', 0}, {'tpZZ', 'pdLw', 0}};
  for (const Case& c : cases) {
    CPSPluginApplication app;
    Declare(app, false);
    Set(app, 'tsFc', 1);
    host.SetIncomingDescriptor({Enumerated('tsFc', c.type, c.value)}, kHostPlaySilent);
    bool showDialog = true;
    app.ReadScriptParameters(&showDialog);
    EXPECT_EQ(Value(app, 'tsFc'), c.expected) << c.type << " " << c.value;
  }
}

// A recorded number far outside any integer, or no number at all, is read
// as the nearest end of the value's range, or leaves the default.
TEST_F(ScriptParametersTest, OlderUnitFloatsOutsideEveryIntegerAreClamped) {
  struct Case {
    double recorded;
    int expected;  // 'tsPc': 0..100, step 2, default 10
  };
  for (const Case& c : {Case{1e300, 100}, Case{-1e300, 0}, Case{std::numeric_limits<double>::infinity(), 100},
                        Case{std::numeric_limits<double>::quiet_NaN(), 10}}) {
    CPSPluginApplication app;
    Declare(app, false);
    Set(app, 'tsPc', 33);
    host.SetIncomingDescriptor({UnitFloat('tsPc', c.recorded)}, kHostPlaySilent);
    bool showDialog = true;
    app.ReadScriptParameters(&showDialog);
    EXPECT_EQ(Value(app, 'tsPc'), c.expected) << c.recorded;
  }
}

TEST_F(ScriptParametersTest, AnUnknownFirstKeyRestoresNothing) {
  CPSPluginApplication app;
  Declare(app, false);
  Set(app, 'tsAd', 33);
  host.SetIncomingDescriptor({Integer('zzzz', 4), Integer('tsAd', 7)}, kHostPlaySilent);
  bool showDialog = true;
  app.ReadScriptParameters(&showDialog);
  EXPECT_EQ(Value(app, 'tsAd'), 33);
}

TEST_F(ScriptParametersTest, AFailedReadLeavesTheDefaultAndStops) {
  CPSPluginApplication app;
  Declare(app, false);
  Set(app, 'tsAd', 33);
  Set(app, 'tsIn', 40);
  // 'tsAd' recorded with the wrong type: its read fails.
  host.SetIncomingDescriptor({Boolean('tsAd', true), Integer('tsIn', 500)}, kHostPlaySilent);
  bool showDialog = true;
  EXPECT_NE(app.ReadScriptParameters(&showDialog), 0);
  EXPECT_EQ(Value(app, 'tsAd'), 20);  // its default
  EXPECT_EQ(Value(app, 'tsIn'), 40);  // not reached
}

}  // namespace
