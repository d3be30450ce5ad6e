// The preview tabs of the filter dialog: alternative settings side by side.
// Each tab stands for one preview of the session (a complete set of values
// with its own undo history). Selecting a tab stores the values shown so far
// into the tab that is left and loads the chosen tab's values; tabs that a
// bracketing series made are captioned with the values they vary, and every
// tab that is not selected lists in its tool tip where it differs from the
// selected one. At the right end a tab list scrolls the tabs and shows them
// all, with their differences and (where the product allows) a thumbnail.
#pragma once

#include <string>

#include "core/Preview.h"
#include "ui/TabBar.h"
#include "ui/TabDropDown.h"
#include "workbench/ThumbnailDropDown.h"

TARVELLO_NS_BEGIN

class CApplication;
class CPreviewTabBar;
class CSession;

class CPreviewTab : public CTabStrip {
 public:
  explicit CPreviewTab(CTabBar* bar);
  ~CPreviewTab() override;

  // The caption of a bracketed tab; empty for a plain tab.
  const UIString& GetCaption() const { return m_caption; }
  void SetCaption(const UIString& caption) { m_caption = caption; }
  // The value keys a bracketing series varies on this tab (0: none).
  long GetBracketKey1() const { return m_bracketKey1; }
  void SetBracketKey1(long key) { m_bracketKey1 = key; }
  long GetBracketKey2() const { return m_bracketKey2; }
  void SetBracketKey2(long key) { m_bracketKey2 = key; }
  // The id of the tab's preview in the session.
  long GetPreviewId() const { return m_previewId; }
  void SetPreviewId(long id) { m_previewId = id; }

 private:
  UIString m_caption;
  long m_bracketKey1;
  long m_bracketKey2;
  long m_previewId;
};

class CPreviewTabDropDown : public CTabDropDown, public CThumbnailDropDown, public CThumbnailDropDownDataProvider {
 public:
  CPreviewTabDropDown(CGenericControl* parent, const UIChar* text, CPreviewTabBar* bar, CGenericDialog* dialog);
  ~CPreviewTabDropDown() override;

  void CreateUpperControls(CFilterParamGroup* group) override { CreateThumbUpperControls(group); }
  void CreateLowerControls(CFilterParamGroup* group) override { CreateThumbLowerControls(group); }
  // One item per tab, each but the selected one described by how its
  // preview differs; not while the list is open.
  void Reload() override;
  // Before opening, the current values are stored into the selected tab.
  void ShowDropDown(bool show) override;
  int GetDescLinesCount() override { return 0; }
  // The list button works with two tabs or more.
  bool HasMenu() override;

  bool IsThumb(CTreeItem*) override { return true; }
  // The tab's preview: its thumbnail shows the image with the tab's values.
  CValueDataList* GetThumbList(CTreeItem* item) override;
  int GetThumbID(CTreeItem* item) override;
  const wchar_t* GetThumbName(CTreeItem* item) override;

 private:
  CPreview* PreviewOf(CTreeItem* item);
  CPreviewTabBar* m_previewBar;
};

class CPreviewTabBar : public CTabBar {
 public:
  static constexpr int kMaxTabs = 100;
  static constexpr int kToolTipLines = 20;
  static constexpr int kListLines = 6;

  explicit CPreviewTabBar(CGenericContainer* parent);
  ~CPreviewTabBar() override;

  int GetMaxElementsCount() override { return kMaxTabs; }
  // The preview tab menu's items by the number of tabs and the selection.
  bool GetPopupMenuItemEnabled(int action) override;
  void OnCloseButtonPressed(int index) override { Delete(index, true); }
  // Stores the current values into the tab that is left, loads the chosen
  // one's and updates the preview; -1 only stores and clears the selection.
  bool SelectTab(int index) override;
  // The bracketed caption, else "Preview " and the number (the number alone
  // in the short form) with a blank after it. Valid until the next call.
  const UIChar* GetTabText(int index, bool shortText) override;

  CPreviewTab* GetPreviewTab(int index);
  // A tab at the end (AddNew) or in front of the selected one (InsertNew),
  // made from the current values and history and selected; false at 100.
  bool AddNew();
  bool InsertNew();
  // Inserts n - 1 tabs; the number that could be made.
  int Bracketing(int n);
  // Deletes a tab and its preview; never the last one. With select, the tab
  // then at the selected index is loaded from its preview.
  bool Delete(int index, bool select);
  bool Delete(bool select) { return Delete(GetSelectIndex(), select); }
  // Leaves the first tab only, selected, as a plain tab with the current
  // values.
  void DeleteOthers();
  // Captions, preview names and tool tips.
  void Update();
  // Appends where the preview differs from the current values, a line per
  // value ("description = value"), at most `lines` lines and then "...".
  void GetTabDiffText(CPreview* preview, UIString& out, int lines);
  // Thumbnails in the tab list on or off.
  void SetHaveThumbnails(bool have);

  CPreviewTabDropDown* GetPreviewTabDropDown();
  CSession* GetSession();

 private:
  // Adds a tab before `before` (at the end when null) and selects it.
  bool AddTabBefore(CPreviewTab* before, int selectIndex);
  // "Name +20%": the value with a key as the tab shows it.
  void AppendValueCaption(CPreview* preview, long key, bool selected, UIString& caption);
  void StorePreview(int index);

  wchar_t m_text[20];
};

TARVELLO_NS_END
