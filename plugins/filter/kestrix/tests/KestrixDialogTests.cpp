// Kestrix's dialog on a real photograph, run as plughost runs it with
// --dialog: a session driven like a user (a film stock chosen, the curve
// dragged, a lens filter and a toner picked, Auto Resolution switched off
// and on, a parameter bracketed, the preferences changed) ends with OK, and
// the result is what a silent run with the same settings and the recorded
// action give. The synchronisation pass is checked through what the
// controls show: enabled, shown and their values.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ActionFile.h"
#include "ColorStripBoxes.h"
#include "CurveBox.h"
#include "FilterRun.h"
#include "GrainBracketingDialog.h"
#include "GrainFilterDialog.h"
#include "GrainImageFilter.h"
#include "GrainSelectControls.h"
#include "GrainTables.h"
#include "KestrixTestSupport.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "PluginRegistry.h"
#include "TestSupport.h"
#include "KestrixApplication.h"
#include "KestrixPreferencesDialog.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/ImageDataProvider.h"
#include "core/Preferences.h"
#include "core/Preset.h"
#include "core/Session.h"
#include "core/tests/LicenceTestSupport.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/ComboDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/Label.h"
#include "ui/MacControlDC.h"
#include "ui/ScrollBar.h"
#include "ui/ValueEditBox.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/tests/ControlTestSupport.h"
#include "ui/tests/PopupTestSupport.h"
#include "workbench/Bracketing.h"
#include "workbench/FilterActions.h"
#include "workbench/ImageView.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PresetManagerDialog.h"
#include "workbench/ThumbnailDropDown.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/tests/FilterDialogRun.h"
#include "workbench/tests/ModalAnswers.h"
#include "ui/TreeControl.h"

namespace {

namespace ph = plughost;
namespace pt = plughost::test;

TARVELLO_USING_NS
using namespace TARVELLO_NS::Grain;
using uitest::BoundControl;
using uitest::ClickAt;
using uitest::FindControl;
using uitest::SendKey;
using wbtest::WhenShown;

constexpr const char* kKestrixEvent = "8db7970f-1a73-4426-b762-89bd34743970";
// The sample photograph of the repository, 868 x 600.
constexpr const char* kPhoto = TARVELLO_SAMPLES "/building.jpg";

class KestrixDialog : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    core_test::AcceptLicence();
    CPluginBundle::SetPath(KESTRIX_DIALOG_TEST_BUNDLE);
    ClearBundleImageCache();
    plugin = session.plugins().add(
        std::make_unique<ph::Plugin>(ph::ReadManifest(KESTRIX_MANIFEST, "Kestrix"), KESTRIX_DIALOG_TEST_BUNDLE));
    plugin->attachEntry(&PluginMain);
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }

  ph::Document& Open(const std::string& photo) { return session.openDocument(ph::ReadImage(photo)); }
  std::string PhotoPng(bool grey = false) {
    const std::string png = Scratch(grey ? "grey.png" : "photo.png");
    if (!core_test::PathExists(png)) {
      auto image = ph::ReadImage(kPhoto);
      if (grey) image = ph::ConvertDocument(*image, ph::ColorMode::Grey, 8);
      ph::WriteImage(*image, png);
    }
    return png;
  }

  ph::FilterRunResult RunDialog(const std::function<void(CZephyraFilter&)>& script) {
    return wbtest::RunFilterDialog<CZephyraFilter>(session, *plugin, script);
  }
  static bool WaitFiltered(CZephyraFilter& dialog) { return wbtest::WaitFiltered(dialog); }

  pt::ProcessResult Plughost(const std::vector<std::string>& args) {
    return pt::RunPlughostProgram(args, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}, {"XDG_DATA_HOME", m_DataFolder}});
  }

  ph::HostSession session;
  ph::Plugin* plugin = nullptr;
};

// A click on a tab of a tab bar.
void ClickTab(CTabBar* bar, int index) {
  const CDRect& tab = *bar->GetTab(index)->GetRect();
  ClickAt(bar, tab.left + 12 - bar->GetScrollOffset(), (tab.top + tab.bottom) / 2);
}

// Chooses an entry of a list as a click in its menu does.
void Choose(CFilterDropDown* list, int entry) {
  ASSERT_NE(list, nullptr);
  list->SetInt(entry);
  list->OnValueChanged();
}

void Shortcut(CGenericDialog& d, guint key) {
  GtkWidget* window = GTK_WIDGET(d.GetWindowHandle());
  SendKey(window, GDK_KEY_Control_L, true);
  SendKey(window, key, true, GDK_CONTROL_MASK);
  SendKey(window, key, false, GDK_CONTROL_MASK);
  SendKey(window, GDK_KEY_Control_L, false, GDK_CONTROL_MASK);
}

TEST_F(KestrixDialog, ASessionDrivenLikeAUserEndsWithTheResultOfTheSameSettingsRunSilently) {
  const std::string photo = PhotoPng();
  ph::Document& doc = Open(photo);
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CSession* s = dialog.GetDialogApplication()->GetSession();
    CValueList* current = s->GetCurrent();
    auto value = [&](long key) { return current->GetByKey(key)->GetInt(); };
    CZephyraFilter::Controls& c = dialog.GetControls();

    // Five tabs, the Grain tab first, the image at 100 %.
    CTabBar* tabs = dialog.GetSettingsTabBar();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetTabCount(), 5);
    const wchar_t* captions[5] = {L"Grain", L"Tone", L"Color", L"B&W", L"Tint/Toning"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(UIString(tabs->GetTab(i)->GetText()), captions[i]);
    EXPECT_EQ(tabs->GetSelectIndex(), 0);
    EXPECT_EQ(dialog.GetImageView()->GetZoom(), 100.0f);
    // Thumbnails in the undo list, the preset list and the preview tabs.
    EXPECT_EQ(wbtest::ListThumbnails(dialog), std::vector<bool>(3, true));
    uitest::ShootWindow(dialog, "kestrix-dialog-grain-dark.png");

    // A film stock: the preset list's choice.
    CPreset* trix = nullptr;
    for (CPreset& p : *dialog.GetDialogApplication()->GetPresets())
      if (p.GetName() == std::wstring(L"Kodak Tri-X 400TX")) trix = &p;
    ASSERT_NE(trix, nullptr);
    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    CPresetTreeItemFinder finder(trix->GetId());
    CTreeItem* item = presets->GetTree()->GetRoot()->Find(&finder);
    ASSERT_NE(item, nullptr);
    presets->OnSelectionChange(item, true);
    EXPECT_EQ(value('kxFs'), 1);
    ASSERT_TRUE(WaitFiltered(dialog));

    // Auto Resolution off and on.
    ASSERT_NE(c.autoResolution, nullptr);
    const int automatic = value('kxAr');
    ClickAt(c.autoResolution, 5, 8);
    EXPECT_NE(value('kxAr'), automatic);
    ClickAt(c.autoResolution, 5, 8);
    EXPECT_EQ(value('kxAr'), automatic);
    if (value('kxAr') == 1) {
      EXPECT_FALSE(dialog.GetResolutionSlider()->IsEnabled());
      EXPECT_TRUE(c.filmFormat->IsEnabled());
    }

    // The curve: drag its mid point.
    ClickTab(tabs, 1);
    ASSERT_NE(c.curveBox, nullptr);
    EXPECT_TRUE(c.curveBox->IsVisible());
    uitest::DragFromTo(c.curveBox, 64, 64, 90, 64);
    EXPECT_GT(value('kxGp'), 0);
    EXPECT_EQ(value('kxTc'), 6);  // the curve is no named one now: Custom
    ASSERT_TRUE(WaitFiltered(dialog));
    uitest::ShootWindow(dialog, "kestrix-dialog-tone-dark.png");

    // The colour ranges (not for a black-and-white conversion).
    ClickTab(tabs, 2);
    EXPECT_FALSE(c.hue->IsEnabled());
    uitest::ShootWindow(dialog, "kestrix-dialog-color-dark.png");

    // A lens filter: orange.
    ClickTab(tabs, 3);
    CFilterCheckbox* add = BoundControl<CFilterCheckbox>(dialog, 'kxFa');
    ASSERT_NE(add, nullptr);
    if (value('kxFa') != 1) ClickAt(add, 5, 8);
    EXPECT_TRUE(c.lensFilter->IsEnabled());
    Choose(c.lensFilter, 1);
    EXPECT_EQ(value('kxFc'), 30);
    ASSERT_TRUE(WaitFiltered(dialog));
    uitest::ShootWindow(dialog, "kestrix-dialog-bw-dark.png");

    // A toner: sepia in the shadows.
    ClickTab(tabs, 4);
    Choose(c.shadowsToner, 1);
    EXPECT_EQ(value('kxTr'), 40);
    EXPECT_EQ(value('kxTb'), 40);
    ASSERT_TRUE(WaitFiltered(dialog));
    uitest::ShootWindow(dialog, "kestrix-dialog-toning-dark.png");

    // Bracketing of the lens density in three previews, in Kestrix's own
    // bracketing dialog: the grain product's Parameter list, and no list
    // asks for an update at once.
    CPushButton* bracketing = FindControl<CPushButton>(
        dialog, [](CPushButton* p) { return p->GetText() && UIString(p->GetText()) == L"Bracketing"; });
    ASSERT_NE(bracketing, nullptr);
    WhenShown<CBracketingDialog>([&](CBracketingDialog& b) {
      EXPECT_NE(dynamic_cast<CGrainBracketingDialog*>(&b), nullptr);
      CFilterDropDown* parameter = b.GetParameterDropDown();
      CFilterDropDown* previews = b.GetPreviewsDropDown();
      CFilterDropDown* step = b.GetStepDropDown();
      EXPECT_NE(dynamic_cast<CBraketComboBox*>(parameter), nullptr);
      for (CFilterDropDown* list : {parameter, previews, step}) EXPECT_FALSE(list->IsInstantUpdate());
      parameter->SelectEntry(static_cast<unsigned>('kxFt'));
      parameter->OnValueChanged();
      EXPECT_EQ(b.GetParameterKey(), static_cast<int>('kxFt'));
      EXPECT_TRUE(step->IsEnabled());
      EXPECT_GT(step->GetEntriesCount(), 0);
      // The wheel goes from entry to entry: the parameter one on and back,
      // the previews from 3 to 5 and back.
      parameter->OnMouseWheel(nullptr, -1);
      const int next = b.GetParameterKey();
      EXPECT_NE(next, static_cast<int>('kxFt'));
      EXPECT_NE(current->GetByKey(next), nullptr);
      parameter->OnMouseWheel(nullptr, 1);
      EXPECT_EQ(b.GetParameterKey(), static_cast<int>('kxFt'));
      previews->OnMouseWheel(nullptr, -1);
      EXPECT_EQ(b.GetPreviews(), 5);
      previews->OnMouseWheel(nullptr, 1);
      EXPECT_EQ(b.GetPreviews(), 3);
      uitest::ShootWindow(b, "kestrix-bracketing-dark.png");
      ClickAt(b.GetOKButton(), 10, 10);
    });
    ClickAt(bracketing, 10, 10);
    EXPECT_EQ(dialog.GetPreviewTabBar()->GetTabCount(), 3);
    ASSERT_TRUE(WaitFiltered(dialog));

    // The preferences: the silver theme.
    WhenShown<CZPPreferencesDialog>([&](CZPPreferencesDialog& p) {
      CFilterDropDown* theme = BoundControl<CFilterDropDown>(p, 'prTm');
      ASSERT_NE(theme, nullptr);
      theme->SelectEntry(1);
      theme->OnValueChanged();
      ClickAt(p.GetOKButton(), 10, 10);
    });
    Shortcut(dialog, GDK_KEY_comma);
    EXPECT_EQ(dialog.GetDialogApplication()->GetPreferenceValue('prTm', -1), 1);
    ClickTab(tabs, 1);
    ASSERT_TRUE(WaitFiltered(dialog));
    uitest::ShootWindow(dialog, "kestrix-dialog-tone-light.png");
    ClickTab(tabs, 0);
    uitest::ShootWindow(dialog, "kestrix-dialog-grain-light.png");
    // The bracketing dialog in the silver theme; Cancel makes no previews.
    WhenShown<CBracketingDialog>([&](CBracketingDialog& b) {
      EXPECT_EQ(b.GetParameterKey(), static_cast<int>('kxFt'));
      uitest::ShootWindow(b, "kestrix-bracketing-light.png");
      ClickAt(b.GetCancelButton(), 10, 10);
    });
    ClickAt(bracketing, 10, 10);
    EXPECT_EQ(dialog.GetPreviewTabBar()->GetTabCount(), 3);

    ClickAt(dialog.GetOKButton(), 10, 10);
  });
  ASSERT_EQ(r.result, 0) << ph::ResultText(r.result);
  ASSERT_TRUE(r.recorded.has_value());
  ph::WriteImage(doc, Scratch("dialog.png"));
  pt::WriteOneStepAction(Scratch("dialog.action"), kKestrixEvent, "Kestrix", *r.recorded);

  const auto input = ph::ReadImage(photo), output = ph::ReadImage(Scratch("dialog.png"));
  EXPECT_NE(pt::FirstDifference(input->layer(0), output->layer(0)), "");
  pt::ProcessResult silent = Plughost({"--quiet", "run", "Kestrix", photo, Scratch("silent.png")});
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("silent.png"))->layer(0)), "");
  pt::ProcessResult replay = Plughost({"--quiet", "play", Scratch("dialog.action"), photo, Scratch("replay.png")});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("replay.png"))->layer(0)), "");
}

// The synchronisation pass through what the controls show: each case sets
// values on a tab, runs the pass and checks the controls and the values.
TEST_F(KestrixDialog, TheSynchronisationPassKeepsThePanelInLineWithTheValues) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CValueList* current = dialog.GetDialogApplication()->GetSession()->GetCurrent();
    auto value = [&](long key) { return current->GetByKey(key)->GetInt(); };
    auto set = [&](long key, int v) { current->GetByKey(key)->SetInt(v); };
    CZephyraFilter::Controls& c = dialog.GetControls();
    CTabBar* tabs = dialog.GetSettingsTabBar();
    auto pass = [&](int tab) {
      tabs->SelectTab(tab);
      dialog.ProcessControls(true);
    };

    // Grain: the grain style shows the resolution or the size pane; Auto
    // Resolution works out the values the engine applies.
    set('kxGs', 0);
    set('kxAr', 1);
    set('kxFf', 0);
    pass(CZephyraFilter::kGrainTab);
    EXPECT_TRUE(c.resolutionPane->IsVisible());
    EXPECT_FALSE(c.sizePane->IsVisible());
    EXPECT_EQ(value('kxRs'), TARVELLO_NS::Grain::AutoResolution(868, 600, 0));
    EXPECT_FALSE(dialog.GetResolutionSlider()->IsEnabled());
    EXPECT_FALSE(dialog.GetBlurSlider()->IsEnabled());
    EXPECT_TRUE(c.filmFormat->IsEnabled());
    set('kxFf', 7);  // 6x17: below the lowest resolution, raised to it
    pass(CZephyraFilter::kGrainTab);
    EXPECT_EQ(value('kxRs'), 1800);
    set('kxAr', 0);
    set('kxGs', 1);
    pass(CZephyraFilter::kGrainTab);
    EXPECT_FALSE(c.resolutionPane->IsVisible());
    EXPECT_TRUE(c.sizePane->IsVisible());
    EXPECT_TRUE(dialog.GetResolutionSlider()->CanEnable());
    EXPECT_FALSE(c.filmFormat->CanEnable());
    EXPECT_TRUE(c.colorGrain->IsEnabled());
    // Black and white: no colour grain, no colour ranges.
    set('kxFs', 1);
    pass(CZephyraFilter::kGrainTab);
    EXPECT_FALSE(c.colorGrain->IsEnabled());
    EXPECT_FALSE(c.greenRedGrain->IsEnabled());
    pass(CZephyraFilter::kColorTab);
    for (CGenericControl* g : {c.master, c.hue, c.saturation, c.brightness}) EXPECT_FALSE(g->IsEnabled());
    // B&W: the lens controls follow their check box.
    set('kxFa', 0);
    pass(CZephyraFilter::kBlackWhiteTab);
    EXPECT_TRUE(c.colorBalance->IsEnabled());
    EXPECT_FALSE(c.lensFilter->IsEnabled());
    EXPECT_FALSE(c.lensBox->IsEnabled());
    set('kxFa', 1);
    pass(CZephyraFilter::kBlackWhiteTab);
    EXPECT_TRUE(c.lensFilter->IsEnabled());
    EXPECT_TRUE(c.lensHue->IsEnabled());
    set('kxFs', 0);
    pass(CZephyraFilter::kBlackWhiteTab);
    EXPECT_FALSE(c.colorResponse->IsEnabled());

    // Named entries turn to Custom when their values leave them, and the
    // values are remembered for Custom.
    set('kxCz', 1);
    set('kxTr', 40);
    set('kxTb', 30);
    set('kxFp', 6);
    set('kxFc', 200);
    set('kxTc', 1);
    set('kxCs', 10);
    set('st4W', 20);
    pass(CZephyraFilter::kToneTab);
    EXPECT_EQ(value('kxCz'), 19);
    EXPECT_EQ(dialog.GetCustomValues()->shadowsToning[1], 30);
    EXPECT_EQ(value('kxFp'), 9);
    EXPECT_EQ(dialog.GetCustomValues()->lensHue, 200);
    EXPECT_EQ(value('kxTc'), 1);  // Medium Contrast is still exactly the curve
    set('kxCh', 5);
    pass(CZephyraFilter::kToneTab);
    EXPECT_EQ(value('kxTc'), 6);
    EXPECT_EQ(dialog.GetCustomValues()->curve[6], 5);
    // The curve box draws the curve the engine applies.
    dialog.GetControls().curveBox->RedrawControl(true, true);
    CDisplayCurves curves;
    curves.Calculate(current);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.curveBox->GetCurveTable()[i], curves.GetToneCurve()[i]) << i;
    // Tint/Toning: one toner for both shows the shadows toner again, disabled.
    set('kxSt', 1);
    pass(CZephyraFilter::kToningTab);
    EXPECT_FALSE(c.separateTonerPane->IsVisible());
    EXPECT_TRUE(c.sameTonerPane->IsVisible());
    EXPECT_FALSE(c.sameTonerPane->IsEnabled());
    set('kxSt', 0);
    pass(CZephyraFilter::kToningTab);
    EXPECT_TRUE(c.separateTonerPane->IsVisible());
    EXPECT_FALSE(c.sameTonerPane->IsVisible());
    EXPECT_TRUE(dialog.GetAddPreviewButton()->IsEnabled());
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// A greyscale image has no colour to tone or to convert.
TEST_F(KestrixDialog, AGreyscaleImageDisablesTheColourControls) {
  Open(PhotoPng(true));
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CZephyraFilter::Controls& c = dialog.GetControls();
    CTabBar* tabs = dialog.GetSettingsTabBar();
    tabs->SelectTab(CZephyraFilter::kToningTab);
    dialog.ProcessControls(true);
    for (CGenericControl* g : {c.splitBalance, c.shadowsToning, c.highlightsToning}) EXPECT_FALSE(g->IsEnabled());
    EXPECT_FALSE(c.separateTonerPane->IsVisible());
    EXPECT_FALSE(c.sameTonerPane->IsVisible());
    uitest::ShootWindow(dialog, "kestrix-dialog-grey-toning-dark.png");
    tabs->SelectTab(CZephyraFilter::kBlackWhiteTab);
    dialog.ProcessControls(true);
    EXPECT_FALSE(c.convert->IsEnabled());
    tabs->SelectTab(CZephyraFilter::kGrainTab);
    dialog.ProcessControls(true);
    EXPECT_FALSE(c.colorGrain->IsEnabled());
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// The preview's quality and zoom reach the grain: a Fast Preview below 100 %
// filters the reduced copy with the reduced texture (512 at 25 %, with the
// stronger passes of its zoom class), an Accurate one the full-size image
// with the texture of the final apply whatever the zoom.
TEST_F(KestrixDialog, FastPreviewBelowOneHundredPercentUsesTheReducedGrain) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    // A film stock chosen in the preset list.
    auto choose = [&](const std::wstring& name) {
      CPreset* film = nullptr;
      for (CPreset& p : *dialog.GetDialogApplication()->GetPresets())
        if (p.GetName() == name) film = &p;
      ASSERT_NE(film, nullptr);
      CPresetTreeItemFinder finder(film->GetId());
      CTreeItem* item = dialog.GetPresetDropDown()->GetTree()->GetRoot()->Find(&finder);
      ASSERT_NE(item, nullptr);
      dialog.GetPresetDropDown()->OnSelectionChange(item, true);
    };
    choose(L"Fujicolor Superia 1600");
    auto* filter = dynamic_cast<CImageZPFilter*>(dialog.GetDialogApplication()->GetImageFilter());
    ASSERT_NE(filter, nullptr);
    CImageView* view = dialog.GetImageView();
    // Kestrix opens in Accurate at 100 %.
    ASSERT_TRUE(WaitFiltered(dialog));
    EXPECT_FALSE(filter->GetPreview().fastPreview);
    EXPECT_EQ(filter->GetTexture().GetSide(), kGrainSide);

    CFilterRadioButton* fast = FindControl<CFilterRadioButton>(
        dialog, [](CFilterRadioButton* b) { return b->GetActionID() == ACTION_FAST_PREVIEW; });
    CFilterRadioButton* accurate = FindControl<CFilterRadioButton>(
        dialog, [](CFilterRadioButton* b) { return b->GetActionID() == ACTION_ACCURATE; });
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(accurate, nullptr);
    ClickAt(fast, 5, 8);
    ASSERT_TRUE(dialog.IsFastPreviewMode());
    // Each zoom shows a level not filtered before, so its tiles are
    // filtered with the texture of its zoom class: the reduced one below
    // 100 %.
    struct ZoomCase {
      float zoom;
      int zoomClass, side;
    };
    for (ZoomCase c : {ZoomCase{100, 100, kGrainSide}, ZoomCase{40, 50, kReducedGrainSide},
                       ZoomCase{25, 25, kReducedGrainSide}}) {
      view->ZoomTo(c.zoom, nullptr);
      // The view tells the filter as it queues the zoom's tiles.
      ASSERT_TRUE(uitest::RunUntil([&] {
        return filter->GetPreview().fastPreview && filter->GetPreview().viewZoom == c.zoomClass;
      })) << c.zoom;
      ASSERT_TRUE(WaitFiltered(dialog)) << c.zoom;
      EXPECT_EQ(view->GetFilterScalePerc(true), c.zoomClass) << c.zoom;
      EXPECT_EQ(filter->GetTexture().GetSide(), c.side) << c.zoom;
    }
    uitest::ShootWindow(dialog, "kestrix-fast-preview-25.png");

    // Accurate at 25 %: the full-size image with the final apply's texture
    // (another film, so that every tile is filtered again).
    ClickAt(accurate, 5, 8);
    ASSERT_FALSE(dialog.IsFastPreviewMode());
    ASSERT_TRUE(uitest::RunUntil([&] { return !filter->GetPreview().fastPreview; }));
    choose(L"Kodak Portra 400NC");
    ASSERT_TRUE(WaitFiltered(dialog));
    EXPECT_EQ(view->GetFilterScalePerc(true), 100);
    EXPECT_EQ(filter->GetTexture().GetSide(), kGrainSide);
    const int32_t* preview = filter->GetTexture().Layer(0, 0, kGrainSide);
    const uint64_t accurateTexture = kxtest::Fnv(preview, static_cast<size_t>(kGrainSide) * kGrainSide);
    CValueDataList values;
    values.FillFrom(dialog.GetDialogApplication()->GetSession()->GetCurrent());
    filter->CalcGrain(view->GetLevel(100, true)->GetTile(0), &values, true);
    EXPECT_EQ(kxtest::Fnv(filter->GetTexture().Layer(0, 0, kGrainSide), static_cast<size_t>(kGrainSide) * kGrainSide),
              accurateTexture);
    uitest::ShootWindow(dialog, "kestrix-accurate-25.png");
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// The curve box's histogram is counted once the window is on screen, on
// the main loop beside the preview: it ends with every pixel of the image
// counted, as a counting at once gives them.
TEST_F(KestrixDialog, TheHistogramIsCountedAfterTheWindowShows) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    ASSERT_TRUE(uitest::RunUntil([&] { return dialog.GetHistogram().IsBuilt(); }));
    const int64_t* counts = dialog.GetHistogram().GetCounts();
    EXPECT_EQ(std::accumulate(counts, counts + CLuminanceHistogram::kBins, int64_t{0}), 868 * 600);
    CLuminanceHistogram atOnce;
    ASSERT_TRUE(atOnce.Build(
        dynamic_cast<CImageCacheableDataProvider*>(dialog.GetDialogApplication()->GetImageDataProvider())));
    EXPECT_TRUE(std::equal(counts, counts + CLuminanceHistogram::kBins, atOnce.GetCounts()));
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// Kestrix's preset list shows a film's description only with thumbnails:
// with names only every preset is one line.
TEST_F(KestrixDialog, ThePresetListShowsDescriptionsOnlyWithThumbnails) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    CTreeControl* tree = presets->GetTree();
    CTreeItem* film = nullptr;
    for (int g = 0; g < tree->GetRoot()->GetSize() && !film; ++g) {
      CTreeItem* group = tree->GetRoot()->GetItem(g);
      for (int i = 0; i < group->GetSize() && !film; ++i)
        if (!group->GetItem(i)->description.empty()) film = group->GetItem(i);
    }
    ASSERT_NE(film, nullptr);
    film->parent->SetExpanded(true);
    presets->GetListWindow()->SetDropDownLocked(true);
    presets->ShowDropDown(true);
    GtkWidget* list = GTK_WIDGET(presets->GetListWindow()->GetWindowHandle());
    ASSERT_TRUE(uitest::RunUntil([&] { return gtk_widget_get_mapped(list); }));
    tree->EnsureVisible(film);
    CThumbnailDropDownItemDrawer* drawer = presets->GetDrawer();
    CPreferences* preferences = dialog.GetDialogApplication()->GetPreferences();
    CDPoint inBox = MakeCDPoint(12, 20);
    for (int theme : {0, 1}) {
      preferences->SetPrefParam('prTm', theme);
      const std::string shade = theme == 1 ? "light" : "dark";
      presets->GetNamesOnlyBox()->OnClicked(&inBox);
      int width = 0, height = 0;
      drawer->GetItemSize(tree, film, 300, width, height);
      EXPECT_EQ(height, 20) << theme;
      uitest::ShootWidget(list, "kestrix-presets-names-only-" + shade + ".png");
      presets->GetThumbnailsBox()->OnClicked(&inBox);
      ASSERT_TRUE(WaitFiltered(dialog));
      // The pictures are made after the paint that asked for them.
      uitest::RunUntil([&] { return false; }, 300);
      ASSERT_TRUE(WaitFiltered(dialog));
      uitest::ShootWidget(list, "kestrix-presets-thumbnails-" + shade + ".png");
    }
    presets->ShowDropDown(false);
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// The preset list keeps the product's order of its built-in groups, not the
// order of their names: Down from "Default/Reset" and Return choose the
// first colour film. The preset manager lists the user's presets only: no
// built-in group, so nothing built in can be renamed or deleted there.
TEST_F(KestrixDialog, ThePresetListKeepsTheCategoriesInOrderAndTheManagerOnlyTheUsersPresets) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CApplication* app = dialog.GetDialogApplication();
    CValueDataList values;
    values.FillFrom(app->GetSession()->GetCurrent());
    ASSERT_NE(app->AddPreset(L"Mine", L"My Films", L"", &values), nullptr);
    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    presets->Reload();
    CTreeItem* root = presets->GetTree()->GetRoot();
    std::vector<std::wstring> groups;
    for (int i = 0; i < root->GetSize(); ++i) groups.push_back(root->GetItem(i)->name);
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"Generic Presets", L"Color Films", L"Black & White Films",
                                                 L"Grain Effects", L"Split Toning", L"Other Effects", L"My Films"}));

    CValue* chosen = app->GetSession()->GetCurrent()->GetByKey('stvS');
    ASSERT_EQ(chosen->GetInt(), static_cast<int>('setA'));
    presets->GetListWindow()->SetDropDownLocked(true);
    presets->ShowDropDown(true);
    GtkWidget* list = GTK_WIDGET(presets->GetListWindow()->GetWindowHandle());
    ASSERT_TRUE(uitest::RunUntil([&] { return gtk_widget_get_mapped(list); }));
    uitest::SendKeyStroke(list, GDK_KEY_Down);
    uitest::SendKeyStroke(list, GDK_KEY_Return);
    EXPECT_EQ(chosen->GetInt(), static_cast<int>('seA0'));
    presets->GetListWindow()->SetDropDownLocked(false);
    presets->ShowDropDown(false);

    std::vector<std::wstring> managed = {L"(not shown)"};
    wbtest::WhenShown<CPresetManagerDialog>([&](CPresetManagerDialog& manager) {
      CTreeItem* managedRoot = manager.GetTree()->GetRoot();
      managed.clear();
      for (int i = 0; i < managedRoot->GetSize(); ++i) managed.push_back(managedRoot->GetItem(i)->name);
      ClickAt(manager.GetCancelButton(), 10, 10);
    });
    ClickAt(uitest::FindControl<CManagePresetsButton>(dialog), 10, 10);
    EXPECT_EQ(managed, std::vector<std::wstring>{L"My Films"});
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// Kestrix's layout: the Grain Size group leaves the room below its last row
// that the other groups leave, the resolution's unit has a strip it fits
// in, and a preset name is shown whole in the list (as wide as its longest
// name) and, too long for the preset box, as the box's tool tip.
TEST_F(KestrixDialog, GroupsUnitsAndLongPresetNamesFitTheirPlaces) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CFilterSlider* blur = dialog.GetBlurSlider();
    CFilterSlider* highlights = BoundControl<CFilterSlider>(dialog, 'st4E');
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(highlights, nullptr);
    CGenericControl* size = blur->GetOwner() ? blur->GetOwner()->GetOwner() : nullptr;
    CGenericControl* tonal = highlights->GetOwner();
    ASSERT_NE(size, nullptr);
    ASSERT_NE(tonal, nullptr);
    EXPECT_GE(size->GetRect()->bottom - blur->GetRect()->bottom, tonal->GetRect()->bottom - highlights->GetRect()->bottom)
        << "the Grain Size group's last row touches its edge";

    auto* resolution = dynamic_cast<CResolutionSlider*>(dialog.GetResolutionSlider());
    ASSERT_NE(resolution, nullptr);
    CLabel* unit = resolution->GetUnitLabel();
    int textWidth = 0, textHeight = 0;
    MacControlDC::GetTextSize(resolution, unit->GetText(), unit->GetFont(), textWidth, textHeight, false);
    EXPECT_GE(RectWidth(*unit->GetRect()), textWidth) << "\"dpi\" overruns its strip";
    EXPECT_GE(unit->GetRect()->left, resolution->GetEditBox()->GetRect()->right);
    EXPECT_LE(unit->GetRect()->right, RectWidth(*resolution->GetRect()));

    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    CTreeControl* tree = presets->GetTree();
    CTreeItem* longest = nullptr;
    for (int g = 0; g < tree->GetRoot()->GetSize(); ++g) {
      CTreeItem* group = tree->GetRoot()->GetItem(g);
      group->SetExpanded(true);
      for (int i = 0; i < group->GetSize(); ++i)
        if (group->GetItem(i)->name == L"Ilford Delta 100 (Pushed 1 Stop)") longest = group->GetItem(i);
    }
    ASSERT_NE(longest, nullptr);
    CDPoint inBox = MakeCDPoint(12, 20);
    presets->GetListWindow()->SetDropDownLocked(true);
    presets->ShowDropDown(true);
    presets->GetNamesOnlyBox()->OnClicked(&inBox);
    presets->ShowDropDown(true);
    EXPECT_GE(RectWidth(*tree->GetRect()), tree->GetNamesWidth() + CScrollBar::kThickness)
        << "the list cuts its longest names";
    tree->SetSelection(longest, true, true);
    presets->ShowDropDown(false);
    // The box shows the name whole, or gives it whole as its tool tip.
    CSelectionButton* box = presets->GetSelectionButton();
    ASSERT_NE(box, nullptr);
    int captionWidth = 0, captionHeight = 0;
    MacControlDC::GetTextSize(box, box->GetText(), box->GetFont(), captionWidth, captionHeight, false);
    const bool cut = captionWidth + 4 > RectWidth(*box->GetRect());
    EXPECT_EQ(box->GetCutNameToolTip(), cut ? L"Ilford Delta 100 (Pushed 1 Stop)" : L"");
    // A narrower box cuts it.
    CDRect narrow = *presets->GetRect();
    narrow.right = static_cast<int16_t>(narrow.left + 120);
    presets->SetRect(&narrow);
    EXPECT_EQ(box->GetCutNameToolTip(), L"Ilford Delta 100 (Pushed 1 Stop)");
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// A toner list's menu shows the list's empty entries as separators.
TEST_F(KestrixDialog, TheTonerMenuShowsTheEmptyEntriesAsSeparators) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    dialog.GetSettingsTabBar()->SelectTab(CZephyraFilter::kToningTab);
    dialog.ProcessControls(true);
    CFilterDropDown* toner = dialog.GetControls().shadowsToner;
    ASSERT_NE(toner, nullptr);
    std::vector<int> separators;
    int items = 0;
    uitest::OnNextMenu([&](GtkMenu* menu) {
      const std::vector<GtkWidget*> all = uitest::MenuItems(menu);
      items = static_cast<int>(all.size());
      for (int i = 0; i < items; ++i)
        if (GTK_IS_SEPARATOR_MENU_ITEM(all[i])) separators.push_back(i);
      uitest::ShootWidget(gtk_widget_get_toplevel(GTK_WIDGET(menu)), "kestrix-toner-menu.png");
      gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    });
    ClickAt(toner, RectWidth(*toner->GetRect()) - 8, 10);
    EXPECT_EQ(items, toner->GetEntriesCount());
    EXPECT_EQ(separators, (std::vector<int>{11, 18}));
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

}  // namespace
