// Whole runs of the Zephyra bundle through plughost: every image mode with
// and without a selection and with every built-in preset, noise removal on
// a real photograph, the settings files a run leaves, a recorded dialog run
// replayed on another image, and plughost's preset options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Descriptor.h"
#include "ImageFile.h"
#include "OtherClientWindow.h"
#include "SettingsDocuments.h"
#include "TestSupport.h"
#include "ZPApplication.h"
#include "ZephyraLicenceSupport.h"
#include "core/HostSuites.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/PresetFile.h"
#include "core/TextUtils.h"
#include "core/tests/DialogRunTestSupport.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "core/tests/ProductRunTestSupport.h"
#include "engine/ColorTables.h"
#include "ui/Translator.h"

TARVELLO_USING_NS

namespace {

namespace ph = plughost;
namespace pt = plughost::test;
using zephyra_test::AcceptLicence;

constexpr const char* kZephyraEvent = "20aaaca7-3fdf-4855-9bfe-93aa9e773cc0";

// The clean photograph of the fixture (8-bit RGB).
std::unique_ptr<ph::Document> CleanPhoto() { return ph::ReadImage(ZEPHYRA_TEST_DATA "/building-crop.png"); }

// The photograph with Gaussian noise of the given sigma (on 0..255) added
// to every sample, the same noise on every run.
std::unique_ptr<ph::Document> Noisy(const ph::Document& clean, double sigma, uint32_t seed = 7) {
  auto noisy = clean.clone();
  ph::Layer& l = noisy->layer(0);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int p = 0; p < l.colorPlanes(); ++p)
    for (int32_t y = 0; y < l.height(); ++y)
      for (int32_t x = 0; x < l.width(); ++x) {
        const long v = std::lround(l.sample(p, x, y) + noise(rng));
        l.setSample(p, x, y, static_cast<uint32_t>(std::clamp(v, 0L, 255L)));
      }
  return noisy;
}

double Psnr(const ph::Layer& a, const ph::Layer& b) {
  double sum = 0;
  size_t n = 0;
  for (int p = 0; p < a.colorPlanes(); ++p)
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x) {
        const double d = static_cast<double>(a.sample(p, x, y)) - b.sample(p, x, y);
        sum += d * d;
        ++n;
      }
  const double mse = sum / n;
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::string Utf8(const wchar_t* text) { return WideToUtf8(text); }

// Each test has a settings folder of its own (the one plughost's plug-in
// reads and writes) and a scratch folder for images.
class ZephyraRun : public core_test::ProductRunTest {
 protected:
  // The clean photograph, with Gaussian noise of sigma 10, and Zephyra's
  // result at the default settings (a first run: no last-used values).
  std::tuple<std::unique_ptr<ph::Document>, std::unique_ptr<ph::Document>, std::unique_ptr<ph::Document>>
  FilterNoisyPhoto() {
    AcceptLicence();
    auto clean = CleanPhoto();
    auto noisy = Noisy(*clean, 10);
    ph::WriteImage(*noisy, Scratch("noisy.png"));
    RunProduct(Scratch("noisy.png"), Scratch("out.png"));
    return {std::move(clean), std::move(noisy), ph::ReadImage(Scratch("out.png"))};
  }
};

// ------------------------------------------------------------ every mode

struct ModeCase {
  ph::ColorMode mode;
  int depth;
  bool selection;
};

std::string ModeCaseName(const ModeCase& c) {
  return std::string(c.mode == ph::ColorMode::RGB ? "Rgb" : c.mode == ph::ColorMode::Grey ? "Grey" : "Lab") +
         std::to_string(c.depth) + (c.selection ? "Selection" : "Whole");
}

class ZephyraModes : public ZephyraRun, public testing::WithParamInterface<std::tuple<ModeCase, int>> {};

TEST_P(ZephyraModes, EveryPresetFiltersTheSelectionAndNothingElse) {
  const auto& [c, preset] = GetParam();
  AcceptLicence();
  const std::vector<std::string> names = PresetNames();
  ASSERT_EQ(names.size(), 14u);
  auto in = ph::ConvertDocument(*Noisy(*CleanPhoto(), 12), c.mode, c.depth);
  ph::WriteImage(*in, Scratch("in.tif"));
  const int32_t w = in->width(), h = in->height();
  std::vector<std::string> extra = {"--preset", names[static_cast<size_t>(preset)]};
  std::vector<uint8_t> sel(static_cast<size_t>(w) * h, 255);
  if (c.selection) sel = pt::SelectForRun(w, h, Scratch("mask.png"), extra);
  RunProduct(Scratch("in.tif"), Scratch("out.tif"), extra);

  auto out = ph::ReadImage(Scratch("out.tif"));
  ASSERT_EQ(out->mode(), c.mode);
  ASSERT_EQ(out->depth(), c.depth);
  ASSERT_EQ(out->width(), w);
  ASSERT_EQ(out->height(), h);
  const ph::Layer& a = in->layer(0);
  const ph::Layer& b = out->layer(0);
  size_t selected = 0, changed = 0, changedOutside = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool inside = sel[static_cast<size_t>(y) * w + x] != 0;
      for (int p = 0; p < a.colorPlanes(); ++p) {
        const bool differs = a.sample(p, x, y) != b.sample(p, x, y);
        if (inside) {
          ++selected;
          changed += differs;
        } else {
          changedOutside += differs;
        }
      }
    }
  EXPECT_EQ(changedOutside, 0u) << "samples outside the selection changed";
  // The noise is removed: most selected samples move.
  EXPECT_GT(changed, selected / 4) << changed << " of " << selected << " selected samples changed";
}

INSTANTIATE_TEST_SUITE_P(
    AllModesAndPresets, ZephyraModes,
    testing::Combine(testing::Values(ModeCase{ph::ColorMode::RGB, 8, false}, ModeCase{ph::ColorMode::RGB, 8, true},
                                     ModeCase{ph::ColorMode::RGB, 16, false}, ModeCase{ph::ColorMode::RGB, 16, true},
                                     ModeCase{ph::ColorMode::Grey, 8, false}, ModeCase{ph::ColorMode::Grey, 8, true},
                                     ModeCase{ph::ColorMode::Grey, 16, false}, ModeCase{ph::ColorMode::Grey, 16, true},
                                     ModeCase{ph::ColorMode::Lab, 8, false}, ModeCase{ph::ColorMode::Lab, 8, true},
                                     ModeCase{ph::ColorMode::Lab, 16, false}, ModeCase{ph::ColorMode::Lab, 16, true}),
                     testing::Range(0, 14)),
    [](const testing::TestParamInfo<std::tuple<ModeCase, int>>& info) {
      return ModeCaseName(std::get<0>(info.param)) + "Preset" + std::to_string(std::get<1>(info.param) + 1);
    });

// ------------------------------------------------------- noise and edges

TEST_F(ZephyraRun, DefaultSettingsRemoveGaussianNoiseFromAPhotograph) {
  auto [clean, noisy, out] = FilterNoisyPhoto();
  const double before = Psnr(noisy->layer(0), clean->layer(0));
  const double after = Psnr(out->layer(0), clean->layer(0));
  RecordProperty("psnr_noisy_db", std::to_string(before));
  RecordProperty("psnr_filtered_db", std::to_string(after));
  std::printf("PSNR against the clean photograph: noisy %.2f dB, filtered %.2f dB, gain %.2f dB\n", before, after,
              after - before);
  EXPECT_GE(after - before, 2.0);
}

TEST_F(ZephyraRun, EdgesStayWhereTheyWere) {
  auto [clean, noisy, out] = FilterNoisyPhoto();
  const int32_t w = clean->width(), h = clean->height();
  const std::vector<double> g0 = core_test::GradientMagnitude(clean->layer(0));
  const std::vector<double> g1 = core_test::GradientMagnitude(out->layer(0));
  // The strongest 3 % of the clean photograph's edges.
  std::vector<double> sorted = g0;
  std::sort(sorted.begin(), sorted.end());
  const double strong = sorted[sorted.size() * 97 / 100];
  size_t edges = 0, kept = 0;
  double cleanSum = 0, outSum = 0;
  // Summed filtered edge strength at the clean edges, the filtered image
  // shifted by up to two pixels: a moved edge peaks away from (0, 0).
  double shifted[5][5] = {};
  for (int32_t y = 3; y + 3 < h; ++y)
    for (int32_t x = 3; x + 3 < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (g0[i] < strong) continue;
      ++edges;
      cleanSum += g0[i];
      outSum += g1[i];
      if (g1[i] >= 0.5 * g0[i]) ++kept;
      for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) shifted[dy + 2][dx + 2] += g1[static_cast<size_t>(y + dy) * w + x + dx];
    }
  ASSERT_GT(edges, 500u);
  std::printf("strong edges: %zu, kept %zu, edge strength %.2f\n", edges, kept, outSum / cleanSum);
  EXPECT_GE(kept, edges * 9 / 10);
  EXPECT_GE(outSum / cleanSum, 0.8);
  for (int dy = 0; dy < 5; ++dy)
    for (int dx = 0; dx < 5; ++dx)
      if (dx != 2 || dy != 2) {
        EXPECT_LT(shifted[dy][dx], shifted[2][2]) << "shift " << dx - 2 << ", " << dy - 2;
      }
}

// ----------------------------------------------------------- the files

TEST_F(ZephyraRun, ImagesBeyondTheFrameworksSizeAreRefusedBeforeTheyAreRead) {
  ExpectImagesBeyondTheFrameworkRefusedUnread();
}

TEST_F(ZephyraRun, ARunLeavesThePreferencesAndTheLastUsedSettings) {
  AcceptLicence();
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  RunProduct(Scratch("in.png"), Scratch("landscape.png"), {"--preset", "Landscape"});

  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));

  // Every preference, at its table default but for the accepted agreement
  // and the finished preset import.
  const std::string prefs = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  ASSERT_NO_FATAL_FAILURE(ExpectEveryPreferenceStoredAtItsDefault(application, prefs));
  EXPECT_NE(prefs.find("<zps:PresetLocation>"), std::string::npos);

  // The last-used document: every level-2 value but the output values
  // (they belong to one run) and the preset identifier, no group heading,
  // no name.
  const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml");
  ASSERT_FALSE(lastUsed.empty());
  EXPECT_EQ(ph::SettingsDocumentField(lastUsed, "Name"), "");
  CPreset document(&application);
  ASSERT_TRUE(CPresetFile().LoadPreset(&document, true));
  for (CValue& v : application.GetSession()->GetCurrent()->GetValues()) {
    const long key = v.GetValueKey();
    if ((v.GetValueLevel() == 2 && v.GetValueParentKey() != 7) || key == 'stvS') {
      EXPECT_NE(document.GetByKey(key), nullptr) << key;
    } else {
      EXPECT_EQ(document.GetByKey(key), nullptr) << key;
    }
  }
  // The preset identifier is the document's identifier (its value block
  // holds it too, beyond the value's 0..40 range).
  EXPECT_EQ(document.GetId(), static_cast<long>('setB'));
  EXPECT_NE(lastUsed.find("<zps:VM_" + std::to_string(ValueKeyToInt32('stvS')) + ">\r\n<rdf:Seq>\r\n<rdf:_1>-1," +
                          std::to_string(static_cast<int>('setB')) + "<"),
            std::string::npos)
      << lastUsed;
  EXPECT_EQ(document.GetByKey('st4J')->GetInt(), -10);
  EXPECT_EQ(document.GetByKey('stvA')->GetInt(), 3);

  // The next run without a preset starts from those settings.
  RunProduct(Scratch("in.png"), Scratch("again.png"));
  EXPECT_EQ(FirstImageDifference(Scratch("again.png"), Scratch("landscape.png")), "");
}

TEST_F(ZephyraRun, WithoutAnAcceptedLicenceASilentRunChangesNothing) {
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  const pt::ProcessResult r = Run({"--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("out.png")});
  EXPECT_EQ(r.exitCode, 8) << r.err;
  EXPECT_NE(r.err.find("licence agreement"), std::string::npos) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

// ------------------------------------------------- recording and replay

// The descriptor a dialog run records: the session's values (the Landscape
// preset chosen, then the luminance level raised) as 'pdOu', 'pdRw', 'pdNo'.
ph::Descriptor RecordedDialogRun() {
  return core_test::DialogRunDescriptor([](CPSPluginApplication& application) {
    EXPECT_TRUE(application.GetSession()->SelectPreset('setB'));
    CValueList* current = application.GetSession()->GetCurrent();
    current->GetByKey('stvS')->SetInt(static_cast<int>('setB'));
    current->GetByKey('stvB')->SetInt(5);
  });
}

TEST_F(ZephyraRun, ARecordedDialogRunReplaysSilentlyOnAnotherImage) {
  AcceptLicence();
  const ph::Descriptor recorded = RecordedDialogRun();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded.keyAt(0), static_cast<HostKeyID>('pdOu'));
  EXPECT_EQ(recorded.keyAt(1), static_cast<HostKeyID>('pdRw'));
  EXPECT_EQ(recorded.keyAt(2), static_cast<HostKeyID>('pdNo'));
  pt::WriteOneStepAction(Scratch("look.action"), kZephyraEvent, "Zephyra", recorded);

  // Another image than the one the settings were chosen on.
  auto other = Noisy(*CleanPhoto(), 14, 99);
  ph::WriteImage(*other, Scratch("other.png"));
  const pt::ProcessResult r = Run({"--quiet", "play", Scratch("look.action"), Scratch("other.png"), Scratch("replayed.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The silent run used exactly the recorded settings.
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  CPreset lastUsed(&application);
  ASSERT_TRUE(CPresetFile().LoadPreset(&lastUsed, true));
  EXPECT_EQ(lastUsed.GetByKey('stvB')->GetInt(), 5);
  EXPECT_EQ(lastUsed.GetByKey('st4J')->GetInt(), -10);
  EXPECT_EQ(lastUsed.GetId(), static_cast<long>('setB'));

  // The same settings handed over as a preset file give the same pixels.
  application.LoadPresets(true);
  ASSERT_TRUE(application.GetSession()->SelectPreset('setB'));
  application.GetSession()->GetCurrent()->GetByKey('stvB')->SetInt(5);
  application.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch()));
  CValueDataList values;
  values.FillFrom(application.GetSession()->GetCurrent());
  ASSERT_NE(application.AddPreset(L"My look", L"Mine", L"", &values), nullptr);
  RunProduct(Scratch("other.png"), Scratch("from-file.png"), {"--settings", Scratch("Mine_My look.xml")});
  EXPECT_EQ(FirstImageDifference(Scratch("replayed.png"), Scratch("from-file.png")), "");
  // ... and differ from the defaults.
  RunProduct(Scratch("other.png"), Scratch("defaults.png"), {"--preset", "Full noise reduction"});
  EXPECT_NE(FirstImageDifference(Scratch("replayed.png"), Scratch("defaults.png")), "");
}

// ------------------------------------------------ plughost's preset options

TEST_F(ZephyraRun, ASilentRunWithAPresetRecordsThatPreset) {
  AcceptLicence();
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("a.png"));
  ph::WriteImage(*Noisy(*CleanPhoto(), 12, 5), Scratch("b.png"));
  RunProduct(Scratch("a.png"), Scratch("a-out.png"), {"--preset", "Portrait", "--record", Scratch("portrait.action")});
  // Other settings in between: the replay must not depend on the last-used values.
  RunProduct(Scratch("a.png"), Scratch("a-other.png"), {"--preset", "Landscape"});
  const pt::ProcessResult r =
      Run({"--quiet", "play", Scratch("portrait.action"), Scratch("b.png"), Scratch("b-replayed.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  RunProduct(Scratch("b.png"), Scratch("b-portrait.png"), {"--preset", "Portrait"});
  EXPECT_EQ(FirstImageDifference(Scratch("b-replayed.png"), Scratch("b-portrait.png")), "");
}

TEST_F(ZephyraRun, PlughostListsTheBuiltInPresetsInTableOrder) {
  const pt::ProcessResult r = Run({"presets", "Zephyra"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  application.FillProductPresets(TRANSLATOR::_GenericPresets);
  EXPECT_EQ(r.out.rfind("Generic Presets:\n", 0), 0u) << r.out;
  size_t from = 0;
  for (CPreset& p : *application.GetPresets()) {
    const size_t at = r.out.find("  " + Utf8(p.GetName()) + " ", from);
    ASSERT_NE(at, std::string::npos) << Utf8(p.GetName()) << " missing or out of order in\n" << r.out;
    const size_t lineEnd = r.out.find('\n', at);
    EXPECT_NE(r.out.substr(at, lineEnd - at).find(Utf8(p.GetDescription())), std::string::npos);
    from = lineEnd;
  }
}

TEST_F(ZephyraRun, PresetOptionsThatNameNothingUsableAreRefused) {
  AcceptLicence();
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  pt::WriteBytes(Scratch("not-settings.xml"), "<html>no settings</html>");
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--preset", "Sunset"}, 2, "no preset 'Sunset', built in or saved"},
      {{"--settings", Scratch("missing.xml")}, 3, "no such file"},
      {{"--settings", Scratch("not-settings.xml")}, 3, "is not a settings document"},
      {{"--preset", "Landscape", "--settings", Scratch("missing.xml")}, 2, "cannot be used together"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const pt::ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  }
  // Letter case does not matter in preset names.
  RunProduct(Scratch("in.png"), Scratch("out.png"), {"--preset", "night scene"});
}

// ------------------------------------------ settings that are not Zephyra's

TEST_F(ZephyraRun, AZephyraPresetIsRefusedByTheOtherFilters) {
  AcceptLicence();
  ExpectRefusedByTheOtherFilters(SaveProductPreset(L"Street ISO6400", L"My looks", 2));
}

// The block of one value, as the writers make it.
std::string Block(long key, int value) {
  const std::string k = std::to_string(ValueKeyToInt32(key));
  return "<zps:VM_" + k + ">\r\n<rdf:Seq>\r\n<rdf:_1>-1," + std::to_string(value) + "</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_" +
         k + ">\r\n";
}

const std::string kDocumentStart =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
    "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\">\r\n";
const std::string kDocumentEnd = "</rdf:Document></rdf:RDF>";

// The presets saved in the dialog run by name, and by "Group/Name" where
// two presets share a name, which is refused; a preset file of the
// previous version's form (older value elements, values added since
// missing, a retired one) runs too; plughost presets lists the saved
// presets with their files, leaving out a file of another filter.
TEST_F(ZephyraRun, SavedPresetsRunByNameOrGroupAndName) {
  AcceptLicence();
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  const std::string street = SaveProductPreset(L"Street ISO6400", L"My looks", 2);
  const std::string other = SaveProductPreset(L"Low Light", L"My looks", 1);
  const std::string old = SettingsFolder() + "/Old look.zps";
  pt::WriteBytes(old, kDocumentStart + "<zps:ID>0</zps:ID>\r\n<zps:Name><![CDATA[Old look]]></zps:Name>\r\n"
                          "<zps:V_" + std::to_string(ValueKeyToInt32('stvK')) + ">85</zps:V_" +
                          std::to_string(ValueKeyToInt32('stvK')) + ">\r\n<zps:ColorReduction>95</zps:ColorReduction>\r\n"
                          "<zps:V_" + std::to_string(ValueKeyToInt32('stvB')) + ">3</zps:V_" +
                          std::to_string(ValueKeyToInt32('stvB')) + ">\r\n<zps:V_1937012346>7</zps:V_1937012346>\r\n" +
                          kDocumentEnd);
  // Another filter's preset in the folder is none of Zephyra's.
  pt::WriteBytes(SettingsFolder() + "/Portraits_Soft skin.xml",
                 kDocumentStart + "<zps:Name><![CDATA[Soft skin]]></zps:Name>\r\n" + Block('lvSx', 10) +
                     Block('lvSo', 80) + Block('lvHw', 50) + Block('stvB', 20) + kDocumentEnd);

  // By name, in any letter case, as the file itself.
  RunProduct(Scratch("in.png"), Scratch("by-file.png"), {"--settings", street});
  RunProduct(Scratch("in.png"), Scratch("by-name.png"), {"--preset", "street iso6400"});
  EXPECT_EQ(FirstImageDifference(Scratch("by-name.png"), Scratch("by-file.png")), "");
  RunProduct(Scratch("in.png"), Scratch("old.png"), {"--preset", "Old look"});
  const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml");
  for (const auto& [key, value] : {std::pair{'stvK', 85}, {'stvL', 95}, {'stvB', 3}})
    EXPECT_NE(lastUsed.find(Block(key, value)), std::string::npos) << key << " in\n" << lastUsed;
  RunProduct(Scratch("in.png"), Scratch("old-file.png"), {"--settings", old});

  // A name two presets share, also a built-in one's.
  const std::string second = SaveProductPreset(L"Street ISO6400", L"Archive", 3);
  const std::string landscape = SaveProductPreset(L"Landscape", L"Mine", 4);
  struct Clash {
    const char* name;
    std::vector<std::string> listed;
  } clashes[] = {{"Street ISO6400", {"\"Archive/Street ISO6400\" (" + second + ")", "\"My looks/Street ISO6400\" (" + street + ")"}},
                 {"landscape", {"\"Generic Presets/Landscape\" (built in)", "\"Mine/Landscape\" (" + landscape + ")"}}};
  for (const Clash& c : clashes) {
    const pt::ProcessResult r = Run({"run", "Zephyra", Scratch("in.png"), Scratch("clash.png"), "--preset", c.name});
    EXPECT_EQ(r.exitCode, ph::kExitUsage) << r.err;
    for (const std::string& listed : c.listed) EXPECT_NE(r.err.find(listed), std::string::npos) << listed << " in " << r.err;
    EXPECT_NE(r.err.find("GROUP/NAME"), std::string::npos) << r.err;
    EXPECT_FALSE(core_test::PathExists(Scratch("clash.png")));
  }
  RunProduct(Scratch("in.png"), Scratch("group-name.png"), {"--preset", "My looks/Street ISO6400"});
  EXPECT_EQ(FirstImageDifference(Scratch("group-name.png"), Scratch("by-file.png")), "");
  RunProduct(Scratch("in.png"), Scratch("built-in.png"), {"--preset", "generic presets/landscape"});
  const pt::ProcessResult foreign = Run({"run", "Zephyra", Scratch("in.png"), Scratch("soft.png"), "--preset", "Soft skin"});
  EXPECT_EQ(foreign.exitCode, ph::kExitUsage) << foreign.err;
  EXPECT_NE(foreign.err.find("no preset 'Soft skin'"), std::string::npos) << foreign.err;

  // The list: the built-in presets, then the saved ones by group with
  // their files.
  const pt::ProcessResult list = Run({"presets", "Zephyra"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // Groups as the dialog's tree orders them, the presets without one first.
  std::vector<std::string> order = {"Generic Presets:\n", "  Landscape ", "Saved presets in " + SettingsFolder() + "\n",
                                    "Custom Presets:\n", "  Old look ", "    file: " + old + "\n", "Archive:\n",
                                    "  Street ISO6400 ", "    file: " + second + "\n", "Mine:\n", "  Landscape ",
                                    "    file: " + landscape + "\n", "My looks:\n", "  Low Light ",
                                    "    file: " + other + "\n", "  Street ISO6400 ", "    file: " + street + "\n"};
  size_t from = 0;
  for (const std::string& line : order) {
    const size_t at = list.out.find(line, from);
    ASSERT_NE(at, std::string::npos) << "'" << line << "' missing or out of order in\n" << list.out;
    from = at + line.size();
  }
  EXPECT_EQ(list.out.find("Soft skin"), std::string::npos) << list.out;
}

// plughost show prints a preset's and a recorded step's name, group and
// values as the dialog names them; --raw the values by key.
TEST_F(ZephyraRun, ShowPrintsAPresetsValuesByName) {
  AcceptLicence();
  const std::string street = SaveProductPreset(L"Street ISO6400", L"My looks", 2);  // Night Scene's values
  const pt::ProcessResult r = Run({"show", street});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {": a preset of Zephyra\n", "  name: Street ISO6400\n", "  group: My looks\n",
                           "  Noise Reduction\n    Luminance: 80%\n    Color: 90%\n",
                           "    Very Low Frequency Noise Level: +4\n", "    Edge Smoothening: Auto\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  EXPECT_EQ(r.out.find("VM_"), std::string::npos) << r.out;
  const pt::ProcessResult raw = Run({"show", street, "--raw"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  EXPECT_NE(raw.out.find("'stvK' (VM_" + std::to_string(ValueKeyToInt32('stvK')) + "): -1,80\n"), std::string::npos)
      << raw.out;

  // A recorded step: its preset and values, and where its output goes.
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  RunProduct(Scratch("in.png"), Scratch("out.png"),
             {"--preset", "Landscape", "--new-layer", "--opacity", "40", "--record", Scratch("look.action")});
  const pt::ProcessResult step = Run({"show", Scratch("look.action")});
  ASSERT_EQ(step.exitCode, 0) << step.err;
  for (const char* line : {"step 1: Zephyra", "  chosen preset: Landscape (Generic Presets)\n",
                           "    Output On New Layer: New Layer\n", "    Opacity: 40\n", "    Luminance: 80%\n"})
    EXPECT_NE(step.out.find(line), std::string::npos) << line << " in\n" << step.out;
  EXPECT_NE(Run({"show", Scratch("look.action"), "--raw"}).out.find("'pdRw': data, "), std::string::npos);
}

// Zephyra's dialog shows no output choice: a run that sent its result to a
// new document does not make later runs do the same (an earlier build kept
// the choice in the last-used settings, where it stays unread). A dialog run
// confirmed with OK afterwards filters the image itself: one output.
TEST_F(ZephyraRun, AfterANewDocumentRunADialogRunWritesOneOutput) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "a dialog run needs a display";
  AcceptLicence();
  ph::WriteImage(*Noisy(*CleanPhoto(), 10), Scratch("in.png"));
  RunProduct(Scratch("in.png"), Scratch("sent.png"), {"--new-document"});
  ASSERT_TRUE(core_test::PathExists(Scratch("sent-2.png")));
  const std::string lastUsedPath = SettingsFolder() + "/LastUsed.xml";
  std::string lastUsed = core_test::FileBytes(lastUsedPath);
  const std::string outputTarget = "<zps:VM_" + std::to_string(ValueKeyToInt32('pdOu')) + ">";
  EXPECT_EQ(lastUsed.find(outputTarget), std::string::npos) << lastUsed;
  lastUsed.insert(lastUsed.rfind("</rdf:Document>"), Block('pdOu', 2));
  pt::WriteBytes(lastUsedPath, lastUsed);

  bool shown = false;
  pt::EnvList withDisplay = env;
  withDisplay.emplace_back("DISPLAY", display);
  withDisplay.emplace_back("GDK_CORE_DEVICE_EVENTS", "1");  // takes the Return another client sends
  const pt::ProcessResult r = pt::RunPlughostMeanwhile(
      {"--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("confirmed.png"), "--dialog"}, withDisplay,
      [&](pid_t pid) {
        // Again while plughost runs: the dialog may not have drawn its OK yet.
        shown = pt::PressReturnInWindow(pid, "Zephyra", 60000, [&] { return !pt::HasEnded(pid); });
      });
  EXPECT_TRUE(shown);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("confirmed-2.png")));
  EXPECT_NE(FirstImageDifference(Scratch("confirmed.png"), Scratch("in.png")), "");
}

}  // namespace
