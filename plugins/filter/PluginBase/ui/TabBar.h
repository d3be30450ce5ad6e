// The custom-drawn row of tabs of the dialogs. Each tab is a strip of the
// bar with a caption, a short caption, a tool tip, an optional page (a group
// shown only while its tab is selected) and an optional close button. Tabs
// wider than the bar scroll sideways in steps of 50 pixels; a derived bar can
// show a list of all tabs at its right end (a tab drop-down).
#pragma once

#include <string>

#include "ui/GenericButton.h"
#include "ui/GenericContainer.h"

TARVELLO_NS_BEGIN

class CFilterParamGroup;
class CTabBar;
class CTabStrip;

// The close button of one tab: the bar sets its pressed and hot flags and
// reads and clears its clicked flag; it draws a cross.
class CTabCloseButton : public CPushButton {
 public:
  static constexpr int kWidth = 15;

  CTabCloseButton(CGenericControl* parent, CTabStrip* strip);
  ~CTabCloseButton() override;
  // The bar's state.
  bool IsEnabled() override;
  bool IsHot() override { return m_hot; }
  // Only marks the button clicked: no action reaches the dialog.
  void OnClicked(CDPoint*) override { m_clicked = true; }
  bool IsPressed() override { return m_pressed; }
  void DrawButtonBackground(MacControlDC*, CDRect*) override {}
  void DrawButtonForeground(MacControlDC* dc, CDRect* rect) override;

  void SetPressed(bool pressed) { m_pressed = pressed; }
  void SetHot(bool hot) { m_hot = hot; }
  bool IsClicked() const { return m_clicked; }
  void SetClicked(bool clicked) { m_clicked = clicked; }
  CTabStrip* GetTabStrip() { return m_strip; }

 private:
  CTabStrip* m_strip;
  bool m_pressed;
  bool m_hot;
  bool m_clicked;
};

// One tab. It has no view: its bar draws it. Showing, enabling, updating
// and redrawing it act on its page.
class CTabStrip : public CGenericControl {
 public:
  CTabStrip(CTabBar* bar, const UIChar* text, const UIChar* shortText);
  ~CTabStrip() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_CUSTOM; }
  void CreateControl(bool) override {}
  void UpdateControl() override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  void RedrawControl(bool all, bool now) override;

  // A copy of the short caption given to AddTab.
  const UIChar* GetShortText() { return m_shortText.c_str(); }
  void SetShortText(const UIChar* text) { m_shortText = text ? text : UI_TEXT(""); }
  CGenericControl* GetPage() { return m_page; }
  void SetPage(CGenericControl* page) { m_page = page; }
  CTabCloseButton* GetCloseButton() { return &m_closeButton; }

 private:
  UIString m_shortText;
  CGenericControl* m_page;
  CTabCloseButton m_closeButton;
};

class CTabBar : public CGenericContainer {
 public:
  static constexpr int kScrollStep = 50;
  // Room of a shown tab list at the bar's right end.
  static constexpr int kTabListWidth = 63;

  explicit CTabBar(CGenericContainer* parent);
  ~CTabBar() override;

  int GetPadding() override { return 0; }
  int GetPlatformControlType() override { return PLATFORM_VIEW_TAB_BAR; }
  void SetRect(CDRect* rect) override;
  const UIChar* GetToolTip(CDPoint* point) override;
  void GetToolTipRect(CDPoint* point, CDRect* rect) override;
  void CreateControl(bool update) override;
  void UpdateControl() override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  // Also reloads the tab list.
  void RedrawControl(bool all, bool now) override;
  bool HasMouseEvents() override { return true; }
  void OnMouseMove(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  // The tab under the pointer is selected before the context menu opens.
  void OnRMouseDown(CDPoint* point) override;
  void OnMouseLeave() override;
  void OnMouseEnter() override {}
  void OnDraw(MacControlDC* dc) override;

  virtual bool GetCloseButton() { return m_closeButton; }
  virtual bool* GetCloseButtonPtr() { return &m_closeButton; }
  virtual void SetCloseButton(bool closeButton) { m_closeButton = closeButton; }
  virtual bool GetTopBorder() { return m_topBorder; }
  virtual bool* GetTopBorderPtr() { return &m_topBorder; }
  virtual void SetTopBorder(bool topBorder) { m_topBorder = topBorder; }
  virtual CFilterParamGroup* GetTabGroup() { return m_tabGroup; }
  virtual void SetTabGroup(CFilterParamGroup* group) { m_tabGroup = group; }
  // A tab's close button was clicked; empty here.
  virtual void OnCloseButtonPressed(int) {}
  virtual void DrawTab(MacControlDC* dc, CTabStrip* strip, const UIChar* text, CDRect* rect, bool selected,
                       int index);
  // The group that holds the pages, made in the bar's parent when missing;
  // null when the parent refuses it.
  virtual CFilterParamGroup* CreateTabGroup();
  virtual void SetTabGroupHeight(int height);
  // A new tab, with a page when asked (and a tab group exists); null when
  // the bar holds as many tabs as it can.
  virtual CTabStrip* AddTab(const UIChar* text, const UIChar* shortText, const UIChar* toolTip, bool withPage);
  // Shows the tab's page alone; false for an index that names no tab.
  virtual bool SelectTab(int index);
  virtual const UIChar* GetTabText(int index, bool shortText);
  virtual int GetSelectIndex() { return m_selectIndex; }
  virtual void SetSelectIndex(int index) { m_selectIndex = index; }
  // Scrolls (when scrolling is on) so that the tab shows whole.
  virtual void EnsureVisible(int index, bool redraw);

  void GetTabSize(MacControlDC* dc, CTabStrip* strip, const UIChar* text, int& width, int& height);
  CTabCloseButton* GetCloseButtonByPoint(CDPoint* point, int* index);
  void ScrollLeft();
  void ScrollRight();

  CTabStrip* GetTab(int index);
  int GetTabCount() { return GetElementsCount(); }
  int GetScrollOffset() const { return m_scrollOffset; }
  void SetScrollOffset(int offset) { m_scrollOffset = offset; }
  bool CanScrollLeft() const { return m_canScrollLeft; }
  bool CanScrollRight() const { return m_canScrollRight; }
  bool IsScrolling() const { return m_scrolling; }
  void SetScrolling(bool scrolling) { m_scrolling = scrolling; }
  int GetLeftMargin() const { return m_leftMargin; }
  void SetLeftMargin(int margin) { m_leftMargin = margin; }
  int GetTabHeight() const { return m_tabHeight; }
  void SetTabHeight(int height) { m_tabHeight = height; }
  // The tab list (owned) and whether it is shown beside the tabs.
  CGenericControl* GetTabList() { return m_tabList; }
  void SetTabList(CGenericControl* list);
  bool IsTabListShown() const { return m_tabListShown; }
  void ShowTabList(bool shown) { m_tabListShown = shown; }
  const CDRect& GetFullRect() const { return m_fullRect; }

 protected:
  // The draw rectangle, no taller than the bar.
  void GetTabArea(CDRect* area);
  // The tab under a point (its rectangle moved by the scroll offset), -1.
  int TabAtPoint(CDPoint* point);
  // The tab list's Reload, when it is a tab drop-down.
  void ReloadTabList();

  bool m_closeButton;
  bool m_topBorder;
  CFilterParamGroup* m_tabGroup;
  CDRect m_fullRect;
  CGenericControl* m_tabList;
  bool m_tabListShown;
  int m_scrollOffset;
  bool m_canScrollLeft;
  bool m_canScrollRight;
  bool m_scrolling;
  int m_selectIndex;
  int m_leftMargin;
  int m_tabHeight;
  int m_tabGroupHeight;
  bool m_revealPending;
};

TARVELLO_NS_END
