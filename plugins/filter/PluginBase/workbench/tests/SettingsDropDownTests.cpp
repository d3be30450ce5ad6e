// The preset drop-down and the undo list on a real session: the preset
// tree's groups and their order, collapsed groups kept across reloads,
// choosing a preset, the undo list's captions made from the history, its
// buttons and jumps, and the thumbnails of their lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/History.h"
#include "core/Session.h"
#include "core/tests/FakeApplication.h"
#include "ui/Translator.h"
#include "workbench/FilterDialogHooks.h"
#include "workbench/PresetDropDown.h"
#include "workbench/UndoRedoDropDown.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;
using namespace uitest;

namespace {

constexpr long kDetailKey = 'dtAm';
constexpr long kRadiusKey = 'dtRd';
constexpr long kColourKey = 'clAm';
constexpr long kDetailGroup = 'gDet';
constexpr long kColourGroup = 'gCol';

// An application whose values have groups, as a product's tables give them.
class CSettingsApplication : public FakeApplication {
 public:
  CSettingsApplication() {
    DeclareParameter(kPresetKey, 0, 100000, 0);
    auto add = [&](long key, const wchar_t* name, long parent) {
      CValue v(key, name, L"", L"", 0, 100, 10, 1, 100, VF_Plain, 2, parent, 0, L"", false);
      AddFilterParam(v);
    };
    add(kDetailKey, L"Detail Amount", kDetailGroup);
    add(kRadiusKey, L"Radius", kDetailGroup);
    add(kColourKey, L"Colour Amount", kColourGroup);
  }
  CPreset& AddTestPreset(long id, const wchar_t* name, const wchar_t* group, int detail) {
    CValueDataList values;
    values.GetValues().push_back(CValueData(kDetailKey, detail));
    // The bits a thumbnail of the preset is filtered with.
    values.GetValues().push_back(CValueData(kXorKey, detail));
    GetPresets()->push_back(CPreset(this, name, group, L"", &values));
    CPreset& preset = GetPresets()->back();
    preset.SetId(id);
    preset.SetDescription(std::wstring(L"About ") + name);
    return preset;
  }
  int Current(long key) { return GetSession()->GetCurrent()->GetByKey(key)->GetInt(); }
};

// A settings group as the filter dialog's: the undo list and the preset
// drop-down, with the dialog's undo, redo and jumps on the session history.
class CSettingsDialog : public CGenericDialog, public CFilterDialogHooks {
 public:
  explicit CSettingsDialog(CSettingsApplication* application) : CGenericDialog(application), m_app(application) {}
  void DeclareDialog() override {
    undo = static_cast<CUndoRedoDropDown*>(AddElementSafe(new CUndoRedoDropDown(this, UI_TEXT(""), this)));
    presets = AddParam<CFilterPresetDropDown>(TRANSLATOR::_Preset, kPresetKey, m_app->GetSession()->GetCurrent());
    // A product without thumbnails switches them off before the lists are built.
    if (!thumbnails) {
      undo->SetThumbEnabled(false);
      if (presets) presets->SetThumbEnabled(false);
    }
    SetDialogDeclared(true);
  }
  void Init() override {
    SetMainGroup(nullptr);
    DeclareDialog();
    Size(420, 300, true);
    CreateControl(true);
    CDRect u = MakeCDRect(10, 10, 33, 90), p = MakeCDRect(50, 10, 73, 300);
    undo->SetRect(&u);
    if (presets) {
      presets->SetLabelWidth(40);
      presets->SetRect(&p);
    }
  }
  CHistory* History() { return m_app->GetSession()->GetHistory(); }
  bool CanUndo() override { return History()->CanUndo(); }
  bool CanRedo() override { return History()->CanRedo(); }
  void DoUndo() override { History()->UndoHistory(1); }
  void DoRedo() override { History()->RedoHistory(1); }
  void GoToHistory(int index) override {
    jumps.push_back(index);
    History()->DoHistory(index);
  }
  bool GetPreviewPopupMenuItemEnabled(int) override { return true; }
  bool GetPreviewPopupMenuItemChecked(int) override { return false; }
  void PostUpdatePreview(int step, bool redraw, bool process) override {
    updates.push_back(step);
    (void)redraw;
    (void)process;
  }

  CUndoRedoDropDown* undo = nullptr;
  CFilterPresetDropDown* presets = nullptr;
  bool thumbnails = true;
  std::vector<int> jumps;
  std::vector<int> updates;

 private:
  CSettingsApplication* m_app;
};

class SettingsDropDowns : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    SetMillisecsSource(&ManualClock);
  }
  void TearDown() override { SetMillisecsSource(nullptr); }
  // Records a change of the session's current values as one history step.
  void Change(std::vector<std::pair<long, int>> changes) {
    CHistoryEntry entry;
    for (auto [key, value] : changes) {
      CValue* current = app.GetSession()->GetCurrent()->GetByKey(key);
      CHistoryValueData change(CValueData(key, value));
      change.SetOldValue(current->GetInt());
      change.SetName(current->GetValueName());
      // The names of the groups, as the dialog takes them from the tables.
      const long parent = current->GetValueParentKey();
      change.SetParentName(parent == kDetailGroup ? L"Detail" : parent == kColourGroup ? L"Colour" : L"");
      current->SetInt(value);
      entry.changes.push_back(change);
    }
    entry.values.FillFrom(app.GetSession()->GetCurrent());
    ManualMillisecs() += 1000;  // a step of its own
    app.GetSession()->GetHistory()->AddToHistory(&entry);
  }
  void Run(const std::function<void(CSettingsDialog&)>& act, bool thumbnails = true) {
    CSettingsDialog dialog(&app);
    dialog.thumbnails = thumbnails;
    RunModal(&dialog, [&] {
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); }));
      IsolateFromThePointer(GTK_WIDGET(dialog.GetWindowHandle()));
      act(dialog);
      dialog.presets->ShowDropDown(false);
      dialog.undo->ShowDropDown(false);
      dialog.presets->Destroy();
      dialog.undo->Destroy();
      dialog.DoCancel();
    });
  }
  static std::vector<std::wstring> Names(CTreeItem* root) {
    std::vector<std::wstring> names;
    for (int i = 0; i < root->GetSize(); ++i) names.push_back(root->GetItem(i)->name);
    return names;
  }

  CSettingsApplication app;
};

TEST(PresetTree, GroupsComeInTheirOrderWithTheBuiltInPresetsFirst) {
  CSettingsApplication app;
  app.AddTestPreset(11, L"Soft", L"b", 1);
  app.AddTestPreset(12, L"Evening", L"A", 2);
  app.AddTestPreset(13, L"Mine", L"", 3);
  app.AddTestPreset(14, L"Default", TRANSLATOR::_GenericPresets, 4).SetPredefined(true);
  app.AddTestPreset(15, L"Night", L"A", 5);
  CTreeControl tree(nullptr, UI_TEXT(""), true, false);
  ReloadPresetTree(&app, &tree, false, false, true);
  CTreeItem* root = tree.GetRoot();
  ASSERT_EQ(root->GetSize(), 4);
  EXPECT_EQ(root->GetItem(0)->name, L"Generic Presets");
  EXPECT_EQ(root->GetItem(1)->name, L"Custom Presets");
  EXPECT_EQ(root->GetItem(2)->name, L"A");
  EXPECT_EQ(root->GetItem(3)->name, L"b");
  // Two presets of one group keep the order of the preset list.
  CTreeItem* a = root->GetItem(2);
  ASSERT_EQ(a->GetSize(), 2);
  EXPECT_EQ(a->GetItem(0)->name, L"Evening");
  EXPECT_EQ(a->GetItem(1)->name, L"Night");
  EXPECT_EQ(a->GetItem(1)->description, L"About Night");
  EXPECT_EQ(static_cast<CPreset*>(a->GetItem(1)->data)->GetId(), 15);
  // Group items: no data, expanded, marked, not selectable here.
  for (int i = 0; i < root->GetSize(); ++i) {
    EXPECT_EQ(root->GetItem(i)->data, nullptr);
    EXPECT_TRUE(root->GetItem(i)->IsExpanded());
    EXPECT_TRUE(root->GetItem(i)->header);
    EXPECT_FALSE(root->GetItem(i)->selectable);
  }
  // Without the built-in presets, and with selectable groups (the manager).
  ReloadPresetTree(&app, &tree, true, false, false);
  ASSERT_EQ(root->GetSize(), 3);
  EXPECT_EQ(root->GetItem(0)->name, L"Custom Presets");
  EXPECT_TRUE(root->GetItem(0)->selectable);
  CPresetTreeItemFinder finder(12);
  CTreeItem* found = root->Find(&finder);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, L"Evening");
  CPresetTreeItemFinder none(99);
  EXPECT_EQ(root->Find(&none), nullptr);
}

// A product whose built-in presets lie in several groups: those groups come
// first, in the product's order, a user's preset in one of them after the
// built-in ones; without the built-in presets none of those groups shows.
TEST(PresetTree, AProductsBuiltInGroupsComeFirstInItsOrder) {
  CSettingsApplication app;
  const std::vector<std::wstring> builtIn = {TRANSLATOR::_GenericPresets, L"Zoom", L"Films"};
  app.AddTestPreset(31, L"Default", TRANSLATOR::_GenericPresets, 1).SetPredefined(true);
  app.AddTestPreset(32, L"Wide", L"Zoom", 2).SetPredefined(true);
  app.AddTestPreset(33, L"Slide", L"Films", 3).SetPredefined(true);
  app.AddTestPreset(34, L"Mine", L"Albums", 4);
  app.AddTestPreset(35, L"My Slide", L"Films", 5);
  CTreeControl tree(nullptr, UI_TEXT(""), true, false);
  CTreeItem* root = tree.GetRoot();
  ReloadPresetTree(root, *app.GetPresets(), false, true, builtIn);
  ASSERT_EQ(root->GetSize(), 4);
  const std::vector<std::wstring> order = {L"Generic Presets", L"Zoom", L"Films", L"Albums"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(root->GetItem(i)->name, order[static_cast<size_t>(i)]);
  CTreeItem* films = root->GetItem(2);
  ASSERT_EQ(films->GetSize(), 2);
  EXPECT_EQ(films->GetItem(0)->name, L"Slide");
  EXPECT_EQ(films->GetItem(1)->name, L"My Slide");
  root->Clear();
  ReloadPresetTree(root, *app.GetPresets(), true, false, builtIn);
  ASSERT_EQ(root->GetSize(), 1);
  EXPECT_EQ(root->GetItem(0)->name, L"Albums");
}

TEST_F(SettingsDropDowns, ThePresetListKeepsCollapsedGroupsAndFollowsTheChosenPreset) {
  app.AddTestPreset(21, L"Default", TRANSLATOR::_GenericPresets, 40).SetPredefined(true);
  app.AddTestPreset(22, L"Portrait", L"People", 50);
  app.AddTestPreset(23, L"Street", L"Places", 60);
  app.GetSession()->GetCurrent()->GetByKey(kPresetKey)->SetInt(22);
  Run([&](CSettingsDialog& d) {
    CFilterPresetDropDown* presets = d.presets;
    ASSERT_NE(presets, nullptr);
    CTreeControl* tree = presets->GetTree();
    ASSERT_NE(tree, nullptr);
    presets->Reload();
    EXPECT_EQ(Names(tree->GetRoot()), (std::vector<std::wstring>{L"Generic Presets", L"People", L"Places"}));
    ASSERT_NE(tree->GetSelection(), nullptr);
    EXPECT_EQ(tree->GetSelection()->name, L"Portrait");
    EXPECT_EQ(UIString(presets->GetSelectionButton()->GetText()), L"  Portrait");
    // A collapsed group stays collapsed after a preset is saved into
    // another group; a new group shows expanded.
    tree->GetRoot()->GetItem(1)->SetExpanded(false);
    app.AddTestPreset(24, L"Market", L"Places", 70);
    app.AddTestPreset(25, L"Beach", L"Holidays", 80);
    presets->Reload();
    EXPECT_EQ(Names(tree->GetRoot()),
              (std::vector<std::wstring>{L"Generic Presets", L"Holidays", L"People", L"Places"}));
    EXPECT_TRUE(tree->GetRoot()->GetItem(1)->IsExpanded());
    EXPECT_FALSE(tree->GetRoot()->GetItem(2)->IsExpanded());
    EXPECT_TRUE(tree->GetRoot()->GetItem(3)->IsExpanded());
    // An id that no preset has leaves nothing selected.
    for (int id : {0, 999}) {
      app.GetSession()->GetCurrent()->GetByKey(kPresetKey)->SetInt(id);
      presets->Reload();
      EXPECT_EQ(tree->GetSelection(), nullptr) << id;
    }
    // Choosing a group does nothing; choosing a preset loads its values.
    presets->OnSelectionChange(tree->GetRoot()->GetItem(0), true);
    EXPECT_EQ(app.Current(kDetailKey), 10);
    EXPECT_TRUE(d.updates.empty());
    CTreeItem* street = tree->GetRoot()->GetItem(3)->GetItem(0);
    ASSERT_EQ(street->name, L"Street");
    presets->OnSelectionChange(street, true);
    EXPECT_EQ(app.Current(kPresetKey), 23);
    EXPECT_EQ(app.Current(kDetailKey), 60);
    EXPECT_EQ(d.updates, (std::vector<int>{0}));
    // The drop-down's thumbnails: preset items have one, groups not.
    EXPECT_TRUE(presets->IsThumb(street));
    EXPECT_FALSE(presets->IsThumb(tree->GetRoot()->GetItem(0)));
    EXPECT_EQ(presets->GetThumbID(street), 23);
    EXPECT_EQ(presets->GetThumbList(street)->GetByKey(kDetailKey)->GetInt(), 60);
  });
}

TEST_F(SettingsDropDowns, TheUndoListDescribesEveryStepOfTheHistory) {
  app.AddTestPreset(31, L"Crisp", L"Looks", 77);
  app.GetSession()->GetHistory()->GetBaseValues()->FillFrom(app.GetSession()->GetCurrent());
  Run([&](CSettingsDialog& d) {
    CUndoRedoDropDown* undo = d.undo;
    CTreeControl* tree = undo->GetTree();
    ASSERT_NE(tree, nullptr);
    // A fresh dialog: the initial settings only, selected; both buttons off.
    undo->Reload();
    undo->Refresh();
    EXPECT_EQ(Names(tree->GetRoot()), (std::vector<std::wstring>{L"<initial settings>"}));
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetItem(0));
    EXPECT_FALSE(undo->GetNextButton()->IsEnabled());
    EXPECT_FALSE(undo->GetPreviousButton()->IsEnabled());

    Change({{kDetailKey, 20}});                    // one group
    Change({{kRadiusKey, 3}, {kColourKey, 40}});   // two groups in one step
    Change({{kPresetKey, 31}, {kDetailKey, 77}});  // a preset chosen
    undo->Reload();
    undo->Refresh();
    CTreeItem* root = tree->GetRoot();
    EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"<initial settings>", L"Detail", L"Multiple Group Changes",
                                                      L"Preset"}));
    EXPECT_EQ(root->GetItem(1)->description, L"Detail Amount from 10 to 20");
    EXPECT_EQ(root->GetItem(3)->description, L"Crisp");
    EXPECT_EQ(root->GetItem(1)->drawer, undo->GetDrawer());
    EXPECT_EQ(root->GetItem(2)->drawer, undo->GetHistoryDrawer());
    std::vector<CHistoryDescData>* lines = undo->GetHistoryDrawer()->LinesOf(root->GetItem(2));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0].m_text, L"Colour");  // groups in code order
    EXPECT_TRUE((*lines)[0].m_isGroup);
    EXPECT_EQ((*lines)[1].m_text, L"Colour Amount from 10 to 40");
    EXPECT_EQ((*lines)[2].m_text, L"Detail");
    EXPECT_EQ((*lines)[3].m_text, L"Radius from 10 to 3");
    for (int i = 0; i < root->GetSize(); ++i) {
      EXPECT_TRUE(root->GetItem(i)->header);
      EXPECT_EQ(CUndoRedoDropDown::StepOf(root->GetItem(i)), i);
    }
    // The current step is selected; only undo is possible.
    EXPECT_EQ(tree->GetSelection(), root->GetItem(3));
    EXPECT_FALSE(undo->GetNextButton()->IsEnabled());
    EXPECT_TRUE(undo->GetPreviousButton()->IsEnabled());
    // Two undos select the third-last item; redo is possible now.
    undo->Previous();
    undo->Previous();
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetItem(1));
    EXPECT_EQ(app.Current(kRadiusKey), 10);
    EXPECT_TRUE(undo->GetNextButton()->IsEnabled());
    undo->Next();
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetItem(2));
    // Choosing the initial settings jumps to -1.
    undo->OnSelectionChange(tree->GetRoot()->GetItem(0), true);
    EXPECT_EQ(d.jumps.back(), -1);
    EXPECT_EQ(app.Current(kDetailKey), 10);
    // The thumbnails show the values after each step.
    EXPECT_EQ(undo->GetThumbList(tree->GetRoot()->GetItem(0)), app.GetSession()->GetHistory()->GetBaseValues());
    EXPECT_EQ(undo->GetThumbList(tree->GetRoot()->GetItem(2))->GetByKey(kColourKey)->GetInt(), 40);
    EXPECT_EQ(undo->GetThumbID(tree->GetRoot()->GetItem(3)), 3);
  });
}

// The preset list with thumbnails of a real image: names only at first,
// then a picture per preset, filtered with the preset's values on the
// image filter, drawn in its cell; the list widens for them and narrows
// again, and closing it drops them.
TEST_F(SettingsDropDowns, ThumbnailsShowEachPresetFilteredWithItsValues) {
  CPreviewHost host(600, 400);
  CXorFilter filter(2);
  app.SetImageDataProvider(host.Provider());
  app.SetImageFilter(&filter);
  app.DeclareThumbnailPreferences();
  app.AddTestPreset(41, L"Cool", L"Looks", 0x0F);
  app.AddTestPreset(42, L"Warm", L"Looks", 0xF0);
  Run([&](CSettingsDialog& d) {
    CFilterPresetDropDown* presets = d.presets;
    CThumbnailDropDownItemDrawer* drawer = presets->GetDrawer();
    EXPECT_EQ(drawer->GetMinThumbSize(), 120);
    EXPECT_EQ(drawer->GetMaxThumbSize(), 480);
    EXPECT_EQ(drawer->GetThumbSize(), 120);
    ASSERT_NE(presets->GetSizeSlider(), nullptr);
    EXPECT_EQ(presets->GetSizeSlider()->GetValue(), 120);
    EXPECT_EQ(presets->GetTree()->GetTopPadding(), 41);
    // The list stays open while the test clicks in it, whichever window
    // the virtual display makes active.
    presets->GetListWindow()->SetDropDownLocked(true);
    presets->ShowDropDown(true);
    GtkWidget* list = GTK_WIDGET(presets->GetListWindow()->GetWindowHandle());
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(list); }));
    Flush();
    // Names only: no picture, no slider.
    EXPECT_EQ(drawer->GetImageCount(), 0);
    EXPECT_FALSE(presets->GetSizeSlider()->IsVisible());
    const int base = presets->GetBaseWidth();
    EXPECT_GT(base, 0);
    // Thumbnails: the list is wider by the cell and its margin.
    CDPoint inBox = MakeCDPoint(12, 20);
    presets->GetThumbnailsBox()->OnClicked(&inBox);
    EXPECT_EQ(drawer->GetMode(), 1);
    EXPECT_EQ(presets->GetDropWidth(), base + 120 + 12);
    EXPECT_TRUE(presets->GetSizeSlider()->IsVisible());
    // The list as its window paints it, at the size the widened window
    // gives it (the window's own layout is the drop-down's business).
    CTreeControl* tree = presets->GetTree();
    CDRect fit = MakeCDRect(42, 1, 360, presets->GetDropWidth() - 1);
    tree->SetRect(&fit);
    CDRect tr;
    tree->GetDrawRect(&tr);
    auto paint = [&](const char* name) {
      auto canvas = std::make_unique<CCanvas>(RectWidth(tr) > 0 ? RectWidth(tr) : 400, 400);
      Paint(tree, *canvas);
      canvas->Save(name);
      return canvas;
    };
    paint("preset-thumbnails-processing.png");
    // The paint asked for the pictures of the drawn presets.
    EXPECT_EQ(drawer->GetImageCount(), 2);
    ASSERT_TRUE(RunUntil([&] { return !filter.IsRunning(); }, 5000));
    for (CMultiFilterImage* image : drawer->GetImages()) EXPECT_TRUE(image->IsReady());
    auto shown = paint("preset-thumbnails.png");
    // The first preset's cell shows the chart with its bits flipped: blue,
    // 0 in the chart's first block row, is 0x0F there.
    CTreeItem* cool = tree->GetRoot()->GetItem(0)->GetItem(0);
    ASSERT_EQ(cool->name, L"Cool");
    int flipped = 0;
    for (int y = 0; y < shown->Height(); ++y)
      for (int x = 0; x < shown->Width(); ++x)
        if (CDColorBlue(shown->Pixel(x, y)) == 0x0F && CDColorGreen(shown->Pixel(x, y)) > 0x30) ++flipped;
    EXPECT_GT(flipped, 1000);
    // Names only again: as narrow as at first; closing drops the pictures.
    presets->GetNamesOnlyBox()->OnClicked(&inBox);
    EXPECT_EQ(presets->GetDropWidth(), base);
    presets->ShowDropDown(false);
    EXPECT_EQ(drawer->GetImageCount(), 0);
    // The cache holds the drawn pictures and a few more, up to its limit.
    EXPECT_EQ(drawer->GetCacheLimit(8), 13);
    EXPECT_EQ(drawer->GetCacheLimit(50), 40);
  });
  app.SetImageFilter(nullptr);
  app.SetImageDataProvider(nullptr);
}

TEST_F(SettingsDropDowns, WithoutThumbnailsTheListsHaveNoSwitchesAndNoPictures) {
  app.AddTestPreset(51, L"Plain", L"Looks", 1);
  Run(
      [&](CSettingsDialog& d) {
        for (CThumbnailDropDown* part : {static_cast<CThumbnailDropDown*>(d.presets),
                                         static_cast<CThumbnailDropDown*>(d.undo)}) {
          EXPECT_EQ(part->GetNamesOnlyBox(), nullptr);
          EXPECT_EQ(part->GetThumbnailsBox(), nullptr);
          EXPECT_EQ(part->GetSizeSlider(), nullptr);
          EXPECT_NE(part->GetThumbDropDown()->GetTree()->GetTopPadding(), 41);
        }
        d.presets->GetDrawer()->SetMode(1);
        d.presets->ChangeMode(true);
        EXPECT_EQ(d.presets->GetDropWidth(), 0);
      },
      false);
}

TEST_F(SettingsDropDowns, AChosenPresetThatIsGoneIsListedWithoutItsName) {
  Run([&](CSettingsDialog& d) {
    Change({{kPresetKey, 404}});
    d.undo->Reload();
    CTreeItem* item = d.undo->GetTree()->GetRoot()->GetItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, L"Preset");
    EXPECT_TRUE(item->description.empty());
  });
}

}  // namespace
