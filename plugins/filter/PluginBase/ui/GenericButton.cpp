/*
 * Turns mouse events into redraws, clicks and repeated presses, and paints the button face.
 * GetButtonState packs the look into one number, which is compared with m_lastState so that
 * pointer moves repaint only when the look changes. A press can start the repeat timer and the
 * release stops it; only a release inside the drawing rectangle goes on to OnClicked, which
 * derived buttons replace to close the dialog or to pass the click to a drop-down. Painting runs
 * from OnDraw through a background step and then a foreground step, both virtual.
 */
#include "ui/GenericButton.h"

#include <algorithm>

#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CRepeatTimer::CRepeatTimer(CTimerRepeatable* repeatable) : m_repeatable(repeatable), m_firstTick(false) {}

CRepeatTimer::~CRepeatTimer() = default;

// Does nothing while running: each tick comes back through OnMouseDown, which calls Start again,
// and a restart there would bring back the 500 ms delay.
void CRepeatTimer::Start() {
  if (IsRunning()) return;
  m_firstTick = true;
  StartTimer(500);
}

void CRepeatTimer::Stop() { StopTimer(); }

// The first tick swaps the 500 ms period for 100 ms before the callback runs, so a callback that
// calls Stop ends the repeat. A button held for 800 ms is ticked at about 500, 600, 700 and 800
// ms.
void CRepeatTimer::OnTimer() {
  if (m_firstTick) {
    m_firstTick = false;
    StopTimer();
    StartTimer(100);
  }
  if (m_repeatable) m_repeatable->OnRepeatTimer();
}

// m_lastState starts at 0xFFFF, which no sum of the state bits (29 at most) can equal, so the
// first mouse move redraws.
CGenericButton::CGenericButton(CGenericControl* parent, const UIChar* text)
    : CGenericControl(parent, text),
      m_lastState(0xFFFF),
      m_repeatTimer(this),
      m_style(0),
      m_timerRepeatable(false),
      m_textLocation(0),
      m_imageID(0),
      m_disabledImageID(0) {
  SetToolTip(text);
}

CGenericButton::~CGenericButton() = default;

// Reads the state through virtual calls, so a derived button that overrides IsChecked or IsPressed
// gets its redraws on change without further work.
int CGenericButton::GetButtonState() {
  return (IsHot() ? BUTTON_STATE_HOT : 0) | (IsPressed() ? BUTTON_STATE_PRESSED : 0) |
         (IsChecked() ? BUTTON_STATE_CHECKED : 0) | (IsEnabled() ? BUTTON_STATE_ENABLED : 0);
}

void CGenericButton::OnMouseMove(CDPoint*) {
  int state = GetButtonState();
  if (state != m_lastState) RedrawControl(true, false);
  m_lastState = state;
}

// The qualified call runs this class's state check even when a derived class overrides
// OnMouseMove.
void CGenericButton::OnMouseTrack(CDPoint* point) { CGenericButton::OnMouseMove(point); }

void CGenericButton::OnMouseDown(CDPoint*) {
  RedrawControl(true, false);
  if (m_timerRepeatable) m_repeatTimer.Start();
}

// A null point, or one outside the drawing rectangle, ends the press without a click; dragging off
// the button therefore cancels it. OnClicked comes last because a click may close the dialog, and
// no member is used after it.
void CGenericButton::OnMouseUp(CDPoint* point) {
  CDRect drawRect;
  GetDrawRect(&drawRect);
  RedrawControl(true, false);
  m_lastState = GetButtonState();
  if (m_timerRepeatable) m_repeatTimer.Stop();
  if (point && RectContainsInclusive(drawRect, *point)) OnClicked(point);
}

void CGenericButton::OnMouseLeave() {
  RedrawControl(true, false);
  m_lastState = GetButtonState();
}

void CGenericButton::OnMouseEnter() {
  RedrawControl(true, false);
  m_lastState = GetButtonState();
}

void CGenericButton::OnClicked(CDPoint* point) {
  if (m_actionID != 0) OnAction(this, point, m_actionID);
}

// Repeats the press with a null point, so overrides of OnMouseDown must accept null. A button
// disabled while held stops its own timer at the next tick.
void CGenericButton::OnRepeatTimer() {
  if (IsEnabled())
    OnMouseDown(nullptr);
  else
    m_repeatTimer.Stop();
}

void CGenericButton::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  CDRect r;
  GetDrawRect(&r);
  dc->BeginDraw();
  DrawButtonBackground(dc, &r);
  DrawButtonForeground(dc, &r);
  dc->EndDraw();
}

CDColor CGenericButton::GetFocusFrameColor(MacControlDC* dc) { return dc ? dc->GetTextColor() : 0; }

void CGenericButton::DrawButtonBackground(MacControlDC* dc, CDRect* rect) {
  if (!dc || !rect) return;
  dc->BeginDraw();
  CDColor bg = GetBackgroundColor(dc);
  CDColor focus = GetFocusFrameColor(dc);
  if (m_style == 0 || m_style == 2) {
    // DrawButton gets a copy, so the caller's rectangle stays as it was for the foreground step.
    CDRect r = *rect;
    dc->DrawButton(&r, IsEnabled(), IsHot(), IsPressed(), IsChecked(), HasFocusFrame(), &bg, m_style, &focus);
  } else if (m_style == 1) {
    // An active tool button is drawn with the raised look, style 0; an idle one is a flat fill
    // with an outline slightly lighter than the background.
    if (IsHot() || IsPressed() || IsChecked()) {
      CDRect r = *rect;
      dc->DrawButton(&r, IsEnabled(), IsHot(), IsPressed(), IsChecked(), HasFocus(), &bg, 0, nullptr);
    } else {
      dc->FillRect(rect, bg);
      dc->DrawRect(rect, dc->Lighten3DColor(bg));
    }
  }
  dc->EndDraw();
}

void CGenericButton::DrawButtonForeground(MacControlDC* dc, CDRect* rect) {
  if (!dc || !rect) return;
  dc->BeginDraw();
  // MakeCDRect takes top, left, bottom, right. A 100 by 24 button at the origin gets the content
  // area 2 to 98 across and 2 to 22 down.
  CDRect content = MakeCDRect(rect->top + 2, rect->left + 2, rect->bottom - 2, rect->right - 2);
  int64_t image = m_imageID;
  // Without a disabled image the normal one is drawn for a disabled button too.
  if (!IsEnabled() && m_disabledImageID > 0) image = m_disabledImageID;
  CDColor textColor = IsEnabled() ? dc->GetTextColor() : dc->GetInactiveTextColor();
  if (IsEnabled() && IsChecked() && !IsPressed()) textColor = dc->GetBlackColor();
  const UIChar* text = GetText();
  bool hasText = text && *text;
  if (hasText && image > 0) {
    CDRect imageRect = content;
    // Centred text moves the image 2 further in from the edge it stands at.
    if (GetTextAlign() == TEXT_ALIGN_CENTER) {
      if (m_textLocation == 0)
        imageRect.left += 2;
      else if (m_textLocation == 2)
        imageRect.right -= 2;
      else if (m_textLocation == 1)
        imageRect.top += 2;
    }
    CDRect textRect = content;
    if (m_textLocation == 1) {
      // Above the text, the image is as high as it is wide, cut off at the bottom of the content
      // area.
      imageRect.bottom = static_cast<int16_t>(std::min<int>(imageRect.top + RectWidth(imageRect), content.bottom));
      textRect.top = static_cast<int16_t>(imageRect.bottom + 2);
    } else if (m_textLocation == 2) {
      imageRect.left = static_cast<int16_t>(std::max<int>(imageRect.right - RectHeight(imageRect), content.left));
      textRect.right = static_cast<int16_t>(imageRect.left - 2);
    } else {
      // The image gets a square as wide as the content is high. With content 2 to 98 across and 2
      // to 22 down and left-aligned text, the image takes 2 to 22 and the text starts at 24.
      imageRect.right = static_cast<int16_t>(std::min<int>(imageRect.left + RectHeight(imageRect), content.right));
      textRect.left = static_cast<int16_t>(imageRect.right + 2);
    }
    dc->DrawImage(&imageRect, static_cast<int>(image));
    dc->DrawTextAlign(text, GetFont(), &textRect, textColor, GetTextAlign(), false, 0, false, 0);
  } else if (hasText) {
    dc->DrawTextAlign(text, GetFont(), &content, textColor, GetTextAlign(), false, 0, false, 0);
  } else if (image > 0) {
    dc->DrawImage(&content, static_cast<int>(image));
  }
  dc->EndDraw();
}

CPushButton::CPushButton(CGenericControl* parent, const UIChar* text)
    : CGenericButton(parent, text), m_default(false), m_defaultAlpha(0), m_extra(nullptr) {
  SetTextAlign(TEXT_ALIGN_CENTER);
}

CPushButton::~CPushButton() = default;

// A default button shows the frame without the focus too; GetFocusFrameColor then gives it a
// lighter colour, so that the two cases can be told apart.
bool CPushButton::HasFocusFrame() { return HasFocus() || IsDefault(); }

CDColor CPushButton::GetFocusFrameColor(MacControlDC* dc) {
  if (!dc) return 0;
  if (IsDefault() && !HasFocus()) return dc->Lighten3DColor(dc->Lighten3DColor(dc->Get3DLightFaceColor()));
  return dc->GetTextColor();
}

COKButton::~COKButton() = default;

// OnBeforeOK can refuse by returning false, and the dialog then stays open. The base OnClicked is
// not called, so no action is sent.
void COKButton::OnClicked(CDPoint*) {
  CGenericDialog* dialog = GetDialog();
  if (dialog && dialog->OnBeforeOK()) dialog->CloseDialog(1);
}

CCancelButton::~CCancelButton() = default;

void CCancelButton::OnClicked(CDPoint*) {
  CGenericDialog* dialog = GetDialog();
  if (dialog && dialog->OnBeforeCancel(false)) dialog->CloseDialog(2);
}

CImagePushButton::CImagePushButton(CGenericControl* parent, const UIChar* text) : CGenericButton(parent, text) {
  SetHeight(25);
}

CImagePushButton::~CImagePushButton() = default;

CMenuButton::CMenuButton(CGenericControl* parent, const UIChar* text, CGenericControl* dropDown)
    : CPushButton(parent, text), m_dropDown(dropDown) {}

CMenuButton::~CMenuButton() = default;

void CMenuButton::OnMouseDown(CDPoint* point) {
  CGenericButton::OnMouseDown(point);
  if (m_dropDown) m_dropDown->OnMouseDown(point);
}

void CMenuButton::OnMouseUp(CDPoint* point) {
  CGenericButton::OnMouseUp(point);
  if (m_dropDown) m_dropDown->OnMouseUp(point);
}

void CMenuButton::OnMouseWheel(CDPoint* point, int delta) {
  if (m_dropDown) m_dropDown->OnMouseWheel(point, delta);
}

// Replaces the base version, so a click runs the drop-down's OnClicked and the button's own action
// ID is not used.
void CMenuButton::OnClicked(CDPoint* point) {
  if (m_dropDown) m_dropDown->OnClicked(point);
}

bool CMenuButton::OnKeyDown(int key) { return m_dropDown && m_dropDown->OnKeyDown(key); }

bool CMenuButton::OnKeyUp(int key) { return m_dropDown && m_dropDown->OnKeyUp(key); }

// Must be called again whenever the drop-down moves or changes size. A drop-down from 10 to 110
// across gives a button from 91 to 110.
void CMenuButton::Align() {
  if (!m_dropDown) return;
  CDRect r = *m_dropDown->GetRect();
  r.left = static_cast<int16_t>(r.right - 19);
  // The qualified call is needed because this class's own SetRect is empty and would drop the
  // rectangle.
  CGenericControl::SetRect(&r);
}

void CMenuButton::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  CDRect r;
  GetDrawRect(&r);
  dc->BeginDraw();
  DrawButtonBackground(dc, &r);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A downward arrow 8 wide and 4 high around the centre; the first point is repeated at the end
  // to close the outline. MakeCDPoint takes the vertical coordinate first.
  CDPoint triangle[4] = {MakeCDPoint(cy + 2, cx), MakeCDPoint(cy - 2, cx - 4), MakeCDPoint(cy - 2, cx + 4),
                         MakeCDPoint(cy + 2, cx)};
  CDColor color = IsEnabled() ? dc->GetTextColor() : dc->GetInactiveTextColor();
  dc->FillPolygon(triangle, 4, color);
  dc->DrawPolygon(triangle, 4, color);
  dc->EndDraw();
}

CBlankControl::CBlankControl(CGenericControl* parent, int width, int height) : CGenericControl(parent, nullptr) {
  SetWidth(width);
  SetHeight(height);
}

CBlankControl::~CBlankControl() = default;

TARVELLO_NS_END
