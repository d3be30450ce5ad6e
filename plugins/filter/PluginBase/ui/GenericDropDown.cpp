/*
 * Drives a drop-down from two sides: the control in its parent's layout, and a modeless list
 * window that holds the tree. CreateControl links the two and creates the window once.
 * ShowDropDown then sizes, shows and hides it, with AdjustDropDown doing the measuring. Selections
 * travel back from the tree through the list window to the drop-down, whose handler may react
 * before the list closes. The arrow button and caption belong to the parent, so they are tested
 * with IsAlive before use. Three flags, m_closed, m_hiding and m_closedByClick, keep nested
 * deactivation and repeated clicks from reopening or closing the list twice.
 */
#include "ui/GenericDropDown.h"

#include <algorithm>

#include "ui/FilterLabel.h"
#include "ui/GenericButton.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// Saturates instead of wrapping when a coordinate is narrowed: 40000 becomes 32767, where a plain
// cast would typically give -25536.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

// ---------------------------------------------------------------------------
// The list's tree.

CGenericDropDownTreeControl::CGenericDropDownTreeControl(CGenericControl* parent, const UIChar* text,
                                                         CGenericDropDownDlg* list)
    : CTreeControl(parent, text, true, false), m_list(list) {}

CGenericDropDownTreeControl::~CGenericDropDownTreeControl() = default;

void CGenericDropDownTreeControl::OnSelectionChange(bool final) {
  // The link is null until SetDropDown runs and again once the drop-down's destructor has cleared
  // it, so late tree events end here.
  CGenericDropDown* dropDown = m_list ? m_list->GetDropDown() : nullptr;
  if (!dropDown) return;
  CTreeItem* selection = GetSelection();
  dropDown->OnSelectionChange(selection, final);
  // The handler is virtual and may destroy the drop-down, so it must be tested again before it is
  // touched.
  if (!IsAlive(dropDown)) return;
  dropDown->RedrawControl(true, false);
  if (selection && final) dropDown->ShowDropDown(false);
}

void CGenericDropDownTreeControl::OnExpand() {
  // Position is true because a taller list may have to move above the control. forceLeft is false,
  // so the window keeps its left edge when it can.
  if (CGenericDropDown* dropDown = m_list ? m_list->GetDropDown() : nullptr) dropDown->AdjustDropDown(true, false);
}

// ---------------------------------------------------------------------------
// The list window.

CGenericDropDownDlg::CGenericDropDownDlg() : CGenericDialog(nullptr), m_tree(nullptr), m_dropDown(nullptr) {}

CGenericDropDownDlg::~CGenericDropDownDlg() {
  m_tree = nullptr;
  m_dropDown = nullptr;
}

CDColor CGenericDropDownDlg::GetBackgroundColor(MacControlDC* dc) { return dc ? dc->GetScrollBgColor() : 0; }

// Controls are added from top to bottom: the derived class's upper ones, the tree, then its lower
// ones. The drop-down must already be linked, or the upper and lower controls are left out. If the
// group refuses the tree, m_tree stays null and AdjustDropDown does nothing.
void CGenericDropDownDlg::DeclareDialog() {
  if (!GetMainGroup()) AddMainGroup();
  CFilterParamGroup* main = GetMainGroup();
  CFilterParamGroup* group = main ? main->AddGroup(UI_TEXT("")) : nullptr;
  if (group) {
    group->SetPadding(0);
    group->SetBorderStyle(3);
    group->SetDirection(ALIGN_FREEFORM);
    if (m_dropDown) m_dropDown->CreateUpperControls(group);
    m_tree = static_cast<CGenericDropDownTreeControl*>(
        group->AddElementSafe(new CGenericDropDownTreeControl(group, UI_TEXT(""), this)));
    if (m_tree) {
      m_tree->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
      m_tree->SetHAlign(CONTROL_ALIGN_STRETCH);
      m_tree->SetPadding(1);
    }
    if (m_dropDown) m_dropDown->CreateLowerControls(group);
  }
  SetDialogDeclared(true);
}

void CGenericDropDownDlg::LayOutMainGroup() {
  CFilterParamGroup* main = GetMainGroup();
  if (!main) return;
  CDRect local;
  GetLocalRect(&local);
  main->SetCanShow(false);
  AlignControls(&local, ALIGN_FREEFORM, 0);
  main->SetCanShow(true);
}

void CGenericDropDownDlg::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  // Only a starting size; AdjustDropDown replaces it when the list opens.
  Size(400, 370, true);
  LayOutMainGroup();
}

void CGenericDropDownDlg::ReAllign() {
  LayOutMainGroup();
  RedrawControl(true, false);
}

bool CGenericDropDownDlg::OnKeyDown(int key) {
  if (key != KEY_RETURN && key != KEY_ESCAPE) return false;
  if (m_dropDown) m_dropDown->ShowDropDown(false);
  return true;
}

void CGenericDropDownDlg::OnActivate(bool active) {
  if (active || IsDropDownLocked() || !m_dropDown) return;
  // Read before the call below, which sets m_closed and would make this false every time.
  bool wasOpen = !m_dropDown->IsClosed();
  m_dropDown->ShowDropDown(false);
  // The press now arriving at the arrow button must not open it again.
  if (wasOpen && m_dropDown->IsMouseOver()) m_dropDown->SetClosedByClick(true);
}

// ---------------------------------------------------------------------------
// The drop-down.

CGenericDropDown::CGenericDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog)
    : CGenericContainer(parent, text),
      m_listWindow(),
      m_parentDialog(dialog ? dialog : (parent ? parent->GetDialog() : nullptr)),
      m_arrowButton(nullptr),
      m_label(nullptr),
      m_labelWidth(80),
      m_dropWidth(0),
      m_maxDropHeight(2000),
      m_closed(true),
      m_hiding(false),
      m_closedByClick(false),
      m_listCreated(false),
      m_fullRect{0, 0, 0, 0} {
  m_listWindow.SetDialogApplication(GetApplication());
  if (!parent) return;
  m_arrowButton = static_cast<CMenuButton*>(AddPart(new CMenuButton(parent, UI_TEXT(""), this)));
  if (text && *text) {
    auto* label = new CFilterLabel(parent, text);
    label->SetWidth(0);
    label->SetHeight(0);
    label->SetMultiline(false);
    m_label = static_cast<CFilterLabel*>(AddPart(label));
  }
}

// Takes ownership of the part: without an owner to hold it, it is deleted here. m_parts keeps
// borrowed pointers that are not removed when a part dies, which is why loops over it test
// IsAlive.
CGenericControl* CGenericDropDown::AddPart(CGenericControl* part) {
  CGenericControl* parent = GetOwner();
  if (!part || !parent) {
    delete part;
    return nullptr;
  }
  part->SetHAlign(CONTROL_ALIGN_NONE);
  part->SetVAlign(CONTROL_ALIGN_NONE);
  CGenericControl* added = parent->AddElementSafe(part->GetMainControl());
  if (added) m_parts.push_back(added);
  return added;
}

CGenericDropDown::~CGenericDropDown() {
  // Closing the normal way also makes the dialog forget m_listWindow, a member that is about to be
  // destroyed. In a destructor the virtual call reaches this class's ShowDropDown, not a derived
  // override.
  if (CGenericDialog::IsValidDialog(m_parentDialog)) {
    ShowDropDown(false);
  } else {
    // The dialog is gone: the list is taken away without touching it.
    m_hiding = true;
    m_listWindow.ShowControl(false);
  }
  // Both the list and the arrow button hold a pointer back to this object. The button belongs to
  // the parent and can outlive the drop-down.
  m_listWindow.SetDropDown(nullptr);
  if (CMenuButton* arrow = ArrowButton()) arrow->SetDropDown(nullptr);
}

CMenuButton* CGenericDropDown::ArrowButton() { return IsAlive(m_arrowButton) ? m_arrowButton : nullptr; }

CFilterLabel* CGenericDropDown::Label() { return IsAlive(m_label) ? m_label : nullptr; }

void CGenericDropDown::SetLabelWidth(int width) {
  m_labelWidth = width;
  // Starts from the full rectangle because SetRect has already cut the caption off the control's
  // own one; reusing that would shrink the control at each call.
  CDRect r = m_fullRect;
  SetRect(&r);
}

// Splits the rectangle between caption and control. With left 10, right 210 and a label width of
// 80, the caption gets 10 to 90 and the control 90 to 210. Without caption text the control keeps
// the full width. The arrow is aligned last, once the control's own rectangle is set.
void CGenericDropDown::SetRect(CDRect* rect) {
  if (!rect) return;
  m_fullRect = *rect;
  CDRect own = *rect;
  CFilterLabel* label = Label();
  const UIChar* text = label ? label->GetText() : nullptr;
  if (label && text && *text) {
    CDRect l = *rect;
    l.right = S16(l.left + m_labelWidth);
    label->SetRect(&l);
    own.left = S16(own.left + m_labelWidth);
  } else if (label) {
    label->ShowControl(false);
  }
  CGenericControl::SetRect(&own);
  if (CMenuButton* arrow = ArrowButton()) arrow->Align();
}

void CGenericDropDown::GetClientRect(CDRect* rect) {
  if (!rect) return;
  *rect = m_rect;
  if (CMenuButton* arrow = ArrowButton()) rect->right = S16(rect->right - RectWidth(*arrow->GetRect()));
}

void CGenericDropDown::CreateControl(bool update) {
  CGenericContainer::CreateControl(update);
  if (!m_listCreated) {
    m_listCreated = true;
    // Must come before DoModeless, since DeclareDialog asks the drop-down for its extra controls.
    m_listWindow.SetDropDown(this);
    m_listWindow.DoModeless(m_parentDialog, nullptr, false, false);
  }
  Reload();
}

void CGenericDropDown::UpdateControl() {
  CGenericContainer::UpdateControl();
  for (CGenericControl* part : m_parts)
    if (IsAlive(part)) part->UpdateControl();
}

void CGenericDropDown::ShowControl(bool show) {
  CGenericContainer::ShowControl(show);
  for (CGenericControl* part : m_parts)
    if (IsAlive(part)) part->ShowControl(show);
}

void CGenericDropDown::EnableControl(bool enable) {
  CGenericContainer::EnableControl(enable);
  for (CGenericControl* part : m_parts)
    if (IsAlive(part)) part->EnableControl(enable);
}

bool CGenericDropDown::IsMouseOver() {
  CMenuButton* arrow = ArrowButton();
  return arrow && arrow->IsMouseOver();
}

void CGenericDropDown::ShowDropDown(bool show) {
  if (show) {
    // Fitted before it is shown, so the window appears at its final place. If the list is already
    // open, it is only fitted and redrawn, without taking focus again.
    AdjustDropDown(true, true);
    if (m_closed) {
      m_listWindow.ShowControl(true);
      if (CTreeControl* tree = GetTree()) tree->SetFocus();
    }
    m_listWindow.RedrawControl(true, false);
    if (CGenericDialog* dialog = GetDialog()) dialog->SetOpenDropDown(&m_listWindow);
    m_closed = false;
    return;
  }
  // Hiding the window can deactivate it, and OnActivate then calls back here while m_closed is
  // still false. m_hiding stops that nested call.
  if (m_closed || m_hiding) return;
  m_hiding = true;
  m_listWindow.ShowControl(false);
  m_hiding = false;
  // Cleared only if it is still this list, so another drop-down's registration survives.
  if (CGenericDialog* dialog = GetDialog())
    if (dialog->GetOpenDropDown() == &m_listWindow) dialog->SetOpenDropDown(nullptr);
  m_closed = true;
}

// Works out the content size first, then adds the tree's padding to get the window size, and
// finally places it. Without a tree nothing changes.
void CGenericDropDown::AdjustDropDown(bool position, bool forceLeft) {
  CTreeControl* tree = GetTree();
  if (!tree) return;
  CDRect s, w = MakeCDRect(0, 0, 0, 0);
  GetScreenRect(&s);
  if (CGenericDialog* dialog = GetDialog()) dialog->GetMonitorWorkAreaRect(&w);
  int above = s.top - w.top, below = w.bottom - s.bottom, availableWidth = w.right - s.left;
  int horizontalPadding = 2 * tree->GetPadding() + tree->GetLeftPadding() + tree->GetRightPadding();
  int verticalPadding = 2 * tree->GetPadding() + tree->GetTopPadding() + tree->GetBottomPadding();
  // A drop width of 0 means as wide as the control; likewise a maximum height of 0 sets no limit
  // beyond the screen's.
  int width = std::min<int>(m_dropWidth != 0 ? m_dropWidth : RectWidth(s), availableWidth);
  int heightLimit = std::max(above, below);
  if (m_maxDropHeight != 0) heightLimit = std::min<int>(heightLimit, m_maxDropHeight);
  int innerWidth = width - horizontalPadding;
  int innerHeightLimit = heightLimit - verticalPadding;
  int innerWidthLimit = availableWidth - horizontalPadding;
  int contentWidth;
  if (!tree->IsHoriz()) {
    // As wide as the longest name needs (a long preset name would be cut),
    // within the screen.
    tree->CalcFullSize(innerWidth);
    // Wrapping makes height depend on width, so the tree is measured at the first width, widened
    // to fit its names, then measured again. If it is still too tall, it is wrapped once more with
    // room left for the scroll bar.
    const int scrollBar = tree->GetFullHeight() > innerHeightLimit ? CScrollBar::kThickness : 0;
    innerWidth = std::max(innerWidth, std::min(tree->GetNamesWidth() + scrollBar, innerWidthLimit));
    tree->CalcFullSize(innerWidth);
    if (tree->GetFullHeight() > innerHeightLimit) tree->CalcFullSize(innerWidth - CScrollBar::kThickness);
    contentWidth = innerWidth;
  } else {
    tree->CalcFullSize(0);
    contentWidth = tree->GetFullWidth() + (tree->GetFullHeight() > innerHeightLimit ? CScrollBar::kThickness : 0);
    contentWidth = std::min(std::max(contentWidth, innerWidth), innerWidthLimit);
  }
  int contentHeight = tree->GetFullHeight() + (tree->GetFullWidth() > contentWidth ? CScrollBar::kThickness : 0);
  contentHeight = std::min(contentHeight, innerHeightLimit);
  // At a screen's edge the room can be nothing: the window stays one pixel.
  int windowWidth = std::max(1, contentWidth + horizontalPadding);
  int windowHeight = std::max(1, contentHeight + verticalPadding);
  CDRect current;
  m_listWindow.GetBoundsRect(&current);
  int top = current.top, left = current.left;
  if (position) {
    // Goes above only if it does not fit below and there is more room above. For a control from
    // 700 to 720 in a work area from 0 to 800, a 300 high list does not fit in the 80 below, so
    // its top is 400.
    top = windowHeight > below && above > below ? s.top - windowHeight : s.bottom;
    int candidate = std::min<int>(w.right - windowWidth, s.left);
    if (left > candidate || forceLeft) left = candidate;
  }
  CDRect r = MakeCDRect(top, left, top + windowHeight, left + windowWidth);
  m_listWindow.SetRect(&r);
}

void CGenericDropDown::OnClicked(CDPoint*) {
  // The press that closed the list also arrives here as a click; it is used up once, and the next
  // click opens the list.
  if (m_closedByClick) {
    m_closedByClick = false;
    return;
  }
  ShowDropDown(true);
}

void CGenericDropDown::OnMouseUp(CDPoint*) { m_closedByClick = false; }

void CGenericDropDown::OnMouseWheel(CDPoint*, int delta) {
  if (delta == 0) return;
  // Scrolling moves one item whatever the size of delta: negative acts like the down key, positive
  // like the up key.
  if (CTreeControl* tree = GetTree()) tree->SelectItem(delta < 0 ? 1 : 0, true, false);
}

bool CGenericDropDown::OnKeyDown(int key) {
  // With the list closed, Return and Escape fall through to the default case and are reported as
  // unhandled.
  if (!m_closed && (key == KEY_RETURN || key == KEY_ESCAPE)) {
    ShowDropDown(false);
    return true;
  }
  int mode;
  switch (key) {
    case KEY_HOME: mode = 2; break;
    case KEY_END: mode = 3; break;
    case KEY_DOWN: mode = 1; break;
    case KEY_UP: mode = 0; break;
    default: return false;
  }
  if (CTreeControl* tree = GetTree()) tree->SelectItem(mode, true, false);
  return true;
}

bool CGenericDropDown::OnKeyUp(int) {
  m_closedByClick = false;
  return false;
}

TARVELLO_NS_END
