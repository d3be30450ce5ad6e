/*
 * Binds a control to a value and pairs it with a label that it creates, shows, enables and deletes
 * along with itself. Reads and writes of the number go through GetData(), which picks the value to
 * use on each call. PostChange() and RecordChange() pass changes on to the dialog and do nothing
 * without one.
 */
#include "FilterParameterControl.h"

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CParamLabel::CParamLabel(CGenericControl* parent, const UIChar* text, CFilterParameterControl* owner)
    : CFilterLabel(parent, text), m_ownerControl(owner) {}

CParamLabel::~CParamLabel() = default;

void CParamLabel::OnMouseMove(CDPoint* point) {
  if (m_ownerControl) m_ownerControl->OnMouseMove(point);
}

void CParamLabel::OnMouseEnter() {
  if (m_ownerControl) m_ownerControl->OnMouseEnter();
}

void CParamLabel::OnMouseLeave() {
  if (m_ownerControl) m_ownerControl->OnMouseLeave();
}

namespace {

// Given text wins; otherwise a value named "Hue" gives "Hue:", and with neither the caption is
// empty.
UIString LabelText(const UIChar* text, CValue* value) {
  if (text && text[0]) return text;
  if (value && value->GetValueName()[0]) return UIString(value->GetValueName()) + UI_TEXT(":");
  return UIString();
}

}  // namespace

CFilterParameterControl::CFilterParameterControl(CGenericControl* parent, const UIChar* text, CValue* value)
    : CGenericControl(parent, text),
      CValueHolder(value, value ? value->GetFormat() : VF_Plain),
      m_label(nullptr),
      m_dataPtr(nullptr),
      m_paramFormat(0),
      m_minValue(value ? value->GetMinValue() : 0),
      m_maxValue(value ? value->GetMaxValue() : 0),
      m_valueStep(value ? value->GetValueStep() : 1) {
  if (value) {
    const ValueFormat format = value->GetFormat();
    if (format == VF_Percent || format == VF_SignedPercent) m_paramFormat |= kFormatPercent;
    // The sign bit follows the range, not the format: a percent value from -100 to 100 gets both
    // bits, 3.
    if (value->GetMinValue() < 0) m_paramFormat |= kFormatSigned;
  }
  const UIString caption = LabelText(text, value);
  m_label = new CParamLabel(parent, caption.c_str(), this);
  UIChar tip[300];
  ConstructToolTip(tip, 300);
  // An empty tip falls back to the caption, for control and label alike.
  SetToolTip(tip[0] ? tip : caption.c_str());
  m_label->SetToolTip(tip[0] ? tip : caption.c_str());
}

// The label is owned here, although it was created with this control's parent as its own.
CFilterParameterControl::~CFilterParameterControl() { delete m_label; }

void CFilterParameterControl::CreateControl(bool update) {
  // The label has a view only where the layout gave it room.
  CDRect* r = m_label ? m_label->GetRect() : nullptr;
  if (r && !m_label->IsControlCreated() && r->right > r->left && r->bottom > r->top) m_label->CreateControl(update);
  CGenericControl::CreateControl(update);
}

void CFilterParameterControl::ShowControl(bool show) {
  // CanShow() can only hold back a request to show; hiding goes through regardless.
  // EnableControl() treats CanEnable() the same way.
  const bool shown = show && CanShow();
  CGenericControl::ShowControl(shown);
  if (m_label) m_label->ShowControl(shown);
}

void CFilterParameterControl::EnableControl(bool enable) {
  const bool enabled = enable && CanEnable();
  CGenericControl::EnableControl(enabled);
  if (m_label) m_label->EnableControl(enabled);
}

// The pointer is followed anew on each call, so its owner can swap the value behind it; if either
// the pointer or its target is null, m_value serves instead.
CValue* CFilterParameterControl::GetData() { return m_dataPtr && *m_dataPtr ? *m_dataPtr : m_value; }

int CFilterParameterControl::GetDataInt() {
  CValue* value = GetData();
  return value ? value->GetInt() : 0;
}

void CFilterParameterControl::SetDataInt(int value) {
  if (CValue* data = GetData()) data->SetInt(value);
}

void CFilterParameterControl::PostChange() {
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(GetActionID(), false, true);
}

void CFilterParameterControl::RecordChange() {
  if (CGenericDialog* dialog = GetDialog()) dialog->AddToUndo(true, nullptr);
}

TARVELLO_NS_END
