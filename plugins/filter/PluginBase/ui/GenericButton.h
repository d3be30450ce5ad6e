// The toolkit's buttons: every clickable control derives from
// CGenericButton, which tracks the pointer, redraws when its look changes,
// sends its action when clicked, can repeat while held, and draws a face
// with an optional theme image and text.
#pragma once

#include "core/Timer.h"
#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

// Something a repeat timer ticks.
class CTimerRepeatable {
 public:
  virtual ~CTimerRepeatable() = default;
  virtual void OnRepeatTimer() = 0;
};

// First tick 500 ms after Start, then every 100 ms.
class CRepeatTimer : public CTimer {
 public:
  explicit CRepeatTimer(CTimerRepeatable* repeatable);
  ~CRepeatTimer() override;
  void Start();
  void Stop();
  void OnTimer() override;

 private:
  CTimerRepeatable* m_repeatable;
  bool m_firstTick;
};

// State bits of GetButtonState.
enum {
  BUTTON_STATE_ENABLED = 1 << 0,
  BUTTON_STATE_CHECKED = 1 << 2,
  BUTTON_STATE_PRESSED = 1 << 3,
  BUTTON_STATE_HOT = 1 << 4
};

class CGenericButton : public CGenericControl, public CTimerRepeatable {
 public:
  CGenericButton(CGenericControl* parent, const UIChar* text);
  ~CGenericButton() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_BUTTON; }
  void UpdateControl() override { RedrawControl(true, false); }
  bool HasMouseEvents() override { return true; }
  void OnMouseMove(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  // `point` is null for the ticks of the repeat timer.
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseLeave() override;
  void OnMouseEnter() override;
  void OnClicked(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;

  // 0 raised button, 1 tool button (flat until hot, pressed or checked), 2 flat.
  virtual int GetStyle() { return m_style; }
  virtual int* GetStylePtr() { return &m_style; }
  virtual void SetStyle(int style) { m_style = style; }
  virtual bool GetTimerRepeatable() { return m_timerRepeatable; }
  virtual bool* GetTimerRepeatablePtr() { return &m_timerRepeatable; }
  virtual void SetTimerRepeatable(bool repeatable) { m_timerRepeatable = repeatable; }
  // Where the image stands beside the text: 0 left, 1 above, 2 right.
  virtual int GetTextLocation() { return m_textLocation; }
  virtual int* GetTextLocationPtr() { return &m_textLocation; }
  virtual void SetTextLocation(int location) { m_textLocation = location; }
  void OnRepeatTimer() override;
  // While the button holds the mouse.
  virtual bool IsPressed() { return IsTracking(); }
  virtual bool IsChecked() { return false; }
  virtual void DrawButtonBackground(MacControlDC* dc, CDRect* rect);
  virtual void DrawButtonForeground(MacControlDC* dc, CDRect* rect);
  virtual int GetButtonState();
  virtual CDColor GetFocusFrameColor(MacControlDC* dc);
  virtual bool HasFocusFrame() { return HasFocus(); }

  // Theme image ids (0 or less: none).
  int64_t GetImageID() const { return m_imageID; }
  void SetImageID(int64_t id) { m_imageID = id; }
  int64_t GetDisabledImageID() const { return m_disabledImageID; }
  void SetDisabledImageID(int64_t id) { m_disabledImageID = id; }
  CRepeatTimer* GetRepeatTimer() { return &m_repeatTimer; }

 protected:
  int m_lastState;
  CRepeatTimer m_repeatTimer;
  int m_style;
  bool m_timerRepeatable;
  int m_textLocation;
  int64_t m_imageID;
  int64_t m_disabledImageID;
};

class CPushButton : public CGenericButton {
 public:
  CPushButton(CGenericControl* parent, const UIChar* text);
  ~CPushButton() override;
  void ShowControl(bool show) override { CGenericControl::ShowControl(show); }
  CDColor GetFocusFrameColor(MacControlDC* dc) override;
  bool HasFocusFrame() override;
  virtual bool IsDefault() { return m_default; }
  virtual void SetDefault(bool isDefault) { m_default = isDefault; }
  virtual int GetDefaultAlpha() { return m_defaultAlpha; }
  virtual int* GetDefaultAlphaPtr() { return &m_defaultAlpha; }
  virtual void SetDefaultAlpha(int alpha) { m_defaultAlpha = alpha; }

 protected:
  bool m_default;
  int m_defaultAlpha;
  void* m_extra;
};

// Runs the dialog's OK protocol when clicked.
class COKButton : public CPushButton {
 public:
  COKButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~COKButton() override;
  void OnClicked(CDPoint* point) override;
};

// Runs the dialog's Cancel protocol when clicked.
class CCancelButton : public CPushButton {
 public:
  CCancelButton(CGenericControl* parent, const UIChar* text) : CPushButton(parent, text) {}
  ~CCancelButton() override;
  void OnClicked(CDPoint* point) override;
};

// A small image-only button, 25 high.
class CImagePushButton : public CGenericButton {
 public:
  CImagePushButton(CGenericControl* parent, const UIChar* text);
  ~CImagePushButton() override;
};

// The arrow button in the rightmost 19 pixels of a drop-down; it hands its
// input to the drop-down.
class CMenuButton : public CPushButton {
 public:
  CMenuButton(CGenericControl* parent, const UIChar* text, CGenericControl* dropDown);
  ~CMenuButton() override;
  // Placed only by Align.
  void SetRect(CDRect*) override {}
  bool CanHaveFocus() override { return true; }
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnClicked(CDPoint* point) override;
  bool OnKeyDown(int key) override;
  bool OnKeyUp(int key) override;
  void OnDraw(MacControlDC* dc) override;
  // Takes the drop-down's rectangle, left edge at its right - 19.
  void Align();
  CGenericControl* GetDropDown() { return m_dropDown; }
  // A drop-down that goes away before its button leaves it without one.
  void SetDropDown(CGenericControl* dropDown) { m_dropDown = dropDown; }

 private:
  CGenericControl* m_dropDown;
};

// An invisible placeholder that takes room in a layout; never gets a view.
class CBlankControl : public CGenericControl {
 public:
  CBlankControl(CGenericControl* parent, const UIChar* text = nullptr) : CGenericControl(parent, text) {}
  // A spacer of the given size.
  CBlankControl(CGenericControl* parent, int width, int height);
  ~CBlankControl() override;
  int GetPlatformControlType() override { return PLATFORM_VIEW_CUSTOM; }
  void CreateControl(bool) override {}
};

TARVELLO_NS_END
