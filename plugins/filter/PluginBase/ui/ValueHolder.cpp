/*
 * Reads, writes and describes one number that lives either in a CValue or in a plain int. Reading,
 * writing and the range calls test the CValue pointer first, so a bound CValue hides the integer
 * and its stored range. The tool tip uses the same range calls, scaled by the value's step.
 */
#include "ui/ValueHolder.h"

#include <algorithm>
#include <string>

TARVELLO_NS_BEGIN

CValueHolder::CValueHolder()
    : m_value(nullptr), m_data(nullptr), m_format(VF_Plain), m_dataMinValue(0), m_dataMaxValue(0) {}

CValueHolder::CValueHolder(CValue* value, ValueFormat format)
    : m_value(value), m_data(nullptr), m_format(format), m_dataMinValue(0), m_dataMaxValue(0) {
  // The format is taken once, here: a CValue bound later through SetValue leaves it unchanged.
  if (m_format == kOwnValueFormat) m_format = value ? value->GetFormat() : VF_Plain;
}

CValueHolder::CValueHolder(int* data, ValueFormat format)
    : m_value(nullptr), m_data(data), m_format(format), m_dataMinValue(0), m_dataMaxValue(0) {
  if (m_format == kOwnValueFormat) m_format = VF_Plain;
}

CValueHolder::~CValueHolder() = default;

int CValueHolder::GetInt() {
  if (m_value) return m_value->GetInt();
  return m_data ? *m_data : 0;
}

void CValueHolder::SetInt(int value) {
  if (m_value)
    m_value->SetInt(value);
  else if (m_data)
    *m_data = value;
}

// With an integer bound, both limits are 0 until they are set.
int CValueHolder::GetMaxValue() { return m_value ? m_value->GetMaxValue() : GetDataMaxValue(); }

int CValueHolder::GetMinValue() { return m_value ? m_value->GetMinValue() : GetDataMinValue(); }

void CValueHolder::SetData(int* data) {
  if (m_value)
    m_value->SetValuePtr(data);
  else
    m_data = data;
}

void CValueHolder::ConstructToolTip(UIChar* buffer, int maxChars) {
  if (!buffer || maxChars <= 0) return;
  buffer[0] = 0;
  if (!m_value) return;
  // Products of the range and the step can leave 32 bits: computed wide.
  long long step = m_value->GetValueStep();
  // Limits 0 and 100 with step 5 read "(0...500)".
  long long lo = static_cast<long long>(GetMinValue()) * step;
  long long hi = static_cast<long long>(GetMaxValue()) * step;
  UIString text = UIText(m_value->GetValueToolTip());
  auto number = [](long long v) {
    std::string digits = std::to_string(v);
    return UIString(digits.begin(), digits.end());
  };
  // Percentages are tested first, so one with a maximum of 1 still shows its range.
  if (m_format == VF_Percent || m_format == VF_SignedPercent) {
    text += UI_TEXT(" (") + number(lo) + UI_TEXT("%...") + number(hi) + UI_TEXT("%)");
  } else if (GetMaxValue() != 1) {
    text += UI_TEXT(" (") + number(lo) + UI_TEXT("...") + number(hi) + UI_TEXT(")");
  }
  // The work buffer holds 300 characters with its terminator.
  if (text.size() > 299) text.resize(299);
  // One place is kept for the zero: maxChars of 1 gives an empty text.
  size_t n = std::min(text.size(), static_cast<size_t>(maxChars - 1));
  std::copy(text.begin(), text.begin() + static_cast<long>(n), buffer);
  buffer[n] = 0;
}

TARVELLO_NS_END
