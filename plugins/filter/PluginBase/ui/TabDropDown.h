// The tab list at the right end of a tab bar: a spin drop-down whose
// buttons scroll the bar and whose list shows one entry per tab. The preview
// tab list derives from it.
#pragma once

#include "ui/SpinDropDown.h"

TARVELLO_NS_BEGIN

class CTabBar;

class CTabDropDown : public CSpinDropDown {
 public:
  // The spin buttons repeat while held and show the arrow images.
  CTabDropDown(CGenericControl* parent, const UIChar* text, CTabBar* bar, CGenericDialog* dialog);
  ~CTabDropDown() override;

  // One entry per tab (its data is the tab's index), the selected tab's
  // entry selected.
  void Reload() override;
  // Choosing another tab selects it and scrolls it into view.
  void OnSelectionChange(CTreeItem* item, bool final) override;
  void Next() override;
  void Previous() override;
  bool HasNext() override;
  bool HasPrevious() override;

  void UpdateSelection();
  CTabBar* GetTabBar() { return m_bar; }
  void SetTabBar(CTabBar* bar) { m_bar = bar; }

 private:
  CTabBar* m_bar;
};

TARVELLO_NS_END
