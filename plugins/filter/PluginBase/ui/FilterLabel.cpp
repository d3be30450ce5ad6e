/*
 * Draws a caption in the colour that matches its enabled state. Changing the text requests a
 * redraw by itself, whereas SetMultiline only stores its flag, which the next OnDraw passes on as
 * the wrapping mode.
 */
#include "ui/FilterLabel.h"

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CFilterLabel::CFilterLabel(CGenericControl* parent, const UIChar* text)
    : CGenericControl(parent, text), m_multiline(true) {
  SetHeight(18);
  SetToolTip(text);
}

CFilterLabel::~CFilterLabel() = default;

void CFilterLabel::SetText(const UIChar* text) {
  CGenericControl::SetText(text);
  RedrawControl(true, false);
}

void CFilterLabel::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  dc->FillRect(&r, GetBackgroundColor(dc));
  CDColor color = IsEnabled() ? dc->GetTextColor() : dc->GetInactiveTextColor();
  dc->DrawTextAlign(GetText(), GetFont(), &r, color, TEXT_ALIGN_LEFT, false, 0, m_multiline, 0);
  dc->EndDraw();
}

TARVELLO_NS_END
