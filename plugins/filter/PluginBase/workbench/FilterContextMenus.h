// The context menus of the filter dialog: one provider class per menu,
// registered with the toolkit under its class name and shared by every
// control that shows it. The controls answer each item's states when the
// menu opens; the chosen item's action reaches the dialog's action handler.
#pragma once

#include <memory>

#include "ui/ContextMenu.h"

TARVELLO_NS_BEGIN

// The preview tab bar: add, close and move between previews; bracketing.
class C1255ContextMenuProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// The image view: zoom steps and fixed zooms, the three split modes.
class C1259ContextMenuProvider : public CContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// What the three slider menus share: undo, redo and saving the settings,
// then the slider's own items and a bracketing sub-menu that lives as long
// as the menu.
class CSliderContextMenuProvider : public CContextMenuProvider {
 protected:
  void AddHistoryItems();
  // Appends the sub-menu titled "Bracketing" and returns it to be filled.
  CContextMenu* AddBracketingMenu();

 private:
  std::unique_ptr<CContextMenu> m_bracketing;
};

// Sliders of percentage values.
class C1237ContextMenuProvider : public CSliderContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// Sliders of integer values, and the noise product's level sliders.
class C1239ContextMenuProvider : public CSliderContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// The noise product's reduction sliders: no "Set to zero", fewer series.
class C1240ContextMenuProvider : public CSliderContextMenuProvider {
 public:
  void ConstructMenu() override;
};

// The names the dialog and the products register the providers under.
extern const UIChar* const kPreviewTabsMenuName;
extern const UIChar* const kImageViewMenuName;
extern const UIChar* const kPercentSliderMenuName;
extern const UIChar* const kIntegerSliderMenuName;
extern const UIChar* const kShortSliderMenuName;

TARVELLO_NS_END
