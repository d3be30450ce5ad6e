/*
 * Extends the filter dialog's menu: the base class adds its items first, then the mattes and
 * pickers are appended to the same menu.
 */
#include "LVContextMenus.h"

#include "LVActions.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

const UIChar* const kLVImageViewMenuName = UI_TEXT("CLVImageViewMenuProvider");

void CLVImageViewMenuProvider::ConstructMenu() {
  // Has to run before the additions below, which would otherwise stand above the zoom and split
  // items.
  C1259ContextMenuProvider::ConstructMenu();
  CContextMenu* m = m_menu;
  constexpr int kCommandShift = MENU_MOD_COMMAND | MENU_MOD_SHIFT;
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_MaskNone, LV_ACTION_MASK_NONE, kCommandShift, 'N');
  m->AddItem(TRANSLATOR::_MaskWhiteMatte, LV_ACTION_MASK_WHITE, kCommandShift, 'W');
  m->AddItem(TRANSLATOR::_MaskBlackMatte, LV_ACTION_MASK_BLACK, kCommandShift, 'B');
  m->AddSeparator();
  m->AddItem(TRANSLATOR::_PickMaskColor, LV_ACTION_MENU_PICK);
  m->AddItem(TRANSLATOR::_ExpandMaskColor, LV_ACTION_MENU_EXPAND);
}

TARVELLO_NS_END
