/*
 * Keeps a tree of items, flattens it into rows or cells, and measures, hit-tests, paints and edits
 * them. A change to the items only marks the layout stale; GetExpanded rebuilds the rows and sizes
 * at the next use, so code that reads the rows or cell tables calls it first. Mouse and keys
 * change the selection, call an owner hook and then repaint. The hooks are owner code that may end
 * the control, hence the IsAlive checks after them. Editing lays a text box over the selected row
 * and writes its text back through EndEditItem.
 */
#include "ui/TreeControl.h"

#include <algorithm>

#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// Saturates rather than wraps, because rectangles hold 16-bit coordinates and content can be
// taller: 40000 becomes 32767, where a bare cast would give -25536 and turn the rectangle over.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

CDRect Rect(int top, int left, int bottom, int right) { return CDRect{S16(top), S16(left), S16(bottom), S16(right)}; }

// The font and the gap of an item's description line.
constexpr CDFont kDescriptionFont = 7;
constexpr int kDescriptionGap = 4;
// The gap between the indented expander column and an item's content, and
// what the content leaves at the right.
constexpr int kContentLeft = 24;
constexpr int kContentRight = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Items.

CTreeItem::CTreeItem(CTreeControl* owner, CTreeItem* parentItem, const UIChar* text, void* payload)
    : data(payload),
      selectable(true),
      header(false),
      drawer(nullptr),
      checked(0),
      tree(owner),
      parent(parentItem),
      name(text ? text : UI_TEXT("")),
      m_expanded(false) {}

CTreeItem::~CTreeItem() = default;

// Each child is allocated on its own, so the returned pointer stays good when the vector grows and
// moves its elements.
CTreeItem* CTreeItem::Add(const UIChar* text, void* payload) {
  m_children.push_back(std::make_unique<CTreeItem>(tree, this, text, payload));
  if (tree) tree->ItemsChanged();
  return m_children.back().get();
}

// The tree must forget the children while they are still alive: ForgetItems climbs the parent
// links from the selection and the hot item, and those links would dangle after the clear.
void CTreeItem::Clear() {
  if (m_children.empty()) return;
  if (tree)
    for (auto& child : m_children) tree->ForgetItems(child.get());
  m_children.clear();
  if (tree) tree->ItemsChanged();
}

CTreeItem* CTreeItem::GetItem(int n) {
  if (n < 0 || n >= GetSize()) return nullptr;
  return m_children[static_cast<size_t>(n)].get();
}

int CTreeItem::IndexOf(const CTreeItem* child) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].get() == child) return static_cast<int>(i);
  return -1;
}

// Tests the descendants, not this item itself. The first match ends the search; a null finder
// finds nothing.
CTreeItem* CTreeItem::Find(CTreeItemFinder* finder) {
  if (!finder) return nullptr;
  for (auto& child : m_children) {
    if (finder->Check(child.get())) return child.get();
    if (CTreeItem* found = child->Find(finder)) return found;
  }
  return nullptr;
}

// With leavesOnly a checked item that has children is left out, but the walk still goes down into
// it, so its checked leaves are found.
void CTreeItem::FindChecked(std::vector<CTreeItem*>& found, bool leavesOnly) {
  for (auto& child : m_children) {
    if (child->checked != 0 && (!leavesOnly || child->m_children.empty())) found.push_back(child.get());
    child->FindChecked(found, leavesOnly);
  }
}

// Marks the layout stale but neither repaints nor calls OnExpand; the callers do both afterwards.
void CTreeItem::SetExpanded(bool expanded) {
  m_expanded = expanded;
  if (tree) tree->ItemsChanged();
}

// Positions start as zeros and are filled in by CalcFullSize. With A expanded over A1, and B after
// it, the rows are A at depth 0, A1 at 1, B at 0.
void CTreeItem::GetExpandedInfos(std::vector<CTreeItemInfo>& rows, int depth) {
  for (auto& child : m_children) {
    rows.push_back(CTreeItemInfo{child.get(), depth, 0, 0, 0});
    if (child->m_expanded) child->GetExpandedInfos(rows, depth + 1);
  }
}

// Climbs from this item to the root, so the cost is the depth and not the size of the subtree.
bool CTreeItem::IsWithin(const CTreeItem* ancestor) const {
  for (const CTreeItem* i = this; i; i = i->parent)
    if (i == ancestor) return true;
  return false;
}

// ---------------------------------------------------------------------------
// The tree: construction and layout.

CTreeControl::CTreeControl(CGenericControl* parent, const UIChar* text, bool wrap, bool horizontal)
    : CScrollableView(parent, text),
      m_root(this, nullptr, UI_TEXT(""), nullptr),
      m_selection(nullptr),
      m_hotItem(nullptr),
      m_wrap(wrap),
      m_horizontal(horizontal),
      m_layoutValid(false),
      m_editBox(nullptr),
      m_editField(-1) {
  // The editor gets the tree's parent as its own parent, so it is placed in the same coordinates
  // as m_rect.
  m_editBox = new CTreeControlEditBox(parent, this);
  // Shown only while an item is edited.
  m_editBox->ShowControl(false);
}

// The member is cleared before the box is deleted, so that a focus loss during the deletion finds
// no editor in EndEditItem and returns. The items go while the rows and pointers that ForgetItems
// touches still exist.
CTreeControl::~CTreeControl() {
  CTreeControlEditBox* box = m_editBox;
  m_editBox = nullptr;
  m_editField = -1;
  delete box;
  m_selection = m_hotItem = nullptr;
  m_root.Clear();
  m_rows.clear();
}

void CTreeControl::CreateControl(bool update) {
  CScrollableView::CreateControl(update);
  if (m_editBox) m_editBox->CreateControl(update);
}

CDColor CTreeControl::GetBackgroundColor(MacControlDC* dc) { return dc ? dc->GetScrollBgColor() : 0; }

// The old rows stay in place until GetExpanded runs. That is sound because items being destroyed
// go through ForgetItems, which empties the rows at once.
void CTreeControl::ItemsChanged() {
  m_layoutValid = false;
  m_hotItem = nullptr;
}

void CTreeControl::ForgetItems(CTreeItem* subtree) {
  if (!subtree) return;
  if (m_selection && m_selection->IsWithin(subtree)) m_selection = nullptr;
  if (m_hotItem && m_hotItem->IsWithin(subtree)) m_hotItem = nullptr;
  // The rows point into the subtree until the next layout.
  m_rows.clear();
  m_layoutValid = false;
}

// Only the first top-level item decides, so a later item's children do not switch the layout to
// groups.
bool CTreeControl::IsHorizMultirow() {
  CTreeItem* first = m_root.GetItem(0);
  return first && first->GetSize() > 0;
}

// Only a wrapped list depends on the width for its row heights, so the other layouts keep theirs.
// The flag must be cleared first, or GetExpanded would return at once.
void CTreeControl::SetRect(CDRect* rect) {
  CScrollableView::SetRect(rect);
  if (m_wrap) {
    m_layoutValid = false;
    GetExpanded();
  }
}

void CTreeControl::SetHoriz(bool horizontal) {
  m_horizontal = horizontal;
  ItemsChanged();
  GetExpanded();
}

// Does nothing while the layout is valid, so it is cheap to call before any use of the rows.
void CTreeControl::GetExpanded() {
  if (m_layoutValid) return;
  m_rows.clear();
  if (m_horizontal) {
    if (IsHorizMultirow()) {
      // Captions are not rows: groups of 3 and 2 cells give 5 rows, and SelectItem steps from the
      // last cell of one group to the first of the next. Cells of collapsed groups are listed too.
      for (int g = 0; g < m_root.GetSize(); ++g) {
        CTreeItem* group = m_root.GetItem(g);
        for (int c = 0; c < group->GetSize(); ++c) m_rows.push_back(CTreeItemInfo{group->GetItem(c), 1, 0, 0, 0});
      }
    } else {
      for (int i = 0; i < m_root.GetSize(); ++i) m_rows.push_back(CTreeItemInfo{m_root.GetItem(i), 0, 0, 0, 0});
    }
  } else {
    m_root.GetExpandedInfos(m_rows, 0);
  }
  // Set before measuring, because CalcFullSize(int) calls GetExpanded again and would otherwise
  // recurse without end. The hook comes last, when rows and sizes are both ready for the owner.
  m_layoutValid = true;
  CalcFullSize();
  OnGotExpanded();
}

void CTreeControl::CalcFullSize() {
  // A wrapped list is measured at full width first. If it turns out taller than the view, it is
  // measured again with the scroll bar's thickness taken off, since narrower text can wrap into
  // more lines.
  CalcFullSize(RectWidth(m_rect));
  if (m_wrap && !m_horizontal && m_fullHeight > GetClientSize().y)
    CalcFullSize(RectWidth(m_rect) - CScrollBar::kThickness);
}

void CTreeControl::CalcFullSize(int width) {
  GetExpanded();
  if (m_horizontal) {
    m_cellWidths.clear();
    m_cellHeights.clear();
    m_rowTops.clear();
    // An item without a drawer measures 0 by 0, so it adds nothing to the common cell size.
    auto measure = [this](CTreeItem* item, int& w, int& h) {
      w = h = 0;
      if (item->drawer) item->drawer->GetItemSize(this, item, -1, w, h);
    };
    if (IsHorizMultirow()) {
      int y = 0, fullWidth = 0;
      for (int g = 0; g < m_root.GetSize(); ++g) {
        CTreeItem* group = m_root.GetItem(g);
        m_rowTops.push_back(y);
        if (group->IsExpanded()) {
          int cw = 0, ch = 0;
          for (int c = 0; c < group->GetSize(); ++c) {
            int w, h;
            measure(group->GetItem(c), w, h);
            // All cells of a group share the widest width and the greatest height, which lets hit
            // testing and drawing find a column by plain division or multiplication.
            cw = std::max(cw, w);
            ch = std::max(ch, h);
          }
          m_cellWidths.push_back(cw);
          m_cellHeights.push_back(ch);
          // A first group with cells 50 high and a collapsed second one get the tops 0 and 70, and
          // a full height of 90.
          y += ch + kRowHeight;
          fullWidth = std::max(fullWidth, cw * group->GetSize());
        } else {
          // Zeros keep the three tables indexed by group number even when a group is collapsed.
          m_cellWidths.push_back(0);
          m_cellHeights.push_back(0);
          y += kRowHeight;
        }
      }
      SetFullSize(fullWidth, y);
    } else {
      int cw = 0, ch = 0;
      for (int i = 0; i < m_root.GetSize(); ++i) {
        int w, h;
        measure(m_root.GetItem(i), w, h);
        cw = std::max(cw, w);
        ch = std::max(ch, h);
      }
      // Without groups the tables hold one entry at index 0, read by the same code as a group's.
      m_cellWidths.push_back(cw);
      m_cellHeights.push_back(ch);
      m_rowTops.push_back(0);
      SetFullSize(m_root.GetSize() * cw, ch);
    }
    return;
  }
  int available = m_wrap ? width : 0;
  int y = 0, fullWidth = 0;
  for (CTreeItemInfo& row : m_rows) {
    CTreeItem* item = row.item;
    int offset = GetItemOffset(item);
    row.offset = offset;
    row.top = y;
    // The 28 is the sum of kContentLeft and kContentRight, so x0 is all the width the content
    // cannot use: at depth 2 without offset, 2 * 20 + 28 = 68.
    int x0 = row.depth * kIndent + offset + 28;
    int w = 0, h = 0;
    if (item->drawer) {
      item->drawer->GetItemSize(this, item, m_wrap ? available - x0 : -1, w, h);
    } else {
      int th = 0;
      MacControlDC::GetTextSize(this, item->name.c_str(), GetItemFont(item), w, th, false);
      h = kRowHeight;
      if (!item->description.empty()) {
        // dw goes in as the wrapping width and is at least 1 even when the indent uses up the
        // list. A description 30 high makes the row 20 + 30 + 4 = 54.
        int dw = m_wrap ? std::max(1, available - x0) : 0, dh = 0;
        MacControlDC::GetTextSize(this, item->description.c_str(), kDescriptionFont, dw, dh, m_wrap);
        h += dh + kDescriptionGap;
        w = std::max(w, dw);
      }
    }
    y += h;
    // A row's bottom is the next row's top, so the half-open test in GetItemByPoint leaves neither
    // gaps nor overlaps.
    row.bottom = y;
    if (!m_wrap) fullWidth = std::max(fullWidth, x0 + w);
  }
  // A wrapped list takes the given width as its content width, so the rows add no sideways
  // scrolling.
  SetFullSize(m_wrap ? width : fullWidth, y);
}

// Descriptions and drawers are not counted. A name 80 wide at depth 1 without offset needs 24 + 20
// + 80 + 4 = 128.
int CTreeControl::GetNamesWidth() {
  GetExpanded();
  int widest = 0;
  for (const CTreeItemInfo& row : m_rows) {
    int w = 0, h = 0;
    MacControlDC::GetTextSize(this, row.item->name.c_str(), GetItemFont(row.item), w, h, false);
    widest = std::max(widest, kContentLeft + row.depth * kIndent + GetItemOffset(row.item) + w + kContentRight);
  }
  return widest;
}

// Does not refresh the rows, so callers bring the layout up to date first. The pointer is good
// only until the rows are rebuilt or cleared.
const CTreeItemInfo* CTreeControl::RowOf(CTreeItem* item) {
  if (!item) return nullptr;
  for (const CTreeItemInfo& row : m_rows)
    if (row.item == item) return &row;
  return nullptr;
}

int CTreeControl::GetExpandedIndex(CTreeItem* item) {
  if (!item) return -1;
  GetExpanded();
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].item == item) return static_cast<int>(i);
  return -1;
}

// Takes content coordinates, with the scroll position already added. Column and row are written
// only in the horizontal layouts and only on a hit, so callers preset them.
CTreeItem* CTreeControl::GetItemByPoint(_POINT* point, int* column, int* row) {
  if (!point) return nullptr;
  GetExpanded();
  int x = point->x, y = point->y;
  if (!m_horizontal) {
    for (const CTreeItemInfo& r : m_rows)
      if (r.top <= y && y < r.bottom) return r.item;
    return nullptr;
  }
  if (IsHorizMultirow()) {
    for (int g = 0; g < m_root.GetSize() && g < static_cast<int>(m_rowTops.size()); ++g) {
      int top = m_rowTops[static_cast<size_t>(g)], cw = m_cellWidths[static_cast<size_t>(g)],
          ch = m_cellHeights[static_cast<size_t>(g)];
      // A collapsed group has height 0 in the table, which leaves just its caption band to hit.
      if (!(top <= y && y < top + ch + kRowHeight)) continue;
      CTreeItem* group = m_root.GetItem(g);
      if (group->IsExpanded() && y - top >= kRowHeight) {
        if (cw <= 0 || x < 0) return nullptr;
        // With cells 50 wide, x = 120 gives column 2. The checks above keep out a zero divisor and
        // a negative x, which would round towards column 0.
        int c = x / cw;
        if (c >= group->GetSize()) return nullptr;
        if (column) *column = c;
        if (row) *row = g;
        return group->GetItem(c);
      }
      // Column -1 tells the caller that the caption was hit and not a cell.
      if (column) *column = -1;
      if (row) *row = g;
      return group;
    }
    return nullptr;
  }
  if (m_cellWidths.empty()) return nullptr;
  int cw = m_cellWidths[0], ch = m_cellHeights[0];
  if (cw <= 0 || ch <= 0 || y > ch || y < 0 || x < 0) return nullptr;
  int c = x / cw;
  if (c >= m_root.GetSize()) return nullptr;
  if (column) *column = c;
  if (row) *row = 0;
  return m_root.GetItem(c);
}

// ---------------------------------------------------------------------------
// Selection, keys and the wheel.

void CTreeControl::SetSelection(CTreeItem* item, bool notify, bool final) {
  // Compared before the assignment. The hook is called even when the selection stays the same; the
  // repaint depends on a real change.
  bool changed = item != m_selection;
  m_selection = item;
  if (notify) {
    OnSelectionChange(final);
    if (!IsAlive(this)) return;
  }
  if (changed) RedrawControl(true, false);
}

// Picks a target row by mode, then steps over unselectable rows in the direction of travel. If
// that runs off either end, the selection stays and the hook is not called.
void CTreeControl::SelectItem(int mode, bool notify, bool final) {
  GetExpanded();
  if (m_rows.empty()) {
    m_selection = nullptr;
    if (notify) OnSelectionChange(final);
  } else {
    int last = static_cast<int>(m_rows.size()) - 1;
    int cur = -1;
    for (int i = 0; i <= last; ++i)
      if (m_rows[static_cast<size_t>(i)].item == m_selection) cur = i;
    int target = cur;
    if (mode == 2)
      target = 0;
    else if (mode == 3)
      target = last;
    else if (mode == 0 || mode == 1)
      target = cur < 0 ? 0 : std::clamp(cur + (mode == 1 ? 1 : -1), 0, last);
    bool forwards = mode == 1 || mode == 2;
    // With A selected above an unselectable header and then B, mode 1 aims at row 1 and moves on
    // to row 2.
    while (target >= 0 && target <= last && !m_rows[static_cast<size_t>(target)].item->selectable)
      target += forwards ? 1 : -1;
    if (target >= 0 && target <= last && target != cur) {
      m_selection = m_rows[static_cast<size_t>(target)].item;
      if (notify) OnSelectionChange(final);
    }
  }
  // The hook may have ended the control, so no member may be touched before this check.
  if (!IsAlive(this)) return;
  RedrawControl(true, false);
  EnsureVisible(nullptr);
}

bool CTreeControl::OnKeyDown(int key) {
  switch (key) {
    case KEY_HOME: SelectItem(2, true, false); return true;
    case KEY_END: SelectItem(3, true, false); return true;
    case KEY_DOWN: SelectItem(1, true, false); return true;
    case KEY_UP: SelectItem(0, true, false); return true;
    case KEY_LEFT:
    case KEY_RIGHT:
      if (m_horizontal) {
        SelectItem(key == KEY_LEFT ? 0 : 1, true, false);
      } else if (m_selection) {
        // Right expands and Left collapses; neither moves the selection. The key counts as handled
        // even when nothing is selected.
        m_selection->SetExpanded(key == KEY_RIGHT);
        OnExpand();
        if (IsAlive(this)) RedrawControl(true, false);
      }
      return true;
    default: return false;
  }
}

void CTreeControl::ScrollBy(int dx, int dy) {
  _POINT pos = GetPos();
  SetPos(pos.x + dx, pos.y + dy);
}

void CTreeControl::OnMouseWheel(CDPoint*, int delta) {
  if (delta == 0) return;
  // With Shift held the wheel moves the selection instead of the view: a positive delta goes to
  // the previous row.
  if (IsShiftPressed()) {
    SelectItem(delta <= 0 ? 1 : 0, true, false);
    return;
  }
  GetExpanded();
  int step = delta > 0 ? -16 : 16;
  // The layout must be current here, since m_fullWidth decides which axis the wheel moves.
  if (m_horizontal && m_fullWidth > GetClientSize().x)
    ScrollBy(step, 0);
  else
    ScrollBy(0, step);
  RedrawControl(true, false);
}

void CTreeControl::OnMouseHWheel(CDPoint*, int delta) {
  if (delta != 0) SelectItem(delta < 0 ? 1 : 0, true, false);
}

void CTreeControl::EnsureVisible(CTreeItem* item) {
  if (!item) item = m_selection;
  if (!item) return;
  GetExpanded();
  _POINT pos = GetPos(), client = GetClientSize();
  // Moves one axis so that [start, end) shows within [position, position + size).
  auto reveal = [](int start, int end, int position, int size) {
    // An item larger than the view shows its start: [50, 200) in a view of 100 gives min(100, 50)
    // = 50. One that fits moves just far enough: [120, 140) seen from 0 gives 40.
    if (start < position) return start;
    if (end > position + size) return std::min(end - size, start);
    return position;
  };
  int x = pos.x, y = pos.y;
  if (!m_horizontal) {
    const CTreeItemInfo* row = RowOf(item);
    // An item under a collapsed parent has no row, and the view stays where it is.
    if (!row) return;
    y = reveal(row->top, row->bottom, pos.y, client.y);
  } else {
    bool grouped = IsHorizMultirow();
    CTreeItem* parentItem = item->parent ? item->parent : &m_root;
    int column = parentItem->IndexOf(item);
    // A group caption's parent is the root, which is not its own child, so the index is -1 and the
    // check below leaves the view alone.
    int rowIndex = grouped ? m_root.IndexOf(parentItem) : 0;
    if (column < 0 || rowIndex < 0 || rowIndex >= static_cast<int>(m_cellWidths.size())) return;
    int cw = m_cellWidths[static_cast<size_t>(rowIndex)], ch = m_cellHeights[static_cast<size_t>(rowIndex)];
    x = reveal(column * cw, column * cw + cw, pos.x, client.x);
    if (grouped) {
      int top = m_rowTops[static_cast<size_t>(rowIndex)] + kRowHeight;
      y = reveal(top, top + ch, pos.y, client.y);
    }
  }
  // SetPos and the repaint are skipped when the item already shows.
  if (x == pos.x && y == pos.y) return;
  SetPos(x, y);
  RedrawControl(true, false);
}

// ---------------------------------------------------------------------------
// The mouse.

void CTreeControl::MouseUp(CDPoint* point, _POINT* contentPoint) {
  GetExpanded();
  CTreeItem* item = GetItemByPoint(contentPoint);
  // A click on no item clears the selection and reports it with false; a click that chooses an
  // item reports true.
  if (!item) {
    bool had = m_selection != nullptr;
    m_selection = nullptr;
    OnSelectionChange(false);
    if (had && IsAlive(this)) RedrawControl(true, false);
    return;
  }
  if (item->GetSize() > 0) {
    bool onExpander;
    if (m_horizontal) {
      CDRect d;
      GetDrawRect(&d);
      // Captions are drawn without sideways scrolling, so their expander is tested against the
      // control's edge. Tree expanders scroll with the content and are tested in content
      // coordinates below.
      onExpander = point && point->h - d.left < kRowHeight;
    } else {
      const CTreeItemInfo* row = RowOf(item);
      int x = contentPoint ? contentPoint->x : -1;
      // The same column DrawRows paints the expander in: at depth 1, x from 20 up to but not
      // including 40.
      onExpander = row && row->depth * kIndent <= x && x < row->depth * kIndent + kIndent;
    }
    if (onExpander) {
      // Shares the toggle of a real double click, OnDoubleClick included. It comes before the
      // selectable test, so unselectable parents can still be opened.
      MouseDblClick(point, contentPoint);
      return;
    }
  }
  if (!item->selectable) return;
  // Ctrl-click on the selected item deselects it. The hook then receives true with a null
  // selection.
  CTreeItem* chosen = item == m_selection && IsCtrlPressed() ? nullptr : item;
  bool changed = chosen != m_selection;
  m_selection = chosen;
  OnSelectionChange(true);
  if (changed && IsAlive(this)) RedrawControl(true, false);
}

void CTreeControl::MouseDblClick(CDPoint*, _POINT* contentPoint) {
  CTreeItem* item = GetItemByPoint(contentPoint);
  if (item && item->GetSize() > 0) {
    item->SetExpanded(!item->IsExpanded());
    OnExpand();
    // OnExpand may have ended the control; neither the repaint nor OnDoubleClick may follow then.
    if (!IsAlive(this)) return;
    RedrawControl(true, false);
  }
  OnDoubleClick();
}

void CTreeControl::MouseMove(CDPoint*, _POINT* contentPoint) {
  m_hotItem = GetItemByPoint(contentPoint);
  const UIChar* tip = m_hotItem ? m_hotItem->name.c_str() : UI_TEXT("");
  // The tooltip is set again only when its text differs, not on every movement within one item.
  if (m_toolTip != tip) SetToolTip(tip);
}

void CTreeControl::MouseLeave() { m_hotItem = nullptr; }

const UIChar* CTreeControl::GetToolTip(CDPoint* point) {
  if (!point) return m_toolTip.c_str();
  CDRect d;
  GetDrawRect(&d);
  _POINT pos = GetPos();
  // Turns a point of the window into content coordinates: with the control at 10, scrolled by 30,
  // a mouse at 25 is at 25 + 30 - 10 = 45.
  _POINT content{point->h + pos.x - d.left, point->v + pos.y - d.top};
  CTreeItem* item = GetItemByPoint(&content);
  return item ? item->name.c_str() : UI_TEXT("");
}

void CTreeControl::GetToolTipRect(CDPoint* point, CDRect* rect) {
  if (!rect) return;
  *rect = m_rect;
  if (!point) return;
  CDRect d;
  GetDrawRect(&d);
  _POINT pos = GetPos(), client = GetClientSize();
  _POINT content{point->h + pos.x - d.left, point->v + pos.y - d.top};
  // Preset because GetItemByPoint leaves them alone in the tree layout. Whenever no item or table
  // entry is found, the whole control stays the answer.
  int column = -1, row = -1;
  CTreeItem* item = GetItemByPoint(&content, &column, &row);
  if (!item) return;
  if (!m_horizontal) {
    const CTreeItemInfo* info = RowOf(item);
    if (info) *rect = Rect(d.top + info->top - pos.y, d.left, d.top + info->bottom - pos.y, d.left + client.x);
    return;
  }
  bool grouped = IsHorizMultirow();
  size_t r = static_cast<size_t>(std::max(0, row));
  if (r >= m_rowTops.size()) return;
  int top = m_rowTops[r] - pos.y;
  // The caption band spans the control and ignores the sideways position, unlike the cells below
  // it.
  if (grouped && column < 0) {
    *rect = Rect(d.top + top, d.left, d.top + top + kRowHeight, d.left + RectWidth(d));
    return;
  }
  int cellTop = top + (grouped ? kRowHeight : 0), cw = m_cellWidths[r];
  *rect = Rect(d.top + cellTop, d.left + column * cw - pos.x, d.top + cellTop + m_cellHeights[r],
               d.left + (column + 1) * cw - pos.x);
}

// ---------------------------------------------------------------------------
// Drawing.

void CTreeControl::DrawExpander(MacControlDC* dc, CDRect* rect, bool expanded, CDColor color) {
  if (dc) dc->DrawExpander(rect, expanded, color);
}

void CTreeControl::ItemColors(MacControlDC* dc, CTreeItem* item, CDColor& text, CDColor& shadow, CDColor& light) {
  bool selected = item == m_selection;
  text = selected ? dc->GetWhiteColor() : dc->GetBlackColor();
  shadow = selected ? dc->GetBlackColor() : dc->GetWhiteColor();
  // The disabled colour overrides that of the selection. light is derived last so that
  // descriptions follow whichever text colour was chosen.
  if (!IsEnabled()) text = shadow = dc->Darken3DColor(dc->GetBlackColor());
  light = dc->Lighten3DColor(text);
}

void CTreeControl::DrawSeparator(MacControlDC* dc, int left, int right, int y, CDColor background) {
  // MakeCDPoint takes the vertical coordinate first. A dark line with a light one beneath it makes
  // the groove.
  CDPoint a = MakeCDPoint(y, left), b = MakeCDPoint(y, right - 1);
  dc->DrawLine(&a, &b, dc->Darken3DColor(background));
  a.v = b.v = S16(y + 1);
  dc->DrawLine(&a, &b, dc->Lighten3DColor(background));
}

namespace {

// Calls a drawer's PreDraw before its first item of the pass.
void UseDrawer(CTreeItemDrawer* drawer, std::vector<CTreeItemDrawer*>& used) {
  if (!drawer || std::find(used.begin(), used.end(), drawer) != used.end()) return;
  used.push_back(drawer);
  drawer->PreDraw();
}

}  // namespace

void CTreeControl::DrawScrolled(MacControlDC* dc, int, int, int, int) {
  if (!dc) return;
  // The rows first: the content size, the bars and the position follow them.
  GetExpanded();
  _POINT pos = GetPos(), client = GetClientSize();
  CDRect d;
  GetDrawRect(&d);
  CDRect area = Rect(d.top, d.left, d.top + client.y, d.left + client.x);
  dc->FillRect(&area, GetBackgroundColor(dc));
  // Collects each drawer at its first use, so PostDraw runs once for exactly those whose PreDraw
  // ran.
  std::vector<CTreeItemDrawer*> used;
  if (m_horizontal)
    DrawCells(dc, area, pos.x, pos.y, client.x, client.y, used);
  else
    DrawRows(dc, area, pos.x, pos.y, client.x, client.y, used);
  for (CTreeItemDrawer* drawer : used) drawer->PostDraw();
}

void CTreeControl::DrawRows(MacControlDC* dc, const CDRect& area, int scrollX, int scrollY, int width, int height,
                            std::vector<CTreeItemDrawer*>& used) {
  CDColor background = GetBackgroundColor(dc);
  CDColor selectedFill = background;
  for (int i = 0; i < 4; ++i) selectedFill = dc->Darken3DColor(selectedFill);
  CDColor hotFill = dc->Combine3DColors(dc->Darken3DColor(background), background, 0.3f);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const CTreeItemInfo& row = m_rows[i];
    int top = row.top - scrollY, bottom = row.bottom - scrollY;
    // Skips rows outside the view, and with them their drawers: scrolled by 100, a row at 20 to 40
    // lands at -80 to -60.
    if (top >= height || bottom < 0) continue;
    CTreeItem* item = row.item;
    // The highlight fills the visible width whatever the scroll position, while the content
    // rectangle moves with it.
    CDRect band = Rect(area.top + top, area.left, area.top + bottom, area.left + width);
    // The first row gets no separator, as there is nothing above it to divide from.
    if (item->header && i > 0) DrawSeparator(dc, area.left, area.left + width, area.top + top, background);
    if (item == m_selection)
      dc->FillRect(&band, selectedFill);
    else if (item == m_hotItem)
      dc->FillRect(&band, hotFill);
    CDColor text, shadow, light;
    ItemColors(dc, item, text, shadow, light);
    CDRect content = Rect(area.top + top, area.left + kContentLeft - scrollX + row.depth * kIndent + row.offset,
                          area.top + bottom, area.left + m_fullWidth - kContentRight - scrollX);
    if (item->drawer) {
      UseDrawer(item->drawer, used);
      item->drawer->DrawItem(this, item, dc, content, text, shadow, light);
    } else {
      CDRect nameRect = content;
      nameRect.bottom = S16(content.top + kRowHeight);
      dc->DrawTextAlign(item->name.c_str(), GetItemFont(item), &nameRect, text, TEXT_ALIGN_LEFT,
                        item->header && IsEnabled(), shadow, false, 0);
      if (!item->description.empty()) {
        CDRect descRect = content;
        descRect.top = S16(content.top + kRowHeight);
        dc->DrawTextAlign(item->description.c_str(), kDescriptionFont, &descRect, light, TEXT_ALIGN_LEFT, false, 0,
                          true, 0);
      }
    }
    // Painted after the content and in the item's text colour, so it stays readable on the
    // selection fill.
    if (item->GetSize() > 0) {
      int x = area.left - scrollX + row.depth * kIndent;
      CDRect expander = Rect(area.top + top, x, area.top + bottom, x + kIndent);
      DrawExpander(dc, &expander, item->IsExpanded(), text);
    }
  }
}

void CTreeControl::DrawCells(MacControlDC* dc, const CDRect& area, int scrollX, int scrollY, int width, int height,
                             std::vector<CTreeItemDrawer*>& used) {
  CDColor background = GetBackgroundColor(dc);
  CDColor selectedFill = background;
  for (int i = 0; i < 4; ++i) selectedFill = dc->Darken3DColor(selectedFill);
  CDColor hotFill = dc->Combine3DColors(dc->Darken3DColor(background), background, 0.3f);
  bool grouped = IsHorizMultirow();
  // Without groups the root itself stands in as the single group, and the cell loop serves both
  // layouts.
  int groups = grouped ? m_root.GetSize() : 1;
  for (int g = 0; g < groups && g < static_cast<int>(m_rowTops.size()); ++g) {
    CTreeItem* group = grouped ? m_root.GetItem(g) : &m_root;
    int top = m_rowTops[static_cast<size_t>(g)] - scrollY;
    if (grouped && top < height && top + kRowHeight > 0) {
      if (g > 0) DrawSeparator(dc, area.left, area.left + width, area.top + top, background);
      CDRect band = Rect(area.top + top, area.left, area.top + top + kRowHeight, area.left + width);
      if (group == m_selection) dc->FillRect(&band, selectedFill);
      bool enabled = IsEnabled();
      CDColor ink = enabled ? dc->GetBlackColor() : dc->Darken3DColor(dc->GetBlackColor());
      CDRect expander = Rect(band.top, area.left, band.bottom, area.left + kIndent);
      DrawExpander(dc, &expander, group->IsExpanded(), ink);
      CDRect nameRect = band;
      nameRect.left = S16(area.left + kContentLeft);
      dc->DrawTextAlign(group->name.c_str(), GetItemFont(group), &nameRect, ink, TEXT_ALIGN_LEFT, enabled,
                        dc->GetWhiteColor(), false, 0);
    }
    // The test for groups matters: the root starts out collapsed, so an ungrouped row of cells
    // would otherwise never be drawn.
    if (grouped && !group->IsExpanded()) continue;
    int cw = m_cellWidths[static_cast<size_t>(g)], ch = m_cellHeights[static_cast<size_t>(g)];
    int cellTop = top + (grouped ? kRowHeight : 0);
    if (cw <= 0 || ch <= 0 || cellTop >= height || cellTop + ch <= 0) continue;
    for (int c = 0; c < group->GetSize(); ++c) {
      int x = c * cw - scrollX;
      // With cells 50 wide and a scroll of 120, column 1 ends at -20 and is skipped; column 2
      // starts at -20 and is drawn in part.
      if (x >= width || x + cw <= 0) continue;
      CTreeItem* item = group->GetItem(c);
      CDRect cell = Rect(area.top + cellTop, area.left + x, area.top + cellTop + ch, area.left + x + cw);
      if (item == m_selection)
        dc->FillRect(&cell, selectedFill);
      else if (item == m_hotItem)
        dc->FillRect(&cell, hotFill);
      // A cell without a drawer shows its selected or hot fill and no text.
      if (!item->drawer) continue;
      CDColor text, shadow, light;
      ItemColors(dc, item, text, shadow, light);
      UseDrawer(item->drawer, used);
      item->drawer->DrawItem(this, item, dc, cell, text, shadow, light);
    }
  }
}

// ---------------------------------------------------------------------------
// In-place editing.

bool CTreeControl::StartEditItem(int field) {
  // Refuses without a selection, and while another edit runs, so one edit cannot replace the field
  // of another.
  if (!m_selection || m_editField >= 0 || !m_editBox) return false;
  GetExpanded();
  m_editField = field;
  m_editBackup = field == 0 ? m_selection->name : m_selection->description;
  m_editBox->SetText(m_editBackup.c_str());
  // The whole control's area is the fallback when the selected item has no row.
  CDRect box = m_rect;
  if (const CTreeItemInfo* row = RowOf(m_selection)) {
    _POINT pos = GetPos(), client = GetClientSize();
    // Follows the row's indent and the scroll position, but never starts left of the control. A
    // description edit begins one row height lower, beneath the name.
    int left = std::max<int>(m_rect.left, m_rect.left + row->depth * kIndent + row->offset + kContentLeft - pos.x);
    int top = m_rect.top + row->top - pos.y + (field == 1 ? kRowHeight : 0);
    top = std::clamp<int>(top, m_rect.top, std::max<int>(m_rect.top, m_rect.bottom));
    int h = field == 1 ? 60 : kRowHeight;
    box = Rect(top, left, top + h, m_rect.left + client.x);
  }
  m_editBox->SetRect(&box);
  m_editBox->ShowControl(true);
  m_editBox->SetFocus();
  return true;
}

void CTreeControl::EndEditItem(bool cancel) {
  // Also ends nested calls: hiding the box or moving the focus can bring OnFocus back here after
  // the field was reset.
  if (!m_editBox || m_editField < 0 || !m_editBox->IsVisible()) return;
  int field = m_editField;
  if (!cancel && m_selection) {
    // Starts from the stored text, because GetControlText leaves its argument alone when there is
    // no platform field.
    UIString text = field == 0 ? m_selection->name : m_selection->description;
    m_editBox->GetControlText(text);
    UIString& target = field == 0 ? m_selection->name : m_selection->description;
    UIString old = target;
    // Stored before OnEditItem is asked, so the hook can read the new text from the item itself.
    target = text;
    if (!OnEditItem(field)) {
      // Refused: the old text comes back and the editor stays open.
      if (IsAlive(this) && m_selection) (field == 0 ? m_selection->name : m_selection->description) = old;
      return;
    }
    if (!IsAlive(this)) return;
    // The new text can change the row's width or height, so the layout is measured again.
    ItemsChanged();
    RedrawControl(true, false);
  }
  // Reset before the box is hidden. A focus loss caused by hiding it then returns early, and a
  // cancelled text is not stored after all.
  m_editField = -1;
  m_editBox->ShowControl(false);
  SetFocus();
}

CTreeControlEditBox::~CTreeControlEditBox() = default;

bool CTreeControlEditBox::OnKeyDown(int key) {
  if (!m_tree) return false;
  if (key == KEY_ESCAPE) {
    m_tree->EndEditItem(true);
    return true;
  }
  // Return (with Ctrl or without) ends the edit and keeps the text; it does
  // not reach the dialog, where a second Return confirms it.
  if (key == KEY_RETURN) {
    m_tree->EndEditItem(false);
    return true;
  }
  // Other keys are reported as not handled.
  return false;
}

void CTreeControlEditBox::OnFocus(bool gained) {
  // Clicking elsewhere therefore keeps the text. If the owner refuses it, the edit stays open
  // although the focus has gone.
  if (!gained && m_tree) m_tree->EndEditItem(false);
}

TARVELLO_NS_END
