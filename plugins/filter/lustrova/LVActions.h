// The action identifiers of the portrait dialog's own buttons and menu
// items, beside the filter dialog's (workbench/FilterActions.h).
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

enum LVAction : int {
  // The preview's menu: the pickers toggled from the menu.
  LV_ACTION_MENU_PICK = 102,
  LV_ACTION_MENU_EXPAND = 103,
  // The Show Mask radios, the menu and Command+Shift+N, W, B.
  LV_ACTION_MASK_NONE = 131,
  LV_ACTION_MASK_WHITE = 132,
  LV_ACTION_MASK_BLACK = 133,
  // The picker buttons (their flag already toggled).
  LV_ACTION_PICK = 2101,
  LV_ACTION_EXPAND = 2102,
  // The mask drop-down ('lvMn' already changed).
  LV_ACTION_MASK_STATUS = 2110,
  LV_ACTION_NOTHING = 40002,
};

TARVELLO_NS_END
