// The base of every element of the custom-drawn user interface.
//
// A control is made in memory under a parent, configured, added to the
// parent's element list and later given a platform view when its dialog
// builds itself (CreateControl). A parent owns its first element and every
// element owns its next sibling, so deleting a dialog deletes its whole tree.
// The control draws itself into its view through a MacControlDC; events
// reach it through the UI proxy (CocoaUI.h) in the order the proxy gives.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "ui/UIText.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class CApplication;
class CContextMenu;
class CContextMenuProvider;
class CGenericDialog;
class MacControlDC;

// Kinds of platform view (GetPlatformControlType).
enum {
  PLATFORM_VIEW_CUSTOM = 0,
  PLATFORM_VIEW_LABEL = 1,
  PLATFORM_VIEW_TEXT_FIELD = 2,
  PLATFORM_VIEW_BUTTON = 8,
  PLATFORM_VIEW_STATIC = 14,
  PLATFORM_VIEW_TAB_BAR = 15,
  PLATFORM_VIEW_PROGRESS = 20,
  PLATFORM_VIEW_RICH_TEXT = 22
};

// Virtual key codes of the keys the toolkit gives a meaning to.
enum {
  KEY_RETURN = 36,
  KEY_TAB = 48,
  KEY_SPACE = 49,
  KEY_DELETE = 51,
  KEY_ESCAPE = 53,
  KEY_COMMAND = 55,
  KEY_SHIFT = 56,
  KEY_OPTION = 58,
  KEY_HOME = 115,
  KEY_FORWARD_DELETE = 117,
  KEY_END = 119,
  KEY_LEFT = 123,
  KEY_RIGHT = 124,
  KEY_DOWN = 125,
  KEY_UP = 126
};

class CGenericControl {
 public:
  CGenericControl(CGenericControl* parent, const UIChar* text);

  // Layout attributes: plain accessors, no relayout or redraw.
  virtual ControlAlign GetHAlign() { return m_hAlign; }
  virtual ControlAlign* GetHAlignPtr() { return &m_hAlign; }
  virtual void SetHAlign(ControlAlign align) { m_hAlign = align; }
  virtual ControlAlign GetVAlign() { return m_vAlign; }
  virtual ControlAlign* GetVAlignPtr() { return &m_vAlign; }
  virtual void SetVAlign(ControlAlign align) { m_vAlign = align; }
  virtual int GetWidth() { return m_width; }
  virtual int* GetWidthPtr() { return &m_width; }
  virtual void SetWidth(int width) { m_width = width; }
  virtual int GetHeight() { return m_height; }
  virtual int* GetHeightPtr() { return &m_height; }
  virtual void SetHeight(int height) { m_height = height; }
  virtual int GetPadding() { return m_padding; }
  virtual int* GetPaddingPtr() { return &m_padding; }
  virtual void SetPadding(int padding) { m_padding = padding; }
  virtual int GetLeftPadding() { return m_leftPadding; }
  virtual int* GetLeftPaddingPtr() { return &m_leftPadding; }
  virtual void SetLeftPadding(int padding) { m_leftPadding = padding; }
  virtual int GetTopPadding() { return m_topPadding; }
  virtual int* GetTopPaddingPtr() { return &m_topPadding; }
  virtual void SetTopPadding(int padding) { m_topPadding = padding; }
  virtual int GetRightPadding() { return m_rightPadding; }
  virtual int* GetRightPaddingPtr() { return &m_rightPadding; }
  virtual void SetRightPadding(int padding) { m_rightPadding = padding; }
  virtual int GetBottomPadding() { return m_bottomPadding; }
  virtual int* GetBottomPaddingPtr() { return &m_bottomPadding; }
  virtual void SetBottomPadding(int padding) { m_bottomPadding = padding; }
  virtual CDPoint GetDrawRectOffset() { return m_drawRectOffset; }
  virtual CDPoint* GetDrawRectOffsetPtr() { return &m_drawRectOffset; }
  virtual void SetDrawRectOffset(CDPoint offset) { m_drawRectOffset = offset; }
  virtual bool IsGroupBegin() { return m_groupBegin; }
  virtual void SetGroupBegin(bool begin) { m_groupBegin = begin; }
  virtual bool IsShadowedText() { return m_shadowedText; }
  virtual void SetShadowedText(bool shadowed) { m_shadowedText = shadowed; }
  virtual bool IsTransparent() { return m_transparent; }
  virtual void SetTransparent(bool transparent) { m_transparent = transparent; }

  virtual ~CGenericControl();

  // Element list (at most GetMaxElementsCount elements).
  virtual int GetMaxElementsCount() { return 40; }
  virtual bool AddElement(CGenericControl* element);
  // The element, or null after deleting it when the list refused it.
  virtual CGenericControl* AddElementSafe(CGenericControl* element);
  virtual bool InsertElement(CGenericControl* before, CGenericControl* element);
  virtual CGenericControl* InsertElementSafe(CGenericControl* before, CGenericControl* element);
  // Unlinks (does not delete) the element at the index; null when out of range.
  virtual CGenericControl* RemoveElement(int index);
  virtual bool DeleteElement(int index);
  virtual CGenericControl* GetElement(int index);
  virtual int GetElementsCount();
  virtual CGenericControl* GetFirstElement() { return m_firstElement; }
  virtual void SetFirstElement(CGenericControl* element) { m_firstElement = element; }

  virtual void SetFreeze(bool freeze) { m_freeze = freeze; }
  // True when this control or any ancestor is frozen.
  virtual bool IsFrozen();
  virtual void UnFreeze() { m_freeze = false; }

  virtual int GetPlatformControlType() { return PLATFORM_VIEW_CUSTOM; }
  virtual void CreatePlatformControl();
  virtual void* GetPlatformExtra() { return m_platformExtra; }
  virtual bool IsPlatformControl() { return GetPlatformControlType() != 0 && m_platformControl; }
  virtual void SetPlatformControl(bool platform) { m_platformControl = platform; }
  virtual bool IsCustomDrawControl() { return true; }

  virtual void SetRect(CDRect* rect);
  virtual void SetSize(int width, int height);
  virtual void SetPosition(int x, int y);
  virtual void Move(int dx, int dy);
  virtual CDRect* GetRect() { return &m_rect; }

  virtual void SetText(const UIChar* text);
  // The stored text; null when it is empty.
  virtual const UIChar* GetText();
  virtual void SetToolTip(const UIChar* text);
  virtual const UIChar* GetToolTip(CDPoint* point);
  virtual void GetToolTipRect(CDPoint* point, CDRect* rect);
  // 6 pixels per character of the text.
  virtual int GetTextWidth();

  virtual int GetControlID() { return m_controlID; }
  virtual void SetActionID(int actionId) { m_actionID = actionId; }
  virtual int GetActionID() { return m_actionID; }
  virtual void* GetControlHandle() { return m_controlHandle; }
  virtual bool IsControlCreated() { return m_controlHandle != nullptr; }

  virtual void SetFont(CDFont font) { m_font = font; }
  virtual CDFont GetFont() { return m_font; }
  virtual void SetTextAlign(CDTextAlign align) { m_textAlign = align; }
  virtual CDTextAlign GetTextAlign() { return m_textAlign; }

  virtual void* GetDialogHandle();
  virtual void* GetWindowHandle();
  virtual CGenericDialog* GetDialog();
  virtual CApplication* GetApplication();
  // The nearest ancestor with a view; the dialog for a control without one.
  virtual CGenericControl* GetParent();

  virtual void GetLocalRect(CDRect* rect);
  // The view's frame in the dialog's content; all zero without a view.
  virtual void GetBoundsRect(CDRect* rect);
  // The rectangle to draw in: at the origin when there is a view.
  virtual void GetDrawRect(CDRect* rect);
  // The rectangle in top-down screen coordinates.
  virtual void GetScreenRect(CDRect* rect);

  virtual void CreateControl(bool update);
  virtual void DestroyControl();
  virtual void UpdateControl() {}
  virtual void UpdateParamControl();
  virtual void ShowControl(bool show);
  virtual void ShowControlIfVisible();
  virtual void EnableControl(bool enable);
  virtual void SetCanEnable(bool canEnable) { m_canEnable = canEnable; }
  virtual bool CanEnable() { return m_canEnable; }
  virtual void SetCanShow(bool canShow) { m_canShow = canShow; }
  // True when this control and every ancestor can show.
  virtual bool CanShow();
  virtual void RedrawControl(bool all, bool now);

  virtual void SetCursor(int cursorId);
  virtual bool IsVisible() { return m_visible; }
  virtual bool IsEnabled() { return m_enabled; }
  virtual bool IsHot() { return m_mouseOver; }
  virtual bool HasFocus();
  virtual void SetFocus();
  // Inclusive on all four edges of the stored rectangle.
  virtual bool HitTest(CDPoint* point);

  virtual bool IsParamControl() { return false; }
  virtual bool CanHaveFocus() { return false; }
  virtual int CalculateControlHeight() { return GetHeight(); }
  virtual int CalculateControlWidth() { return GetWidth(); }
  virtual CGenericControl* GetMainControl() { return this; }
  virtual bool HasMouseEvents() { return false; }
  virtual bool HasCustomToolTip() { return false; }

  virtual bool IsTracking();
  virtual void StartTracking();
  virtual void StopTracking();
  virtual bool IsMouseOver() { return m_mouseOver; }
  virtual void SetMouseOver(bool over) { m_mouseOver = over; }
  virtual int GetPopupMenuResourceID() { return m_popupMenuResourceID; }
  virtual void SetPopupMenuResourceID(int id) { m_popupMenuResourceID = id; }

  virtual void ShowPopupMenu(CDPoint* point);
  virtual bool GetPopupMenuItemEnabled(int) { return true; }
  virtual bool GetPopupMenuItemChecked(int) { return false; }
  virtual const UIChar* GetPopupMenuItemText(int) { return nullptr; }

  virtual CDColor GetBackgroundColor(MacControlDC* dc);
  virtual void SetDialogUpdateStep(int step) { m_dialogUpdateStep = step; }
  virtual void OnAction(CGenericControl* source, CDPoint* point, int actionId);

  virtual void OnMouseMove(CDPoint*) {}
  virtual void OnMouseTrack(CDPoint*) {}
  virtual void OnMouseDown(CDPoint*) {}
  virtual void OnMouseUp(CDPoint*) {}
  virtual void OnRMouseDown(CDPoint* point) { ShowPopupMenu(point); }
  virtual void OnRMouseUp(CDPoint*) {}
  virtual void OnMouseLeave() {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseDblClick(CDPoint*) {}
  virtual void OnMouseWheel(CDPoint*, int) {}
  virtual void OnMouseHWheel(CDPoint*, int) {}
  virtual void OnClicked(CDPoint*) {}
  virtual bool OnKeyDown(int) { return false; }
  virtual bool OnKeyUp(int) { return false; }
  virtual bool OnSetCursor(CDPoint* point);
  virtual void OnDraw(MacControlDC*) {}
  virtual void OnEraseBackground(MacControlDC*) {}
  virtual void OnMonitorChanged() {}

  virtual bool IsColorManaged() { return false; }

  virtual void SetPanCursor() { SetCursor(129); }
  virtual void SetDragCursor() { SetCursor(130); }
  virtual void SetFingerCursor() { SetCursor(128); }
  virtual void SetSelectCursor() { SetCursor(132); }
  virtual void SetZoomInCursor() { SetCursor(133); }
  virtual void SetZoomOutCursor() { SetCursor(134); }
  virtual void SetZoomNoCursor() { SetCursor(136); }
  virtual void SetArrowCursor();
  virtual void SetWaitCursor();
  virtual void SetIBeamCursor();
  virtual void SetSizeEWCursor() { SetCursor(137); }
  virtual void SetSizeNSCursor() { SetCursor(138); }
  virtual void SetMoveCursor() { SetCursor(129); }
  virtual void SetPickerCursor() { SetCursor(139); }
  virtual void SetPickerPlusCursor() { SetCursor(140); }

  virtual void SetChanging(bool) {}
  virtual bool IsChanging() { return false; }
  virtual void OnFocus(bool) {}
  virtual void OnDialogClick() {}

  // Releases the provider held before (when any) and keeps this one.
  void SetContextMenuProvider(CContextMenuProvider* provider);
  CContextMenuProvider* GetContextMenuProvider() { return m_contextMenuProvider; }
  // The provider's menu, or null without a provider.
  CContextMenu* GetContextMenu();

  // Live key state: Shift (56), Option (58), Command (55), or any code.
  static bool IsShiftPressed();
  static bool IsAltPressed();
  static bool IsCtrlPressed();
  static bool IsKeyPressed(unsigned char keyCode);

  // The custom cursor id last set (0 after a system cursor).
  int GetCurrentCursorID() const { return m_cursorID; }
  uint32_t GetScreenNumber() const { return m_screenNumber; }
  void SetScreenNumber(uint32_t number) { m_screenNumber = number; }
  int GetDialogUpdateStep() const { return m_dialogUpdateStep; }
  CGenericControl* GetNextSibling() { return m_nextSibling; }
  // The parent given at construction (null for a dialog).
  CGenericControl* GetOwner() { return m_parent; }
  // Whether the pointer is a control that has not been destroyed (an event
  // handler may delete the control it was called on).
  static bool IsAlive(CGenericControl* control);

 protected:
  // Deletes every element of the list, one after the other.
  void DeleteAllElements();
  // The view's frame as last placed, when there is a view.
  bool GetViewFrame(CDRect* frame);

  void* m_platformExtra;
  ControlAlign m_hAlign;
  ControlAlign m_vAlign;
  int m_width;
  int m_height;
  int m_padding;
  int m_leftPadding;
  int m_topPadding;
  int m_rightPadding;
  int m_bottomPadding;
  CDPoint m_drawRectOffset;
  bool m_groupBegin;
  bool m_shadowedText;
  bool m_transparent;
  CGenericControl* m_firstElement;
  CGenericControl* m_parent;
  CGenericControl* m_nextSibling;
  bool m_platformControl;
  CContextMenuProvider* m_contextMenuProvider;
  void* m_controlHandle;
  int m_cursorID;
  int m_actionID;
  int m_controlID;
  CDRect m_rect;
  UIString m_text;
  UIString m_toolTip;
  CDTextAlign m_textAlign;
  CDFont m_font;
  bool m_visible;
  bool m_enabled;
  bool m_canEnable;
  bool m_canShow;
  uint32_t m_screenNumber;
  bool m_mouseOver;
  bool m_freeze;
  int m_popupMenuResourceID;
  int m_dialogUpdateStep;
  // Where the view was last placed in the dialog's content, and whether the
  // platform view is enabled (it can differ from m_enabled, see
  // EnableControl).
  CDRect m_viewFrame;
  bool m_viewEnabled;
};

TARVELLO_NS_END
