// The filter dialog's context menus: every item's text, action, key and
// modifiers, the separators and the bracketing sub-menus, one shared
// provider per name, and the image view answering its items' states from
// its dialog.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "workbench/FilterContextMenus.h"
#include "workbench/ImageView.h"
#include "workbench/tests/PreviewTestDialog.h"
#include "workbench/tests/WorkbenchTestSupport.h"

// Flattens live menus into plain Row trees and compares them with trees written out by hand.
// MenuOf fetches a provider by class and name, RowsOf copies its menu into rows, and ExpectRows
// walks the expected and actual rows together, descending into sub-menus. The last two tests leave
// the tables aside and work on image views directly: one counts provider references, the other
// asks for item states by the action numbers used in the tables. Providers live in a static
// registry shared by the tests, so each reference taken has to be given back.
TARVELLO_USING_NS

namespace {

// One row of a menu: text (empty for a separator), action, modifiers, key,
// and the rows of its sub-menu.
struct Row {
  // The defaults let a table row stop early, but what is left out is still checked: {L"Close
  // Preview", 40004} demands modifiers 0 and key 0, so an unexpected shortcut fails the test.
  Row(std::wstring t = L"", int a = 0, int m = 0, int k = 0, std::vector<Row> s = {})
      : text(std::move(t)), action(a), modifiers(m), key(k), sub(std::move(s)) {}
  std::wstring text;
  int action;
  int modifiers;
  int key;
  std::vector<Row> sub;
};
const Row kSeparator{};

// A separator becomes a default Row whatever its id or text holds, so it compares equal to
// kSeparator. An item without a sub-menu and one with an empty sub-menu both give an empty sub.
std::vector<Row> RowsOf(CContextMenu* menu) {
  std::vector<Row> rows;
  for (const CContextMenu::Item& item : menu->GetMenuHandle()->items) {
    Row r;
    if (!item.separator) {
      r.text = item.text;
      r.action = item.id;
      r.modifiers = item.modifiers;
      r.key = item.key;
      if (item.subMenu) r.sub = RowsOf(item.subMenu);
    }
    rows.push_back(r);
  }
  return rows;
}

void ExpectRows(const std::vector<Row>& got, const std::vector<Row>& want, const std::string& where) {
  // A fatal assertion leaves only this call, which keeps the loop from indexing past the shorter
  // list; the caller carries on with its next row or menu.
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < want.size(); ++i) {
    // The path grows with each level: "percent slider row 9 row 6" is the first separator inside
    // the Bracketing sub-menu.
    const std::string at = where + " row " + std::to_string(i);
    EXPECT_EQ(got[i].text, want[i].text) << at;
    EXPECT_EQ(got[i].action, want[i].action) << at;
    EXPECT_EQ(got[i].modifiers, want[i].modifiers) << at;
    EXPECT_EQ(got[i].key, want[i].key) << at;
    ExpectRows(got[i].sub, want[i].sub, at);
  }
}

// Separate bits, so a combination such as O | C is 6 and is compared as one exact number.
constexpr int S = 1, O = 2, C = 4;

// Copies kSeparator during static initialization, which works because kSeparator is defined
// earlier in this same file.
const std::vector<Row> kSliderStart = {
    {L"Undo", 104, C, 'z'}, {L"Redo", 105, C, 'y'}, kSeparator, {L"Save Custom", 40001, C, 's'}, kSeparator};

// Takes the first list by value, so the shared kSliderStart stays as it is from one menu to the
// next.
std::vector<Row> Join(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <class T>
std::vector<Row> MenuOf(const UIChar* name) {
  auto* provider = static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<T>(name));
  // The rows are copied out before Release, since giving back the last reference may end the
  // provider and its menu.
  std::vector<Row> rows = RowsOf(provider->GetMenu());
  provider->Release();
  return rows;
}

TEST(FilterContextMenus, ThePreviewTabMenu) {
  // Bracketing is a plain command here, action 136 with no sub-menu; in the slider menus it has
  // action 0 and carries a sub-menu.
  ExpectRows(MenuOf<C1255ContextMenuProvider>(kPreviewTabsMenuName),
             {{L"Add Preview", 40003, C, 'n'},
              {L"Close Preview", 40004},
              {L"Close Other Previews", 40030},
              kSeparator,
              {L"First Preview", 40101, O, '<'},
              {L"Last Preview", 40102, O, '>'},
              {L"Previous Preview", 40103, O, '['},
              {L"Next Preview", 40104, O, ']'},
              kSeparator,
              {L"Bracketing", 136}},
             "tabs");
}

TEST(FilterContextMenus, TheImageViewMenu) {
  // Best Fit and 100% share the key '0' and differ only in their modifiers, C against O | C.
  ExpectRows(MenuOf<C1259ContextMenuProvider>(kImageViewMenuName),
             {{L"Zoom In", 40038, C, '='},
              {L"Zoom Out", 40039, C, '-'},
              kSeparator,
              {L"Best Fit", 40090, C, '0'},
              {L"10%", 40091},
              {L"25%", 40032},
              {L"50%", 40033},
              {L"100%", 40034, O | C, '0'},
              {L"200%", 40035},
              {L"400%", 40036},
              {L"800%", 40037},
              kSeparator,
              {L"Full Window", 111, O | C, 'f'},
              {L"Split Horizontally", 112, O | C, 'h'},
              {L"Split Vertically", 113, O | C, 'v'}},
             "view");
}

TEST(FilterContextMenus, TheThreeSliderMenus) {
  // The actions run on from 40041 to 40053 across the separators: 13 items in 15 rows.
  const std::vector<Row> percent = {{L"3 Preview / Step: 5%", 40041},  {L"3 Preview / Step: 10%", 40042},
                                    {L"3 Preview / Step: 15%", 40043}, {L"3 Preview / Step: 20%", 40044},
                                    {L"3 Preview / Step: 25%", 40045}, {L"3 Preview / Step: 30%", 40046},
                                    kSeparator,                        {L"5 Preview / Step: 5%", 40047},
                                    {L"5 Preview / Step: 10%", 40048}, {L"5 Preview / Step: 15%", 40049},
                                    {L"5 Preview / Step: 20%", 40050}, kSeparator,
                                    {L"7 Preview / Step: 5%", 40051},  {L"7 Preview / Step: 10%", 40052},
                                    {L"7 Preview / Step: 15%", 40053}};
  ExpectRows(MenuOf<C1237ContextMenuProvider>(kPercentSliderMenuName),
             Join(kSliderStart, {{L"Set to zero (0)", 40080},
                                 {L"Increase by 10 (+10%)", 40081, S, MENU_KEY_UP},
                                 {L"Decrease by 10 (-10%)", 40082, S, MENU_KEY_DOWN},
                                 kSeparator,
                                 {L"Bracketing", 0, 0, 0, percent}}),
             "percent slider");

  std::vector<Row> integer = {{L"3 Preview / Step: 2", 40061}, {L"3 Preview / Step: 4", 40062},
                              {L"3 Preview / Step: 6", 40063}, {L"3 Preview / Step: 8", 40064},
                              {L"3 Preview / Step: 10", 40065}, kSeparator,
                              {L"5 Preview / Step: 2", 40066}, {L"5 Preview / Step: 4", 40067},
                              {L"5 Preview / Step: 6", 40068}, {L"5 Preview / Step: 8", 40069},
                              kSeparator,                      {L"7 Preview / Step: 2", 40070},
                              {L"7 Preview / Step: 4", 40071}, {L"7 Preview / Step: 6", 40072}};
  ExpectRows(MenuOf<C1239ContextMenuProvider>(kIntegerSliderMenuName),
             Join(kSliderStart, {{L"Set to zero (0)", 40080},
                                 {L"Increase by 10 (+10)", 40081, S, MENU_KEY_UP},
                                 {L"Decrease by 10 (-10)", 40082, S, MENU_KEY_DOWN},
                                 kSeparator,
                                 {L"Bracketing", 0, 0, 0, integer}}),
             "integer slider");

  // The short menu has no "Set to zero" and its series end with 5 x 6 and 7 x 4.
  std::vector<Row> shortSeries = integer;
  // The higher index goes first. Erasing row 9 first would leave 13 rows, and begin() + 13 would
  // then be the end iterator, which must not be erased.
  shortSeries.erase(shortSeries.begin() + 13);  // 40072
  shortSeries.erase(shortSeries.begin() + 9);   // 40069
  ExpectRows(MenuOf<C1240ContextMenuProvider>(kShortSliderMenuName),
             Join(kSliderStart, {{L"Increase by 10 (+10)", 40081, S, MENU_KEY_UP},
                                 {L"Decrease by 10 (-10)", 40082, S, MENU_KEY_DOWN},
                                 kSeparator,
                                 {L"Bracketing", 0, 0, 0, shortSeries}}),
             "short slider");
  // Confirms that the erased indexes hit the intended rows, should the integer table above be
  // changed.
  EXPECT_EQ(shortSeries.back().text, L"7 Preview / Step: 4");
}

// Two controls with the same provider name share one provider and its
// menu; when both let it go the provider is gone.
TEST(FilterContextMenus, ControlsShareOneProviderPerName) {
  // Later sizes are compared with this one, so providers already registered do not matter.
  const size_t before = CContextMenuProvider::providers.size();
  CImageView a(nullptr, nullptr), b(nullptr, nullptr);
  // Get hands over a counted reference and the view keeps it, so there is no Release here as in
  // MenuOf; two views give the count of 2 below.
  a.SetContextMenuProvider(
      static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<C1259ContextMenuProvider>(kImageViewMenuName)));
  b.SetContextMenuProvider(
      static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<C1259ContextMenuProvider>(kImageViewMenuName)));
  EXPECT_EQ(a.GetContextMenuProvider(), b.GetContextMenuProvider());
  EXPECT_EQ(a.GetContextMenu(), b.GetContextMenu());
  EXPECT_EQ(a.GetContextMenuProvider()->GetReferenceCount(), 2);
  EXPECT_EQ(CContextMenuProvider::providers.size(), before + 1);
  // Setting null gives back the view's reference; after the second one the registry must be at its
  // starting size.
  a.SetContextMenuProvider(nullptr);
  b.SetContextMenuProvider(nullptr);
  EXPECT_EQ(CContextMenuProvider::providers.size(), before);
}

// The view asks its dialog for the states of its menu's items.
TEST(FilterContextMenus, TheImageViewAsksItsDialogForItemStates) {
  // Declared before the dialog that holds its address, so it is destroyed after it.
  wbtest::CXorFilter filter;
  wbtest::CPreviewTestDialog dialog(nullptr, nullptr, &filter);
  CImageView* view = new CImageView(&dialog, nullptr);
  dialog.AddElementSafe(view);
  dialog.view = view;
  // The split mode decides which of 111, 112 and 113 is checked; horizontal must check 112 and
  // leave 111 unchecked.
  view->SetSplitMode(SPLIT_HORIZONTAL);
  EXPECT_TRUE(view->GetPopupMenuItemEnabled(40038));
  // Comparing the whole list also proves that the dialog was asked exactly once.
  EXPECT_EQ(dialog.menuQueries, std::vector<int>{40038});
  EXPECT_FALSE(view->GetPopupMenuItemChecked(111));
  EXPECT_TRUE(view->GetPopupMenuItemChecked(112));
  view->StopTimer();
  // Without a filter dialog every item is enabled and none checked.
  CImageView alone(nullptr, nullptr);
  EXPECT_TRUE(alone.GetPopupMenuItemEnabled(40039));
  EXPECT_FALSE(alone.GetPopupMenuItemChecked(112));
}

}  // namespace
