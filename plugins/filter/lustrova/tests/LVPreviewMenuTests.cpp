// The portrait preview's context menu: the filter dialog's zoom and split
// items, then the mattes with their shortcuts and the two pickers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LVContextMenus.h"

namespace {

// Flattens the menu into rows and compares them with the full expected list, so an added, missing
// or reordered item fails as well as a changed id or shortcut.
TEST(PortraitPreviewMenu, AddsTheMattesAndThePickersAfterTheViewItems) {
  auto* provider =
      static_cast<CContextMenuProvider*>(CContextMenuProvider::Get<CLVImageViewMenuProvider>(kLVImageViewMenuName));
  CContextMenu::Menu* menu = provider->GetMenu()->GetMenuHandle();
  struct Row {
    std::wstring text;
    int id, modifiers, key;
  };
  std::vector<Row> got;
  // A separator's text is replaced by "-", but its id, modifiers and key are copied as they are
  // and must be 0 to match.
  for (const CContextMenu::Item& item : menu->items) got.push_back({item.separator ? L"-" : item.text, item.id, item.modifiers, item.key});
  const std::vector<Row> want = {
      {L"Zoom In", 40038, 4, '='}, {L"Zoom Out", 40039, 4, '-'}, {L"-", 0, 0, 0},
      {L"Best Fit", 40090, 4, '0'}, {L"10%", 40091, 0, 0}, {L"25%", 40032, 0, 0}, {L"50%", 40033, 0, 0},
      {L"100%", 40034, 6, '0'}, {L"200%", 40035, 0, 0}, {L"400%", 40036, 0, 0}, {L"800%", 40037, 0, 0},
      {L"-", 0, 0, 0}, {L"Full Window", 111, 6, 'f'}, {L"Split Horizontally", 112, 6, 'h'},
      {L"Split Vertically", 113, 6, 'v'}, {L"-", 0, 0, 0}, {L"Mask: None", 131, 5, 'n'},
      {L"Mask: White Matte", 132, 5, 'w'}, {L"Mask: Black Matte", 133, 5, 'b'}, {L"-", 0, 0, 0},
      {L"Pick Mask Color", 102, 0, 0}, {L"Expand Mask Color", 103, 0, 0},
  };
  // Equal sizes are required first, because the loop indexes both lists by the length of the
  // expected one.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_EQ(got[i].id, want[i].id) << i;
    EXPECT_EQ(got[i].modifiers, want[i].modifiers) << i;
    EXPECT_EQ(got[i].key, want[i].key) << i;
  }
  // The menu was reached through the provider, so the release waits until the last comparison is
  // done.
  provider->Release();
}

}  // namespace
