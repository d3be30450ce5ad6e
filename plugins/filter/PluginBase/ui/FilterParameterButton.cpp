/*
 * Decides when a change of the held value reaches the dialog. SetInt marks it, and OnValueChanged
 * compares it with the last announced value, posts the preview update and then clears the mark.
 */
#include "ui/FilterParameterButton.h"

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CFilterParameterButton::CFilterParameterButton(CGenericControl* parent, const UIChar* text, CValue* value,
                                               ValueFormat format)
    : CGenericButton(parent, text),
      CValueHolder(value, format),
      m_lastValue(0xEFFF),
      m_forced(true),
      m_instantUpdate(false),
      m_updateDialog(true) {
  UIChar tip[300];
  ConstructToolTip(tip, 300);
  SetToolTip(tip[0] ? tip : text);
}

CFilterParameterButton::CFilterParameterButton(CGenericControl* parent, const UIChar* text, int* data,
                                               ValueFormat format)
    : CGenericButton(parent, text),
      CValueHolder(data, format),
      m_lastValue(0xEFFF),
      m_forced(true),
      m_instantUpdate(false),
      m_updateDialog(true) {
  SetToolTip(text);
}

CFilterParameterButton::~CFilterParameterButton() = default;

void CFilterParameterButton::SetInt(int value) {
  CValueHolder::SetInt(value);
  // Writing the same number again still counts as a change for the next announcement.
  m_forced = true;
}

void CFilterParameterButton::OnValueChanged() {
  int value = GetInt();
  if (m_updateDialog && (value != m_lastValue || m_forced)) {
    if (CGenericDialog* dialog = GetDialog()) {
      // The dialog may delete controls while it handles the change.
      dialog->PostUpdatePreview(0, IsInstantUpdate(), true);
      if (!IsAlive(this)) return;
    }
  }
  // The value is read again because it may have been written while the dialog handled the change.
  // With dialog updates off it is recorded as well, so turning them on later announces no old
  // change.
  m_lastValue = GetInt();
  m_forced = false;
}

TARVELLO_NS_END
