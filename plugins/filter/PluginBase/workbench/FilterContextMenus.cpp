/*
 * Fills the context menus with items that pair a text with an action number and, for some, a
 * shortcut. Each ConstructMenu appends to the provider's own m_menu, so the order of the calls is
 * the order of the items. The slider menus begin with the same history items, go on with their
 * steps and end in a bracketing sub-menu filled from tables of texts and numbers. No action is
 * carried out here; an item only carries its number.
 */
#include "workbench/FilterContextMenus.h"

#include "ui/Translator.h"
#include "workbench/FilterActions.h"

TARVELLO_NS_BEGIN

const UIChar* const kPreviewTabsMenuName = UI_TEXT("C1255ContextMenuProvider");
const UIChar* const kImageViewMenuName = UI_TEXT("C1259ContextMenuProvider");
const UIChar* const kPercentSliderMenuName = UI_TEXT("C1237ContextMenuProvider");
const UIChar* const kIntegerSliderMenuName = UI_TEXT("C1239ContextMenuProvider");
const UIChar* const kShortSliderMenuName = UI_TEXT("C1240ContextMenuProvider");

namespace {

constexpr int kShift = MENU_MOD_SHIFT;
constexpr int kOption = MENU_MOD_OPTION;
constexpr int kCommand = MENU_MOD_COMMAND;
// The slider steps' keys: Shift with the up and down arrows, as the slider's
// own key handling reads them.
constexpr int kUpKey = MENU_KEY_UP;
constexpr int kDownKey = MENU_KEY_DOWN;

// One row of a bracketing table. A separator's number is not passed to the menu, so the tables
// give 0 there.
struct Entry {
  const wchar_t* text;  // null: a separator
  int action;
};

// Appends behind whatever the menu already holds, so it can be called once for a whole table or,
// as AddIntegerBracketing does, once for each entry.
void AddEntries(CContextMenu* menu, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    if (e.text)
      menu->AddItem(e.text, e.action);
    else
      menu->AddSeparator();
  }
}

}  // namespace

void C1255ContextMenuProvider::ConstructMenu() {
  CContextMenu* m = m_menu;
  m->AddItem(TRANSLATOR::_AddPreview, ACTION_ADD_PREVIEW, kCommand, 'N');
  m->AddItem(TRANSLATOR::_ClosePreview, ACTION_CLOSE_PREVIEW);
  m->AddItem(TRANSLATOR::_CloseOtherPreviews, ACTION_CLOSE_OTHER_PREVIEWS);
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_FirstPreview, ACTION_FIRST_PREVIEW, kOption, '<');
  m->AddItem(TRANSLATOR::_LastPreview, ACTION_LAST_PREVIEW, kOption, '>');
  m->AddItem(TRANSLATOR::_PreviousPreview, ACTION_PREVIOUS_PREVIEW, kOption, '[');
  m->AddItem(TRANSLATOR::_NextPreview, ACTION_NEXT_PREVIEW, kOption, ']');
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_Bracketing, ACTION_BRACKETING);
}

void C1259ContextMenuProvider::ConstructMenu() {
  CContextMenu* m = m_menu;
  m->AddItem(TRANSLATOR::_ZoomIn, ACTION_ZOOM_IN, kCommand, '=');
  m->AddItem(TRANSLATOR::_ZoomOut, ACTION_ZOOM_OUT, kCommand, '-');
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_BestFit, ACTION_BEST_FIT, kCommand, '0');
  m->AddItem(UI_TEXT("10%"), ACTION_ZOOM_10);
  m->AddItem(UI_TEXT("25%"), ACTION_ZOOM_25);
  m->AddItem(UI_TEXT("50%"), ACTION_ZOOM_50);
  // Shares the key 0 with the best fit item; the added option modifier tells the two shortcuts
  // apart.
  m->AddItem(UI_TEXT("100%"), ACTION_ZOOM_100, kOption | kCommand, '0');
  m->AddItem(UI_TEXT("200%"), ACTION_ZOOM_200);
  m->AddItem(UI_TEXT("400%"), ACTION_ZOOM_400);
  m->AddItem(UI_TEXT("800%"), ACTION_ZOOM_800);
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_FullWindow, ACTION_FULL_WINDOW, kOption | kCommand, 'F');
  m->AddItem(TRANSLATOR::_SplitHorizontally, ACTION_SPLIT_HORIZONTALLY, kOption | kCommand, 'H');
  m->AddItem(TRANSLATOR::_SplitVertically, ACTION_SPLIT_VERTICALLY, kOption | kCommand, 'V');
}

// Leaves the menu ending in a separator, so the caller can append its own items straight away.
void CSliderContextMenuProvider::AddHistoryItems() {
  m_menu->AddItem(TRANSLATOR::_Undo, ACTION_UNDO, kCommand, 'Z');
  m_menu->AddItem(TRANSLATOR::_Redo, ACTION_REDO, kCommand, 'Y');
  m_menu->AddSeparator();
  m_menu->AddItem(TRANSLATOR::_Save_Custom, ACTION_SAVE_SETTINGS, kCommand, 'S');
  m_menu->AddSeparator();
}

// The menu gets a bare pointer while m_bracketing keeps the ownership. A second call would destroy
// the first sub-menu after its pointer was handed to m_menu, so this is called once for each menu
// built.
CContextMenu* CSliderContextMenuProvider::AddBracketingMenu() {
  m_bracketing = std::make_unique<CContextMenu>();
  m_menu->AddSubMenu(TRANSLATOR::_Bracketing, m_bracketing.get());
  return m_bracketing.get();
}

void C1237ContextMenuProvider::ConstructMenu() {
  AddHistoryItems();
  // A double click is no key, so it is passed as a text to show, with the modifier and the key
  // left at 0.
  m_menu->AddItem(TRANSLATOR::_Set_to_zero, ACTION_SET_TO_ZERO, 0, 0, TRANSLATOR::_Double_Click);
  // The percentage menu has texts of its own for the two steps, but sends the same action numbers
  // as the integer menus.
  m_menu->AddItem(TRANSLATOR::_Increase_by10, ACTION_INCREASE_BY_10, kShift, kUpKey);
  m_menu->AddItem(TRANSLATOR::_Decrease_by10, ACTION_DECREASE_BY_10, kShift, kDownKey);
  m_menu->AddSeparator();
  // The sub-menu is attached to the slider menu first, as an argument of this call, and filled
  // afterwards. The numbers run on without a gap across the separators: 3 previews take six from
  // 40041, 5 previews four from 40047 and 7 previews three from 40051.
  AddEntries(AddBracketingMenu(), {{TRANSLATOR::_3Preview_Step5, 40041},
                                   {TRANSLATOR::_3Preview_Step10, 40042},
                                   {TRANSLATOR::_3Preview_Step15, 40043},
                                   {TRANSLATOR::_3Preview_Step20, 40044},
                                   {TRANSLATOR::_3Preview_Step25, 40045},
                                   {TRANSLATOR::_3Preview_Step30, 40046},
                                   {nullptr, 0},
                                   {TRANSLATOR::_5Preview_Step5, 40047},
                                   {TRANSLATOR::_5Preview_Step10, 40048},
                                   {TRANSLATOR::_5Preview_Step15, 40049},
                                   {TRANSLATOR::_5Preview_Step20, 40050},
                                   {nullptr, 0},
                                   {TRANSLATOR::_7Preview_Step5, 40051},
                                   {TRANSLATOR::_7Preview_Step10, 40052},
                                   {TRANSLATOR::_7Preview_Step15, 40053}});
}

namespace {

// The integer series: 3, 5 and 7 previews in steps of 2 up to 10, 8 and 6;
// the short menu leaves out the widest series of 5 and of 7 previews.
void AddIntegerBracketing(CContextMenu* menu, bool shortSeries) {
  const Entry entries[] = {{TRANSLATOR::_3Preview_Step2, 40061}, {TRANSLATOR::_3Preview_Step4, 40062},
                           {TRANSLATOR::_3Preview_Step6, 40063}, {TRANSLATOR::_3Preview_Step8, 40064},
                           {TRANSLATOR::_3Preview_Step_10, 40065}, {nullptr, 0},
                           {TRANSLATOR::_5Preview_Step2, 40066}, {TRANSLATOR::_5Preview_Step4, 40067},
                           {TRANSLATOR::_5Preview_Step6, 40068}, {TRANSLATOR::_5Preview_Step8, 40069},
                           {nullptr, 0},                          {TRANSLATOR::_7Preview_Step2, 40070},
                           {TRANSLATOR::_7Preview_Step4, 40071}, {TRANSLATOR::_7Preview_Step6, 40072}};
  for (const Entry& e : entries) {
    // 40069 is 5 previews at step 8, which reach 2 x 8 = 16 to either side of the middle one, and
    // 40072 is 7 previews at step 6, which reach 3 x 6 = 18. The series that stay reach 12 at
    // most, such as 7 previews at step 4.
    if (shortSeries && (e.action == 40069 || e.action == 40072)) continue;
    AddEntries(menu, {e});
  }
}

}  // namespace

void C1239ContextMenuProvider::ConstructMenu() {
  AddHistoryItems();
  m_menu->AddItem(TRANSLATOR::_Set_to_zero, ACTION_SET_TO_ZERO, 0, 0, TRANSLATOR::_Double_Click);
  m_menu->AddItem(TRANSLATOR::_Increase_by_10, ACTION_INCREASE_BY_10, kShift, kUpKey);
  m_menu->AddItem(TRANSLATOR::_Decrease_by_10, ACTION_DECREASE_BY_10, kShift, kDownKey);
  m_menu->AddSeparator();
  AddIntegerBracketing(AddBracketingMenu(), false);
}

void C1240ContextMenuProvider::ConstructMenu() {
  AddHistoryItems();
  m_menu->AddItem(TRANSLATOR::_Increase_by_10, ACTION_INCREASE_BY_10, kShift, kUpKey);
  m_menu->AddItem(TRANSLATOR::_Decrease_by_10, ACTION_DECREASE_BY_10, kShift, kDownKey);
  m_menu->AddSeparator();
  // The short menu keeps 5, 3 and 2 entries in its three groups, so both separators still stand
  // between entries.
  AddIntegerBracketing(AddBracketingMenu(), true);
}

TARVELLO_NS_END
