// The portrait preview's context menu: the filter dialog's zoom and split
// items, then the mask mattes and the two pickers.
#pragma once

#include "workbench/FilterContextMenus.h"

TARVELLO_NS_BEGIN

class CLVImageViewMenuProvider : public C1259ContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// The name the portrait view registers its menu under (a name of its own,
// so that no other control of the library is handed the portrait's items).
extern const UIChar* const kLVImageViewMenuName;

TARVELLO_NS_END
