// The base of every parameter control: a button that is also the holder of
// the value it edits, and that tells its dialog about every change.
//
// The write path of a change is the same for every such control: a component
// writes the new integer through the holder (SetInt, which marks the next
// announcement as forced), then the control calls OnValueChanged, which asks
// the dialog for PostUpdatePreview. The controls never touch the session,
// the history or the previews themselves.
#pragma once

#include "ui/GenericButton.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CFilterParameterButton : public CGenericButton, public CValueHolder {
 public:
  // The tool tip is the value's (with its range) or, when that is empty, the
  // text.
  CFilterParameterButton(CGenericControl* parent, const UIChar* text, CValue* value, ValueFormat format);
  // The tool tip is the text.
  CFilterParameterButton(CGenericControl* parent, const UIChar* text, int* data, ValueFormat format);
  ~CFilterParameterButton() override;

  bool IsParamControl() override { return true; }

  virtual bool IsInstantUpdate() { return m_instantUpdate; }
  virtual void SetInstantUpdate(bool instant) { m_instantUpdate = instant; }
  virtual bool GetUpdateDialog() { return m_updateDialog; }
  virtual bool* GetUpdateDialogPtr() { return &m_updateDialog; }
  virtual void SetUpdateDialog(bool update) { m_updateDialog = update; }
  // Announces the value to the dialog when it changed since the last
  // announcement or was written since (forced).
  void OnValueChanged() override;
  // The holder's write, then the next announcement is forced.
  void SetInt(int value) override;

  int GetLastValue() const { return m_lastValue; }
  bool IsForced() const { return m_forced; }

 protected:
  int m_lastValue;
  bool m_forced;
  bool m_instantUpdate;
  bool m_updateDialog;
};

TARVELLO_NS_END
