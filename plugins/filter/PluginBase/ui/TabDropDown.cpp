/*
 * Connects a drop-down tree to a tab bar in both directions. Reload copies the captions and the
 * selection from the bar, and a choice in the tree selects and reveals that tab. The bar calls
 * Reload on each redraw, so entries are short-lived and carry only a tab index.
 */
#include "ui/TabDropDown.h"

#include <cstdint>

#include "ui/TabBar.h"

TARVELLO_NS_BEGIN

namespace {

int TabIndexOf(CTreeItem* item) { return item ? static_cast<int>(reinterpret_cast<intptr_t>(item->data)) : -1; }

}  // namespace

CTabDropDown::CTabDropDown(CGenericControl* parent, const UIChar* text, CTabBar* bar, CGenericDialog* dialog)
    : CSpinDropDown(parent, text, dialog), m_bar(bar) {
  struct Images {
    CSpinDropDownButton* button;
    int image, disabled;
  };
  for (Images i : {Images{GetNextButton(), 601, 611}, Images{GetPreviousButton(), 602, 612}}) {
    if (!i.button) continue;
    i.button->SetTimerRepeatable(true);
    i.button->SetImageID(i.image);
    i.button->SetDisabledImageID(i.disabled);
  }
}

CTabDropDown::~CTabDropDown() = default;

void CTabDropDown::Reload() {
  CTreeControl* tree = GetTree();
  if (tree && m_bar) {
    // The selection is dropped before the entries are cleared, so it does not refer to a removed
    // one.
    tree->SetSelection(nullptr, false, false);
    tree->GetRoot()->Clear();
    for (int i = 0; i < m_bar->GetTabCount(); ++i)
      tree->GetRoot()->Add(m_bar->GetTabText(i, false), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    UpdateSelection();
  }
  Refresh();
}

void CTabDropDown::UpdateSelection() {
  CTreeControl* tree = GetTree();
  if (!tree || !m_bar) return;
  tree->SetSelection(tree->GetRoot()->GetItem(m_bar->GetSelectIndex()), false, false);
}

void CTabDropDown::OnSelectionChange(CTreeItem* item, bool) {
  if (!item || !m_bar) return;
  int index = TabIndexOf(item);
  // Choosing the tab that is already selected changes nothing.
  if (index == m_bar->GetSelectIndex()) return;
  m_bar->SelectTab(index);
  m_bar->EnsureVisible(index, false);
  // This redraw rebuilds the tree, so item must not be used after it.
  m_bar->RedrawControl(true, false);
}

void CTabDropDown::Next() {
  if (m_bar) m_bar->ScrollRight();
}

void CTabDropDown::Previous() {
  if (m_bar) m_bar->ScrollLeft();
}

bool CTabDropDown::HasNext() { return m_bar && m_bar->CanScrollRight(); }

bool CTabDropDown::HasPrevious() { return m_bar && m_bar->CanScrollLeft(); }

TARVELLO_NS_END
