/*
 * Keeps one check box per laid-out tree row and does by hand what a control's own view would do:
 * placing, drawing and mouse dispatch. Boxes and rows are matched by index, so a new layout
 * replaces all boxes through OnGotExpanded. A click reaches a box through CallCheckboxFunc, and
 * the box's value change then updates related items and redraws the tree.
 */
#include "ui/CheckboxTreeControl.h"

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CTreeFilterCheckbox::CTreeFilterCheckbox(CCheckboxTreeControl* tree, CTreeItem* item)
    : CFilterCheckbox(tree, UI_TEXT(""), item ? &item->checked : nullptr), m_tree(tree), m_item(item) {}

CTreeFilterCheckbox::~CTreeFilterCheckbox() = default;

void CTreeFilterCheckbox::OnValueChanged() {
  if (!m_item) return;
  for (int i = 0; i < m_item->GetSize(); ++i) m_item->GetItem(i)->checked = m_item->checked;
  // Works upward from the nearest ancestor, since each level reads the states just computed below
  // it. The topmost item, which has no parent, is left out.
  for (CTreeItem* ancestor = m_item->parent; ancestor && ancestor->parent; ancestor = ancestor->parent) {
    bool allOff = true, allOn = true;
    for (int i = 0; i < ancestor->GetSize(); ++i) {
      int state = ancestor->GetItem(i)->checked;
      if (state != 0) allOff = false;
      if (state != 1) allOn = false;
    }
    // Children 1 and 1 give 1, 0 and 0 give 0; 1 and 0 give -1, and so does any child that is
    // itself -1.
    ancestor->checked = allOff ? 0 : allOn ? 1 : -1;
  }
  if (m_tree) {
    m_tree->RedrawControl(true, false);
    m_tree->OnCheckChange();
  }
}

CCheckboxTreeControl::CCheckboxTreeControl(CGenericControl* parent, const UIChar* text)
    : CTreeControl(parent, text, true, false) {}

// The vector holds plain pointers, so the boxes must be deleted here.
CCheckboxTreeControl::~CCheckboxTreeControl() { DestroyCheckboxes(); }

void CCheckboxTreeControl::OnGotExpanded() {
  DestroyCheckboxes();
  CreateCheckboxes();
}

void CCheckboxTreeControl::DestroyCheckboxes() {
  std::vector<CFilterCheckbox*> boxes;
  // The member list is emptied before the first delete, so it never holds a pointer to a deleted
  // box.
  boxes.swap(m_checkboxes);
  for (CFilterCheckbox* box : boxes) delete box;
}

void CCheckboxTreeControl::CreateCheckboxes() {
  for (const CTreeItemInfo& row : m_rows) m_checkboxes.push_back(new CTreeFilterCheckbox(this, row.item));
  SetCheckboxRects();
}

void CCheckboxTreeControl::SetCheckboxRects() {
  _POINT pos = GetPos();
  CDRect r;
  GetDrawRect(&r);
  for (size_t i = 0; i < m_checkboxes.size() && i < m_rows.size(); ++i) {
    CFilterCheckbox* box = m_checkboxes[i];
    const CTreeItemInfo& row = m_rows[i];
    int s = box->GetHeight();
    int left = r.left + 20 + row.depth * kIndent - pos.x;
    // Moves the row from content to control coordinates by subtracting the scroll position, then
    // centres the box: a box 4 pixels lower than the row is tall starts 2 pixels down.
    int top = r.top + row.top - pos.y + (kRowHeight - s) / 2;
    CDRect rect = MakeCDRect(top, left, top + s, left + s);
    box->SetRect(&rect);
  }
}

void CCheckboxTreeControl::DrawScrolled(MacControlDC* dc, int scrollX, int scrollY, int width, int height) {
  CTreeControl::DrawScrolled(dc, scrollX, scrollY, width, height);
  if (!dc) return;
  // The rectangles depend on the scroll position, so they are renewed before each drawing.
  SetCheckboxRects();
  CDRect r;
  GetDrawRect(&r);
  for (CFilterCheckbox* box : m_checkboxes) {
    const CDRect& b = *box->GetRect();
    if (b.bottom >= r.top && b.top < r.bottom) box->OnDraw(dc);
  }
}

bool CCheckboxTreeControl::CallCheckboxFunc(_POINT* point, void (CFilterCheckbox::*f)(CDPoint*)) {
  if (!point || !f) return false;
  _POINT pos = GetPos();
  CDRect r;
  GetDrawRect(&r);
  // The same shift as in SetCheckboxRects, with the vertical value first: content y 50 at scroll
  // 30 and r.top 0 becomes 20.
  CDPoint q = MakeCDPoint(point->y - pos.y + r.top, point->x - pos.x + r.left);
  for (CFilterCheckbox* box : m_checkboxes) {
    if (!box->HitTest(&q)) continue;
    (box->*f)(&q);
    return true;
  }
  return false;
}

// A press outside every box ends here, whereas the other mouse events fall through to the tree.
void CCheckboxTreeControl::MouseDown(CDPoint*, _POINT* contentPoint) {
  CallCheckboxFunc(contentPoint, &CFilterCheckbox::OnMouseDown);
}

void CCheckboxTreeControl::MouseUp(CDPoint* point, _POINT* contentPoint) {
  if (!CallCheckboxFunc(contentPoint, &CFilterCheckbox::OnMouseUp)) CTreeControl::MouseUp(point, contentPoint);
}

void CCheckboxTreeControl::MouseMove(CDPoint* point, _POINT* contentPoint) {
  if (!CallCheckboxFunc(contentPoint, &CFilterCheckbox::OnMouseMove)) CTreeControl::MouseMove(point, contentPoint);
}

void CCheckboxTreeControl::MouseDblClick(CDPoint* point, _POINT* contentPoint) {
  if (!CallCheckboxFunc(contentPoint, &CFilterCheckbox::OnMouseDblClick))
    CTreeControl::MouseDblClick(point, contentPoint);
}

TARVELLO_NS_END
