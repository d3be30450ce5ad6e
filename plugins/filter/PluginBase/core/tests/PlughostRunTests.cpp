// End-to-end runs of plughost with the TestAdd fixture product: the whole
// road of a filter run (entry point, application, settings files, host
// descriptor, tiled image, scheduler and host data provider) in every image
// mode, with and without selection and transparency.
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ActionFile.h"
#include "Descriptor.h"
#include "FakeFilterHost.h"
#include "FakeHostCall.h"
#include "ImageFile.h"
#include "SettingsTestSupport.h"
#include "TestAddExpectation.h"
#include "TestSupport.h"
#include "core/ApplicationFunction.h"
#include "core/HostSuites.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "testproduct/TestAddProduct.h"

TARVELLO_USING_NS

namespace {

namespace ph = plughost;
namespace pt = plughost::test;

constexpr const char* kEvent = "3b6f2d1e-8c4a-4f5e-9d27-1a0c6e8b5f34";

// Each test has a data folder of its own (the settings folder of the
// plug-in run by plughost) and a scratch folder for images.
class PlughostRun : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    g_mkdir_with_parents(Scratch("no-plugins").c_str(), 0700);
    // A silent run needs no display: none is offered.
    env = {{"TARVELLO_PLUGINS_DIR", Scratch("no-plugins")},
           {"DISPLAY", "\x01"},
           {"WAYLAND_DISPLAY", "\x01"},
           // The folder this process writes its settings to (GLib keeps the
           // first one it saw), so plughost's plug-in reads the same files.
           {"XDG_DATA_HOME", m_DataFolder}};
  }

  pt::ProcessResult Run(const std::vector<std::string>& args, pt::EnvList extra = {}) {
    pt::EnvList e = env;
    e.insert(e.end(), extra.begin(), extra.end());
    return pt::RunPlughostProgram(args, e);
  }

  // The preferences document as an accepted agreement leaves it, with the
  // thread count given.
  void WritePreferences(int threads, int licenseAccepted = 1) {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.GetPreferences()->SetPrefParam('prLa', licenseAccepted);
    application.GetPreferences()->SetPrefParam('prTc', threads);
    ASSERT_TRUE(application.SavePreferences());
  }

  // The settings document TestAdd records for the given amount, as the
  // bytes of 'pdRw'.
  static std::vector<uint8_t> SettingsDocument(int amount) {
    FakeFilterHost::Document doc;
    doc.width = doc.height = 1;
    FakeFilterHost host(doc);
    FakeHostCall call(host);
    std::vector<uint8_t> bytes;
    {
      CPSPluginApplication application;
      application.Init(NewApplicationFunction(&application));
      application.GetSession()->GetCurrent()->GetByKey(kTestAddAmountKey)->SetInt(amount);
      host.EnableWriteProcs();
      EXPECT_EQ(application.WriteScriptParameters(), 0);
      const std::string& raw = (*host.OutgoingDescriptor())[1].data;
      bytes.assign(raw.begin(), raw.end());
    }
    return bytes;
  }

  void WriteAction(const std::string& path, const ph::Descriptor& settings) {
    pt::WriteOneStepAction(path, kEvent, "TestAdd", settings);
  }

  // What TestAdd makes of a document with the given amount. The host
  // filters the selection's bounding box only.
  static std::unique_ptr<ph::Document> Expected(const ph::Document& in, int amount, const std::vector<uint8_t>* sel) {
    auto out = in.clone();
    ph::Layer& l = out->layer(out->currentLayer());
    int32_t left = 0, top = 0, right = l.width(), bottom = l.height();
    if (sel) {
      left = l.width(), top = l.height(), right = 0, bottom = 0;
      for (int32_t y = 0; y < l.height(); ++y)
        for (int32_t x = 0; x < l.width(); ++x)
          if ((*sel)[static_cast<size_t>(y) * l.width() + x]) {
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
          }
    }
    for (int p = 0; p < l.colorPlanes(); ++p)
      for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
          const int weight = sel ? (*sel)[static_cast<size_t>(y) * l.width() + x] : 255;
          const int v = static_cast<int>(l.sample(p, x, y));
          l.setSample(p, x, y, l.depth() == 16 ? TestAddResult16(v, amount, weight) : TestAddResult8(v, amount, weight));
        }
    return out;
  }

  pt::EnvList env;
};

struct ModeCase {
  ph::ColorMode mode;
  int depth;
  bool alpha;
  bool selection;
};

class PlughostModes : public PlughostRun, public testing::WithParamInterface<ModeCase> {};

TEST_P(PlughostModes, SilentRunAddsTheDefaultAmount) {
  const ModeCase& c = GetParam();
  WritePreferences(3);
  const int32_t w = 1400, h = 650;  // 2 x 1 tiles: the 50-pixel row remainder is merged
  auto doc = pt::MakeTestDocument(c.mode, c.depth, w, h, c.alpha, 11);
  ph::WriteImage(*doc, Scratch("in.tif"));
  std::vector<std::string> args = {"run", "TestAdd", Scratch("in.tif"), Scratch("out.tif"), "--quiet"};
  std::vector<uint8_t> sel;
  if (c.selection) sel = pt::SelectForRun(w, h, Scratch("mask.png"), args);
  pt::ProcessResult r = Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto out = ph::ReadImage(Scratch("out.tif"));
  ASSERT_EQ(out->mode(), c.mode);
  ASSERT_EQ(out->depth(), c.depth);
  EXPECT_EQ(pt::FirstDifference(out->layer(0), Expected(*doc, kTestAddDefaultAmount, c.selection ? &sel : nullptr)->layer(0)),
            "");
  // The run's settings were stored.
  EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

INSTANTIATE_TEST_SUITE_P(AllModes, PlughostModes,
                         testing::Values(ModeCase{ph::ColorMode::RGB, 8, false, false},
                                         ModeCase{ph::ColorMode::RGB, 16, false, false},
                                         ModeCase{ph::ColorMode::Grey, 8, false, false},
                                         ModeCase{ph::ColorMode::Grey, 16, true, false},
                                         ModeCase{ph::ColorMode::Lab, 8, false, true},
                                         ModeCase{ph::ColorMode::Lab, 16, true, false},
                                         ModeCase{ph::ColorMode::RGB, 8, true, true},
                                         ModeCase{ph::ColorMode::RGB, 16, true, true},
                                         ModeCase{ph::ColorMode::Grey, 16, false, true}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           const ModeCase& c = info.param;
                           std::string n = c.mode == ph::ColorMode::Grey  ? "Grey"
                                           : c.mode == ph::ColorMode::RGB ? "RGB"
                                                                          : "Lab";
                           n += std::to_string(c.depth);
                           if (c.alpha) n += "Alpha";
                           if (c.selection) n += "Selection";
                           return n;
                         });

// The rectangles of every request the host traced, by kind ("in" or "out").
std::vector<std::tuple<int, int, int, int>> Requests(const std::string& trace, const std::string& kind) {
  std::vector<std::tuple<int, int, int, int>> rects;
  const std::regex pattern((kind == "in" ? "advanceState in" : "; out") + std::string(" \\((-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\)"));
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    rects.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]));
  return rects;
}

TEST_F(PlughostRun, TilesAreSixHundredPixelsPaddedByNinetyTwoAndProgressEverySecondTile) {
  WritePreferences(2);
  // 1900 x 1300: columns [0,600) [600,1200) [1200,1900) (the 100-pixel
  // remainder is merged), rows [0,600) [600,1300): six tiles.
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 1900, 1300, false, 5);
  ph::WriteImage(*doc, Scratch("in.png"));
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--trace", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::set<std::tuple<int, int, int, int>> saved;
  for (const auto& rect : Requests(r.err, "out")) saved.insert(rect);
  const std::set<std::tuple<int, int, int, int>> inner = {{0, 0, 600, 600},     {600, 0, 1200, 600},
                                                          {1200, 0, 1900, 600}, {0, 600, 600, 1300},
                                                          {600, 600, 1200, 1300}, {1200, 600, 1900, 1300}};
  EXPECT_EQ(saved, inner);
  // Each tile is read padded by 92 pixels (clipped to the image), plane by
  // plane: three requests of the same rectangle per tile and read.
  const auto loads = Requests(r.err, "in");
  EXPECT_NE(std::count(loads.begin(), loads.end(), std::make_tuple(508, 508, 1292, 1300)), 0);
  EXPECT_NE(std::count(loads.begin(), loads.end(), std::make_tuple(0, 0, 692, 692)), 0);
  EXPECT_NE(std::count(loads.begin(), loads.end(), std::make_tuple(1108, 0, 1900, 692)), 0);

  // Progress: 0 of 100 at the start, then every second saved tile and the last.
  std::vector<std::string> progress;
  const std::regex line("progress (\\d+ of \\d+)");
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), line); it != std::sregex_iterator(); ++it)
    progress.push_back((*it)[1]);
  EXPECT_EQ(progress, (std::vector<std::string>{"0 of 100", "2 of 6", "4 of 6", "6 of 6"}));

  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("out.png"))->layer(0), Expected(*doc, kTestAddDefaultAmount, nullptr)->layer(0)),
            "");
}

TEST_F(PlughostRun, OutputDoesNotDependOnTheNumberOfTasks) {
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 16, 2000, 1400, true, 9);
  ph::WriteImage(*doc, Scratch("in.tif"));
  std::string reference;
  for (int threads : {1, 3, 8}) {
    WritePreferences(threads);
    const std::string out = Scratch("out" + std::to_string(threads) + ".tif");
    pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.tif"), out, "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string pixels = pt::ReadBytes(out);
    if (reference.empty())
      reference = pixels;
    else
      EXPECT_EQ(pixels, reference) << threads << " tasks";
  }
}

// Tiles read their padding from the unfiltered image, whatever has been
// written back already: a filter that looks at its neighbours gives the same
// image with one task as with many.
TEST_F(PlughostRun, PaddingIsReadFromTheUnfilteredImage) {
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 1900, 700, false, 3);
  ph::WriteImage(*doc, Scratch("in.png"));
  std::string reference;
  for (int threads : {1, 8}) {
    WritePreferences(threads);
    const std::string out = Scratch("shift" + std::to_string(threads) + ".png");
    pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), out, "--quiet"}, {{"TESTADD_MODE", "shift"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto result = ph::ReadImage(out);
    // Column 600 (the second tile's first) holds the original column 592.
    for (int32_t y = 0; y < 700; y += 97)
      EXPECT_EQ(result->layer(0).sample(0, 600, y), static_cast<uint32_t>(TestAddResult8(
                                                           static_cast<int>(doc->layer(0).sample(0, 592, y)),
                                                           kTestAddDefaultAmount, 255)))
          << threads << " tasks, row " << y;
  }
}

TEST_F(PlughostRun, ADialogRunRecordsTheDescriptorAndAReplayRestoresIt) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "a dialog run needs a display";
  WritePreferences(2);
  auto first = pt::MakeTestDocument(ph::ColorMode::RGB, 16, 640, 480, false, 6);
  auto second = pt::MakeTestDocument(ph::ColorMode::Grey, 8, 300, 200, true, 7);
  ph::WriteImage(*first, Scratch("first.tif"));
  ph::WriteImage(*second, Scratch("second.png"));

  pt::ProcessResult rec = Run({"run", "TestAdd", Scratch("first.tif"), Scratch("first-out.tif"), "--dialog", "--record",
                               Scratch("step.action"), "--quiet"},
                              {{"DISPLAY", display}, {"TESTADD_DIALOG", "64"}});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("first-out.tif"))->layer(0), Expected(*first, 64, nullptr)->layer(0)), "");

  // Exactly the output target, the settings document and the opacity, in
  // that order.
  ph::ActionFile action = ph::ReadActionFile(Scratch("step.action"));
  ASSERT_EQ(action.steps.size(), 1u);
  ASSERT_TRUE(action.steps[0].settings.has_value());
  const ph::Descriptor& recorded = *action.steps[0].settings;
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded.keyAt(0), static_cast<HostKeyID>('pdOu'));
  EXPECT_EQ(recorded.keyAt(1), static_cast<HostKeyID>('pdRw'));
  EXPECT_EQ(recorded.keyAt(2), static_cast<HostKeyID>('pdNo'));
  EXPECT_EQ(*recorded.get<int32_t>('pdOu'), 0);
  EXPECT_EQ(*recorded.get<int32_t>('pdNo'), 100);
  ASSERT_NE(recorded.get<ph::RawData>('pdRw'), nullptr);

  // The replay restores the amount and shows no dialog (one would cancel).
  pt::ProcessResult play = Run({"play", Scratch("step.action"), Scratch("second.png"), Scratch("second-out.png"), "--quiet"},
                               {{"DISPLAY", display}, {"TESTADD_DIALOG", "cancel"}});
  ASSERT_EQ(play.exitCode, 0) << play.err;
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("second-out.png"))->layer(0), Expected(*second, 64, nullptr)->layer(0)),
            "");
}

TEST_F(PlughostRun, ACancelledDialogChangesAndRecordsNothing) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "a dialog run needs a display";
  WritePreferences(1);
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 50, 40, false, 1), Scratch("in.png"));
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--dialog", "--record",
                             Scratch("step.action"), "--quiet"},
                            {{"DISPLAY", display}, {"TESTADD_DIALOG", "cancel"}});
  EXPECT_EQ(r.exitCode, 8) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(Scratch("step.action")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

TEST_F(PlughostRun, ReplayRestoresTheRecordedSettingsWithoutADialog) {
  WritePreferences(2);
  ph::Descriptor settings;
  settings.put('pdOu', int32_t{0});
  settings.put('pdRw', ph::RawData{SettingsDocument(55)});
  settings.put('pdNo', int32_t{100});
  WriteAction(Scratch("step.action"), settings);
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 300, 200, false, 2);
  ph::WriteImage(*doc, Scratch("in.png"));
  pt::ProcessResult r = Run({"play", Scratch("step.action"), Scratch("in.png"), Scratch("out.png"), "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("out.png"))->layer(0), Expected(*doc, 55, nullptr)->layer(0)), "");
  // The last-used document holds the amount ('tsAd' = 1953710436, level 2)
  // as the unmapped value, CR LF after every line but the last.
  const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml");
  EXPECT_NE(lastUsed.find("<zps:VM_1953710436>\r\n<rdf:Seq>\r\n<rdf:_1>-1,55</rdf:_1>\r\n</rdf:Seq>\r\n"),
            std::string::npos)
      << lastUsed;
  EXPECT_TRUE(lastUsed.ends_with("</rdf:Document></rdf:RDF>"));
  const std::string preferences = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  EXPECT_NE(preferences.find("<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>"), std::string::npos)
      << preferences;  // 'prLa' stays accepted
  // The replayed value is now the last-used one: a plain run uses it.
  ASSERT_EQ(Run({"run", "TestAdd", Scratch("in.png"), Scratch("again.png"), "--quiet"}).exitCode, 0);
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("again.png"))->layer(0), Expected(*doc, 55, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, OlderPerValueRecordingsAreRead) {
  WritePreferences(1);
  ph::Descriptor settings;
  settings.put(kTestAddAmountKey, int32_t{33});
  WriteAction(Scratch("old.action"), settings);
  auto doc = pt::MakeTestDocument(ph::ColorMode::Grey, 16, 120, 90, false, 4);
  ph::WriteImage(*doc, Scratch("in.tif"));
  pt::ProcessResult r = Run({"play", Scratch("old.action"), Scratch("in.tif"), Scratch("out.tif"), "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(Scratch("out.tif"))->layer(0), Expected(*doc, 33, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, WithoutAcceptedAgreementASilentRunIsDeclinedAndWritesNothing) {
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1);
  ph::WriteImage(*doc, Scratch("in.png"));
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--quiet"});
  EXPECT_EQ(r.exitCode, 8) << r.err;  // cancelled
  EXPECT_NE(r.err.find("the licence agreement has not been accepted yet"), std::string::npos) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

// For containers and scheduled jobs the environment accepts the agreement;
// it is then stored as the dialog's Accept stores it, and later runs need
// the variable no more. Other values accept nothing.
TEST_F(PlughostRun, TheEnvironmentAcceptsTheAgreementAsTheDialogWould) {
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1), Scratch("in.png"));
  for (const char* value : {"no", "1", "true", ""}) {
    pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--quiet"},
                              {{"TARVELLO_ACCEPT_LICENSE", value}});
    EXPECT_EQ(r.exitCode, 8) << value << ": " << r.err;
    EXPECT_NE(r.err.find("set TARVELLO_ACCEPT_LICENSE=yes once you have read it"), std::string::npos) << r.err;
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  }
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--quiet"},
                            {{"TARVELLO_ACCEPT_LICENSE", "YES"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("the licence agreement is accepted through TARVELLO_ACCEPT_LICENSE=yes"), std::string::npos)
      << r.err;
  const std::string preferences = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  EXPECT_NE(preferences.find("<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>"), std::string::npos)
      << preferences;
  r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("again.png"), "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The terminal prompt talks to the controlling terminal even when standard
// output and error go to files: the agreement and the question appear on
// the terminal, the answer is read there.
TEST_F(PlughostRun, TheAgreementIsAskedOnTheTerminalWhateverTheOutputs) {
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1), Scratch("in.png"));
  std::string terminal;
  pt::ProcessResult declined =
      pt::RunPlughostOnTerminal({"run", "TestAdd", Scratch("in.png"), Scratch("out.png")}, env, "[a/d]", "d", &terminal);
  EXPECT_EQ(declined.exitCode, 8) << declined.err << "\nterminal: " << terminal;
  EXPECT_NE(terminal.find("License Agreement"), std::string::npos) << terminal;
  EXPECT_EQ(declined.err.find("License Agreement"), std::string::npos) << declined.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));

  pt::ProcessResult accepted =
      pt::RunPlughostOnTerminal({"run", "TestAdd", Scratch("in.png"), Scratch("out.png")}, env, "[a/d]", "a", &terminal);
  ASSERT_EQ(accepted.exitCode, 0) << accepted.err << terminal;
  EXPECT_NE(terminal.find("Accept or Decline the agreement? [a/d]"), std::string::npos) << terminal;
  EXPECT_TRUE(core_test::PathExists(Scratch("out.png")));
  const std::string preferences = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  EXPECT_NE(preferences.find("<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>"), std::string::npos)
      << preferences;
}

TEST_F(PlughostRun, AFailingTileEndsTheRunWithAnError) {
  WritePreferences(4);
  auto doc = pt::MakeTestDocument(ph::ColorMode::RGB, 8, 1300, 700, false, 1);
  ph::WriteImage(*doc, Scratch("in.png"));
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--quiet"}, {{"TESTADD_FAIL", "task"}});
  EXPECT_EQ(r.exitCode, 7) << r.err;  // the plug-in reported an error
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
}

// Settings that hold no values would run the filter with whatever it used
// last, as if they had been applied, and another filter's settings with
// values nobody chose for it: plughost refuses a settings file (3) and a
// recorded step (10) without values or with nothing the filter reads as one
// of its values, and settings of another filter (3), before the filter
// runs; the filter's settings files stay as they were.
TEST_F(PlughostRun, SettingsWithoutValuesOrOfAnotherFilterAreRefused) {
  WritePreferences(1);
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1), Scratch("in.png"));
  const std::string header =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
      "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\">\r\n";
  const std::string markersOnly = header + "<zps:ID>0</zps:ID>\r\n<zps:Name><![CDATA[Empty]]></zps:Name>\r\n"
                                           "</rdf:Document></rdf:RDF>";
  const std::string otherFilters = header + "<zps:Name><![CDATA[Other]]></zps:Name>\r\n"
                                            "<zps:VM_12345>\r\n<rdf:Seq>\r\n<rdf:_1>-1,9</rdf:_1>\r\n</rdf:Seq>\r\n"
                                            "</zps:VM_12345>\r\n</rdf:Document></rdf:RDF>";
  auto step = [&](const std::string& document) {
    ph::Descriptor settings;
    settings.put('pdRw', ph::RawData{std::vector<uint8_t>(document.begin(), document.end())});
    WriteAction(Scratch("step.action"), settings);
  };
  auto play = [&] { return std::vector<std::string>{"play", Scratch("step.action"), Scratch("in.png"), Scratch("out.png")}; };
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> prepare;
    int exitCode;
    const char* said;
  } cases[] = {
      {"a settings file with markers only",
       [&] {
         pt::WriteBytes(Scratch("empty.xml"), markersOnly);
         return std::vector<std::string>{"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--settings",
                                         Scratch("empty.xml")};
       },
       3, "holds no settings values"},
      {"a recorded step with markers only",
       [&] {
         step(markersOnly);
         return std::vector<std::string>{"play", Scratch("step.action"), Scratch("in.png"), Scratch("out.png")};
       },
       10, "has settings without values in [Step 1]"},
      {"a settings file of another filter",
       [&] {
         pt::WriteBytes(Scratch("other.xml"), otherFilters);
         return std::vector<std::string>{"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--settings",
                                         Scratch("other.xml")};
       },
       3, "holds another filter's settings, not TestAdd's"},
      {"a recorded step of another filter",
       [&] {
         step(otherFilters);
         return play();
       },
       3, "holds another filter's settings, not TestAdd's"},
      {"a recorded step with empty settings",
       [&] {
         WriteAction(Scratch("step.action"), ph::Descriptor());
         return play();
       },
       10, "[Step 1] of the action file"},
      {"a recorded step with only keys TestAdd does not read",
       [&] {
         ph::Descriptor settings;
         settings.put('abcd', int32_t{40});
         WriteAction(Scratch("step.action"), settings);
         return play();
       },
       10, "holds no settings of TestAdd"},
  };
  const std::string preferences = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  for (const Case& c : cases) {
    pt::ProcessResult r = Run(c.prepare());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(core_test::PathExists(Scratch("out.png"))) << c.name;
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml")) << c.name;
    EXPECT_EQ(core_test::FileBytes(SettingsFolder() + "/Preferences.xml"), preferences) << c.name;
  }
  // A step holding only TestAdd's value in the older one-entry form replays.
  ph::Descriptor older;
  older.put(kTestAddAmountKey, int32_t{40});
  WriteAction(Scratch("step.action"), older);
  EXPECT_EQ(Run(play()).exitCode, 0);
}

// A run that fails after the filter has run and stored its settings (the
// disk is too full for the output) leaves the filter's settings files as
// they were: the values of a run that wrote nothing do not become the
// last-used ones. With room, the same run keeps what the filter stored.
TEST_F(PlughostRun, ARunWhoseOutputCannotBeWrittenLeavesTheSettingsFilesAsTheyWere) {
  WritePreferences(1);
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1), Scratch("in.png"));
  ASSERT_EQ(Run({"--quiet", "run", "TestAdd", Scratch("in.png"), Scratch("first.png")}).exitCode, 0);
  const std::vector<uint8_t> forty = SettingsDocument(40);
  pt::WriteBytes(Scratch("forty.xml"), std::string(forty.begin(), forty.end()));
  const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml");
  const std::string preferences = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  ASSERT_FALSE(lastUsed.empty());
  const std::vector<std::string> args = {"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--settings",
                                         Scratch("forty.xml")};
  // The settings files are smaller than the limit, the image is not.
  const pt::ProcessResult full = pt::RunPlughostWithLimits(args, env, pt::ProcessLimits{1500});
  EXPECT_EQ(full.exitCode, ph::kExitOutput) << full.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_EQ(core_test::FileBytes(SettingsFolder() + "/LastUsed.xml"), lastUsed);
  EXPECT_EQ(core_test::FileBytes(SettingsFolder() + "/Preferences.xml"), preferences);
  ASSERT_EQ(pt::RunPlughostWithLimits(args, env, pt::ProcessLimits{}).exitCode, 0);
  EXPECT_NE(core_test::FileBytes(SettingsFolder() + "/LastUsed.xml"), lastUsed);
}

// A filter that says in its manifest which images it takes (TestAdd: the
// framework's 32767 pixels a side) has larger ones refused before they are
// read: the file here declares 40000 x 10 pixels and holds none.
TEST_F(PlughostRun, ImagesBeyondTheFiltersSizeAreRefusedBeforeTheyAreRead) {
  WritePreferences(1);
  pt::WriteBytes(Scratch("wide.png"), pt::HeaderOnlyImage(ph::FileFormat::PNG, 40000, 10));
  pt::ProcessResult r = Run({"run", "TestAdd", Scratch("wide.png"), Scratch("out.png")});
  EXPECT_EQ(r.exitCode, ph::kExitModeRefused) << r.err;
  EXPECT_NE(r.err.find("the plug-in 'TestAdd' takes images of at most 32767 x 32767 pixels; '" + Scratch("wide.png") +
                       "' is 40000 x 10 pixels (nothing was read)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

// A relative XDG_DATA_HOME is no data folder (the XDG rules say to ignore
// it): the settings live in ~/.local/share, as without the variable.
TEST_F(PlughostRun, ARelativeDataFolderIsIgnored) {
  WritePreferences(1);
  const std::string home = Scratch("home");
  const std::string settings = home + "/.local/share/Tarvello/ZP/5.0/Settings";
  ASSERT_EQ(g_mkdir_with_parents(settings.c_str(), 0700), 0);
  pt::WriteBytes(settings + "/Preferences.xml", core_test::FileBytes(SettingsFolder() + "/Preferences.xml"));
  ph::WriteImage(*pt::MakeTestDocument(ph::ColorMode::RGB, 8, 40, 30, false, 1), Scratch("in.png"));
  pt::ProcessResult r =
      Run({"run", "TestAdd", Scratch("in.png"), Scratch("out.png"), "--quiet"},
          {{"XDG_DATA_HOME", "relative-data"}, {"HOME", home}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(core_test::PathExists(settings + "/LastUsed.xml"));
  EXPECT_FALSE(core_test::PathExists("relative-data"));
}

}  // namespace
