// The application's run: the agreement step, silent mode, thread count, and
// what the final apply hands the scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FakeApplication.h"
#include "FakeImageProvider.h"
#include "SettingsTestSupport.h"
#include "core/ApplicationFunction.h"
#include "core/Image.h"
#include "core/ImageFilter.h"
#include "core/MPServices.h"

TARVELLO_USING_NS

namespace {

constexpr long kAmount = 'tsAd';
constexpr long kReset = 'tsRs';

// Records what every tile was filtered with.
class RecordingFilter : public CImageFilter {
 public:
  void OnFilter(CImageTile*, CValueDataList*, bool) override {}
  void OnPreFilter(CImageFilterEntry* entry) override {
    tiles.push_back(entry->GetTile()->GetIndex());
    saves.push_back(entry->IsSave());
    CValueDataList* p = entry->GetFilterParamValues();
    amounts.push_back(p->GetByKey(kAmount) ? p->GetByKey(kAmount)->GetInt() : -1);
    resets.push_back(p->GetByKey(kReset) ? p->GetByKey(kReset)->GetInt() : -1);
  }
  std::vector<int> tiles, amounts, resets;
  std::vector<bool> saves;
};

class RecordingProduct : public CProductTables {
 public:
  using CProductTables::CProductTables;
  CImageFilter* NewImageFilter() override { return new RecordingFilter(); }
  void OnLoadApplication() override { ++loaded; }
  int16_t BuildProfile() override { return profileError; }
  int loaded = 0;
  int16_t profileError = 0;
};

// A run whose agreement answer and dialog result the test chooses.
class ScriptedApplication : public FakeApplication {
 public:
  bool ShowLicenseAgreement() override {
    ++agreementShown;
    return acceptAgreement;
  }
  bool DoUI() override {
    ++dialogShown;
    return dialogResult;
  }
  void ReportError(int16_t code) override { reported.push_back(code); }
  bool acceptAgreement = true;
  bool dialogResult = true;
  std::vector<int16_t> reported;
  int agreementShown = 0;
  int dialogShown = 0;
};

class ApplicationTest : public core_test::SettingsTest {
 protected:
  // An application over a fake 1300 x 1300 image (2 x 2 tiles) with a
  // recording filter.
  void Build(ScriptedApplication& app, int licenseAccepted, int threads, int16_t profileError = 0) {
    app.SetImageDataProvider(new FakeImageProvider(1300, 1300, false, [](int, int, int) { return 1; }));
    auto* product = new RecordingProduct(&app);
    product->profileError = profileError;
    app.Init(product);
    app.DeclarePreference('prLa', licenseAccepted);
    app.DeclarePreference('prTc', threads);
    app.DeclareParameter(kAmount, 0, 100, 20);
    app.DeclareParameter(kReset, 0, 100, 7);
    app.GetSession()->GetCurrent()->GetByKey(kReset)->SetValueBehaviour(0x200000);
    app.GetSession()->GetCurrent()->GetByKey(kReset)->SetInt(90);
  }
  static RecordingFilter* Filter(CApplication& app) { return static_cast<RecordingFilter*>(app.GetImageFilter()); }
};

TEST_F(ApplicationTest, ApplyQueuesEveryTileInOrderWithTheFiltersOwnCopy) {
  ScriptedApplication app;
  Build(app, 1, 2);
  app.SetSilentMode(true);
  ASSERT_TRUE(app.Apply());
  RecordingFilter* filter = Filter(app);
  ASSERT_EQ(filter->tiles.size(), 4u);  // the 100 px remainders are merged
  EXPECT_EQ(filter->tiles, (std::vector<int>{0, 1, 2, 3}));
  for (size_t i = 0; i < filter->tiles.size(); ++i) {
    EXPECT_TRUE(filter->saves[i]);
    EXPECT_EQ(filter->amounts[i], 20);
    EXPECT_EQ(filter->resets[i], 7);  // reset to its default for the final apply only
  }
  EXPECT_EQ(app.GetSession()->GetCurrent()->GetByKey(kReset)->GetInt(), 90);
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
}

TEST_F(ApplicationTest, OutputToANewLayerOrDocumentSkipsTheApply) {
  class NoApply : public ScriptedApplication {
   public:
    bool OnBeforeApply() override { return false; }
  } vetoing;
  Build(vetoing, 1, 1);
  EXPECT_FALSE(vetoing.Apply());
  EXPECT_TRUE(Filter(vetoing)->tiles.empty());
}

TEST_F(ApplicationTest, ThreadCountComesFromThePreferenceOrTheProcessors) {
  struct Case {
    int preference;
    int expected;
  };
  const int cores = std::min(MPProcessors(), 8);
  for (const Case& c : {Case{0, cores}, Case{12, 12}, Case{3, 3}}) {
    core_test::RemoveTree(m_DataFolder + "/Tarvello");  // no saved preference overrides the table
    ScriptedApplication app;
    Build(app, 1, c.preference);
    app.SetSilentMode(true);
    ASSERT_TRUE(app.Run());
    EXPECT_EQ(app.GetImageFilter()->GetTaskLimit(), c.expected) << c.preference;
  }
  ScriptedApplication app;
  EXPECT_LE(app.GetNumberOfCores(), 8);
  EXPECT_GE(app.GetNumberOfCores(), 1);
}

TEST_F(ApplicationTest, DecliningTheAgreementEndsTheRunAndStoresNothing) {
  ScriptedApplication app;
  Build(app, 0, 1);
  app.acceptAgreement = false;
  EXPECT_FALSE(app.Run());
  EXPECT_EQ(app.agreementShown, 1);
  EXPECT_EQ(app.dialogShown, 0);
  EXPECT_TRUE(Filter(app)->tiles.empty());
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

TEST_F(ApplicationTest, AcceptingTheAgreementStoresItAtOnce) {
  {
    ScriptedApplication app;
    Build(app, 0, 1);
    app.dialogResult = false;  // the run is then cancelled in the dialog
    EXPECT_FALSE(app.Run());
    EXPECT_EQ(app.agreementShown, 1);
    EXPECT_EQ(app.dialogShown, 1);
  }
  ScriptedApplication next;
  Build(next, 0, 1);
  next.SetSilentMode(true);
  EXPECT_TRUE(next.Run());
  EXPECT_EQ(next.agreementShown, 0);  // read back as accepted
  EXPECT_EQ(next.GetPreferences()->GetPrefParam('prLa'), 1);
}

TEST_F(ApplicationTest, SilentRunShowsNoDialogAndStillAppliesAndSaves) {
  ScriptedApplication app;
  Build(app, 1, 1);
  app.SetSilentMode(true);
  EXPECT_TRUE(app.Run());
  EXPECT_EQ(app.dialogShown, 0);
  EXPECT_EQ(Filter(app)->tiles.size(), 4u);
  EXPECT_EQ(static_cast<RecordingProduct*>(app.GetFunction())->loaded, 1);
  EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
  EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
  EXPECT_EQ(app.GetUpdater(), nullptr);
}

// A run whose preferences or last-used settings cannot be stored (here a
// folder stands where the file goes; a full disk or a read-only folder fail
// the same write) still succeeds, and says what was not stored.
TEST_F(ApplicationTest, SettingsThatCouldNotBeStoredAreReported) {
  struct Case {
    bool preferencesBlocked, lastUsedBlocked;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    core_test::RemoveTree(m_DataFolder + "/Tarvello");
    g_mkdir_with_parents(SettingsFolder().c_str(), 0700);
    if (c.preferencesBlocked) g_mkdir_with_parents((SettingsFolder() + "/Preferences.xml/x").c_str(), 0700);
    if (c.lastUsedBlocked) g_mkdir_with_parents((SettingsFolder() + "/LastUsed.xml/x").c_str(), 0700);
    ScriptedApplication app;
    Build(app, 1, 1);
    app.SetSilentMode(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.Run());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Filter(app)->tiles.size(), 4u);
    EXPECT_EQ(said.find("the preferences could not be saved in '" + SettingsFolder() + "'") != std::string::npos,
              c.preferencesBlocked)
        << said;
    EXPECT_EQ(said.find("the last-used settings could not be saved") != std::string::npos, c.lastUsedBlocked)
        << said;
  }
}

// A tile that cannot be read (no memory for its buffers) or written back
// ends the run with an error: the host must not take a partly filtered
// image for the result, and the last-used settings stay as they were (the
// values were not applied).
TEST_F(ApplicationTest, ATileThatIsNotFilteredFailsTheRunAndStoresNothing) {
  struct Case {
    const char* name;
    bool failLoad;
    int16_t reported;
  };
  for (const Case& c : {Case{"load", true, -108}, Case{"save", false, -50}}) {
    core_test::RemoveTree(m_DataFolder + "/Tarvello");
    {
      ScriptedApplication earlier;
      Build(earlier, 1, 1);
      earlier.SetSilentMode(true);
      earlier.Run();
    }
    // A file as no save writes it (a line end more): a save would show. (The
    // preferences of this product, which declares no finished preset
    // import, are saved at every start.)
    const std::string lastUsed = core_test::FileBytes(SettingsFolder() + "/LastUsed.xml") + "\r\n";
    ASSERT_GT(lastUsed.size(), 2u);
    ASSERT_TRUE(WriteFileAtomically(SettingsFolder() + "/LastUsed.xml", lastUsed));
    ScriptedApplication app;
    Build(app, 1, 1);
    auto* provider = static_cast<FakeImageProvider*>(app.GetImageDataProvider());
    if (c.failLoad)
      provider->failLoadAt.insert(2);
    else
      provider->failSaveAt = 1;
    app.SetSilentMode(true);
    app.Run();
    EXPECT_EQ(app.reported, (std::vector<int16_t>{c.reported})) << c.name;
    EXPECT_LT(provider->savedTiles.size(), 4u) << c.name;
    EXPECT_EQ(core_test::FileBytes(SettingsFolder() + "/LastUsed.xml"), lastUsed) << c.name;
  }
}

// A run ends with no preview task still running, whatever the dialog did:
// the entry point frees the colour tables those tasks read as soon as the
// run returns.
TEST_F(ApplicationTest, NoPreviewTaskOutlivesTheRun) {
  class PreviewingApplication : public ScriptedApplication {
   public:
    ~PreviewingApplication() override { GetImageFilter()->StopFilter(); }
    // The dialog leaves one preview tile filtering when it closes.
    bool DoUI() override {
      preview.SetSize(1300, 1300);
      preview.SetTileSize(600, 92);
      preview.SetDataProvider(GetImageDataProvider());
      preview.CreateTiles();
      GetImageFilter()->AddTile(preview.GetTile(0), false, nullptr);
      EXPECT_TRUE(GetImageFilter()->FilterNextTile(nullptr));
      return ScriptedApplication::DoUI();
    }
    bool OnBeforeApply() override { return applies; }
    bool applies = true;
    CImage preview;
  };
  struct Case {
    const char* name;
    bool confirmed;
    bool applies;
  };
  for (const Case& c : {Case{"cancelled", false, true}, Case{"sent to a new layer", true, false}}) {
    PreviewingApplication app;
    Build(app, 1, 1);
    app.dialogResult = c.confirmed;
    app.applies = c.applies;
    app.Run();
    EXPECT_EQ(app.dialogShown, 1) << c.name;
    EXPECT_FALSE(app.GetImageFilter()->IsProcessingTiles(nullptr)) << c.name;
  }
}

// The product's image profile could not be measured (a tile failed to
// load): the run ends with that error before anything is shown, filtered or
// stored, also when the agreement is still to be accepted.
TEST_F(ApplicationTest, AProfileThatCouldNotBeMeasuredFailsTheRunAndWritesNothing) {
  for (int licenseAccepted : {1, 0}) {
    ScriptedApplication app;
    Build(app, licenseAccepted, 1, -108);
    EXPECT_TRUE(app.Run()) << licenseAccepted;  // not a cancel: the reported error is the result
    EXPECT_EQ(app.reported, (std::vector<int16_t>{-108})) << licenseAccepted;
    EXPECT_EQ(app.agreementShown, 0);
    EXPECT_EQ(app.dialogShown, 0);
    EXPECT_TRUE(Filter(app)->tiles.empty());
    EXPECT_TRUE(static_cast<FakeImageProvider*>(app.GetImageDataProvider())->savedTiles.empty());
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
  }
  ScriptedApplication measured;
  Build(measured, 1, 1, 0);
  measured.SetSilentMode(true);
  EXPECT_TRUE(measured.Run());
  EXPECT_TRUE(measured.reported.empty());
  EXPECT_EQ(Filter(measured)->tiles.size(), 4u);
}

TEST_F(ApplicationTest, CancelledDuringFilteringSavesNothing) {
  class CancelOnFilter : public ScriptedApplication {
   public:
    void OnBeforeFilter() override { SetUserCancelled(true); }
  } app;
  Build(app, 1, 1);
  app.SetSilentMode(true);
  EXPECT_FALSE(app.Run());
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

}  // namespace
