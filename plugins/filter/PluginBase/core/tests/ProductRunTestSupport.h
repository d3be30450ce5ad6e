// Test support for whole runs of a product's bundle through plughost: the
// test's own settings folder (as SettingsTest gives it), plughost started
// without a display, and the names of the product's built-in presets. The
// product is the one the test program is built with (NewApplicationFunction,
// ZephyraName).
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ActionFile.h"
#include "Document.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "TestSupport.h"
#include "core/Image.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Preset.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "core/tests/LicenceTestSupport.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/Translator.h"

namespace core_test {

TARVELLO_USING_NS

// The Sobel gradient magnitude of the mean of a layer's colour samples, per
// pixel (0 on the border): the strength of the image's edges.
inline std::vector<double> GradientMagnitude(const plughost::Layer& l) {
  const int32_t w = l.width(), h = l.height();
  std::vector<double> lum(static_cast<size_t>(w) * h), g(lum.size(), 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      for (int p = 0; p < l.colorPlanes(); ++p) s += l.sample(p, x, y);
      lum[static_cast<size_t>(y) * w + x] = s / l.colorPlanes();
    }
  auto at = [&](int32_t x, int32_t y) { return lum[static_cast<size_t>(y) * w + x]; };
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const double gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x - 1, y) -
                        at(x - 1, y + 1);
      const double gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x, y - 1) -
                        at(x + 1, y - 1);
      g[static_cast<size_t>(y) * w + x] = std::hypot(gx, gy);
    }
  return g;
}

class ProductRunTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Silent runs need no display: none is offered.
    env = {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}, {"XDG_DATA_HOME", m_DataFolder}};
  }

  plughost::test::ProcessResult Run(const std::vector<std::string>& args) {
    return plughost::test::RunPlughostProgram(args, env);
  }

  // Runs the product silently on in, writing out; expects success.
  void RunProduct(const std::string& in, const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--quiet", "run", WideToUtf8(ZephyraName), in, out};
    args.insert(args.end(), extra.begin(), extra.end());
    const plughost::test::ProcessResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // Where the first layers of two image files first differ ("" when their
  // pixels are the same).
  static std::string FirstImageDifference(const std::string& a, const std::string& b) {
    return plughost::test::FirstDifference(plughost::ReadImage(a)->layer(0), plughost::ReadImage(b)->layer(0));
  }

  // An image wider than the framework filters is refused by plughost from
  // the product's manifest, before a pixel is read or anything is stored.
  void ExpectImagesBeyondTheFrameworkRefusedUnread() {
    const std::string in = Scratch("wide.png"), out = Scratch("out.png");
    plughost::test::WriteBytes(in, plughost::test::HeaderOnlyImage(plughost::FileFormat::PNG, kMaxImageSide + 1, 10));
    const plughost::test::ProcessResult r = Run({"run", WideToUtf8(ZephyraName), in, out});
    EXPECT_EQ(r.exitCode, plughost::kExitModeRefused) << r.err;
    const std::string limit = std::to_string(kMaxImageSide);
    EXPECT_NE(r.err.find("takes images of at most " + limit + " x " + limit + " pixels; '" + in + "' is " +
                         std::to_string(kMaxImageSide + 1) + " x 10 pixels (nothing was read)"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(PathExists(out));
    EXPECT_FALSE(PathExists(m_DataFolder + "/Tarvello"));
  }

  // After a finished run: the preferences document (prefs: its bytes)
  // stores every preference, and each reads back at its table default but
  // for the accepted licence agreement and the finished preset import. The
  // application is the product's, made afresh; it holds the stored
  // preferences afterwards.
  static void ExpectEveryPreferenceStoredAtItsDefault(CApplication& application, const std::string& prefs) {
    CPreferences defaults = *application.GetPreferences();
    ASSERT_FALSE(prefs.empty());
    ASSERT_TRUE(application.LoadPreferences());
    for (CValue& v : application.GetPreferences()->GetValues()) {
      const long key = v.GetValueKey();
      EXPECT_NE(prefs.find("<zps:VM_" + std::to_string(ValueKeyToInt32(key)) + ">"), std::string::npos) << key;
      const int expected = key == 'prLa' || key == 'prIm' ? 1 : defaults.GetPrefParam(key);
      EXPECT_EQ(v.GetInt(), expected) << key;
    }
  }

  // Saves a preset as the product's dialog does (its own preset writer, into
  // its preset folder) from the values of one of its built-in presets, every
  // parameter of the product with it; returns the file.
  static std::string SaveProductPreset(const std::wstring& name, const std::wstring& group, size_t builtIn = 0) {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.LoadPreferences();
    application.LoadPresets(true);
    EXPECT_TRUE(application.GetSession()->SelectPreset(application.GetPresets()->at(builtIn).GetId()));
    CValueDataList values;
    values.FillFrom(application.GetSession()->GetCurrent());
    CPreset* preset = application.AddPreset(name.c_str(), group.c_str(), L"", &values);
    EXPECT_NE(preset, nullptr);
    return preset ? WideToUtf8(preset->GetFileName()) : std::string();
  }

  // Every file of every filter's settings folder, by path.
  std::map<std::string, std::string> SettingsFiles() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(m_DataFolder + "/Tarvello", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) files[it->path().string()] = FileBytes(it->path().string());
    return files;
  }

  // The product's own settings document (a preset file) given to each other
  // filter is refused before anything runs (exit code 3, naming the file and
  // both filters), also as a recorded step of theirs: nothing is filtered,
  // and no settings file of any filter changes. Each other filter has run
  // once before, so that it has settings files to keep.
  void ExpectRefusedByTheOtherFilters(const std::string& document) {
    const std::string own = WideToUtf8(ZephyraName);
    plughost::WriteImage(*plughost::test::MakeTestDocument(plughost::ColorMode::RGB, 8, 48, 32, false),
                         Scratch("other-in.png"));
    plughost::test::EnvList accepting = env;
    accepting.emplace_back("TARVELLO_ACCEPT_LICENSE", "yes");
    const std::string text = plughost::test::ReadBytes(document);
    for (const char* other : {"Zephyra", "Lustrova", "Kestrix"}) {
      if (own == other) continue;
      SCOPED_TRACE(other);
      ASSERT_EQ(plughost::test::RunPlughostProgram(
                    {"--quiet", "run", other, Scratch("other-in.png"), Scratch("other-first.png"), "--overwrite"},
                    accepting)
                    .exitCode,
                0);
      plughost::Descriptor step;
      step.put('pdRw', plughost::RawData{std::vector<uint8_t>(text.begin(), text.end())});
      plughost::ActionFile action;
      action.steps.push_back({"", other, false, step});
      plughost::WriteActionFile(Scratch("other.action"), action);
      const std::map<std::string, std::string> before = SettingsFiles();
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"run", other, Scratch("other-in.png"), Scratch("other-out.png"), "--settings", document},
            std::vector<std::string>{"play", Scratch("other.action"), Scratch("other-in.png"), Scratch("other-out.png")}}) {
        const plughost::test::ProcessResult r = plughost::test::RunPlughostProgram(args, accepting);
        EXPECT_EQ(r.exitCode, plughost::kExitInput) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("holds " + own + "'s settings, not " + other + "'s"), std::string::npos) << r.err;
        if (args[0] == "run") {
          EXPECT_NE(r.err.find("'" + document + "'"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(PathExists(Scratch("other-out.png"))) << args[0];
        EXPECT_EQ(SettingsFiles(), before) << args[0];
      }
    }
  }

  // A preset saved in the product's dialog (from the values of its built-in
  // preset at index builtIn) is refused by the other filters
  // (ExpectRefusedByTheOtherFilters), and runs by "Group/Name" in the
  // product as its file does.
  void ExpectASavedPresetRefusedElsewhereAndRunByName(size_t builtIn) {
    const std::string preset = SaveProductPreset(L"Mine", L"Favourites", builtIn);
    ExpectRefusedByTheOtherFilters(preset);
    plughost::WriteImage(*plughost::test::MakeTestDocument(plughost::ColorMode::RGB, 8, 64, 48, false, 3),
                         Scratch("own-in.png"));
    RunProduct(Scratch("own-in.png"), Scratch("by-file.png"), {"--settings", preset});
    RunProduct(Scratch("own-in.png"), Scratch("by-name.png"), {"--preset", "favourites/mine"});
    EXPECT_EQ(plughost::test::FirstDifference(plughost::ReadImage(Scratch("by-name.png"))->layer(0),
                                              plughost::ReadImage(Scratch("by-file.png"))->layer(0)),
              "");
  }

  // The names of the product's built-in presets, in table order.
  static std::vector<std::string> PresetNames() {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.FillProductPresets(TRANSLATOR::_GenericPresets);
    std::vector<std::string> names;
    for (CPreset& p : *application.GetPresets()) names.push_back(WideToUtf8(p.GetName()));
    return names;
  }

  plughost::test::EnvList env;
};

}  // namespace core_test
