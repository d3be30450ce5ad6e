// Whole runs of the Lustrova bundle through plughost on the portrait
// fixture: RGB at 8 and 16 bits with every built-in preset, with and without
// a selection; the automatic skin mask of the portrait; sharpness outside
// the mask; the mask written as transparency; the settings files a run
// leaves; plughost's preset list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "ActionFile.h"
#include "Document.h"
#include "ImageFile.h"
#include "LVApplication.h"
#include "LVSkinToneMask.h"
#include "SettingsDocuments.h"
#include "TestSupport.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/PresetFile.h"
#include "core/TextUtils.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/FakeImageProvider.h"
#include "core/tests/ProductRunTestSupport.h"
#include "engine/ImageLVFilter.h"
#include "ui/Translator.h"

TARVELLO_USING_NS

namespace {

namespace ph = plughost;
namespace pt = plughost::test;

using core_test::AcceptLicence;

std::unique_ptr<ph::Document> Portrait() { return ph::ReadImage(LUSTROVA_TEST_DATA "/astronaut.png"); }

// A rectangle of the portrait, marked by hand.
struct Area {
  const char* name;
  int x0, y0, x1, y1;
};

// Skin of the face, and what must stay out of the skin mask.
const Area kSkin[] = {{"forehead", 210, 72, 240, 84}, {"cheek", 245, 112, 262, 128}, {"upper lip", 215, 130, 235, 140}};
const Area kNotSkin[] = {{"left iris", 200, 99, 206, 104}, {"right iris", 244, 100, 250, 105},
                         {"hair", 170, 25, 280, 55},        {"wall", 400, 80, 450, 130},
                         {"flag", 20, 10, 60, 60},          {"helmet", 380, 300, 470, 340}};

double Mean(const std::vector<uint8_t>& plane, int w, const Area& a) {
  double sum = 0;
  for (int y = a.y0; y < a.y1; ++y) {
    for (int x = a.x0; x < a.x1; ++x) sum += plane[static_cast<size_t>(y) * w + x];
  }
  return sum / ((a.x1 - a.x0) * (a.y1 - a.y0));
}

// The skin mask of the portrait as a tile run builds it from the automatic
// values (feathering 0, full opacity and fuzziness, as "Default" leaves
// them).
std::vector<uint8_t> AutomaticMask(const ph::Document& portrait) {
  const ph::Layer& l = portrait.layer(0);
  const int w = portrait.width(), h = portrait.height();
  FakeApplication application;
  auto* product = new CLVApplication(&application);
  application.SetFunction(product);
  product->InitFilterParams();
  product->InitPrefParams();
  application.SetImageDataProvider(
      new FakeImageProvider(w, h, false, [&l](int x, int y, int c) { return static_cast<int>(l.sample(c, x, y)); }));
  product->OnLoadApplication();
  CImageLVFilter filter;
  filter.SetValueProvider(&application);
  CValueDataList values;
  for (CValue& v : application.GetSession()->GetCurrent()->GetValues()) values.Add(v);
  CImageZPBaseFilter::FilterRecords records;
  filter.CreateFilterParams(nullptr, &records, &values);
  std::vector<uint8_t> planes(static_cast<size_t>(w) * h * 3);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) planes[(static_cast<size_t>(c) * h + y) * w + x] = static_cast<uint8_t>(l.sample(c, x, y));
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
  ComputeColorRangeMask(records.data(), records.size(), planes.data(), kColorSequencePlanar, false, w, h,
                        records[0].maskOpacity, mask.data());
  return mask;
}

class LustrovaRun : public core_test::ProductRunTest {
 protected:
  // A settings document with the given values on top of the defaults.
  std::string WriteSettings(const std::string& name, std::initializer_list<std::pair<long, int>> values) {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    CValueList* current = application.GetSession()->GetCurrent();
    for (const auto& [key, value] : values) current->GetByKey(key)->SetInt(value);
    CValueDataList all;
    all.FillFrom(current);
    CPreset preset(&application, L"Test", L"Tests", L"", &all);
    std::wstring text;
    preset.ToXML(text, current, VB_DescriptorSettings);
    pt::WriteBytes(Scratch(name), WideToUtf8(text));
    return Scratch(name);
  }
};

// ---------------------------------------------------- depths and presets

class LustrovaPresets : public LustrovaRun, public testing::WithParamInterface<std::tuple<int, bool, int>> {};

TEST_P(LustrovaPresets, EveryPresetSmoothsSkinInTheSelectionAndNothingElse) {
  const auto& [depth, withSelection, preset] = GetParam();
  AcceptLicence();
  const std::vector<std::string> names = PresetNames();
  ASSERT_EQ(names.size(), 8u);
  auto in = ph::ConvertDocument(*Portrait(), ph::ColorMode::RGB, depth);
  ph::WriteImage(*in, Scratch("in.tif"));
  const int32_t w = in->width(), h = in->height();
  std::vector<std::string> extra = {"--preset", names[static_cast<size_t>(preset)]};
  std::vector<uint8_t> sel(static_cast<size_t>(w) * h, 255);
  if (withSelection) sel = pt::SelectForRun(w, h, Scratch("mask.png"), extra);
  RunProduct(Scratch("in.tif"), Scratch("out.tif"), extra);
  auto out = ph::ReadImage(Scratch("out.tif"));
  ASSERT_EQ(out->mode(), ph::ColorMode::RGB);
  ASSERT_EQ(out->depth(), depth);
  ASSERT_EQ(out->width(), w);
  ASSERT_EQ(out->height(), h);
  const ph::Layer& a = in->layer(0);
  const ph::Layer& b = out->layer(0);
  size_t changedOutside = 0, skinSelected = 0, skinChanged = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool inside = sel[static_cast<size_t>(y) * w + x] != 0;
      bool differs = false;
      for (int p = 0; p < 3; ++p) differs = differs || a.sample(p, x, y) != b.sample(p, x, y);
      if (!inside) {
        changedOutside += differs;
        continue;
      }
      // The face below the eyes and above the chin.
      if (x >= 190 && x < 262 && y >= 110 && y < 160) {
        ++skinSelected;
        skinChanged += differs;
      }
    }
  EXPECT_EQ(changedOutside, 0u) << "pixels outside the selection changed";
  ASSERT_GT(skinSelected, 0u);
  EXPECT_GT(skinChanged, skinSelected / 2) << skinChanged << " of " << skinSelected << " skin pixels changed";
}

INSTANTIATE_TEST_SUITE_P(DepthsSelectionsAndPresets, LustrovaPresets,
                         testing::Combine(testing::Values(8, 16), testing::Bool(), testing::Range(0, 8)),
                         [](const testing::TestParamInfo<std::tuple<int, bool, int>>& info) {
                           return "Rgb" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Selection" : "Whole") + "Preset" +
                                  std::to_string(std::get<2>(info.param) + 1);
                         });

// Lab images are filtered as RGB (converted on the way in and out): the skin
// is smoothed as in an RGB run, and the rest keeps its colour up to the
// rounding of the conversion. A grey image has no colour to find skin by:
// its mask is empty, so with the mask on (as every preset has it) the image
// comes back as it was, and with the mask off all of it is smoothed.
struct OtherModeCase {
  const char* name;
  ph::ColorMode mode;
  int depth;
  int maskOn;
  // Whether the skin is smoothed; otherwise no sample of the image changes
  // by more than largestChange.
  bool smoothsSkin;
  // Out of the skin: the largest change of a sample, and the share of
  // pixels that may change by more than one 8-bit level.
  uint32_t largestChange;
  double changedShare;
};
// 16-bit samples out of the mask pass through the engine's colour
// conversion, which rounds them by up to 16 (of 65535).
const OtherModeCase kOtherModes[] = {
    {"lab8", ph::ColorMode::Lab, 8, 1, true, 255, 0.01},
    {"lab16", ph::ColorMode::Lab, 16, 1, true, 65535, 0.01},
    {"grey8", ph::ColorMode::Grey, 8, 1, false, 0, 0},
    {"grey16", ph::ColorMode::Grey, 16, 1, false, 16, 0},
    {"grey8 mask off", ph::ColorMode::Grey, 8, 0, true, 255, 1},
    {"grey16 mask off", ph::ColorMode::Grey, 16, 0, true, 65535, 1},
};

TEST_F(LustrovaRun, GreyAndLabImagesAreFilteredInTheirOwnMode) {
  AcceptLicence();
  const std::vector<uint8_t> mask = AutomaticMask(*Portrait());
  for (const OtherModeCase& c : kOtherModes) {
    SCOPED_TRACE(c.name);
    auto in = ph::ConvertDocument(*Portrait(), c.mode, c.depth);
    ph::WriteImage(*in, Scratch("in.tif"));
    RunProduct(Scratch("in.tif"), Scratch("out.tif"),
               {"--overwrite", "--settings", WriteSettings("mode.xml", {{'lvMk', c.maskOn}})});
    auto out = ph::ReadImage(Scratch("out.tif"));
    ASSERT_EQ(out->mode(), c.mode);
    ASSERT_EQ(out->depth(), c.depth);
    const ph::Layer& a = in->layer(0);
    const ph::Layer& b = out->layer(0);
    const int planes = c.mode == ph::ColorMode::Grey ? 1 : 3;
    const uint32_t level = c.depth == 16 ? 257 : 1;
    const int32_t w = in->width(), h = in->height();
    size_t skin = 0, skinChanged = 0, other = 0, otherChanged = 0;
    uint32_t largest = 0, largestAnywhere = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint32_t change = 0;
        for (int p = 0; p < planes; ++p)
          change = std::max<uint32_t>(change, static_cast<uint32_t>(std::abs(static_cast<int>(a.sample(p, x, y)) -
                                                                              static_cast<int>(b.sample(p, x, y)))));
        largestAnywhere = std::max(largestAnywhere, change);
        const uint8_t m = mask[static_cast<size_t>(y) * w + x];
        if (m > 200) {
          ++skin;
          skinChanged += change > 0;
        } else if (m == 0) {
          ++other;
          otherChanged += change > level;
          largest = std::max(largest, change);
        }
      }
    ASSERT_GT(skin, 10000u);
    ASSERT_GT(other, 10000u);
    if (c.smoothsSkin) {
      EXPECT_GT(skinChanged, skin / 2) << skinChanged << " of " << skin << " skin pixels changed";
    } else {
      EXPECT_LE(largestAnywhere, c.largestChange);
    }
    EXPECT_LE(largest, c.largestChange);
    EXPECT_LE(static_cast<double>(otherChanged), c.changedShare * static_cast<double>(other))
        << otherChanged << " of " << other << " pixels out of the skin changed";
  }
}

// ------------------------------------------------ the automatic skin mask

TEST(LustrovaPortrait, TheAutomaticMaskWeighsTheFaceAboveEyesHairAndBackground) {
  auto portrait = Portrait();
  const int w = portrait->width();
  const std::vector<uint8_t> mask = AutomaticMask(*portrait);
  double skin = 1e9;
  for (const Area& a : kSkin) {
    const double m = Mean(mask, w, a);
    std::printf("mask %-10s %5.1f\n", a.name, m);
    skin = std::min(skin, m);
  }
  EXPECT_GE(skin, 180.0);
  for (const Area& a : kNotSkin) {
    const double m = Mean(mask, w, a);
    std::printf("mask %-10s %5.1f\n", a.name, m);
    EXPECT_LE(m, skin - 20.0) << a.name;
  }
}

// Where the mask leaves the image out, the strongest smoothing keeps every
// edge: the pixels there are the original ones.
TEST_F(LustrovaRun, EdgesOutsideTheMaskKeepTheirSharpness) {
  AcceptLicence();
  auto portrait = Portrait();
  ph::WriteImage(*portrait, Scratch("in.png"));
  RunProduct(Scratch("in.png"), Scratch("out.png"), {"--preset", "Smoothing: High"});
  auto out = ph::ReadImage(Scratch("out.png"));
  const std::vector<uint8_t> mask = AutomaticMask(*portrait);
  const std::vector<double> g0 = core_test::GradientMagnitude(portrait->layer(0));
  const std::vector<double> g1 = core_test::GradientMagnitude(out->layer(0));
  const int32_t w = portrait->width(), h = portrait->height();
  std::vector<double> sorted = g0;
  std::sort(sorted.begin(), sorted.end());
  const double strong = sorted[sorted.size() * 9 / 10];
  size_t edges = 0, kept = 0, skin = 0, skinSoftened = 0;
  for (int32_t y = 2; y + 2 < h; ++y)
    for (int32_t x = 2; x + 2 < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      // Out of the mask all around (the neighbours' pixels feed the gradient).
      bool out = true;
      for (int dy = -2; dy <= 2 && out; ++dy)
        for (int dx = -2; dx <= 2 && out; ++dx) out = mask[i + dy * w + dx] < 32;
      if (out && g0[i] >= strong) {
        ++edges;
        kept += g1[i] >= 0.95 * g0[i];
      }
      if (mask[i] > 200 && g0[i] > 4 && g0[i] < strong) {
        ++skin;
        skinSoftened += g1[i] < g0[i];
      }
    }
  ASSERT_GT(edges, 500u);
  std::printf("edges out of the mask: %zu, kept %zu; textured skin %zu, softened %zu\n", edges, kept, skin,
              skinSoftened);
  EXPECT_EQ(kept, edges);
  // Inside the mask fine texture is smoothed.
  ASSERT_GT(skin, 500u);
  EXPECT_GT(skinSoftened, skin * 6 / 10);
}

// --------------------------------------------------- mask as transparency

TEST_F(LustrovaRun, TheMaskBecomesTheLayersTransparencyWhenAskedFor) {
  AcceptLicence();
  auto portrait = Portrait();
  portrait->layer(0).setTransparency(true);
  ph::WriteImage(*portrait, Scratch("in.tif"));
  const std::string settings = WriteSettings("mask.xml", {{'lvMt', 1}});
  RunProduct(Scratch("in.tif"), Scratch("masked.tif"), {"--settings", settings});
  auto out = ph::ReadImage(Scratch("masked.tif"));
  ASSERT_TRUE(out->layer(0).hasTransparency());
  const int w = out->width(), h = out->height();
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(out->layer(0).sample(3, x, y));
  // The written transparency is the automatic mask itself.
  EXPECT_EQ(alpha, AutomaticMask(*Portrait()));
  // Without the conversion the layer stays opaque.
  RunProduct(Scratch("in.tif"), Scratch("opaque.tif"), {"--settings", WriteSettings("plain.xml", {{'lvMt', 0}})});
  auto opaque = ph::ReadImage(Scratch("opaque.tif"));
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) ASSERT_EQ(opaque->layer(0).sample(3, x, y), 255u) << x << "," << y;
}

// ----------------------------------------------------------- the files

TEST_F(LustrovaRun, ImagesBeyondTheFrameworksSizeAreRefusedBeforeTheyAreRead) {
  ExpectImagesBeyondTheFrameworkRefusedUnread();
}

TEST_F(LustrovaRun, ARunLeavesThePreferencesAndTheLastUsedSettings) {
  AcceptLicence();
  ph::WriteImage(*Portrait(), Scratch("in.png"));
  RunProduct(Scratch("in.png"), Scratch("out.png"), {"--preset", "Smoothing: Medium"});

  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  const std::string prefs = core_test::FileBytes(SettingsFolder() + "/Preferences.xml");
  ASSERT_NO_FATAL_FAILURE(ExpectEveryPreferenceStoredAtItsDefault(application, prefs));
  ASSERT_EQ(application.GetPreferences()->GetValues().size(), 32u);
  EXPECT_EQ(prefs.find("xmlns:zps=\"http://ns.tarvello.com/LV/2.0/prefs/\"") == std::string::npos, false);

  // The last-used document: the level-2 values the last-used kind takes,
  // and the preset identifier.
  const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml");
  ASSERT_FALSE(lastUsed.empty());
  EXPECT_NE(lastUsed.find("xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\""), std::string::npos);
  CPreset document(&application);
  ASSERT_TRUE(CPresetFile().LoadPreset(&document, true));
  for (CValue& v : application.GetSession()->GetCurrent()->GetValues()) {
    const long key = v.GetValueKey();
    const bool kept = key == 'stvS' || (v.GetValueLevel() == 2 && v.CheckValueBehaviour(VB_LastUsedDocument));
    EXPECT_EQ(document.GetByKey(key) != nullptr, kept) << key;
  }
  EXPECT_EQ(document.GetByKey('lvMr'), nullptr);
  EXPECT_EQ(document.GetId(), static_cast<long>('setC'));
  EXPECT_EQ(document.GetByKey('stvP')->GetInt(), 18);
  // The mask holds the automatic values of the portrait.
  EXPECT_EQ(document.GetByKey('lvMn')->GetInt(), 1);
  FakeApplication measuring;
  auto* product = new CLVApplication(&measuring);
  measuring.SetFunction(product);
  const auto portrait = Portrait();
  const ph::Layer& l = portrait->layer(0);
  measuring.SetImageDataProvider(new FakeImageProvider(portrait->width(), portrait->height(), false,
                                                       [&l](int x, int y, int c) { return static_cast<int>(l.sample(c, x, y)); }));
  product->CalcDefaultMask();
  EXPECT_EQ(document.GetByKey('lvSh')->GetInt(), product->GetAutoH());
  EXPECT_EQ(document.GetByKey('lvSr')->GetInt(), product->GetAutoR());
  EXPECT_EQ(document.GetByKey('lvHw')->GetInt(), product->GetAutoHW());
}

TEST_F(LustrovaRun, WithoutAnAcceptedLicenceASilentRunChangesNothing) {
  ph::WriteImage(*Portrait(), Scratch("in.png"));
  const pt::ProcessResult r = Run({"--quiet", "run", "Lustrova", Scratch("in.png"), Scratch("out.png")});
  EXPECT_EQ(r.exitCode, 8) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

// Lustrova builds the framework without a namespace, Zephyra inside its
// own: both loaded into one host process keep to their own code. A two-step
// action (noise reduction, then portrait) gives what the two runs give one
// after the other in processes of their own.
TEST_F(LustrovaRun, ZephyraAndLustrovaShareOneHostProcess) {
  AcceptLicence();
  // Zephyra's accepted licence agreement ('prLa' = 1) in its own folder.
  const std::string zephyra = m_DataFolder + "/Tarvello/ZP/5.0/Settings";
  g_mkdir_with_parents(zephyra.c_str(), 0700);
  pt::WriteBytes(zephyra + "/Preferences.xml",
                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
                 "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/ZP/5.0/prefs/\">\r\n"
                 "<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1886538849>\r\n"
                 "</rdf:Document></rdf:RDF>");
  ph::WriteImage(*Portrait(), Scratch("in.png"));
  const pt::ProcessResult first = Run({"--quiet", "run", "Zephyra", Scratch("in.png"), Scratch("clean.png")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  RunProduct(Scratch("clean.png"), Scratch("apart.png"));

  ph::ActionFile action;
  for (const auto& [event, plugin] : {std::pair<std::string, std::string>{"20aaaca7-3fdf-4855-9bfe-93aa9e773cc0", "Zephyra"},
                                      {"df04cbe7-7dc2-436c-b010-4d0d39758adf", "Lustrova"}}) {
    ph::ActionStep step;
    step.event = event;
    step.plugin = plugin;
    action.steps.push_back(step);
  }
  ph::WriteActionFile(Scratch("both.action"), action);
  const pt::ProcessResult both = Run({"--quiet", "play", Scratch("both.action"), Scratch("in.png"), Scratch("together.png")});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(FirstImageDifference(Scratch("together.png"), Scratch("apart.png")), "");
}

TEST_F(LustrovaRun, PlughostListsTheBuiltInPresetsInTableOrder) {
  const pt::ProcessResult r = Run({"presets", "Lustrova"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Generic Presets:\n", 0), 0u) << r.out;
  size_t from = 0;
  for (const std::string& name : PresetNames()) {
    const size_t at = r.out.find("  " + name + " ", from);
    ASSERT_NE(at, std::string::npos) << name << " missing or out of order in\n" << r.out;
    from = at + name.size();
  }
}

// ------------------------------------------ settings that are not Lustrova's

// A preset saved in Lustrova's dialog is refused by the other filters, and runs
// by name in Lustrova as its file does.
TEST_F(LustrovaRun, ALustrovaPresetIsRefusedByTheOtherFiltersAndRunsByName) {
  AcceptLicence();
  ExpectASavedPresetRefusedElsewhereAndRunByName(1);
}

}  // namespace
