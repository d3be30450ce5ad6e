// Lustrova's dialog on the portrait, run as plughost runs it with --dialog:
// a skin colour picked on the preview (the mask follows), expanded, the
// mask shown on a white and a black matte, undone, the preferences
// changed, then OK: the result is what a silent run with the same settings
// and the recorded action give. The enabling of the controls, the keys and
// the preview's menu states; Cancel writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionFile.h"
#include "ImageFile.h"
#include "LVApplication.h"
#include "LVPreferencesDialog.h"
#include "LustrovaFilter.h"
#include "TestSupport.h"
#include "core/PluginMain.h"
#include "core/History.h"
#include "core/Session.h"
#include "core/tests/LicenceTestSupport.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/SkinColorSampleBox.h"
#include "ui/StaticBox.h"
#include "workbench/FilterActions.h"
#include "workbench/tests/FilterDialogRun.h"
#include "workbench/tests/ModalAnswers.h"

TARVELLO_USING_NS

namespace {

namespace ph = plughost;
namespace pt = plughost::test;
using uitest::ClickAt;
using uitest::SendKey;

constexpr const char* kLustrovaEvent = "df04cbe7-7dc2-436c-b010-4d0d39758adf";
constexpr const char* kPortrait = LUSTROVA_TEST_DATA "/astronaut.png";

using uitest::BoundControl;
using uitest::ShootWindow;

CFilterRadioButton* RadioOf(CGenericDialog& d, int action) {
  return uitest::FindControl<CFilterRadioButton>(d, [action](CFilterRadioButton* b) { return b->GetActionID() == action; });
}

// A key with Control (the toolkit's Command) and Shift when asked.
void Shortcut(CGenericDialog& d, guint key, bool shift = false) {
  GtkWidget* window = GTK_WIDGET(d.GetWindowHandle());
  const guint state = GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0);
  SendKey(window, GDK_KEY_Control_L, true);
  if (shift) SendKey(window, GDK_KEY_Shift_L, true, GDK_CONTROL_MASK);
  SendKey(window, key, true, state);
  SendKey(window, key, false, state);
  if (shift) SendKey(window, GDK_KEY_Shift_L, false, state);
  SendKey(window, GDK_KEY_Control_L, false, GDK_CONTROL_MASK);
}

// Waits until the preview has taken the last change and filtered it (the
// filtering starts a moment after the change).
bool Settled(CLustrovaFilter& d) {
  uitest::RunUntil([] { return false; }, 200);
  return wbtest::WaitFiltered(d);
}

// A click on the preview at a pixel of the portrait.
void ClickImageAt(CLustrovaFilter& d, int x, int y) {
  CImageLVView* view = d.GetLVImageView();
  CDLongPoint image{y, x};
  const CDLongPoint p = view->ImageToViewPoint(&image, true);
  ClickAt(view, p.h, p.v);
}

class LustrovaDialog : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    core_test::AcceptLicence();
    CPluginBundle::SetPath(LUSTROVA_DIALOG_TEST_BUNDLE);
    ClearBundleImageCache();
    plugin = session.plugins().add(
        std::make_unique<ph::Plugin>(ph::ReadManifest(LUSTROVA_MANIFEST, "Lustrova"), LUSTROVA_DIALOG_TEST_BUNDLE));
    plugin->attachEntry(&PluginMain);
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }
  ph::FilterRunResult RunDialog(const std::function<void(CLustrovaFilter&)>& script) {
    return wbtest::RunFilterDialog<CLustrovaFilter>(session, *plugin, script);
  }
  pt::ProcessResult Plughost(const std::vector<std::string>& args) {
    return pt::RunPlughostProgram(args, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}, {"XDG_DATA_HOME", m_DataFolder}});
  }

  ph::HostSession session;
  ph::Plugin* plugin = nullptr;
};

TEST_F(LustrovaDialog, PickExpandMattesUndoPreferencesThenOkGiveTheSilentRunsResult) {
  ph::Document& doc = session.openDocument(ph::ReadImage(kPortrait));
  ph::FilterRunResult r = RunDialog([&](CLustrovaFilter& dialog) {
    CApplication* app = dialog.GetDialogApplication();
    CValueList* current = app->GetSession()->GetCurrent();
    auto value = [&](long key) { return current->GetByKey(key)->GetInt(); };
    auto maskColor = [&] { return std::vector<int>{value('lvSh'), value('lvSs'), value('lvSt'), value('lvSr')}; };

    // The automatic mask, no matte, no picker; the Mask Preview opens by
    // itself with a picker, so it starts closed.
    EXPECT_EQ(value('lvMn'), 1);
    EXPECT_EQ(value('lvSa'), 0);
    EXPECT_EQ(dialog.GetMatteNone(), 1);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kNoPicker);
    ASSERT_NE(dialog.GetMaskPreviewGroup(), nullptr);
    EXPECT_FALSE(dialog.GetMaskPreviewGroup()->IsExpanded());
    EXPECT_FALSE(dialog.GetSampleBox()->IsVisible());
    ShootWindow(dialog, "lustrova-dialog-dark.png");

    // Pick: the button opens the Mask Preview; a click on the cheek makes
    // its colour the mask colour, and the status becomes Custom.
    const std::vector<int> automatic = maskColor();
    ClickAt(dialog.GetPickButton(), 10, 10);
    EXPECT_EQ(dialog.GetPickMode(), 1);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kPick);
    EXPECT_TRUE(dialog.GetMaskPreviewGroup()->IsExpanded());
    ClickImageAt(dialog, 253, 120);
    const std::vector<int> picked = maskColor();
    EXPECT_NE(picked, automatic);
    EXPECT_EQ(value('lvSr'), app->GetPreferenceValue('prMl', -1));
    EXPECT_EQ(value('lvMn'), 2);
    // The preference switches to expanding after a pick.
    EXPECT_EQ(dialog.GetExpandMode(), 1);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kExpand);
    // The thumbnail shows the mask of the picked colour.
    ASSERT_TRUE(uitest::RunUntil([&] {
      return dialog.GetMaskPreview()->GetValueDataListPtr()->GetByKey('lvSh') &&
             dialog.GetMaskPreview()->GetValueDataListPtr()->GetByKey('lvSh')->GetInt() == picked[0];
    }));
    CDColor cheek = MakeCDColor(0, 0, 0);
    dialog.ShowColorInfo(nullptr);
    CDPoint at;
    {
      CDLongPoint image{120, 253};
      const CDLongPoint p = dialog.GetLVImageView()->ImageToViewPoint(&image, true);
      at = CDPoint{static_cast<int16_t>(p.v), static_cast<int16_t>(p.h)};
    }
    ASSERT_TRUE(dialog.GetLVImageView()->GetPickColor(&at, &cheek));
    dialog.ShowColorInfo(&cheek);
    EXPECT_TRUE(dialog.GetSampleBox()->IsVisible());
    EXPECT_FALSE(dialog.GetSampleBox()->IsBlack());
    EXPECT_NE(std::wstring(dialog.GetReadOutLabel(0)->GetText()), L"");
    EXPECT_NE(std::wstring(dialog.GetReadOutLabel(0)->GetText()), L"Not a skin color");
    ASSERT_TRUE(Settled(dialog));
    ShootWindow(dialog, "lustrova-dialog-picked-dark.png");

    // Expand towards the forehead: the latitude never narrows. (A step
    // this soon after the last would join it in the history.)
    uitest::RunUntil([] { return false; }, CHistory::kMergeMilliseconds + 50);
    ClickImageAt(dialog, 225, 78);
    const std::vector<int> expanded = maskColor();
    EXPECT_NE(expanded, picked);
    EXPECT_GE(expanded[3], picked[3]);

    // The white and the black matte: radio, shortcut, menu state.
    ClickAt(RadioOf(dialog, 132), 5, 8);
    EXPECT_EQ(value('lvSa'), 1);
    EXPECT_TRUE(dialog.GetPreviewPopupMenuItemChecked(132));
    ASSERT_TRUE(Settled(dialog));
    ShootWindow(dialog, "lustrova-dialog-white-matte-dark.png");
    Shortcut(dialog, GDK_KEY_b, true);
    EXPECT_EQ(value('lvSa'), 2);
    EXPECT_EQ(dialog.GetMatteBlack(), 1);
    EXPECT_EQ(dialog.GetMatteWhite(), 0);
    EXPECT_TRUE(RadioOf(dialog, 133)->IsChecked());
    ASSERT_TRUE(Settled(dialog));
    ShootWindow(dialog, "lustrova-dialog-black-matte-dark.png");
    Shortcut(dialog, GDK_KEY_n, true);
    EXPECT_EQ(value('lvSa'), 0);

    // Undo takes the expand back, redo brings it again.
    Shortcut(dialog, GDK_KEY_z);
    EXPECT_EQ(maskColor(), picked);
    Shortcut(dialog, GDK_KEY_y);
    EXPECT_EQ(maskColor(), expanded);

    // The preferences: the silver theme and a narrower default latitude.
    wbtest::WhenShown<CLVPreferencesDialog>([&](CLVPreferencesDialog& p) {
      auto* theme = BoundControl<CFilterDropDown>(p, 'prTm');
      ASSERT_NE(theme, nullptr);
      theme->SelectEntry(1);
      theme->OnValueChanged();
      auto* latitude = BoundControl<CFilterSlider>(p, 'prMl');
      ASSERT_NE(latitude, nullptr);
      latitude->SetInt(25);
      latitude->OnValueChanged();
      ClickAt(p.GetOKButton(), 10, 10);
    });
    Shortcut(dialog, GDK_KEY_comma);
    EXPECT_EQ(app->GetPreferenceValue('prTm', -1), 1);
    EXPECT_EQ(app->GetPreferenceValue('prMl', -1), 25);
    ASSERT_TRUE(Settled(dialog));
    ShootWindow(dialog, "lustrova-dialog-light.png");

    // The mask off: no picking, the mask's controls disabled, no matte.
    COnOffCheckBox* maskOn = BoundControl<COnOffCheckBox>(dialog, 'lvMk');
    ASSERT_NE(maskOn, nullptr);
    EXPECT_STREQ(maskOn->GetText(), L"On");
    ClickAt(RadioOf(dialog, 132), 5, 8);
    ClickAt(maskOn, 10, 10);
    EXPECT_EQ(value('lvMk'), 0);
    EXPECT_STREQ(maskOn->GetText(), L"Off");
    EXPECT_EQ(dialog.GetPickMode() + dialog.GetExpandMode(), 0);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kNoPicker);
    EXPECT_FALSE(dialog.GetColorGroup()->IsEnabled());
    EXPECT_FALSE(dialog.GetPickButton()->IsEnabled());
    EXPECT_EQ(value('lvSa'), 0);
    ShootWindow(dialog, "lustrova-dialog-mask-off-light.png");
    ClickAt(maskOn, 10, 10);
    EXPECT_EQ(value('lvMk'), 1);
    EXPECT_EQ(value('lvSa'), 1);
    Shortcut(dialog, GDK_KEY_n, true);
    EXPECT_EQ(value('lvSa'), 0);

    ASSERT_TRUE(Settled(dialog));
    ClickAt(dialog.GetOKButton(), 10, 10);
  });
  ASSERT_EQ(r.result, 0) << ph::ResultText(r.result);
  ASSERT_TRUE(r.recorded.has_value());
  ph::WriteImage(doc, Scratch("dialog.png"));
  pt::WriteOneStepAction(Scratch("dialog.action"), kLustrovaEvent, "Lustrova", *r.recorded);

  const auto input = ph::ReadImage(kPortrait), output = ph::ReadImage(Scratch("dialog.png"));
  EXPECT_NE(pt::FirstDifference(input->layer(0), output->layer(0)), "");
  pt::ProcessResult silent = Plughost({"--quiet", "run", "Lustrova", kPortrait, Scratch("silent.png")});
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("silent.png"))->layer(0)), "");
  pt::ProcessResult replay = Plughost({"--quiet", "play", Scratch("dialog.action"), kPortrait, Scratch("replay.png")});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("replay.png"))->layer(0)), "");
}

// Both products register their window classes under the same names: in a
// process where Zephyra ran first, Lustrova's windows are made and served
// by the class code Zephyra's library registered. The dialog must work
// the same: events reach its own controls, keys its own shortcuts.
TEST_F(LustrovaDialog, WorksOnWindowClassesAnotherProductRegistered) {
  const char* windowClass = TARVELLO_CLASS_PREFIX "MacCocoaWindow";
  if (g_type_from_name(windowClass)) GTEST_SKIP() << "the window classes are registered already in this process";
  ph::Plugin* zephyra = session.plugins().add(
      std::make_unique<ph::Plugin>(ph::ReadManifest(ZEPHYRA_MANIFEST, "Zephyra"), ZEPHYRA_BUNDLE));
  zephyra->load();
  session.openDocument(ph::ReadImage(kPortrait));
  // Whatever window Zephyra opens (its licence or its dialog) is closed.
  guint closer = g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
          if (gtk_widget_get_mapped(GTK_WIDGET(w->data))) gtk_window_close(GTK_WINDOW(w->data));
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  ph::FilterRunResult z = session.actions().runFilterEvent(*zephyra, nullptr, kHostPlayShowDialog, false);
  g_source_remove(closer);
  EXPECT_NE(z.result, 0);
  ASSERT_NE(g_type_from_name(windowClass), 0u) << "Zephyra opened no window";

  ph::FilterRunResult r = RunDialog([&](CLustrovaFilter& dialog) {
    CValueList* current = dialog.GetDialogApplication()->GetSession()->GetCurrent();
    EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(dialog.GetWindowHandle(), g_type_from_name(windowClass)));
    Shortcut(dialog, GDK_KEY_w, true);
    EXPECT_EQ(current->GetByKey('lvSa')->GetInt(), 1);
    ClickAt(dialog.GetPickButton(), 10, 10);
    ClickImageAt(dialog, 253, 120);
    EXPECT_EQ(current->GetByKey('lvMn')->GetInt(), 2);
    Shortcut(dialog, GDK_KEY_n, true);
    ASSERT_TRUE(Settled(dialog));
    ClickAt(dialog.GetOKButton(), 10, 10);
  });
  EXPECT_EQ(r.result, 0) << ph::ResultText(r.result);
}

// Cancel ends the run as cancelled: the image and the settings files stay.
TEST_F(LustrovaDialog, CancelWritesNothing) {
  ph::Document& doc = session.openDocument(ph::ReadImage(kPortrait));
  const auto before = doc.clone();
  ph::FilterRunResult r = RunDialog([&](CLustrovaFilter& dialog) {
    ClickAt(RadioOf(dialog, 132), 5, 8);
    ClickAt(dialog.GetCancelButton(), 10, 10);
  });
  EXPECT_EQ(r.result, -128);
  EXPECT_FALSE(r.recorded.has_value());
  EXPECT_EQ(pt::FirstDifference(before->layer(0), doc.layer(0)), "");
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/LastUsed.xml"));
}

}  // namespace
