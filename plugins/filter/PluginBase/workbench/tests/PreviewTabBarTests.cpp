// The preview tabs on a real session: captions and preview names by place,
// selecting (store the tab that is left, load the chosen one), adding,
// inserting and the limit, closing tabs, the bracketed captions, the tool
// tips that list the differences, the context-menu states, and the tab
// list with its descriptions and thumbnails in a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/History.h"
#include "core/Session.h"
#include "core/tests/FakeApplication.h"
#include "workbench/FilterActions.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;
using namespace uitest;

namespace {

constexpr long kAmountKey = 'amnt';  // a percentage from -100 to 100
constexpr long kRadiusKey = 'radi';  // a plain number from 0 to 100
constexpr int kExtraCount = 25;
long ExtraKey(int i) { return 'x' << 24 | 'v' << 16 | ('a' + i / 10) << 8 | ('0' + i % 10); }

class CTabsApplication : public FakeApplication {
 public:
  CTabsApplication() {
    DeclareParameter(kPresetKey, 0, 100000, 0);
    auto add = [&](long key, const wchar_t* name, const wchar_t* description, int minValue, ValueFormat format) {
      AddValue(key, name, description, minValue, 100, format);
    };
    add(kAmountKey, L"Amount", L"Noise amount", -100, VF_Percent);
    add(kRadiusKey, L"Radius", L"Detail radius", 0, VF_Plain);
    for (int i = 0; i < kExtraCount; ++i) {
      const std::wstring name = L"Extra " + std::to_wstring(i + 1);
      add(ExtraKey(i), name.c_str(), name.c_str(), 0, VF_Plain);
    }
  }
  void AddValue(long key, const wchar_t* name, const wchar_t* description, int minValue, int maxValue,
                ValueFormat format) {
    CValue v(key, name, L"", description, minValue, maxValue, 0, 1, maxValue, format, 2, 0, 0, L"", false);
    AddFilterParam(v);
  }
  CSession* Session() { return GetSession(); }
  int Current(long key) { return Session()->GetCurrent()->GetByKey(key)->GetInt(); }
  void Set(long key, int value) { Session()->GetCurrent()->GetByKey(key)->SetInt(value); }
  // One history step that leaves the current values as they are.
  void Step() {
    CHistoryEntry entry;
    entry.values.FillFrom(Session()->GetCurrent());
    ManualMillisecs() += 1000;
    Session()->GetHistory()->AddToHistory(&entry);
  }
  size_t Steps() { return Session()->GetHistory()->GetValues().size(); }
};

// The dialog as the filter dialog holds the bar; it records each preview
// update and whether it came from a switch of tab.
class CTabsDialog : public CGenericDialog {
 public:
  explicit CTabsDialog(CTabsApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override {
    if (!GetMainGroup()) AddMainGroup();
    bar = static_cast<CPreviewTabBar*>(GetMainGroup()->AddElementSafe(new CPreviewTabBar(GetMainGroup())));
    bar->SetCloseButton(true);
    bar->AddNew();
    SetDialogDeclared(true);
  }
  void PostUpdatePreview(int, bool, bool) override { switches.push_back(IsPreviewSwitching()); }

  CPreviewTabBar* bar = nullptr;
  std::vector<bool> switches;
};

class PreviewTabs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMillisecsSource(&ManualClock);
    dialog.DeclareDialog();
    bar = dialog.bar;
  }
  void TearDown() override { SetMillisecsSource(nullptr); }
  std::wstring Text(int index) { return bar->GetTabText(index, false); }
  std::wstring Tip(int index) { return bar->GetPreviewTab(index)->GetToolTip(nullptr); }
  CPreview* PreviewOf(int index) { return app.Session()->FindPreview(bar->GetPreviewTab(index)->GetPreviewId()); }
  // A bracketed tab as the bracketing makes it.
  void Bracket(int index, long key1, long key2 = 0) {
    bar->GetPreviewTab(index)->SetBracketKey1(key1);
    bar->GetPreviewTab(index)->SetBracketKey2(key2);
  }

  CTabsApplication app;
  CTabsDialog dialog{&app};
  CPreviewTabBar* bar = nullptr;
};

TEST_F(PreviewTabs, TabsAreNumberedAndTheirPreviewsNamedByTheirPlace) {
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->AddNew());
  ASSERT_TRUE(bar->AddNew());
  EXPECT_EQ(bar->GetElementsCount(), 3);
  EXPECT_EQ(bar->GetSelectIndex(), 2);
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 3u);
  EXPECT_EQ(Text(2), L"Preview 3 ");
  EXPECT_EQ(std::wstring(bar->GetTabText(2, true)), L"3 ");
  EXPECT_EQ(std::wstring(PreviewOf(2)->GetName()), L"Preview 3");
  EXPECT_EQ(Tip(2), L"Preview 3 ");
  // After the first tab is closed the third is the second, and its preview
  // is named so at the next update.
  const long third = bar->GetPreviewTab(2)->GetPreviewId();
  ASSERT_TRUE(bar->Delete(0, true));
  bar->Update();
  EXPECT_EQ(bar->GetPreviewTab(1)->GetPreviewId(), third);
  EXPECT_EQ(Text(1), L"Preview 2 ");
  EXPECT_EQ(std::wstring(PreviewOf(1)->GetName()), L"Preview 2");
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 2u);
  EXPECT_EQ(app.Session()->FindPreview(third), PreviewOf(1));
}

TEST_F(PreviewTabs, SelectingStoresTheTabThatIsLeftAndLoadsTheChosenOne) {
  app.Set(kAmountKey, 10);
  app.Step();
  ASSERT_TRUE(bar->AddNew());  // the first tab keeps 10 and one step
  app.Set(kAmountKey, 30);
  app.Step();
  app.Step();
  dialog.switches.clear();
  ASSERT_TRUE(bar->SelectTab(0));
  EXPECT_EQ(app.Current(kAmountKey), 10);
  EXPECT_EQ(app.Steps(), 1u);
  // One preview update, marked as a switch (no undo step); the mark is gone.
  EXPECT_EQ(dialog.switches, (std::vector<bool>{true}));
  EXPECT_FALSE(dialog.IsPreviewSwitching());
  ASSERT_TRUE(bar->SelectTab(1));
  EXPECT_EQ(app.Current(kAmountKey), 30);
  EXPECT_EQ(app.Steps(), 3u);
  // -1 stores the values on screen and leaves no tab selected.
  app.Set(kAmountKey, 40);
  EXPECT_FALSE(bar->SelectTab(-1));
  EXPECT_EQ(bar->GetSelectIndex(), -1);
  EXPECT_EQ(PreviewOf(1)->GetByKey(kAmountKey)->GetInt(), 40);
  EXPECT_EQ(dialog.switches.size(), 2u);
}

// Closing: never the last tab; the selected tab closed, the one then at its
// place (or the last) is loaded; another tab closed, the selected one stays
// with the values on screen.
TEST_F(PreviewTabs, ClosingATab) {
  EXPECT_FALSE(bar->Delete(0, true));
  EXPECT_EQ(bar->GetElementsCount(), 1);
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 1u);
  for (int value : {1, 2, 3, 4}) {  // tab i holds the amount i + 1
    if (value > 1) {
      ASSERT_TRUE(bar->AddNew());
    }
    app.Set(kAmountKey, value);
  }
  ASSERT_TRUE(bar->SelectTab(1));
  // The selected tab closed: the next one takes its place and is loaded.
  ASSERT_TRUE(bar->Delete(1, true));
  EXPECT_EQ(bar->GetSelectIndex(), 1);
  EXPECT_EQ(app.Current(kAmountKey), 3);
  // A tab left of the selected one: the same tab, one place further left,
  // with what was on screen.
  app.Set(kAmountKey, 33);
  ASSERT_TRUE(bar->Delete(0, true));
  EXPECT_EQ(bar->GetSelectIndex(), 0);
  EXPECT_EQ(app.Current(kAmountKey), 33);
  EXPECT_EQ(PreviewOf(0)->GetByKey(kAmountKey)->GetInt(), 33);
  // The last tab, selected: the new last one is loaded.
  ASSERT_TRUE(bar->SelectTab(1));
  EXPECT_EQ(app.Current(kAmountKey), 4);
  ASSERT_TRUE(bar->Delete(true));
  EXPECT_EQ(bar->GetSelectIndex(), 0);
  EXPECT_EQ(app.Current(kAmountKey), 33);
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 1u);
}

TEST_F(PreviewTabs, TheLastTabThatRemainsIsAPlainTab) {
  ASSERT_TRUE(bar->AddNew());
  Bracket(0, kAmountKey);
  Bracket(1, kAmountKey, kRadiusKey);
  bar->Update();
  EXPECT_EQ(Text(0), L"Amount 0%");
  ASSERT_TRUE(bar->Delete(1, true));
  CPreviewTab* last = bar->GetPreviewTab(0);
  EXPECT_EQ(last->GetBracketKey1(), 0);
  EXPECT_EQ(last->GetBracketKey2(), 0);
  EXPECT_EQ(Text(0), L"Preview 1 ");
}

TEST_F(PreviewTabs, DeletingTheOthersKeepsTheFirstTabWithTheValuesOnScreen) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(bar->AddNew());
  Bracket(0, kAmountKey);
  bar->Update();
  ASSERT_TRUE(bar->SelectTab(2));
  app.Set(kAmountKey, 55);
  bar->SetScrollOffset(100);
  bar->DeleteOthers();
  EXPECT_EQ(bar->GetElementsCount(), 1);
  EXPECT_EQ(bar->GetSelectIndex(), 0);
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  EXPECT_EQ(bar->GetPreviewTab(0)->GetBracketKey1(), 0);
  EXPECT_EQ(Text(0), L"Preview 1 ");
  EXPECT_EQ(app.Current(kAmountKey), 55);
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 1u);
  // They go into the first tab's preview at the next change of tab.
  bar->SelectTab(-1);
  EXPECT_EQ(PreviewOf(0)->GetByKey(kAmountKey)->GetInt(), 55);
}

TEST_F(PreviewTabs, InsertingPutsTheNewTabBeforeTheSelectedOne) {
  const long first = bar->GetPreviewTab(0)->GetPreviewId();
  ASSERT_TRUE(bar->InsertNew());
  EXPECT_EQ(bar->GetSelectIndex(), 0);
  EXPECT_NE(bar->GetPreviewTab(0)->GetPreviewId(), first);
  EXPECT_EQ(bar->GetPreviewTab(1)->GetPreviewId(), first);
  ASSERT_TRUE(bar->SelectTab(1));
  const long selected = bar->GetPreviewTab(1)->GetPreviewId();
  // A series of five: four tabs before the selected one, the first of them
  // selected.
  EXPECT_EQ(bar->Bracketing(5), 4);
  EXPECT_EQ(bar->GetElementsCount(), 6);
  EXPECT_EQ(bar->GetSelectIndex(), 1);
  EXPECT_EQ(bar->GetPreviewTab(5)->GetPreviewId(), selected);
}

TEST_F(PreviewTabs, TheBarHoldsAHundredTabs) {
  while (bar->GetElementsCount() < CPreviewTabBar::kMaxTabs) ASSERT_TRUE(bar->AddNew());
  ASSERT_TRUE(bar->SelectTab(50));
  app.Set(kAmountKey, 12);
  EXPECT_FALSE(bar->AddNew());
  EXPECT_FALSE(bar->InsertNew());
  EXPECT_EQ(bar->Bracketing(3), 0);
  EXPECT_EQ(bar->GetElementsCount(), 100);
  EXPECT_EQ(bar->GetSelectIndex(), 50);
  EXPECT_EQ(app.Session()->GetPreviews()->size(), 100u);
  // Every tab has a preview of its own.
  for (int i = 0; i < 100; ++i) ASSERT_NE(PreviewOf(i), nullptr) << i;
}

// The caption of a bracketed tab: the value's name, a plus sign only for
// values that can be negative, the value and "%" for percentages.
TEST_F(PreviewTabs, BracketedTabsAreCaptionedWithTheValuesTheyVary) {
  struct Case {
    long key;
    int value;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {kAmountKey, 20, L"Amount +20%"},
      {kAmountKey, -20, L"Amount -20%"},
      {kAmountKey, 0, L"Amount 0%"},
      {kRadiusKey, 20, L"Radius 20"},
  };
  ASSERT_TRUE(bar->AddNew());  // the second tab is selected
  for (const Case& c : cases) {
    // The selected tab shows the value on screen, the other its preview's.
    Bracket(0, c.key);
    Bracket(1, c.key);
    PreviewOf(0)->GetByKey(c.key)->SetInt(c.value);
    app.Set(c.key, 99);
    bar->Update();
    EXPECT_EQ(Text(0), c.caption);
    EXPECT_EQ(std::wstring(PreviewOf(0)->GetName()), c.caption);
    EXPECT_NE(Text(1), c.caption);
    app.Set(c.key, c.value);
    bar->Update();
    EXPECT_EQ(Text(1), c.caption);
  }
  // Two values: a comma without a blank between them.
  app.Set(kAmountKey, 5);
  app.Set(kRadiusKey, 7);
  Bracket(1, kAmountKey, kRadiusKey);
  bar->Update();
  EXPECT_EQ(Text(1), L"Amount +5%,Radius 7");
  EXPECT_EQ(Tip(1), L"Amount +5%,Radius 7");
}

// The tool tip of a tab that is not selected lists where its preview
// differs from the values on screen: at most 20 lines, then "..."; the
// tab list shows 6. The preset choice is no difference.
TEST_F(PreviewTabs, ToolTipsListTheDifferencesFromTheValuesOnScreen) {
  ASSERT_TRUE(bar->AddNew());
  bar->Update();
  EXPECT_EQ(Tip(0), L"Preview 1 ");  // identical: its caption
  app.Set(kPresetKey, 77);
  app.Set(kAmountKey, 15);
  bar->Update();
  EXPECT_EQ(Tip(0), L"Noise amount = 0%");
  for (int i = 0; i < kExtraCount; ++i) app.Set(ExtraKey(i), i + 1);
  bar->Update();
  const std::wstring tip = Tip(0);
  std::vector<std::wstring> lines;
  for (size_t start = 0;;) {
    const size_t end = tip.find(L"\r\n", start);
    lines.push_back(tip.substr(start, end - start));
    if (end == std::wstring::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], L"Noise amount = 0%");
  EXPECT_EQ(lines[1], L"Extra 1 = 0");
  EXPECT_EQ(lines[19], L"Extra 19 = 0");
  EXPECT_EQ(lines[20], L"...");
  UIString list;
  bar->GetTabDiffText(PreviewOf(0), list, CPreviewTabBar::kListLines);
  EXPECT_EQ(list, L"Noise amount = 0%\r\nExtra 1 = 0\r\nExtra 2 = 0\r\nExtra 3 = 0\r\nExtra 4 = 0\r\nExtra 5 = "
                  L"0\r\n...");
  // The selected tab's tool tip is its caption.
  EXPECT_EQ(Tip(1), L"Preview 2 ");
}

TEST_F(PreviewTabs, TheMenuFollowsTheNumberOfTabsAndTheSelection) {
  struct Case {
    int tabs, selected;
    bool close, first, last;
  };
  const Case cases[] = {
      {1, 0, false, false, false},
      {3, 0, true, false, true},
      {3, 1, true, true, true},
      {3, 2, true, true, false},
  };
  for (const Case& c : cases) {
    while (bar->GetElementsCount() > c.tabs) bar->Delete(false);
    while (bar->GetElementsCount() < c.tabs) bar->AddNew();
    bar->SelectTab(c.selected);
    SCOPED_TRACE(testing::Message() << c.tabs << " tabs, " << c.selected << " selected");
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_CLOSE_PREVIEW), c.close);
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_CLOSE_OTHER_PREVIEWS), c.close);
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_FIRST_PREVIEW), c.first);
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_PREVIOUS_PREVIEW), c.first);
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_LAST_PREVIEW), c.last);
    EXPECT_EQ(bar->GetPopupMenuItemEnabled(ACTION_NEXT_PREVIEW), c.last);
    EXPECT_TRUE(bar->GetPopupMenuItemEnabled(ACTION_ADD_PREVIEW));
    // The tab list's button works with two tabs or more.
    EXPECT_EQ(bar->GetPreviewTabDropDown()->HasMenu(), c.tabs >= 2);
  }
}

// The bar in a window with its tab list: one entry per tab, separated,
// the selected tab's entry selected and without description, the others
// described by their differences; opening the list stores the values on
// screen first; in thumbnail mode each entry shows the image filtered with
// its tab's values.
class CTabsWindow : public CGenericDialog {
 public:
  explicit CTabsWindow(CTabsApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override {
    bar = static_cast<CPreviewTabBar*>(AddElementSafe(new CPreviewTabBar(this)));
    bar->SetCloseButton(true);
    bar->AddNew();
    SetDialogDeclared(true);
  }
  void Init() override {
    SetMainGroup(nullptr);
    DeclareDialog();
    Size(520, 80, true);
    CreateControl(true);
    CDRect r = MakeCDRect(20, 10, 46, 510);
    bar->SetRect(&r);
  }
  CPreviewTabBar* bar = nullptr;
};

TEST(PreviewTabList, ListsTheTabsWithTheirDifferencesAndPictures) {
  REQUIRE_DISPLAY();
  SetMillisecsSource(&ManualClock);
  CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
  ClearBundleImageCache();
  CTabsApplication app;
  app.AddValue(kXorKey, L"Flip", L"Flipped bits", 0, 255, VF_Plain);
  CPreviewHost host(600, 400);
  CXorFilter filter(2);
  app.SetImageDataProvider(host.Provider());
  app.SetImageFilter(&filter);
  app.DeclareThumbnailPreferences();
  CTabsWindow window(&app);
  RunModal(&window, [&] {
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.GetWindowHandle())); }));
    IsolateFromThePointer(GTK_WIDGET(window.GetWindowHandle()));
    CPreviewTabBar* bar = window.bar;
    // A series of three over the bits the filter flips, the middle one
    // selected, as the bracketing leaves it.
    const int masks[] = {0x0F, 0x00, 0xF0};
    for (int i = 0; i < 3; ++i) {
      if (i > 0) bar->AddNew();
      app.Set(kXorKey, masks[i]);
      bar->GetPreviewTab(i)->SetBracketKey1(kXorKey);
    }
    app.Set(kAmountKey, -30);
    bar->SelectTab(1);
    bar->Update();
    CPreviewTabDropDown* list = bar->GetPreviewTabDropDown();
    ASSERT_NE(list, nullptr);
    CTreeControl* tree = list->GetTree();
    ASSERT_NE(tree, nullptr);
    CTreeItem* root = tree->GetRoot();
    ASSERT_EQ(root->GetSize(), 3);
    EXPECT_EQ(root->GetItem(0)->name, L"Flip 15");
    EXPECT_EQ(root->GetItem(2)->name, L"Flip 240");
    EXPECT_EQ(tree->GetSelection(), root->GetItem(1));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(root->GetItem(i)->header) << i;
    EXPECT_EQ(root->GetItem(1)->description, L"");
    EXPECT_EQ(root->GetItem(0)->description, L"Flipped bits = 15");
    EXPECT_EQ(root->GetItem(2)->description, L"Noise amount = -30%\r\nFlipped bits = 240");
    EXPECT_EQ(list->GetThumbID(root->GetItem(2)), 3);
    EXPECT_EQ(std::wstring(list->GetThumbName(root->GetItem(2))), L"Flip 240");
    EXPECT_EQ(list->GetThumbList(root->GetItem(0))->GetByKey(kXorKey)->GetInt(), 0x0F);
    EXPECT_EQ(list->GetDropWidth(), 250);
    // Opening stores what is on screen into the selected tab's preview.
    app.Set(kRadiusKey, 44);
    list->GetListWindow()->SetDropDownLocked(true);
    list->ShowDropDown(true);
    EXPECT_EQ(list->GetThumbList(root->GetItem(1))->GetByKey(kRadiusKey)->GetInt(), 44);
    EXPECT_EQ(bar->GetSelectIndex(), 1);
    // The open list is not rebuilt.
    CTreeItem* first = root->GetItem(0);
    bar->Update();
    EXPECT_EQ(root->GetItem(0), first);
    // Thumbnails: each tab's picture is the image with its tab's bits flipped.
    CDPoint inBox = MakeCDPoint(12, 20);
    list->GetThumbnailsBox()->OnClicked(&inBox);
    CDRect fit = MakeCDRect(42, 1, 420, list->GetDropWidth() - 1);
    tree->SetRect(&fit);
    CDRect tr;
    tree->GetDrawRect(&tr);
    auto paint = [&] {
      auto canvas = std::make_unique<CCanvas>(RectWidth(tr), RectHeight(tr) + 42);
      Paint(tree, *canvas);
      return canvas;
    };
    paint();
    EXPECT_EQ(list->GetDrawer()->GetImageCount(), 3);
    ASSERT_TRUE(RunUntil([&] { return !filter.IsRunning(); }, 5000));
    for (CMultiFilterImage* image : list->GetDrawer()->GetImages()) EXPECT_TRUE(image->IsReady());
    paint()->Save("preview-tab-list.png");
    list->ShowDropDown(false);
    EXPECT_EQ(list->GetDrawer()->GetImageCount(), 0);
    // More tabs than the bar shows: a new tab is scrolled into view.
    for (int i = 0; i < 6; ++i) bar->AddNew();
    cairo_surface_t* shot = Screenshot(GTK_WIDGET(window.GetWindowHandle()));
    ASSERT_NE(shot, nullptr);
    uitest::SavePicture(shot, "preview-tabs.png");
    cairo_surface_destroy(shot);
    EXPECT_TRUE(bar->CanScrollLeft());
    EXPECT_FALSE(bar->CanScrollRight());
    list->Destroy();
    window.DoCancel();
  });
  app.SetImageFilter(nullptr);
  app.SetImageDataProvider(nullptr);
  SetMillisecsSource(nullptr);
  CPluginBundle::SetPath("");
}

}  // namespace
