// Whole runs of the Kestrix bundle through plughost: every built-in preset
// on RGB, grey and Lab images at 8 and 16 bits (the looks they promise, the
// pixels a selection leaves out), the grain's strength on a flat image, the
// tone curve's moves and the tone and colour presets' looks, the settings
// files a run leaves, a recorded dialog run replayed silently, the task
// count, and plughost's preset listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Descriptor.h"
#include "ImageFile.h"
#include "KestrixTestSupport.h"
#include "SettingsDocuments.h"
#include "TestSupport.h"
#include "core/PresetFile.h"
#include "core/TextUtils.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "core/tests/ProductRunTestSupport.h"
#include "core/tests/ValueTableTestSupport.h"

namespace {

using namespace kxtest;
namespace ph = plughost;
namespace pt = plughost::test;

constexpr const char* kKestrixEvent = "8db7970f-1a73-4426-b762-89bd34743970";

std::unique_ptr<ph::Document> Photo() { return ph::ReadImage(KESTRIX_TEST_DATA "/leuven-crop.png"); }

std::string Utf8(const wchar_t* text) { return WideToUtf8(text); }

// One built-in preset as the tables hold it: its name and the values that
// tell what it must do to an image.
struct PresetLook {
  std::string name;
  std::string group;
  long id = 0;
  int luma = 0;          // stvK
  bool blackAndWhite = false;
  bool toned = false;    // toning values (or black and white with them)
  bool tone = false;     // a tone-curve value off its default
  bool colour = false;   // a colour value off its default
};

const std::vector<PresetLook>& Looks() {
  static const std::vector<PresetLook> looks = [] {
    KestrixApp k;
    std::vector<PresetLook> out;
    for (CPreset& p : *k.app.GetPresets()) {
      PresetLook l;
      l.name = Utf8(p.GetName());
      l.group = Utf8(p.GetGroupName());
      l.id = p.GetId();
      auto v = [&p](long key) {
        CValueData* d = p.GetByKey(key);
        return d != nullptr ? d->GetInt() : 0;
      };
      l.luma = v('stvK');
      l.blackAndWhite = v('kxFs') == 1;
      l.toned = v('kxTb') != 0 || v('kxTr') != 0 || v('khTb') != 0 || v('khTr') != 0;
      for (long key : {'kxBs', 'kxCs', 'st4X', 'st4W', 'kxBh', 'kxCh', 'kxGp'}) l.tone |= v(key) != 0;
      for (CValueData& d : p.GetValues()) {
        const std::string key = core_test::KeyName(d.GetValueKey());
        const bool colourKey = key.rfind("kxH", 0) == 0 || key.rfind("kxM", 0) == 0 ||
                               (key.rfind("kxB", 0) == 0 && key != "kxBs" && key != "kxBh" && key != "kxBl");
        if (colourKey && d.GetInt() != 0) l.colour = true;
      }
      out.push_back(l);
    }
    return out;
  }();
  return looks;
}

class KestrixRun : public core_test::ProductRunTest {
 protected:
  std::string KestrixSettings() const { return m_DataFolder + "/Tarvello/KX/2.0/Settings"; }

  // Every run may replace the output of an earlier one in the same test.
  void RunKestrix(const std::string& in, const std::string& out, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), "--overwrite");
    RunProduct(in, out, extra);
  }

  // The licence agreement accepted (and the task count chosen), as the
  // agreement step and the preferences panel leave the preferences.
  static void AcceptLicence(int tasks = 0) {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.GetPreferences()->SetPrefParam(kLicenseAcceptedKey, 1);
    application.GetPreferences()->SetPrefParam('prTc', tasks);
    ASSERT_TRUE(application.SavePreferences());
  }

  // A preset file with the values of a built-in preset and some changed.
  std::string SettingsFile(const std::wstring& name, long base, const std::vector<std::pair<long, int>>& changes) {
    KestrixApp k;
    k.Select(base);
    for (auto [key, value] : changes) k.Set(key, value);
    k.app.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch()));
    CValueDataList values = k.Values();
    EXPECT_NE(k.app.AddPreset(name.c_str(), L"Tests", L"", &values), nullptr);
    return Scratch("Tests_" + WideToUtf8(name) + ".xml");
  }

  pt::EnvList env;
};

// ---------------------------------------------------------- every preset

struct ModeCase {
  ph::ColorMode mode;
  int depth;
};

std::string ModeName(const ModeCase& c) {
  return std::string(c.mode == ph::ColorMode::RGB ? "Rgb" : c.mode == ph::ColorMode::Grey ? "Grey" : "Lab") +
         std::to_string(c.depth);
}

class KestrixPresets : public KestrixRun, public testing::WithParamInterface<std::tuple<ModeCase, int>> {};

// Every preset runs on every image mode, changes the selected part as its
// values say and leaves the rest alone: black and white gives grey pixels
// (or pixels of the toning's colour only), grain roughens the image.
TEST_P(KestrixPresets, LooksAsItsNameSaysInsideTheSelectionAndNothingElse) {
  const auto& [c, index] = GetParam();
  AcceptLicence();
  const std::vector<PresetLook>& looks = Looks();
  ASSERT_EQ(looks.size(), 85u);
  const PresetLook& look = looks[static_cast<size_t>(index)];
  auto in = ph::ConvertDocument(*Photo(), c.mode, c.depth);
  ph::WriteImage(*in, Scratch("in.tif"));
  const int32_t w = in->width(), h = in->height();
  std::vector<std::string> extra = {"--preset", look.name};
  // Every other preset runs on a selection.
  const bool selection = index % 2 == 1;
  std::vector<uint8_t> sel(static_cast<size_t>(w) * h, 255);
  if (selection) sel = pt::SelectForRun(w, h, Scratch("mask.png"), extra);
  RunKestrix(Scratch("in.tif"), Scratch("out.tif"), extra);

  auto out = ph::ReadImage(Scratch("out.tif"));
  ASSERT_EQ(out->mode(), c.mode);
  ASSERT_EQ(out->depth(), c.depth);
  ASSERT_EQ(out->width(), w);
  ASSERT_EQ(out->height(), h);
  const ph::Layer& a = in->layer(0);
  const ph::Layer& b = out->layer(0);
  const int unit = c.depth == 16 ? 128 : 1;  // one 8-bit level
  size_t selected = 0, changed = 0, changedOutside = 0, notGrey = 0, fullySelected = 0;
  // The two colour differences of every fully selected pixel (R - G and
  // G - B, or a and b off neutral).
  std::vector<std::pair<int, int>> colours;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t s = sel[static_cast<size_t>(y) * w + x];
      for (int p = 0; p < a.colorPlanes(); ++p) {
        const bool differs = a.sample(p, x, y) != b.sample(p, x, y);
        if (s != 0) {
          ++selected;
          changed += differs;
        } else {
          changedOutside += differs;
        }
      }
      if (s != 255 || a.colorPlanes() != 3) continue;
      ++fullySelected;
      const int s0 = static_cast<int>(b.sample(0, x, y)), s1 = static_cast<int>(b.sample(1, x, y)),
                s2 = static_cast<int>(b.sample(2, x, y));
      const int neutral = c.depth == 16 ? 16384 : 128;
      const std::pair<int, int> colour =
          c.mode == ph::ColorMode::RGB ? std::pair{s0 - s1, s1 - s2} : std::pair{s1 - neutral, s2 - neutral};
      notGrey += std::abs(colour.first) > unit || std::abs(colour.second) > unit;
      colours.push_back(colour);
    }
  EXPECT_EQ(changedOutside, 0u) << "samples outside the selection changed";
  // What the preset can change in this mode: grain and tone everywhere,
  // colour only where there is colour (a preset that only moves some hues
  // may find few of them in the photograph).
  const bool greyImage = c.mode == ph::ColorMode::Grey;
  if (look.luma > 0 || look.tone || (!greyImage && (look.blackAndWhite || look.toned))) {
    EXPECT_GT(changed, selected / 10) << changed << " of " << selected << " selected samples changed";
  } else if (!greyImage && look.colour) {
    EXPECT_GT(changed, 0u);
  }
  if (look.blackAndWhite && !greyImage) {
    if (!look.toned) {
      EXPECT_EQ(notGrey, 0u) << notGrey << " of " << fullySelected << " black-and-white pixels have a colour";
    } else {
      // Toned black and white: every pixel has the toner's hue (both colour
      // differences keep the sign of their mean), however strong.
      double m0 = 0, m1 = 0;
      for (const auto& [d0, d1] : colours) {
        m0 += d0;
        m1 += d1;
      }
      size_t otherHue = 0;
      for (const auto& [d0, d1] : colours)
        otherHue += (d0 * m0 < 0 && std::abs(d0) > unit) || (d1 * m1 < 0 && std::abs(d1) > unit);
      EXPECT_GT(notGrey, fullySelected / 2) << "the toning gave no colour";
      EXPECT_EQ(otherHue, 0u) << otherHue << " of " << fullySelected << " toned pixels have another hue";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllModesAndPresets, KestrixPresets,
    testing::Combine(testing::Values(ModeCase{ph::ColorMode::RGB, 8}, ModeCase{ph::ColorMode::RGB, 16},
                                     ModeCase{ph::ColorMode::Grey, 8}, ModeCase{ph::ColorMode::Grey, 16},
                                     ModeCase{ph::ColorMode::Lab, 8}, ModeCase{ph::ColorMode::Lab, 16}),
                     testing::Range(0, 85)),
    [](const testing::TestParamInfo<std::tuple<ModeCase, int>>& info) {
      return ModeName(std::get<0>(info.param)) + "Preset" + std::to_string(std::get<1>(info.param) + 1);
    });

// ------------------------------------------------------ grain and tone

// The grain's strength on a flat image.
double HighPass(const ph::Layer& l, int plane) {
  return HighPassEnergy(l.width(), l.height(), [&](int x, int y) { return static_cast<double>(l.sample(plane, x, y)); });
}

double Mean(const ph::Layer& l) {
  double sum = 0;
  for (int p = 0; p < l.colorPlanes(); ++p)
    for (int32_t y = 0; y < l.height(); ++y)
      for (int32_t x = 0; x < l.width(); ++x) sum += l.sample(p, x, y);
  return sum / (static_cast<double>(l.colorPlanes()) * l.width() * l.height());
}

double Deviation(const ph::Layer& l) {
  const double m = Mean(l);
  double sum = 0;
  for (int p = 0; p < l.colorPlanes(); ++p)
    for (int32_t y = 0; y < l.height(); ++y)
      for (int32_t x = 0; x < l.width(); ++x) sum += (l.sample(p, x, y) - m) * (l.sample(p, x, y) - m);
  return std::sqrt(sum / (static_cast<double>(l.colorPlanes()) * l.width() * l.height()));
}

std::unique_ptr<ph::Document> FlatGrey(int32_t w, int32_t h, int level) {
  auto doc = std::make_unique<ph::Document>(w, h, ph::ColorMode::RGB, 8);
  ph::Layer& l = doc->addLayer("Background", false);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) l.setSample(p, x, y, static_cast<uint32_t>(level));
  return doc;
}

// On a flat grey image every preset with grain adds texture, and the
// texture grows with the grain amount.
TEST_F(KestrixRun, GrainPresetsAddTextureThatFollowsTheAmount) {
  AcceptLicence();
  ph::WriteImage(*FlatGrey(160, 160, 128), Scratch("flat.png"));
  for (const PresetLook& look : Looks()) {
    if (look.luma == 0 || look.group != "Grain Effects") continue;
    RunKestrix(Scratch("flat.png"), Scratch("out.png"), {"--preset", look.name});
    EXPECT_GT(HighPass(ph::ReadImage(Scratch("out.png"))->layer(0), 1), 3.0) << look.name;
  }
  double previous = 0;
  for (int amount : {10, 30, 50, 70}) {
    const std::string file = SettingsFile(L"Grain " + std::to_wstring(amount), 'seE8', {{'stvK', amount}, {'stvQ', 0}});
    RunKestrix(Scratch("flat.png"), Scratch("out.png"), {"--settings", file});
    const double energy = HighPass(ph::ReadImage(Scratch("out.png"))->layer(0), 1);
    EXPECT_GT(energy, previous * 1.1) << amount;
    previous = energy;
  }
}

// The tone curve's values move the photograph's brightness and contrast
// their way.
TEST_F(KestrixRun, ToneValuesMoveBrightnessAndContrastTheirWay) {
  AcceptLicence();
  ph::WriteImage(*Photo(), Scratch("photo.png"));
  RunKestrix(Scratch("photo.png"), Scratch("plain.png"), {"--preset", "Default/Reset"});
  auto plain = ph::ReadImage(Scratch("plain.png"));
  const double mean = Mean(plain->layer(0)), deviation = Deviation(plain->layer(0));
  struct Case {
    const wchar_t* name;
    std::vector<std::pair<long, int>> values;
    int meanMove;       // -1 darker, +1 lighter, 0 about the same
    int contrastMove;   // -1 flatter, +1 more contrast, 0 either
  };
  const Case cases[] = {
      {L"Brighter midtones", {{'st4X', 60}}, 1, 0},
      {L"Darker midtones", {{'st4X', -60}}, -1, 0},
      {L"More contrast", {{'st4W', 60}}, 0, 1},
      {L"Less contrast", {{'st4W', -60}}, 0, -1},
      {L"Darker shadows", {{'kxBs', -80}}, -1, 0},
      {L"Brighter highlights", {{'kxBh', 80}}, 1, 0},
      {L"Contrast on the luminance only", {{'st4W', 60}, {'kxLt', -100}}, 0, 1},
  };
  for (const Case& c : cases) {
    const std::string file = SettingsFile(c.name, 'setA', c.values);
    RunKestrix(Scratch("photo.png"), Scratch("toned.png"), {"--settings", file});
    auto toned = ph::ReadImage(Scratch("toned.png"));
    const double m = Mean(toned->layer(0)), d = Deviation(toned->layer(0));
    const std::string name = WideToUtf8(c.name);
    if (c.meanMove > 0) {
      EXPECT_GT(m, mean + 2.0) << name;
    } else if (c.meanMove < 0) {
      EXPECT_LT(m, mean - 2.0) << name;
    }
    if (c.contrastMove > 0) {
      EXPECT_GT(d, deviation * 1.05) << name;
    } else if (c.contrastMove < 0) {
      EXPECT_LT(d, deviation * 0.95) << name;
    }
  }
}

// The image without its grain: the mean R, G, B of every 6 x 6 block of an
// RGB layer.
struct Rgb {
  double r, g, b;
};
std::vector<Rgb> BlockMeans(const ph::Layer& l) {
  constexpr int kBlock = 6;
  std::vector<Rgb> blocks;
  for (int32_t y0 = 0; y0 + kBlock <= l.height(); y0 += kBlock)
    for (int32_t x0 = 0; x0 + kBlock <= l.width(); x0 += kBlock) {
      Rgb m{0, 0, 0};
      for (int32_t y = y0; y < y0 + kBlock; ++y)
        for (int32_t x = x0; x < x0 + kBlock; ++x) {
          m.r += l.sample(0, x, y);
          m.g += l.sample(1, x, y);
          m.b += l.sample(2, x, y);
        }
      blocks.push_back({m.r / (kBlock * kBlock), m.g / (kBlock * kBlock), m.b / (kBlock * kBlock)});
    }
  return blocks;
}

// Contrast: the spread of the blocks' luminance.
double Contrast(const std::vector<Rgb>& blocks) {
  double mean = 0, squares = 0;
  for (const Rgb& c : blocks) mean += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  mean /= static_cast<double>(blocks.size());
  for (const Rgb& c : blocks) {
    const double d = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b - mean;
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(blocks.size()));
}

// Colourfulness: the mean spread of the blocks' three channels.
double Colourfulness(const std::vector<Rgb>& blocks) {
  double sum = 0;
  for (const Rgb& c : blocks) sum += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
  return sum / static_cast<double>(blocks.size());
}

// How much one channel (0 red, 1 green, 2 blue) stands out of the other two,
// on average.
double Dominance(const std::vector<Rgb>& blocks, int channel) {
  double sum = 0;
  for (const Rgb& c : blocks) {
    const double v[3] = {c.r, c.g, c.b};
    sum += v[channel] - (v[(channel + 1) % 3] + v[(channel + 2) % 3]) / 2;
  }
  return sum / static_cast<double>(blocks.size());
}

// The built-in presets whose names promise a tone or colour change make it:
// against the photograph filtered with "Default/Reset", the contrast (the
// spread of the luminance), the colourfulness, or how much the faded colour
// stands out move as the name says, measured on 6 x 6 block means so that
// the grain's own texture and colour do not count; the grain effects
// "Darken" and "Lighten" move the mean of a flat grey.
TEST_F(KestrixRun, TonePresetsMoveTheImageAsTheirNamesSay) {
  AcceptLicence();
  ph::WriteImage(*Photo(), Scratch("photo.png"));
  RunKestrix(Scratch("photo.png"), Scratch("plain.png"), {"--preset", "Default/Reset"});
  const std::vector<Rgb> plain = BlockMeans(ph::ReadImage(Scratch("plain.png"))->layer(0));
  enum Measure { kContrast, kColour, kRed, kGreen, kBlue };
  auto measure = [](const std::vector<Rgb>& blocks, Measure m) {
    return m == kContrast ? Contrast(blocks) : m == kColour ? Colourfulness(blocks) : Dominance(blocks, m - kRed);
  };
  struct Case {
    const char* preset;
    Measure measure;
    int direction;  // +1 more, -1 less, by at least half an 8-bit level
  };
  const Case cases[] = {
      {"Enhance: Contrast", kContrast, 1},
      {"Old Photo: High Contrast Sepia", kContrast, 1},
      {"Old Photo: Low Contrast Sepia", kContrast, -1},
      {"Enhance: Vivid", kColour, 1},
      {"Kodak Ultra Color 400UC", kColour, 1},
      {"Enhance: Neutral", kColour, -1},
      {"Old Photo: Faded Reds", kRed, -1},
      {"Old Photo: Faded Greens", kGreen, -1},
      {"Old Photo: Faded Blues", kBlue, -1},
  };
  for (const Case& c : cases) {
    RunKestrix(Scratch("photo.png"), Scratch("look.png"), {"--preset", c.preset});
    const std::vector<Rgb> look = BlockMeans(ph::ReadImage(Scratch("look.png"))->layer(0));
    const double before = measure(plain, c.measure), after = measure(look, c.measure);
    if (c.direction > 0) {
      EXPECT_GT(after, before + 0.5) << c.preset;
    } else {
      EXPECT_LT(after, before - 0.5) << c.preset;
    }
  }
  ph::WriteImage(*FlatGrey(160, 160, 128), Scratch("flat.png"));
  RunKestrix(Scratch("flat.png"), Scratch("plain-flat.png"), {"--preset", "Default/Reset"});
  const double mean = Mean(ph::ReadImage(Scratch("plain-flat.png"))->layer(0));
  RunKestrix(Scratch("flat.png"), Scratch("darker.png"), {"--preset", "Darken"});
  EXPECT_LT(Mean(ph::ReadImage(Scratch("darker.png"))->layer(0)), mean - 1.0);
  RunKestrix(Scratch("flat.png"), Scratch("lighter.png"), {"--preset", "Lighten"});
  EXPECT_GT(Mean(ph::ReadImage(Scratch("lighter.png"))->layer(0)), mean + 1.0);
}

// ----------------------------------------------------------- the files

TEST_F(KestrixRun, ImagesBeyondTheFrameworksSizeAreRefusedBeforeTheyAreRead) {
  ExpectImagesBeyondTheFrameworkRefusedUnread();
}

TEST_F(KestrixRun, ARunLeavesThePreferencesAndTheLastUsedSettings) {
  AcceptLicence();
  ph::WriteImage(*Photo(), Scratch("in.png"));
  RunKestrix(Scratch("in.png"), Scratch("velvia.png"), {"--preset", "Fujichrome Velvla 50"});
  const std::string prefs = core_test::FileBytes(KestrixSettings() + "/Preferences.xml");
  ASSERT_FALSE(prefs.empty());
  KestrixApp k;
  ASSERT_TRUE(k.app.LoadPreferences());
  EXPECT_EQ(k.app.GetPreferences()->GetPrefParam('prLa'), 1);
  for (CValue& v : k.app.GetPreferences()->GetValues())
    EXPECT_NE(prefs.find("<zps:VM_" + std::to_string(ValueKeyToInt32(v.GetValueKey())) + ">"), std::string::npos);
  // The last-used document: the image parameters and the preset choice.
  CPreset document(&k.app);
  ASSERT_TRUE(CPresetFile().LoadPreset(&document, true));
  EXPECT_EQ(document.GetId(), static_cast<long>('seFL'));
  for (CValue& v : k.Current()->GetValues()) {
    const bool kept = v.GetValueLevel() == 2 || v.GetValueKey() == 'stvS';
    EXPECT_EQ(document.GetByKey(v.GetValueKey()) != nullptr, kept) << v.GetValueKey();
  }
  EXPECT_EQ(document.GetByKey('stvK')->GetInt(), 5);
  // The next run without a preset starts from those settings.
  RunKestrix(Scratch("in.png"), Scratch("again.png"));
  EXPECT_EQ(FirstImageDifference(Scratch("again.png"), Scratch("velvia.png")), "");
}

TEST_F(KestrixRun, WithoutAnAcceptedLicenceASilentRunChangesNothing) {
  ph::WriteImage(*Photo(), Scratch("in.png"));
  const pt::ProcessResult r = Run({"--quiet", "run", "Kestrix", Scratch("in.png"), Scratch("out.png")});
  EXPECT_EQ(r.exitCode, 8) << r.err;
  EXPECT_FALSE(core_test::PathExists(Scratch("out.png")));
}

// ------------------------------------------------- recording and replay

// The descriptor a dialog run records: the settings alone.
ph::Descriptor RecordedDialogRun() {
  FakeFilterHost::Document doc;
  doc.width = doc.height = 1;
  FakeFilterHost host(doc);
  FakeHostCall call(host);
  ph::Descriptor recorded;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  application.LoadPresets(true);
  EXPECT_TRUE(application.GetSession()->SelectPreset('seKN'));
  CValueList* current = application.GetSession()->GetCurrent();
  current->GetByKey('stvS')->SetInt(static_cast<int>('seKN'));
  current->GetByKey('kxFa')->SetInt(1);
  current->GetByKey('kxFc')->SetInt(30);
  host.EnableWriteProcs();
  EXPECT_EQ(application.WriteScriptParameters(), 0);
  if (const FakeFilterHost::Descriptor* entries = host.OutgoingDescriptor()) {
    for (const FakeFilterHost::Entry& e : *entries) {
      EXPECT_EQ(e.key, static_cast<HostKeyID>('pdRw'));
      recorded.put(e.key, ph::RawData{std::vector<uint8_t>(e.data.begin(), e.data.end())});
    }
  }
  return recorded;
}

TEST_F(KestrixRun, ARecordedDialogRunReplaysSilently) {
  AcceptLicence();
  const ph::Descriptor recorded = RecordedDialogRun();
  ASSERT_EQ(recorded.size(), 1u);
  pt::WriteOneStepAction(Scratch("look.action"), kKestrixEvent, "Kestrix", recorded);
  ph::WriteImage(*Photo(), Scratch("photo.png"));
  const pt::ProcessResult r = Run({"--quiet", "play", Scratch("look.action"), Scratch("photo.png"), Scratch("replayed.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same settings from a preset file give the same pixels.
  const std::string file = SettingsFile(L"Orange lens", 'seKN', {{'kxFa', 1}, {'kxFc', 30}});
  RunKestrix(Scratch("photo.png"), Scratch("from-file.png"), {"--settings", file});
  EXPECT_EQ(FirstImageDifference(Scratch("replayed.png"), Scratch("from-file.png")), "");
  // ... and the lens filter made a difference.
  RunKestrix(Scratch("photo.png"), Scratch("plain.png"), {"--preset", "Kodak Tri-X 400TX"});
  EXPECT_NE(FirstImageDifference(Scratch("replayed.png"), Scratch("plain.png")), "");
}

// ---------------------------------------------------------- task count

TEST_F(KestrixRun, TheResultDoesNotDependOnTheTaskCount) {
  // A photograph of several tiles: the crop repeated over 1300 x 700.
  auto photo = Photo();
  auto large = std::make_unique<ph::Document>(1300, 700, ph::ColorMode::RGB, 8);
  ph::Layer& l = large->addLayer("Background", false);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 700; ++y)
      for (int32_t x = 0; x < 1300; ++x)
        l.setSample(p, x, y, photo->layer(0).sample(p, x % photo->width(), y % photo->height()));
  ph::WriteImage(*large, Scratch("large.png"));
  std::vector<std::unique_ptr<ph::Document>> results;
  for (int tasks : {1, 8}) {
    AcceptLicence(tasks);
    RunKestrix(Scratch("large.png"), Scratch("out.png"), {"--preset", "Kodak Portra 400NC"});
    results.push_back(ph::ReadImage(Scratch("out.png")));
  }
  EXPECT_EQ(pt::FirstDifference(results[0]->layer(0), results[1]->layer(0)), "");
}

// ------------------------------------------------ plughost's preset list

TEST_F(KestrixRun, PlughostListsTheBuiltInPresetsByGroupInTableOrder) {
  const pt::ProcessResult r = Run({"presets", "Kestrix"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t from = 0;
  std::string group;
  for (const PresetLook& look : Looks()) {
    if (look.group != group) {
      group = look.group;
      const size_t at = r.out.find(group + ":\n", from);
      ASSERT_NE(at, std::string::npos) << group << " missing or out of order in\n" << r.out;
      from = at;
    }
    const size_t at = r.out.find("  " + look.name + " ", from);
    ASSERT_NE(at, std::string::npos) << look.name << " missing or out of order";
    from = at;
  }
}

// ------------------------------------------ settings that are not Kestrix's

// A preset saved in Kestrix's dialog is refused by the other filters, and runs
// by name in Kestrix as its file does.
TEST_F(KestrixRun, AKestrixPresetIsRefusedByTheOtherFiltersAndRunsByName) {
  AcceptLicence();
  ExpectASavedPresetRefusedElsewhereAndRunByName(3);
}

}  // namespace
