// Parameter groups: the containers that organise a dialog.
//
// A group lays its children out in one direction with fixed paddings,
// computes its preferred size from them, draws its frame and title bar in
// one of four border styles and, when expandable, collapses and expands on a
// click on the triangle of its title bar (200 ms later, so a second click can
// cancel it). The collapsed state of up to 31 groups of a dialog is kept in
// the bits of the application's preference 'prCg', numbered in creation
// order per dialog.
#pragma once

#include <vector>

#include "core/Timer.h"
#include "ui/GenericContainer.h"

TARVELLO_NS_BEGIN

class CFilterParamGroup;
class CImagePushButton;
class CTabBar;

// The caption row in a titled group's title bar; laid out from the right.
class CFilterParamGroupCaption : public CGenericContainer {
 public:
  CFilterParamGroupCaption(CGenericControl* parent, const UIChar* text) : CGenericContainer(parent, text) {}
  ~CFilterParamGroupCaption() override;
  CDColor GetBackgroundColor(MacControlDC* dc) override;
};

// Toggles its group once, 200 ms after the click.
class CFilterParamGroupTimer : public CTimer {
 public:
  explicit CFilterParamGroupTimer(CFilterParamGroup* group) : m_group(group) {}
  void OnTimer() override;

 private:
  CFilterParamGroup* m_group;
};

class CFilterParamGroup : public CGenericContainer {
 public:
  CFilterParamGroup(CGenericControl* parent, const UIChar* title);
  ~CFilterParamGroup() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_BUTTON; }
  void SetRect(CDRect* rect) override;
  void CreateControl(bool update) override;
  void UpdateControl() override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  void RedrawControl(bool all, bool now) override;
  int CalculateControlHeight() override;
  int CalculateControlWidth() override;
  bool HasMouseEvents() override { return true; }
  void SetPopupMenuResourceID(int) override {}
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  void OnMouseUp(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;
  void OnEraseBackground(MacControlDC* dc) override;

  // 0 title bar, 1 light panel, 2 engraved header, 3 like 0 but a plain
  // black frame when untitled.
  virtual int GetBorderStyle() { return m_borderStyle; }
  virtual int* GetBorderStylePtr() { return &m_borderStyle; }
  virtual void SetBorderStyle(int style) { m_borderStyle = style; }
  virtual int GetFirstElementPos() { return m_firstElementPos; }
  virtual int* GetFirstElementPosPtr() { return &m_firstElementPos; }
  virtual void SetFirstElementPos(int pos) { m_firstElementPos = pos; }
  virtual int GetElementPadding() { return m_elementPadding; }
  virtual int* GetElementPaddingPtr() { return &m_elementPadding; }
  virtual void SetElementPadding(int padding) { m_elementPadding = padding; }
  virtual int GetBorderPadding() { return m_borderPadding; }
  virtual int* GetBorderPaddingPtr() { return &m_borderPadding; }
  virtual void SetBorderPadding(int padding) { m_borderPadding = padding; }
  virtual AlignDirection GetDirection() { return m_direction; }
  virtual AlignDirection* GetDirectionPtr() { return &m_direction; }
  virtual void SetDirection(AlignDirection direction) { m_direction = direction; }
  virtual bool GetAlwaysDrawElements() { return m_alwaysDrawElements; }
  virtual bool* GetAlwaysDrawElementsPtr() { return &m_alwaysDrawElements; }
  virtual void SetAlwaysDrawElements(bool always) { m_alwaysDrawElements = always; }
  virtual CGenericContainer* GetCaptionGroup() { return m_captionGroup; }
  virtual void SetCaptionGroup(CGenericContainer* caption) { m_captionGroup = caption; }
  virtual bool IsExpandable() { return m_expandable; }
  virtual void SetExpandable(bool expandable) { m_expandable = expandable; }
  virtual CGenericControl* GetGroupControl() { return nullptr; }
  // A 17 x 17 image button in the caption row; null when refused.
  virtual CImagePushButton* AddButton(int actionId, int imageId, int disabledImageId, const UIChar* toolTip);
  virtual CDColor GetBGColor(MacControlDC* dc);
  virtual CDColor GetTitleColor(MacControlDC* dc);
  virtual CGenericControl* AddCaptionControl(CGenericControl* control);
  virtual int GetCaptionHeight();

  bool HasBorder() const { return m_border; }
  void SetBorder(bool border) { m_border = border; }
  bool HasInvisibleBorder() const { return m_invisibleBorder; }
  void SetInvisibleBorder(bool invisible) { m_invisibleBorder = invisible; }
  bool IsRadioGroup() const { return m_radioGroup; }
  void SetRadioGroup(bool radio) { m_radioGroup = radio; }
  bool IsOverlappingControls() const { return m_overlappingControls; }
  void SetOverlappingControls(bool overlapping) { m_overlappingControls = overlapping; }
  bool IsVertical() const { return m_direction == ALIGN_VERTICAL; }
  bool IsHorizontal() const { return m_direction == ALIGN_HORIZONTAL; }
  bool IsFreeform() const { return m_direction == ALIGN_FREEFORM; }
  bool HasMenu() const { return false; }
  bool IsExpanded() const { return m_expanded; }
  int GetPreferenceBit() const { return m_preferenceBit; }
  const CDRect& GetExpanderRect() const { return m_expanderRect; }
  bool HasPendingToggle() const { return m_pendingTimer != nullptr; }

  CFilterParamGroup* AddGroup(const UIChar* title);
  // A tab bar under this group; null when the group refused it.
  CTabBar* AddTabBar();
  void Expand(bool expand);
  void RestoreExpandedState();
  // Makes the next SetRect lay this group and every enclosing group out.
  void SetForceRealign(bool force);

  // The next free bit of 'prCg' for groups outside a dialog (each dialog
  // numbers its own groups).
  static int m_nextExpandedPrefIndex;
  // The caption row's image buttons (at most 10).
  std::vector<CImagePushButton*>& GetCaptionButtons() { return m_captionButtons; }

 private:
  bool IsMainGroupOfDialog();
  // The title bar: expander (when expandable, moved up by expanderShift)
  // and title text (its rectangle moved up and left by shift).
  void DrawTitle(MacControlDC* dc, const CDRect& bar, int expanderShift, int shift, bool shadow);

  int m_borderStyle;
  int m_firstElementPos;
  int m_elementPadding;
  int m_borderPadding;
  AlignDirection m_direction;
  bool m_alwaysDrawElements;
  CGenericContainer* m_captionGroup;
  bool m_expandable;
  bool m_border;
  bool m_invisibleBorder;
  bool m_radioGroup;
  bool m_overlappingControls;
  bool m_expanded;
  int m_preferenceBit;
  CDRect m_expanderRect;
  bool m_forceRealign;
  CFilterParamGroupTimer* m_pendingTimer;
  std::vector<CImagePushButton*> m_captionButtons;
};

TARVELLO_NS_END
