/*
 * Lays out, draws and scrolls a row of tabs and switches between their pages. OnDraw gives the
 * strips their sizes and unscrolled positions; drawing and hit testing then subtract the scroll
 * offset, so the mouse code depends on the last drawing. SelectTab swaps the visible page and
 * leaves a request that the next OnDraw answers by scrolling the tab into view. The pages live in
 * a group added to the bar's parent, so bar and group can die in either order and check each other
 * with IsAlive. Drawing the last tab records whether scrolling is possible, which the tab list's
 * buttons follow.
 */
#include "ui/TabBar.h"

#include <algorithm>

#include "ui/FilterParamGroup.h"
#include "ui/GenericDialog.h"
#include "ui/GenericDropDown.h"
#include "ui/MacControlDC.h"
#include "ui/SpinDropDown.h"

TARVELLO_NS_BEGIN

namespace {

// Clamps instead of wrapping: a tab scrolled to -40000 lands at -32768 and stays off to the left,
// where a plain cast would give 25536.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void Line(MacControlDC* dc, int v1, int h1, int v2, int h2, CDColor color) {
  CDPoint a = MakeCDPoint(v1, h1), b = MakeCDPoint(v2, h2);
  dc->DrawLine(&a, &b, color);
}

// The outline of a tab with its two upper corners cut by one pixel; grown
// outwards by `grow` (up, and sideways on both sides).
void TabOutline(MacControlDC* dc, const CDRect& t, int grow, CDColor color) {
  // Six points from the bottom left, over the top, to the bottom right. For top 5, left 10, bottom
  // 26, right 60 they are, as (v, h), (25,10) (5,10) (4,11) (4,59) (5,60) (25,60). The first three
  // move left by grow, the last three right, and all move up.
  const int v[6] = {t.bottom - 1, t.top, t.top - 1, t.top - 1, t.top, t.bottom - 1};
  const int h[6] = {t.left, t.left, t.left + 1, t.right - 1, t.right, t.right};
  for (int i = 0; i + 1 < 6; ++i) {
    int h1 = h[i] + (i < 3 ? -grow : grow), h2 = h[i + 1] + (i + 1 < 3 ? -grow : grow);
    Line(dc, v[i] - grow, h1, v[i + 1] - grow, h2, color);
  }
}

// The group that holds a bar's pages. Shown, it shows only the page of the
// bar's selected tab: the selected page is the only visible one, also when
// the group is created or shown after the tabs were selected.
class CTabPageGroup : public CFilterParamGroup {
 public:
  CTabPageGroup(CGenericControl* parent, CTabBar* bar) : CFilterParamGroup(parent, UI_TEXT("")), m_bar(bar) {}
  void ShowControl(bool show) override {
    // Hiding, or a bar that is gone, takes the ordinary group path, since there is no selection to
    // follow.
    if (!show || !m_bar || !CGenericControl::IsAlive(m_bar)) {
      CFilterParamGroup::ShowControl(show);
      return;
    }
    CGenericControl::ShowControl(true);
    CTabStrip* selected = m_bar->GetTab(m_bar->GetSelectIndex());
    CGenericControl* page = selected ? selected->GetPage() : nullptr;
    // When the selected tab has no page, page is null and the loop hides every child.
    for (CGenericControl* e = GetFirstElement(); e; e = e->GetNextSibling()) e->ShowControl(e == page);
  }
  // Called from the bar's destructor, so that a group that outlives the bar no longer asks it for
  // a selection.
  void Forget() { m_bar = nullptr; }

 private:
  CTabBar* m_bar;
};

}  // namespace

// ---------------------------------------------------------------------------
// The close button.

CTabCloseButton::CTabCloseButton(CGenericControl* parent, CTabStrip* strip)
    : CPushButton(parent, UI_TEXT("x")), m_strip(strip), m_pressed(false), m_hot(false), m_clicked(false) {}

CTabCloseButton::~CTabCloseButton() = default;

bool CTabCloseButton::IsEnabled() { return m_parent ? m_parent->IsEnabled() : CPushButton::IsEnabled(); }

void CTabCloseButton::DrawButtonForeground(MacControlDC* dc, CDRect* rect) {
  if (!dc || !rect) return;
  CDRect r = *rect;
  if (m_pressed) r = MakeCDRect(r.top + 1, r.left + 1, r.bottom + 1, r.right + 1);
  CDColor color = IsEnabled() ? dc->GetTextColor() : dc->GetInactiveTextColor();
  // Centres a cross 5 pixels wide: in a button 15 wide with its left at 100, x is 100 + (15 - 5) /
  // 2 = 105.
  int x = r.left + (RectWidth(r) - 5) / 2, y = r.top + (RectHeight(r) - 5) / 2;
  Line(dc, y - 1, x, y + 4, x + 5, color);
  Line(dc, y - 1, x + 5, y + 4, x, color);
  if (m_hot) {
    CDRect frame = MakeCDRect(y - 4, x - 3, y + 8, x + 9);
    dc->DrawRect(&frame, color);
  }
}

// ---------------------------------------------------------------------------
// The strip.

CTabStrip::CTabStrip(CTabBar* bar, const UIChar* text, const UIChar* shortText)
    : CGenericControl(bar, text), m_shortText(shortText ? shortText : UI_TEXT("")), m_page(nullptr),
      m_closeButton(bar, this) {}

CTabStrip::~CTabStrip() = default;

// The page belongs to the tab group, not to the strip, and may be destroyed first, so this and the
// next three methods check IsAlive before they forward. A tab without a page ignores the calls.
void CTabStrip::UpdateControl() {
  if (m_page && IsAlive(m_page)) m_page->UpdateControl();
}

void CTabStrip::ShowControl(bool show) {
  if (m_page && IsAlive(m_page)) m_page->ShowControl(show);
}

void CTabStrip::EnableControl(bool enable) {
  if (m_page && IsAlive(m_page)) m_page->EnableControl(enable);
}

void CTabStrip::RedrawControl(bool all, bool now) {
  if (m_page && IsAlive(m_page)) m_page->RedrawControl(all, now);
}

// ---------------------------------------------------------------------------
// The bar: tabs and pages.

CTabBar::CTabBar(CGenericContainer* parent)
    : CGenericContainer(parent, nullptr),
      m_closeButton(false),
      m_topBorder(true),
      m_tabGroup(nullptr),
      m_fullRect{0, 0, 0, 0},
      m_tabList(nullptr),
      m_tabListShown(false),
      m_scrollOffset(0),
      m_canScrollLeft(false),
      m_canScrollRight(false),
      m_scrolling(false),
      m_selectIndex(0),
      m_leftMargin(6),
      m_tabHeight(23),
      m_tabGroupHeight(0),
      m_revealPending(false) {
  SetHeight(26);
}

CTabBar::~CTabBar() {
  // The member is cleared before the delete, so that code reached while the list is being
  // destroyed finds no list in the bar.
  CGenericControl* list = m_tabList;
  m_tabList = nullptr;
  delete list;
  // The tab group and the pages belong to the bar's parent.
  if (auto* group = dynamic_cast<CTabPageGroup*>(m_tabGroup); group && IsAlive(group)) group->Forget();
  m_tabGroup = nullptr;
}

// The bar owns the list and deletes the one it replaces. Setting the same pointer again must
// return early, or the list just kept would be deleted.
void CTabBar::SetTabList(CGenericControl* list) {
  if (list == m_tabList) return;
  delete m_tabList;
  m_tabList = list;
}

// The cast is unchecked, so the bar's elements must all be strips; the tab list is held in its own
// member for that reason.
CTabStrip* CTabBar::GetTab(int index) { return static_cast<CTabStrip*>(GetElement(index)); }

// Reuses the group while it is alive and replaces a pointer to a dead one. The height is applied
// here because SetTabGroupHeight may have been called before there was a group.
CFilterParamGroup* CTabBar::CreateTabGroup() {
  if (m_tabGroup && IsAlive(m_tabGroup)) return m_tabGroup;
  m_tabGroup = nullptr;
  if (!m_parent) return nullptr;
  auto* group = static_cast<CFilterParamGroup*>(m_parent->AddElementSafe(new CTabPageGroup(m_parent, this)));
  if (!group) return nullptr;
  group->SetPadding(0);
  group->SetBorder(false);
  group->SetDirection(ALIGN_FREEFORM);
  group->SetHeight(m_tabGroupHeight);
  m_tabGroup = group;
  return group;
}

void CTabBar::SetTabGroupHeight(int height) {
  m_tabGroupHeight = height;
  if (m_tabGroup && IsAlive(m_tabGroup)) m_tabGroup->SetHeight(height);
}

CTabStrip* CTabBar::AddTab(const UIChar* text, const UIChar* shortText, const UIChar* toolTip, bool withPage) {
  // A bar that is full takes no tab, and no page is made for it.
  if (GetElementsCount() >= GetMaxElementsCount()) return nullptr;
  auto* strip = new CTabStrip(this, text, shortText);
  strip->SetToolTip(toolTip);
  CFilterParamGroup* page = nullptr;
  if (withPage) {
    // Without a group the tab is still added, only with no page.
    if (CFilterParamGroup* group = CreateTabGroup()) {
      page = group->AddGroup(UI_TEXT(""));
      if (page) {
        page->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
        page->SetVAlign(CONTROL_ALIGN_START);
        page->SetBorder(false);
        page->SetPadding(0);
        strip->SetPage(page);
      }
    }
  }
  // The page is already in the group at this point, so a refused strip has to take it out again by
  // its index; otherwise it would stay there with no tab to show it. The strip is still owned here
  // and is deleted last.
  if (!AddElement(strip)) {
    if (page) {
      CFilterParamGroup* group = m_tabGroup;
      for (int i = 0; group && i < group->GetElementsCount(); ++i)
        if (group->GetElement(i) == page) group->DeleteElement(i);
    }
    delete strip;
    return nullptr;
  }
  return strip;
}

// A strip's ShowControl acts on its page, so the loop hides all pages before one is shown. A bad
// index returns before anything changes. The redraw below also reaches only the page; callers
// redraw the bar themselves.
bool CTabBar::SelectTab(int index) {
  int count = GetElementsCount();
  if (index < 0 || index >= count) return false;
  for (int i = 0; i < count; ++i) GetTab(i)->ShowControl(false);
  m_selectIndex = index;
  CTabStrip* strip = GetTab(index);
  strip->ShowControl(true);
  strip->RedrawControl(true, false);
  // Scrolling waits for OnDraw, because the strips get their positions only there.
  m_revealPending = true;
  return true;
}

const UIChar* CTabBar::GetTabText(int index, bool shortText) {
  CTabStrip* strip = GetTab(index);
  if (!strip) return nullptr;
  return shortText ? strip->GetShortText() : strip->GetText();
}

// ---------------------------------------------------------------------------
// Geometry and scrolling.

void CTabBar::GetTabArea(CDRect* area) {
  GetDrawRect(area);
  if (GetHeight() > 0 && RectHeight(*area) > GetHeight()) area->bottom = S16(area->top + GetHeight());
}

// Measures through the drawing context when there is one, otherwise through the strip or the bar.
// A text 40 wide with tab height 23 and close buttons off gives 40 + 2 + 11 = 53 by 21. A tab
// height of 0 derives the height from the font. The close button's own width is not included;
// OnDraw adds it.
void CTabBar::GetTabSize(MacControlDC* dc, CTabStrip* strip, const UIChar* text, int& width, int& height) {
  int tw = 0, th = 0;
  if (dc)
    dc->GetTextSize(text, GetFont(), tw, th, false);
  else
    MacControlDC::GetTextSize(strip ? static_cast<CGenericControl*>(strip) : this, text, GetFont(), tw, th, false);
  width = tw;
  if (!m_closeButton) width += 2;
  int t = m_tabHeight != 0 ? m_tabHeight : th + 6;
  width += t / 2;
  height = t - 2;
}

void CTabBar::EnsureVisible(int index, bool redraw) {
  if (!m_scrolling) return;
  CTabStrip* strip = GetTab(index);
  if (!strip) return;
  // The visible part in the coordinates the tabs are placed in (the view's,
  // or the dialog's before there is a view).
  CDRect t = *strip->GetRect(), l;
  GetTabArea(&l);
  int s = m_scrollOffset;
  // Rounds a distance up to whole scroll steps: a tab ending 70 pixels past the right edge moves
  // the offset by 100.
  auto steps = [](int e) { return kScrollStep * ((e + kScrollStep - 1) / kScrollStep); };
  if (t.right - s > l.right) s += steps(t.right - s - l.right);
  // Tested after the right edge, so the left edge wins when a tab is too wide to show whole.
  if (t.left - s < l.left) s -= steps(s + l.left - t.left);
  if (s < 0) s = 0;
  if (s == m_scrollOffset) return;
  m_scrollOffset = s;
  if (redraw) RedrawControl(true, false);
}

void CTabBar::ScrollLeft() {
  m_scrollOffset = std::max(m_scrollOffset - kScrollStep, 0);
  RedrawControl(true, false);
}

// Sets no upper limit of its own; whether the last tab still runs past the right edge is told by
// CanScrollRight.
void CTabBar::ScrollRight() {
  m_scrollOffset += kScrollStep;
  RedrawControl(true, false);
}

// Keeps the whole rectangle for CreateControl to apply again, and gives the view only the bar's
// height. With a shown list and a rectangle from 0 to 400, the view spans 1 to 337 and the list
// 338 to 399.
void CTabBar::SetRect(CDRect* rect) {
  if (!rect) return;
  m_fullRect = *rect;
  CDRect view = MakeCDRect(rect->top, rect->left, rect->top + GetHeight(), rect->right);
  if (m_tabList && m_tabListShown) {
    view.left = S16(view.left + 1);
    view.right = S16(view.right - kTabListWidth);
  }
  CGenericControl::SetRect(&view);
  m_rect.bottom = rect->bottom;
  if (m_tabList) {
    CDRect list = MakeCDRect(rect->top + 1, rect->right - (kTabListWidth - 1), rect->bottom - 1, rect->right - 1);
    m_tabList->SetRect(&list);
  }
}

void CTabBar::CreateControl(bool update) {
  CGenericContainer::CreateControl(update);
  CGenericControl::CreateControl(update);
  if (m_tabList) {
    // No alignment, because SetRect places the list itself.
    m_tabList->SetHAlign(CONTROL_ALIGN_NONE);
    m_tabList->SetVAlign(CONTROL_ALIGN_NONE);
    m_tabList->CreateControl(update);
  }
  // The view and the tab list take their places now that they exist.
  CDRect full = m_fullRect;
  SetRect(&full);
}

// Showing bypasses the container's version: a strip shows its page when shown, and only the
// selected page may appear.
void CTabBar::ShowControl(bool show) {
  if (show) {
    CGenericControl::ShowControl(true);
    if (CTabStrip* selected = GetTab(m_selectIndex)) selected->ShowControl(true);
  } else {
    CGenericContainer::ShowControl(false);
  }
  if (m_tabList) m_tabList->ShowControl(show && m_tabListShown);
}

void CTabBar::EnableControl(bool enable) {
  CGenericContainer::EnableControl(enable);
  if (m_tabList) m_tabList->EnableControl(enable);
}

void CTabBar::UpdateControl() {
  CGenericContainer::UpdateControl();
  if (m_tabList) m_tabList->UpdateControl();
}

void CTabBar::ReloadTabList() {
  if (auto* list = dynamic_cast<CGenericDropDown*>(m_tabList)) list->Reload();
}

// Each redraw also rebuilds the list, which keeps its captions and selected entry in step with the
// tabs. Reload must therefore not redraw the bar in turn.
void CTabBar::RedrawControl(bool all, bool now) {
  CGenericControl::RedrawControl(all, now);
  ReloadTabList();
}

// ---------------------------------------------------------------------------
// The mouse.

int CTabBar::TabAtPoint(CDPoint* point) {
  if (!point) return -1;
  // The strips keep unscrolled rectangles, so the offset is taken off here. The 3 pixel gaps
  // between tabs belong to no tab and give -1.
  for (int i = 0; i < GetElementsCount(); ++i) {
    CDRect r = *GetTab(i)->GetRect();
    r.left = S16(r.left - m_scrollOffset);
    r.right = S16(r.right - m_scrollOffset);
    if (RectContainsInclusive(r, *point)) return i;
  }
  return -1;
}

CTabCloseButton* CTabBar::GetCloseButtonByPoint(CDPoint* point, int* index) {
  if (!point) return nullptr;
  for (int i = 0; i < GetElementsCount(); ++i) {
    CTabCloseButton* button = GetTab(i)->GetCloseButton();
    // The point is compared without the scroll offset, since DrawTab places the buttons where they
    // appear on screen. Visibility comes from the last OnDraw.
    if (button->IsVisible() && button->HitTest(point)) {
      if (index) *index = i;
      return button;
    }
  }
  return nullptr;
}

void CTabBar::OnMouseDown(CDPoint* point) {
  SetFocus();
  // Tested before the tabs, so that pressing a close button does not select its tab.
  if (m_closeButton) {
    if (CTabCloseButton* button = GetCloseButtonByPoint(point, nullptr)) {
      button->SetPressed(true);
      button->OnMouseDown(point);
      RedrawControl(true, false);
      return;
    }
  }
  int index = TabAtPoint(point);
  if (index < 0 || !SelectTab(index)) return;
  RedrawControl(true, false);
  if (CGenericDialog* dialog = GetDialog()) {
    dialog->ProcessControls(true);
    // Processing the controls can end the dialog, so it is checked again before the undo step is
    // added.
    if (CGenericDialog::IsValidDialog(dialog)) dialog->AddToUndo(true, nullptr);
  }
}

void CTabBar::OnMouseUp(CDPoint* point) {
  CTabCloseButton* button = m_closeButton ? GetCloseButtonByPoint(point, nullptr) : nullptr;
  // Only a release over a button that is still pressed counts. Moving off a button or releasing
  // elsewhere goes through OnMouseLeave, which drops the pressed state.
  if (button && button->IsPressed()) {
    button->SetPressed(false);
    button->OnMouseUp(point);
    RedrawControl(true, false);
    if (button->IsClicked()) {
      // Cleared before the handler runs, because the button may not exist afterwards.
      button->SetClicked(false);
      int index = -1;
      for (int i = 0; i < GetElementsCount(); ++i)
        if (GetTab(i) == button->GetTabStrip()) index = i;
      // The derived bar may delete the tab, its button with it.
      OnCloseButtonPressed(index);
      if (IsAlive(this)) RedrawControl(true, false);
    }
    return;
  }
  if (m_closeButton) OnMouseLeave();
  CGenericContainer::OnMouseUp(point);
}

void CTabBar::OnMouseMove(CDPoint* point) {
  if (m_closeButton) {
    if (CTabCloseButton* button = GetCloseButtonByPoint(point, nullptr)) {
      button->SetHot(true);
      button->OnMouseMove(point);
      RedrawControl(true, false);
      return;
    }
    OnMouseLeave();
  }
  const UIChar* tip = GetToolTip(point);
  // Copied, because off the tabs GetToolTip returns the buffer of m_toolTip itself, which
  // SetToolTip may change.
  UIString hovered = tip ? tip : UI_TEXT("");
  if (m_toolTip.empty() || m_toolTip != hovered) SetToolTip(hovered.c_str());
}

// Also serves OnMouseUp and OnMouseMove as the reset of all close buttons. It redraws only when a
// flag was set, so ordinary pointer moves cost no redraw.
void CTabBar::OnMouseLeave() {
  bool changed = false;
  for (int i = 0; i < GetElementsCount(); ++i) {
    CTabCloseButton* button = GetTab(i)->GetCloseButton();
    if (button->IsPressed() || button->IsHot()) changed = true;
    button->SetPressed(false);
    button->SetHot(false);
  }
  if (changed) RedrawControl(true, false);
}

void CTabBar::OnRMouseDown(CDPoint* point) {
  OnMouseDown(point);
  if (IsAlive(this)) CGenericContainer::OnRMouseDown(point);
}

const UIChar* CTabBar::GetToolTip(CDPoint* point) {
  int index = TabAtPoint(point);
  if (index >= 0) return GetTab(index)->GetToolTip(nullptr);
  return m_toolTip.c_str();
}

void CTabBar::GetToolTipRect(CDPoint* point, CDRect* rect) {
  if (!rect) return;
  int index = TabAtPoint(point);
  if (index < 0) {
    *rect = m_rect;
    return;
  }
  *rect = *GetTab(index)->GetRect();
  rect->left = S16(rect->left - m_scrollOffset);
  rect->right = S16(rect->right - m_scrollOffset);
}

// ---------------------------------------------------------------------------
// Drawing.

void CTabBar::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  CDRect d;
  GetTabArea(&d);
  dc->BeginDraw();
  dc->SetClipRect(&d);
  CDColor tabBg = dc->GetTabBgColor();
  CDRect background = MakeCDRect(d.top, d.left, d.bottom - 1, d.right);
  dc->FillRect(&background, tabBg);
  if (m_topBorder) Line(dc, d.top, d.left, d.top, d.right, dc->Darken3DColor(tabBg));
  int count = GetElementsCount();
  if (count == 0) {
    dc->EndDraw();
    return;
  }
  // A single tab gets no close button.
  bool closable = m_closeButton && count >= 2;
  bool fit = false;
  if (closable) {
    // Tries the row with a button on every tab. Four tabs of 60 with margin 6 need 6 + 4 * 77 =
    // 314, so in 320 pixels all show one; in 300 only the selected tab does.
    int total = m_leftMargin;
    for (int i = 0; i < count; ++i) {
      int w = 0, h = 0;
      GetTabSize(dc, GetTab(i), GetTabText(i, false), w, h);
      total += w + 17;
    }
    fit = total <= RectWidth(d);
  }
  int x = d.left + m_leftMargin;
  for (int i = 0; i < count; ++i) {
    CTabStrip* strip = GetTab(i);
    bool shown = closable && (fit || i == m_selectIndex);
    strip->GetCloseButton()->ShowControl(shown);
    int w = 0, h = 0;
    GetTabSize(dc, strip, GetTabText(i, false), w, h);
    if (shown) w += CTabCloseButton::kWidth;
    strip->SetSize(w, h);
    strip->SetPosition(x, d.bottom - h);
    x += w + 3;
  }
  // Must follow the placing loop, whose rectangles it reads, and precede the drawing, which uses
  // the new offset. Clearing the request afterwards lets the user scroll the selected tab out of
  // view later.
  if (m_revealPending && m_selectIndex != -1) EnsureVisible(m_selectIndex, false);
  m_revealPending = false;
  // Saved before the loop, because drawing the last tab overwrites both flags.
  bool couldScrollLeft = m_canScrollLeft, couldScrollRight = m_canScrollRight;
  for (int i = count - 1; i >= 0; --i) {
    CDRect r = *GetTab(i)->GetRect();
    DrawTab(dc, GetTab(i), GetTabText(i, false), &r, i == m_selectIndex, i);
  }
  Line(dc, d.bottom - 1, d.left, d.bottom - 1, d.right, dc->Get3DLightColor());
  if (IsEnabled()) Line(dc, d.bottom - 2, d.left, d.bottom - 2, d.right, dc->Get3DDarkColor());
  // Drawn a second time, over the two base lines, so that the selected tab has no line between it
  // and its page.
  if (CTabStrip* selected = GetTab(m_selectIndex)) {
    CDRect r = *selected->GetRect();
    DrawTab(dc, selected, GetTabText(m_selectIndex, false), &r, true, m_selectIndex);
  }
  dc->EndDraw();
  // The tab list's buttons follow what the drawing found hidden.
  if (couldScrollLeft != m_canScrollLeft || couldScrollRight != m_canScrollRight)
    if (auto* spin = dynamic_cast<CSpinDropDown*>(m_tabList)) spin->Refresh();
}

void CTabBar::DrawTab(MacControlDC* dc, CTabStrip* strip, const UIChar* text, CDRect* rect, bool selected,
                      int index) {
  if (!dc || !strip || !rect) return;
  int s = m_scrollOffset;
  CDRect t = *rect;
  t.left = S16(t.left - s);
  t.right = S16(t.right - s);
  bool enabled = IsEnabled();
  // The selected tab takes the parent's background colour and so blends into the page below.
  CDColor c = selected ? (m_parent ? m_parent->GetBackgroundColor(dc) : dc->GetDialogColor()) : dc->Get3DDarkColor();
  dc->FillRectGradient(&t, dc->Lighten3DColor(c), c, true);
  TabOutline(dc, t, 0, selected ? dc->Get3DLightColor() : dc->Get3DDarkColor());
  if (selected && enabled) TabOutline(dc, t, 1, dc->Get3DDarkColor());
  CTabCloseButton* close = strip->GetCloseButton();
  bool closeShown = m_closeButton && close->IsVisible();
  CDRect caption = MakeCDRect(t.top + 1, t.left + (m_closeButton ? 5 : 2), t.bottom, t.right);
  if (closeShown) caption.right = S16(caption.right - CTabCloseButton::kWidth);
  if (selected && enabled) caption = MakeCDRect(caption.top - 1, caption.left - 1, caption.bottom - 1, caption.right - 1);
  dc->DrawTextAlign(text, GetFont(), &caption, enabled ? dc->GetTextColor() : dc->GetInactiveTextColor(),
                    TEXT_ALIGN_CENTER, selected && enabled, dc->GetTextShadowColor(), false, 0);
  if (closeShown) {
    // Placed from the caption's right edge, which was shortened by the same kWidth and is already
    // scrolled.
    CDRect button = MakeCDRect(caption.top, caption.right, caption.bottom, caption.right + CTabCloseButton::kWidth);
    close->SetRect(&button);
    close->OnDraw(dc);
  }
  // The last tab's right edge decides for the whole row: at offset 100, an unscrolled edge of 470
  // appears at 370, so an area ending at 337 can still scroll right. A selected tab counts one
  // pixel more for its outer outline.
  if (index == GetElementsCount() - 1) {
    m_canScrollLeft = s != 0;
    CDRect area;
    GetTabArea(&area);
    m_canScrollRight = t.right + (selected && enabled ? 1 : 0) > area.right;
  }
}

TARVELLO_NS_END
