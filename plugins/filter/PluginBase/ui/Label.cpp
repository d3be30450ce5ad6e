/*
 * Draws the text of a composite control, with the colour chosen from the owner's state and with
 * text and alignment taken from the base class where the label has none.
 */
#include "ui/Label.h"

#include "ui/ControlVariants.h"
#include "ui/GenericControl.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CLabel::CLabel(CGenericControl* control) : CControlComponent(control), m_textAlign(-1) {}

CLabel::~CLabel() = default;

// Null is stored as empty text, which makes GetText fall back to the base class.
void CLabel::SetText(const UIChar* text) { m_text = text ? text : UI_TEXT(""); }

const UIChar* CLabel::GetText() { return m_text.empty() ? CControlComponent::GetText() : m_text.c_str(); }

CDTextAlign CLabel::GetTextAlign() { return m_textAlign != -1 ? m_textAlign : CControlComponent::GetTextAlign(); }

void CLabel::OnDraw(MacControlDC* dc) {
  if (!dc || !m_control) return;
  dc->BeginDraw();
  CDColor color = dc->GetTextColor();
  if (m_control->IsHot()) color = dc->Lighten3DColor(color);
  bool enabled = m_control->IsEnabled();
  // Comes after the hot case, so a disabled owner gets the inactive colour even while hot.
  if (!enabled) color = dc->GetInactiveTextColor();
  CDRect r;
  GetDrawRect(&r);
  const CDFont font = GetFont();
  // Only the left edge moves, from 20 to 16 for example, so the rectangle also grows by 4.
  if (ControlVariants::kSmallLabelsStartFurtherLeft && font == 7) r.left = static_cast<int16_t>(r.left - 4);
  dc->DrawTextAlign(GetText(), font, &r, color, GetTextAlign(), enabled, dc->GetTextShadowColor(), false, 0);
  dc->EndDraw();
}

TARVELLO_NS_END
