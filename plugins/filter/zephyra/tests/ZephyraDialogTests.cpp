// Zephyra's dialog on a real photograph, run as plughost runs it with
// --dialog: a session driven like a user (a slider, undo and redo, tabs,
// bracketing, presets saved and managed, the preferences, shortcuts) ends
// with OK, and the result is what a silent run with the same settings and
// the recorded action give; Cancel and the close box write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "ZephyraDialogTestSupport.h"
#include "core/PSPluginApplication.h"
#include "core/Preset.h"
#include "core/Session.h"
#include "core/TextUtils.h"
#include "ui/CheckboxTreeControl.h"
#include "ui/EditDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterSlider.h"
#include "ui/SliderBar.h"
#include "ui/TabBar.h"
#include "ui/TextBox.h"
#include "ui/Translator.h"
#include "workbench/AboutDialog.h"
#include "workbench/Bracketing.h"
#include "workbench/FilterActions.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PresetImport.h"
#include "workbench/PresetManagerDialog.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/SaveParameterDialog.h"
#include "workbench/UndoRedoDropDown.h"
#include "workbench/tests/ModalAnswers.h"
#include "ZPPreferencesDialog.h"

using namespace zephyra_test;
using uitest::ClickAt;
using uitest::SendKey;
using uitest::SendKeyStroke;
using wbtest::CAlertAnswers;
using wbtest::CFolderAnswers;
using wbtest::WhenShown;

namespace {

// The sample photograph of the repository, 868 x 600.
constexpr const char* kPhoto = TARVELLO_SAMPLES "/building.jpg";

// The first registered control of the dialog of class T that the test
// accepts.
template <class T>
T* Find(CGenericDialog& d, const std::function<bool(T*)>& test = [](T*) { return true; }) {
  for (int i = 0; i < d.GetControlRegistry()->GetControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(d.GetControlRegistry()->GetControl(i)))
      if (test(c)) return c;
  return nullptr;
}

CFilterSlider* SliderOf(CGenericDialog& d, long key) {
  return Find<CFilterSlider>(d, [key](CFilterSlider* s) { return s->GetValue() && s->GetValue()->GetValueKey() == key; });
}

CPushButton* ButtonCaptioned(CGenericDialog& d, const wchar_t* caption) {
  return Find<CPushButton>(d, [caption](CPushButton* b) { return b->GetText() && std::wstring(b->GetText()) == caption; });
}

// A click on the slider's bar at a share of its width (the value jumps there).
void ClickSliderAt(CFilterSlider* slider, double share) {
  CDRect bar;
  slider->GetBar()->GetDrawRect(&bar);
  const int x = bar.left + static_cast<int>(share * RectWidth(bar));
  ClickAt(slider, x, (bar.top + bar.bottom) / 2);
}

// A control's text; empty for none (controls answer null then).
UIString TextOf(CGenericControl* control) {
  const UIChar* text = control->GetText();
  return text ? text : L"";
}

// A click on a tab of a tab bar.
void ClickTab(CTabBar* bar, int index) {
  const CDRect& tab = *bar->GetTab(index)->GetRect();
  ClickAt(bar, tab.left + 12 - bar->GetScrollOffset(), (tab.top + tab.bottom) / 2);
}

// A key with Control (the toolkit's Command) and, when asked, Alt (its
// Option) held, as the keyboard delivers it to the window.
void Shortcut(CGenericDialog& d, guint key, bool alt = false, bool shift = false) {
  GtkWidget* window = GTK_WIDGET(d.GetWindowHandle());
  guint state = GDK_CONTROL_MASK | (alt ? GDK_MOD1_MASK : 0) | (shift ? GDK_SHIFT_MASK : 0);
  if (shift) SendKey(window, GDK_KEY_Shift_L, true);
  SendKey(window, GDK_KEY_Control_L, true, shift ? GDK_SHIFT_MASK : 0);
  if (alt) SendKey(window, GDK_KEY_Alt_L, true, GDK_CONTROL_MASK);
  SendKey(window, key, true, state);
  SendKey(window, key, false, state);
  if (alt) SendKey(window, GDK_KEY_Alt_L, false, state);
  SendKey(window, GDK_KEY_Control_L, false, state & ~GDK_MOD1_MASK);
  if (shift) SendKey(window, GDK_KEY_Shift_L, false, GDK_SHIFT_MASK);
}

void AltKey(CGenericDialog& d, guint key) {
  GtkWidget* window = GTK_WIDGET(d.GetWindowHandle());
  SendKey(window, GDK_KEY_Alt_L, true);
  SendKey(window, key, true, GDK_MOD1_MASK);
  SendKey(window, key, false, GDK_MOD1_MASK);
  SendKey(window, GDK_KEY_Alt_L, false, GDK_MOD1_MASK);
}

// The pixels of the preview as the window shows them.
std::vector<uint32_t> PreviewPixels(CZephyraFilter& d) {
  std::vector<uint32_t> pixels;
  cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(d.GetWindowHandle()));
  if (!shot) return pixels;
  CDRect view;
  d.GetImageView()->GetBoundsRect(&view);
  cairo_surface_flush(shot);
  const unsigned char* data = cairo_image_surface_get_data(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  for (int y = view.top; y < view.bottom; ++y)
    for (int x = view.left; x < view.right; ++x) pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
  cairo_surface_destroy(shot);
  return pixels;
}

class ZephyraDialog : public ZephyraDialogRun {
 protected:
  // A preset file of Zephyra's in a folder of its own, with one value set.
  void WritePresetInto(const std::string& folder, const wchar_t* name, const wchar_t* group, long key, int value) {
    gFilterRecord = nullptr;
    CPSPluginApplication application;
    application.Init(NewApplicationFunction(&application));
    application.GetPreferences()->SetPresetsLocation(Utf8ToWide(folder));
    CValueDataList values;
    for (CValue& v : application.GetSession()->GetCurrent()->GetValues())
      if (v.GetValueLevel() == 2) values.Add(v);
    values.GetByKey(key)->SetInt(value);
    ASSERT_NE(application.AddPreset(name, group, L"", &values), nullptr);
  }
  // The photograph as the PNG a user hands plughost.
  std::string PhotoPng() {
    const std::string png = Scratch("photo.png");
    if (!core_test::PathExists(png)) ph::WriteImage(*ph::ReadImage(kPhoto), png);
    return png;
  }
  pt::ProcessResult Plughost(const std::vector<std::string>& args) {
    return pt::RunPlughostProgram(args, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}, {"XDG_DATA_HOME", m_DataFolder}});
  }
};

TEST_F(ZephyraDialog, ASessionDrivenLikeAUserEndsWithTheResultOfTheSameSettingsRunSilently) {
  const std::string photo = PhotoPng();
  const std::string incoming = Scratch("incoming"), exported = Scratch("exported");
  g_mkdir_with_parents(incoming.c_str(), 0700);
  g_mkdir_with_parents(exported.c_str(), 0700);
  WritePresetInto(incoming, L"Dusk", L"Shared", 'stvC', 6);
  ph::Document& doc = Open(photo);
  CAlertAnswers alerts;
  CFolderAnswers folders;

  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CApplication* app = dialog.GetDialogApplication();
    CSession* session = app->GetSession();
    CValueList* current = session->GetCurrent();
    auto value = [&](long key) { return current->GetByKey(key)->GetInt(); };
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());

    // A first start: 1050 x 752, accurate preview at 100 %, full window.
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(RectWidth(local), 1050);
    EXPECT_EQ(RectHeight(local), 752);
    EXPECT_EQ(dialog.GetPreviewMode(), 0);
    EXPECT_EQ(dialog.GetImageView()->GetZoom(), 100.0f);
    EXPECT_EQ(dialog.GetPreviewSplitMode(), 0);
    Shoot(dialog, "zephyra-dialog-dark.png");
    const std::vector<uint32_t> opened = PreviewPixels(dialog);

    // A slider moves: the preview follows, one undo step holds the change.
    CFilterSlider* luminance = SliderOf(dialog, 'stvK');
    ASSERT_NE(luminance, nullptr);
    ClickSliderAt(luminance, 0.3);
    const int moved = value('stvK');
    EXPECT_NE(moved, 100);
    ASSERT_TRUE(WaitFiltered(dialog));
    EXPECT_NE(PreviewPixels(dialog), opened);
    ASSERT_EQ(session->GetHistory()->GetValues().size(), 1u);
    EXPECT_EQ(session->GetHistory()->GetValues()[0].changes.size(), 1u);
    EXPECT_EQ(session->GetHistory()->GetValues()[0].changes[0].GetOldValue(), 100);
    // Undo and redo from the keyboard.
    Shortcut(dialog, GDK_KEY_z);
    EXPECT_EQ(value('stvK'), 100);
    EXPECT_EQ(luminance->GetInt(), 100);
    ASSERT_TRUE(WaitFiltered(dialog));
    EXPECT_EQ(PreviewPixels(dialog), opened);
    Shortcut(dialog, GDK_KEY_y);
    EXPECT_EQ(value('stvK'), moved);
    EXPECT_EQ(session->GetHistory()->GetValues().size(), 1u);
    // The undo list names the step.
    ASSERT_TRUE(uitest::RunUntil([&] { return dialog.GetUndoRedoDropDown()->GetTree()->GetRoot()->GetSize() == 2; }));

    // The settings tabs; on the third, the range switch.
    CTabBar* settings = dialog.GetSettingsTabBar();
    ClickTab(settings, 2);
    EXPECT_EQ(settings->GetSelectIndex(), 2);
    EXPECT_TRUE(dialog.GetTonalLevels()->IsVisible());
    EXPECT_FALSE(dialog.GetColorReductions()->IsVisible());
    CFilterRadioButton* reductions =
        Find<CFilterRadioButton>(dialog, [](CFilterRadioButton* b) { return b->GetActionID() == CZephyraFilter::kShowReductionsAction; });
    ASSERT_NE(reductions, nullptr);
    ClickAt(reductions, 5, 8);
    EXPECT_FALSE(dialog.GetTonalLevels()->IsVisible());
    EXPECT_TRUE(dialog.GetColorReductions()->IsVisible());
    Shoot(dialog, "zephyra-dialog-ranges-dark.png");
    ClickTab(settings, 0);
    ClickTab(settings, 2);
    EXPECT_TRUE(dialog.GetColorReductions()->IsVisible());
    EXPECT_FALSE(dialog.GetColorLevels()->IsVisible());
    ClickTab(settings, 0);

    // A second preview tab with other values; moving between the tabs
    // records no step.
    CPreviewTabBar* tabs = dialog.GetPreviewTabBar();
    ClickAt(dialog.GetAddPreviewButton(), 10, 10);
    ASSERT_EQ(tabs->GetTabCount(), 2);
    EXPECT_EQ(tabs->GetSelectIndex(), 1);
    ClickSliderAt(SliderOf(dialog, 'stvL'), 0.5);
    const int color = value('stvL');
    const size_t steps = session->GetHistory()->GetValues().size();
    AltKey(dialog, GDK_KEY_bracketleft);
    EXPECT_EQ(tabs->GetSelectIndex(), 0);
    EXPECT_EQ(value('stvL'), 100);
    AltKey(dialog, GDK_KEY_bracketright);
    EXPECT_EQ(tabs->GetSelectIndex(), 1);
    EXPECT_EQ(value('stvL'), color);
    EXPECT_EQ(session->GetHistory()->GetValues().size(), steps);

    // Bracketing: the luminance level in three previews, replacing the
    // open ones.
    WhenShown<CBracketingDialog>([&](CBracketingDialog& b) {
      // The framework's own dialog, whose lists update at once.
      EXPECT_EQ(typeid(b), typeid(CBracketingDialog));
      CFilterDropDown* parameter = b.GetParameterDropDown();
      EXPECT_TRUE(parameter->IsInstantUpdate());
      parameter->SelectEntry(static_cast<unsigned>('stvB'));
      parameter->OnValueChanged();
      b.GetPreviewsDropDown()->SelectEntry(3);
      b.GetStepDropDown()->SelectEntry(4);
      ClickAt(b.GetOKButton(), 10, 10);
    });
    ClickAt(ButtonCaptioned(dialog, L"Bracketing"), 10, 10);
    ASSERT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetSelectIndex(), 1);
    for (int i = 0; i < 3; ++i) {
      CPreview* preview = session->FindPreview(tabs->GetPreviewTab(i)->GetPreviewId());
      if (i == tabs->GetSelectIndex()) continue;  // the selected tab's values are the current ones
      ASSERT_NE(preview, nullptr);
      EXPECT_EQ(preview->GetByKey('stvB')->GetInt(), i == 0 ? -4 : 4);
    }
    EXPECT_EQ(value('stvB'), 0);
    EXPECT_EQ(UIString(tabs->GetTabText(2, false)), L"Luminance +4");
    ASSERT_TRUE(WaitFiltered(dialog));
    Shoot(dialog, "zephyra-dialog-bracketing-dark.png");

    // Save Settings from the keyboard, prefilled from the chosen preset.
    WhenShown<CSaveParameterDialog>([&](CSaveParameterDialog& s) {
      EXPECT_STREQ(s.GetNameDropDown()->GetText(), L"Default");
      gtk_entry_set_text(GTK_ENTRY(s.GetNameDropDown()->GetTextBox()->GetControlHandle()), "Evening Street");
      gtk_entry_set_text(GTK_ENTRY(s.GetGroupDropDown()->GetTextBox()->GetControlHandle()), "Mine");
      ClickAt(s.GetOKButton(), 10, 10);
    });
    Shortcut(dialog, GDK_KEY_s);
    const std::string saved = SettingsFolder() + "/Mine_Evening Street.xml";
    EXPECT_TRUE(core_test::PathExists(saved));
    CTreeItem* chosen = dialog.GetPresetDropDown()->GetTree()->GetSelection();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, L"Evening Street");

    // The manager: rename, export, import and delete.
    WhenShown<CPresetManagerDialog>([&](CPresetManagerDialog& m) {
      CPresetManagerCheckboxTreeControl* tree = m.GetTree();
      auto row = [&](const wchar_t* name) -> int {
        const std::vector<CTreeItemInfo>& rows = tree->GetRows();
        for (size_t i = 0; i < rows.size(); ++i)
          if (rows[i].item->name == name) return static_cast<int>(i);
        return -1;
      };
      auto clickRow = [&](const wchar_t* name) {
        const int i = row(name);
        ASSERT_GE(i, 0) << WideToUtf8(name);
        ClickAt(tree, 120, tree->GetRows()[static_cast<size_t>(i)].top + 6);
        uitest::PastDoubleClickTime();
      };
      auto checkRow = [&](const wchar_t* name) {
        const int i = row(name);
        ASSERT_GE(i, 0) << WideToUtf8(name);
        const CDRect& box = *tree->GetCheckboxes()[static_cast<size_t>(i)]->GetRect();
        ClickAt(tree, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
      };
      GtkWidget* managerWindow = GTK_WIDGET(m.GetWindowHandle());
      clickRow(L"Evening Street");
      ClickAt(m.GetRenameButton(), 10, 10);
      gtk_entry_set_text(GTK_ENTRY(tree->GetEditBox()->GetControlHandle()), "Street");
      SendKey(managerWindow, GDK_KEY_Control_L, true);
      SendKeyStroke(managerWindow, GDK_KEY_Return);
      SendKey(managerWindow, GDK_KEY_Control_L, false);
      checkRow(L"Mine");
      folders.Queue(exported);
      alerts.Queue(GTK_RESPONSE_OK);  // "1 file copied"
      ClickAt(m.GetExportButton(), 10, 10);
      // Import: the folder, then the import dialog with the preset checked.
      WhenShown<CPresetManagerImportDialog_>([&](CPresetManagerImportDialog_& import) {
        CCheckboxTreeControl* importTree = import.GetTree();
        ASSERT_FALSE(importTree->GetCheckboxes().empty());
        const CDRect& box = *importTree->GetCheckboxes()[0]->GetRect();
        ClickAt(importTree, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        ClickAt(import.GetOKButton(), 10, 10);
      });
      folders.Queue(incoming);
      alerts.Queue(GTK_RESPONSE_OK);  // "1 file copied"
      ClickAt(m.GetImportButton(), 10, 10);
      ASSERT_GE(row(L"Dusk"), 0);
      // Delete the imported preset (the reloaded tree has nothing checked).
      checkRow(L"Dusk");
      alerts.Queue(GTK_RESPONSE_OK);  // the question
      ClickAt(m.GetDeleteButton(), 10, 10);
      EXPECT_LT(row(L"Dusk"), 0);
      EXPECT_GE(row(L"Street"), 0);
      ClickAt(m.GetOKButton(), 10, 10);
    });
    ClickAt(ButtonCaptioned(dialog, L"Presets"), 10, 10);
    ASSERT_EQ(alerts.Texts().size(), 3u);
    EXPECT_EQ(alerts.Texts()[0], "1 file copied");
    EXPECT_EQ(alerts.Texts()[1], "1 file copied");
    EXPECT_EQ(alerts.Texts()[2], WideToUtf8(TRANSLATOR::_Are_you_sure_you_want_to_permanently_delete_the) +
                                     "checked preset 'Dusk'?");
    EXPECT_TRUE(core_test::PathExists(SettingsFolder() + "/Mine_Street.xml"));
    EXPECT_FALSE(core_test::PathExists(saved));
    EXPECT_TRUE(core_test::PathExists(exported + "/Mine_Street.xml"));
    EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Shared_Dusk.xml"));
    // The preset list shows the presets as they now are.
    chosen = dialog.GetPresetDropDown()->GetTree()->GetSelection();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, L"Street");

    // The preferences: the silver theme and two threads.
    WhenShown<CZPPreferencesDialog>([&](CZPPreferencesDialog& p) {
      auto* theme = Find<CFilterDropDown>(p, [](CFilterDropDown* d) { return d->GetValue() && d->GetValue()->GetValueKey() == 'prTm'; });
      ASSERT_NE(theme, nullptr);
      theme->SelectEntry(1);
      theme->OnValueChanged();
      ClickTab(p.GetSettingsTabBar(), 1);
      auto* threads = Find<CFilterDropDown>(p, [](CFilterDropDown* d) { return d->GetValue() && d->GetValue()->GetValueKey() == 'prTc'; });
      ASSERT_NE(threads, nullptr);
      threads->SelectEntry(2);
      threads->OnValueChanged();
      ClickAt(p.GetOKButton(), 10, 10);
    });
    Shortcut(dialog, GDK_KEY_comma);
    EXPECT_EQ(app->GetPreferenceValue('prTm', -1), 1);
    EXPECT_EQ(app->GetPreferenceValue('prTc', -1), 2);
    Shoot(dialog, "zephyra-dialog-light.png");

    // Zoom and split shortcuts.
    Shortcut(dialog, GDK_KEY_equal);
    EXPECT_GT(dialog.GetImageView()->GetZoom(), 100.0f);
    Shortcut(dialog, GDK_KEY_0, true);
    EXPECT_EQ(dialog.GetImageView()->GetZoom(), 100.0f);
    Shortcut(dialog, GDK_KEY_0);
    EXPECT_EQ(dialog.GetImageView()->GetZoom(), dialog.GetImageView()->GetBestFitZoom());
    Shortcut(dialog, GDK_KEY_h, true);
    EXPECT_EQ(dialog.GetPreviewSplitMode(), 1);
    EXPECT_EQ(dialog.GetImageView()->GetSplitMode(), 1);
    ASSERT_TRUE(WaitFiltered(dialog));
    Shoot(dialog, "zephyra-dialog-split-light.png");
    Shortcut(dialog, GDK_KEY_f, true);
    EXPECT_EQ(dialog.GetPreviewSplitMode(), 0);
    // Alt turns Cancel into Reset while it is held.
    SendKey(window, GDK_KEY_Alt_L, true);
    EXPECT_STREQ(dialog.GetCancelButton()->GetText(), L"Reset");
    SendKey(window, GDK_KEY_Alt_L, false, GDK_MOD1_MASK);
    EXPECT_STREQ(dialog.GetCancelButton()->GetText(), L"Cancel");

    ASSERT_TRUE(WaitFiltered(dialog));
    ClickAt(dialog.GetOKButton(), 10, 10);
  });
  ASSERT_EQ(r.result, 0) << ph::ResultText(r.result);
  ASSERT_TRUE(r.recorded.has_value());
  ph::WriteImage(doc, Scratch("dialog.png"));
  pt::WriteOneStepAction(Scratch("dialog.action"), kZephyraEvent, "Zephyra", *r.recorded);

  // The filter changed the photograph; a silent run with the settings the
  // dialog confirmed (its last-used settings) and the recorded action give
  // the same pixels.
  const auto input = ph::ReadImage(photo), output = ph::ReadImage(Scratch("dialog.png"));
  EXPECT_NE(pt::FirstDifference(input->layer(0), output->layer(0)), "");
  pt::ProcessResult silent = Plughost({"--quiet", "run", "Zephyra", photo, Scratch("silent.png")});
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("silent.png"))->layer(0)), "");
  pt::ProcessResult replay = Plughost({"--quiet", "play", Scratch("dialog.action"), photo, Scratch("replay.png")});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(pt::FirstDifference(output->layer(0), ph::ReadImage(Scratch("replay.png"))->layer(0)), "");
}

// Cancel, Escape and the close box end the run as cancelled: the image and
// the settings files stay as they were.
TEST_F(ZephyraDialog, CancelEscapeAndTheCloseBoxWriteNothing) {
  const std::string photo = PhotoPng();
  ph::Document& doc = Open(photo);
  const auto before = doc.clone();
  const std::string lastUsed = SettingsFolder() + "/LastUsed.xml";
  for (int way = 0; way < 3; ++way) {
    ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
      ClickSliderAt(SliderOf(dialog, 'stvK'), 0.2);
      switch (way) {
        case 0:
          ClickAt(dialog.GetCancelButton(), 10, 10);
          break;
        case 1:
          SendKeyStroke(GTK_WIDGET(dialog.GetWindowHandle()), GDK_KEY_Escape);
          break;
        default:
          gtk_window_close(GTK_WINDOW(dialog.GetWindowHandle()));
          break;
      }
    });
    EXPECT_EQ(r.result, -128) << way;
    EXPECT_FALSE(r.recorded.has_value()) << way;
    EXPECT_EQ(pt::FirstDifference(before->layer(0), doc.layer(0)), "") << way;
    EXPECT_FALSE(core_test::PathExists(lastUsed)) << way;
  }
}

// Holding Alt, Cancel reads Reset: clicking it brings back the values the
// dialog opened with and keeps the dialog open.
TEST_F(ZephyraDialog, ResetBringsBackTheOpeningValuesAndKeepsTheDialogOpen) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CValueList* current = dialog.GetDialogApplication()->GetSession()->GetCurrent();
    ClickSliderAt(SliderOf(dialog, 'stvK'), 0.2);
    EXPECT_NE(current->GetByKey('stvK')->GetInt(), 100);
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    SendKey(window, GDK_KEY_Alt_L, true);
    ClickAt(dialog.GetCancelButton(), 10, 10);
    EXPECT_EQ(current->GetByKey('stvK')->GetInt(), 100);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    EXPECT_TRUE(dialog.IsResetMode());
    SendKey(window, GDK_KEY_Alt_L, false, GDK_MOD1_MASK);
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// The preset manager moved to another folder while a custom preset of the
// old one was chosen: the session falls back to the built-in Default, and
// the sliders and the preview show those values, not the ones before.
TEST_F(ZephyraDialog, AfterALocationChangeTheControlsAndThePreviewShowTheValuesTheSessionHolds) {
  WritePresetInto(SettingsFolder(), L"Dusk", L"Shared", 'stvC', 6);
  const std::string elsewhere = Scratch("elsewhere");
  g_mkdir_with_parents(elsewhere.c_str(), 0700);
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CValueList* current = dialog.GetDialogApplication()->GetSession()->GetCurrent();
    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    struct ByName : CTreeItemFinder {
      bool Check(CTreeItem* item) override { return item->data && item->name == L"Dusk"; }
    } byName;
    CTreeItem* dusk = presets->GetTree()->GetRoot()->Find(&byName);
    ASSERT_NE(dusk, nullptr);
    presets->OnSelectionChange(dusk, true);
    ASSERT_EQ(current->GetByKey('stvC')->GetInt(), 6);
    EXPECT_EQ(SliderOf(dialog, 'stvC')->GetInt(), 6);
    ASSERT_TRUE(WaitFiltered(dialog));
    const std::vector<uint32_t> withDusk = PreviewPixels(dialog);

    WhenShown<CPresetManagerDialog>([&](CPresetManagerDialog& m) {
      m.SetLocationText(Utf8ToWide(elsewhere));
      ClickAt(m.GetOKButton(), 10, 10);
    });
    ClickAt(ButtonCaptioned(dialog, L"Presets"), 10, 10);
    EXPECT_EQ(current->GetByKey('stvC')->GetInt(), 0);
    EXPECT_EQ(SliderOf(dialog, 'stvC')->GetInt(), 0);
    EXPECT_EQ(dialog.GetLastValues()->GetByKey('stvC')->GetInt(), 0);
    ASSERT_TRUE(WaitFiltered(dialog));
    EXPECT_NE(PreviewPixels(dialog), withDusk);
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// Shortcuts and commands at their limits change nothing: tab moves with one
// tab, Ctrl+Shift+0, zooming in at 800 % and out at 10 %, undo and redo with
// an empty history.
TEST_F(ZephyraDialog, ShortcutsAndCommandsAtTheirLimitsChangeNothing) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CSession* session = dialog.GetDialogApplication()->GetSession();
    CImageView* view = dialog.GetImageView();
    for (guint key : {GDK_KEY_bracketleft, GDK_KEY_bracketright, GDK_KEY_comma, GDK_KEY_period}) {
      AltKey(dialog, key);
      EXPECT_EQ(dialog.GetPreviewTabBar()->GetSelectIndex(), 0) << key;
    }
    Shortcut(dialog, GDK_KEY_0, false, true);
    EXPECT_EQ(view->GetZoom(), 100.0f);
    struct Bound {
      float zoom;
      int action;
    };
    for (Bound b : {Bound{800, ACTION_ZOOM_IN}, Bound{10, ACTION_ZOOM_OUT}}) {
      view->ZoomTo(b.zoom, nullptr);
      dialog.OnAction(nullptr, nullptr, b.action);
      EXPECT_EQ(view->GetZoom(), b.zoom) << b.action;
      EXPECT_FALSE(dialog.GetPreviewPopupMenuItemEnabled(b.action)) << b.action;
    }
    Shortcut(dialog, GDK_KEY_z);
    Shortcut(dialog, GDK_KEY_y);
    EXPECT_TRUE(session->GetHistory()->GetValues().empty());
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// The window's size, the preview quality and the split mode confirmed with
// OK are those the dialog opens with the next time.
TEST_F(ZephyraDialog, TheNextOpeningKeepsTheSizeQualityAndSplitConfirmedWithOK) {
  Open(PhotoPng());
  ph::FilterRunResult first = RunDialog([&](CZephyraFilter& dialog) {
    gtk_window_resize(GTK_WINDOW(dialog.GetWindowHandle()), 1200, 820);
    ASSERT_TRUE(uitest::RunUntil([&] {
      CDRect local;
      dialog.GetLocalRect(&local);
      return RectWidth(local) == 1200 && RectHeight(local) == 820;
    }));
    CFilterRadioButton* fast =
        Find<CFilterRadioButton>(dialog, [](CFilterRadioButton* b) { return b->GetActionID() == ACTION_FAST_PREVIEW; });
    ASSERT_NE(fast, nullptr);
    ClickAt(fast, 5, 8);
    EXPECT_EQ(dialog.GetPreviewMode(), 1);
    Shortcut(dialog, GDK_KEY_v, true);
    EXPECT_EQ(dialog.GetPreviewSplitMode(), 2);
    ASSERT_TRUE(WaitFiltered(dialog));
    ClickAt(dialog.GetOKButton(), 10, 10);
  });
  ASSERT_EQ(first.result, 0) << ph::ResultText(first.result);
  ph::FilterRunResult second = RunDialog([&](CZephyraFilter& dialog) {
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(RectWidth(local), 1200);
    EXPECT_EQ(RectHeight(local), 820);
    EXPECT_EQ(dialog.GetPreviewMode(), 1);
    EXPECT_TRUE(dialog.IsFastPreviewMode());
    EXPECT_EQ(dialog.GetPreviewSplitMode(), 2);
    EXPECT_EQ(dialog.GetImageView()->GetSplitMode(), 2);
    EXPECT_TRUE(dialog.GetSplitToggle(2)->IsChecked());
    dialog.DoCancel();
  });
  EXPECT_EQ(second.result, -128);
}

// Save Settings starts from the preset chosen in the list: a built-in one
// gives its name only, a custom one its group and notes too.
TEST_F(ZephyraDialog, SaveSettingsStartsFromTheChosenPreset) {
  WritePresetInto(SettingsFolder(), L"Dusk", L"Shared", 'stvC', 6);
  Open(PhotoPng());
  struct Case {
    const wchar_t* preset;
    const wchar_t* group;
  };
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CFilterPresetDropDown* presets = dialog.GetPresetDropDown();
    for (Case c : {Case{L"Landscape", L""}, Case{L"Dusk", L"Shared"}}) {
      struct ByName : CTreeItemFinder {
        const wchar_t* name;
        bool Check(CTreeItem* item) override { return item->data && item->name == name; }
      } byName;
      byName.name = c.preset;
      CTreeItem* item = presets->GetTree()->GetRoot()->Find(&byName);
      ASSERT_NE(item, nullptr) << WideToUtf8(c.preset);
      presets->OnSelectionChange(item, true);
      bool shown = false;
      WhenShown<CSaveParameterDialog>([&](CSaveParameterDialog& s) {
        shown = true;
        EXPECT_EQ(TextOf(s.GetNameDropDown()), c.preset);
        EXPECT_EQ(TextOf(s.GetGroupDropDown()), c.group);
        s.DoCancel();
      });
      Shortcut(dialog, GDK_KEY_s);
      EXPECT_TRUE(shown) << WideToUtf8(c.preset);
    }
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// About opens the About box over the dialog; Help, with no user guide
// beside the bundle, says so. The dialog stays open either way.
TEST_F(ZephyraDialog, AboutAndHelpAnswerFromTheDialog) {
  Open(PhotoPng());
  CAlertAnswers alerts;
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    bool aboutShown = false;
    WhenShown<CAboutDialog>([&](CAboutDialog& about) {
      aboutShown = true;
      about.DoCancel();
    });
    ClickAt(ButtonCaptioned(dialog, L"About"), 10, 10);
    EXPECT_TRUE(aboutShown);
    alerts.Queue(GTK_RESPONSE_OK);
    ClickAt(ButtonCaptioned(dialog, L"Help"), 10, 10);
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "Unable to locate help file");
    EXPECT_EQ(CGenericDialog::GetTopModalDialog(), &dialog);
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// Help opens the user guide the bundle ships, beside it, with the
// desktop's default viewer (a stand-in here); the dialog stays open.
TEST_F(ZephyraDialog, HelpOpensTheGuideBesideTheBundleWithTheDesktopsViewer) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(data && config);
  const plughost::test::StandInViewer viewer(data, config);
  const std::string bundle = std::string(REAL_PLUGINS_DIR) + "/Zephyra.plugin";
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CPluginBundle::SetPath(bundle);
    ClickAt(ButtonCaptioned(dialog, L"Help"), 10, 10);
    EXPECT_EQ(viewer.Opened(), std::vector<std::string>{std::string(REAL_PLUGINS_DIR) + "/ZephyraPluginUsersGuide.pdf"});
    EXPECT_EQ(CGenericDialog::GetTopModalDialog(), &dialog);
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

// A burst of changes (four slider steps in a row) is one undo step, and
// the undo list shows it once the burst is over, not at every step.
TEST_F(ZephyraDialog, TheUndoListFollowsABurstOfChangesOnceItIsOver) {
  Open(PhotoPng());
  ph::FilterRunResult r = RunDialog([&](CZephyraFilter& dialog) {
    CSession* session = dialog.GetDialogApplication()->GetSession();
    CFilterSlider* color = SliderOf(dialog, 'stvC');
    // The noise product's lists show names only.
    EXPECT_EQ(wbtest::ListThumbnails(dialog), std::vector<bool>(3, false));
    CTreeItem* root = dialog.GetUndoRedoDropDown()->GetTree()->GetRoot();
    const int before = root->GetSize();
    for (int i = 0; i < 4; ++i) dialog.OnAction(color, nullptr, ACTION_INCREASE_BY_10);
    EXPECT_GT(session->GetCurrent()->GetByKey('stvC')->GetInt(), 10);
    ASSERT_EQ(session->GetHistory()->GetValues().size(), 1u);
    EXPECT_EQ(root->GetSize(), before);
    EXPECT_TRUE(uitest::RunUntil([&] { return root->GetSize() == before + 1; }, 2000));
    dialog.DoCancel();
  });
  EXPECT_EQ(r.result, -128);
}

}  // namespace
