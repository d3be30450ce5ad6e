// A control over the platform's editable text field. The dialog's code
// reads it into a caller-owned buffer (ReadControl) or straight into a
// string. The in-place editor of trees and the text of editable drop-downs
// derive from it.
#pragma once

#include <string>

#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CTextBox : public CGenericControl {
 public:
  CTextBox(CGenericControl* parent, const UIChar* text);
  ~CTextBox() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_TEXT_FIELD; }
  bool IsCustomDrawControl() override { return false; }
  // The dialog's focus control, and the field takes the keyboard.
  void SetFocus() override;
  bool CanHaveFocus() override { return true; }
  bool HasMouseEvents() override { return true; }

  // At most count characters of the field's text, then a zero (the buffer
  // holds count + 1). The stored text when there is no field yet.
  virtual void GetControlText(UIChar* buffer, int count);
  virtual void SetBuffer(UIChar* buffer, int size);
  virtual UIChar* GetBuffer() { return m_buffer; }

  // Fills the buffer (at most size - 1 characters and a zero); nothing
  // without a buffer.
  void ReadControl();
  // The field's whole text; `text` is left as it is without a field.
  void GetControlText(UIString& text);

 private:
  UIChar* m_buffer;
  int m_bufferSize;
};

TARVELLO_NS_END
