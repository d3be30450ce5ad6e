// CValueSerializer: writes one value as a document value block and reads it
// back, clamped into its master definition's range.
//
//   <zps:VM_k>              k: the value key, decimal of its low 32 bits
//   <rdf:Seq>
//   <rdf:_1>-1,42</rdf:_1>  one item per entry: map key, integer
//   </rdf:Seq>
//   </zps:VM_k>
//
// Older documents hold <zps:V_k>42</zps:V_k> or <zps:scriptingname>42</...>.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

class XMLTagIndex;

class CValueSerializer {
 public:
  CValueSerializer() = default;
  CValueSerializer(CValueData* data, CValue* master) : m_ValueData(data), m_MasterValue(master) {}
  virtual ~CValueSerializer() = default;

  virtual CValueData* GetValueData() { return m_ValueData; }
  virtual void SetValueData(CValueData* data) { m_ValueData = data; }
  virtual CValue* GetMasterValue() { return m_MasterValue; }
  virtual void SetMasterValue(CValue* master) { m_MasterValue = master; }
  // Appends the value's block (nothing for a value without entries); false
  // when no value is set.
  virtual bool ToXML(std::wstring& out);
  // Fills the value from text; false when either pointer is null or the
  // value was found nowhere.
  virtual bool FromXML(std::wstring& text);
  // The same over a document indexed once for many values.
  bool FromXML(const XMLTagIndex& document);

 private:
  CValueData* m_ValueData = nullptr;
  CValue* m_MasterValue = nullptr;
};

TARVELLO_NS_END
