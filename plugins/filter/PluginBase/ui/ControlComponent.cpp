/*
 * Gives a component its place and text attributes by way of the control that owns it, and its
 * integer by way of a value holder. Both pointers are borrowed and may be null, in which case the
 * getters fall back to null or 0 and SetInt does nothing.
 */
#include "ui/ControlComponent.h"

#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

CControlComponent::CControlComponent(CGenericControl* control)
    : m_mouseOver(false), m_rect{0, 0, 0, 0}, m_control(control) {}

CControlComponent::~CControlComponent() = default;

void CControlComponent::SetRect(CDRect* rect) {
  if (rect) m_rect = *rect;
}

void CControlComponent::GetDrawRect(CDRect* rect) {
  if (!rect) return;
  CDRect origin{0, 0, 0, 0};
  // Without an owner the origin stays at 0, 0. A component at left 10, top 5 in an owner drawn at
  // left 100, top 50 lands at left 110, top 55, and HitTest expects its point in those same
  // coordinates.
  if (m_control) m_control->GetDrawRect(&origin);
  *rect = MakeCDRect(m_rect.top + origin.top, m_rect.left + origin.left, m_rect.bottom + origin.top,
                     m_rect.right + origin.left);
}

bool CControlComponent::HitTest(CDPoint* point) {
  if (!point) return false;
  CDRect r;
  GetDrawRect(&r);
  return RectContainsInclusive(r, *point);
}

const UIChar* CControlComponent::GetText() { return m_control ? m_control->GetText() : nullptr; }

CDTextAlign CControlComponent::GetTextAlign() { return m_control ? m_control->GetTextAlign() : 0; }

CDFont CControlComponent::GetFont() { return m_control ? m_control->GetFont() : 0; }

CValueComponent::CValueComponent(CGenericControl* control, CValueHolder* holder)
    : CControlComponent(control), m_holder(holder) {}

CValueComponent::~CValueComponent() = default;

int CValueComponent::GetInt() { return m_holder ? m_holder->GetInt() : 0; }

void CValueComponent::SetInt(int value) {
  if (m_holder) m_holder->SetInt(value);
}

TARVELLO_NS_END
