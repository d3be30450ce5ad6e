// The binding of a control to one value: a CValue (a parameter or a
// preference) or a plain integer variable, with the format the control shows
// it in. A holder never owns what it is bound to.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/Value.h"
#include "ui/UIText.h"

TARVELLO_NS_BEGIN

// The format argument that asks for the bound value's own format (0 for an
// integer binding).
constexpr ValueFormat kOwnValueFormat = static_cast<ValueFormat>(-1);

class CValueHolder {
 public:
  // Nothing bound, format 0.
  CValueHolder();
  CValueHolder(CValue* value, ValueFormat format);
  CValueHolder(int* data, ValueFormat format);

  // Range of an integer binding.
  virtual int GetDataMinValue() { return m_dataMinValue; }
  virtual int* GetDataMinValuePtr() { return &m_dataMinValue; }
  virtual void SetDataMinValue(int value) { m_dataMinValue = value; }
  virtual int GetDataMaxValue() { return m_dataMaxValue; }
  virtual int* GetDataMaxValuePtr() { return &m_dataMaxValue; }
  virtual void SetDataMaxValue(int value) { m_dataMaxValue = value; }
  virtual ~CValueHolder();
  virtual CValue* GetValue() { return m_value; }
  virtual void SetValue(CValue* value) { m_value = value; }
  // The value's integer, else the variable's, else 0.
  virtual int GetInt();
  // Writes the value or the variable; announces nothing.
  virtual void SetInt(int value);
  virtual int GetMaxValue();
  virtual int GetMinValue();
  // With a value bound, binds the value itself to the integer; otherwise
  // makes it the holder's variable.
  virtual void SetData(int* data);
  virtual void SetFormat(ValueFormat format) { m_format = format; }
  virtual ValueFormat GetFormat() { return m_format; }
  virtual void OnValueChanged() {}
  virtual void OnValueChanging() {}
  // The value's tool tip with its range: "tip (lo...hi)", "tip (lo%...hi%)"
  // for percentages, "tip" alone for on/off values; empty without a value.
  // At most maxChars - 1 characters and the terminating zero are written.
  virtual void ConstructToolTip(UIChar* buffer, int maxChars);

 protected:
  CValue* m_value;
  int* m_data;
  ValueFormat m_format;
  int m_dataMinValue;
  int m_dataMaxValue;
};

TARVELLO_NS_END
