// The base of Kestrix's custom-drawn value displays (the tone-curve box, the
// lens-filter strip and the toning gradient): a control bound to one filter
// value, with a name label that behaves like the control itself and the
// value's tool tip with its range. The boxes show their values as pictures;
// the sliders the dialog links to them show the numbers.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/Value.h"
#include "ui/FilterLabel.h"
#include "ui/GenericControl.h"
#include "ui/ValueHolder.h"

TARVELLO_NS_BEGIN

class CFilterParameterControl;

// The name label of a parameter control: the pointer moving over it, into
// it or out of it reaches the control.
class CParamLabel : public CFilterLabel {
 public:
  CParamLabel(CGenericControl* parent, const UIChar* text, CFilterParameterControl* owner);
  ~CParamLabel() override;

  bool HasMouseEvents() override { return true; }
  void OnMouseMove(CDPoint* point) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;

  CFilterParameterControl* GetOwnerControl() { return m_ownerControl; }

 private:
  CFilterParameterControl* m_ownerControl;
};

class CFilterParameterControl : public CGenericControl, public CValueHolder {
 public:
  // Format bits.
  enum { kFormatPercent = 1, kFormatSigned = 2 };

  // The label shows the text or, when it is empty, the value's name and a
  // colon. Range and step are the value's.
  CFilterParameterControl(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CFilterParameterControl() override;

  void CreateControl(bool update) override;
  void UpdateControl() override {}
  // The label follows the control; both only as far as the control may.
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  bool IsParamControl() override { return true; }
  // Kestrix's controls leave the cursor to their own mouse handling.
  bool OnSetCursor(CDPoint*) override { return false; }

  virtual bool HasLabel() { return m_label != nullptr; }
  // The value shown: the one behind the value pointer when one is set.
  virtual CValue* GetData();
  virtual void SetData(CValue* value) { m_value = value; }
  virtual void SetDataPtr(CValue** pointer) { m_dataPtr = pointer; }
  virtual void SetParamFormat(int format) { m_paramFormat = format; }
  virtual int GetParamFormat() { return m_paramFormat; }
  int GetMinValue() override { return m_minValue; }
  virtual void SetMinValue(int value) { m_minValue = value; }
  int GetMaxValue() override { return m_maxValue; }
  virtual void SetMaxValue(int value) { m_maxValue = value; }
  virtual int GetValueStep() { return m_valueStep; }
  virtual void SetValueStep(int step) { m_valueStep = step; }

  CParamLabel* GetLabel() { return m_label; }

 protected:
  // The integer of the shown value (0 without one), and its write.
  int GetDataInt();
  void SetDataInt(int value);
  // Tells the dialog of a change: the preview, and on release the history.
  void PostChange();
  void RecordChange();

  CParamLabel* m_label;
  CValue** m_dataPtr;
  int m_paramFormat;
  int m_minValue;
  int m_maxValue;
  int m_valueStep;
};

TARVELLO_NS_END
