#include "core/ValueSerializer.h"

#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

namespace {

const std::wstring kPrefix = L"zps";

std::wstring BlockName(long key) { return L"VM_" + std::to_wstring(ValueKeyToInt32(key)); }

int Clamp(long value, CValue* master) {
  if (value > master->GetMaxValue()) value = master->GetMaxValue();
  if (value < master->GetMinValue()) value = master->GetMinValue();
  return static_cast<int>(value);
}

}  // namespace

bool CValueSerializer::ToXML(std::wstring& out) {
  if (!m_ValueData) return false;
  CValueData::MappedInts& ints = m_ValueData->GetMappedInts();
  if (ints.empty()) return true;
  const std::wstring block = BlockName(m_ValueData->GetValueKey());
  XMLFormatter::OpenNode(out, kPrefix, block);
  out += XMLFormatter::LineEnd;
  XMLFormatter::OpenNode(out, XMLFormatter::RdfPrefix, XMLFormatter::RdfSeq);
  out += XMLFormatter::LineEnd;
  int n = 0;
  for (const auto& [mapKey, value] : ints) {
    const std::wstring item = L"_" + std::to_wstring(++n);
    XMLFormatter::OpenNode(out, XMLFormatter::RdfPrefix, item);
    XMLFormatter::IntToString(out, ValueKeyToInt32(mapKey));
    out += L',';
    XMLFormatter::IntToString(out, value);
    XMLFormatter::CloseNode(out, XMLFormatter::RdfPrefix, item);
    out += XMLFormatter::LineEnd;
  }
  XMLFormatter::CloseNode(out, XMLFormatter::RdfPrefix, XMLFormatter::RdfSeq);
  out += XMLFormatter::LineEnd;
  XMLFormatter::CloseNode(out, kPrefix, block);
  out += XMLFormatter::LineEnd;
  return true;
}

bool CValueSerializer::FromXML(std::wstring& text) { return FromXML(XMLTagIndex(text)); }

bool CValueSerializer::FromXML(const XMLTagIndex& document) {
  if (!m_ValueData || !m_MasterValue) return false;
  CValueData* data = m_ValueData;
  const std::wstring key = std::to_wstring(ValueKeyToInt32(data->GetValueKey()));
  bool found = false;

  std::wstring legacy;
  const std::wstring scriptingName = m_MasterValue->GetValueScriptingName();
  if (document.GetTagText(legacy, kPrefix, L"V_" + key) ||
      (!scriptingName.empty() && document.GetTagText(legacy, kPrefix, scriptingName))) {
    data->SetMapKey(kUnmappedKey);
    data->SetInt(Clamp(XMLFormatter::StringToLong(legacy), m_MasterValue));
    found = true;
  }

  std::wstring block;
  if (document.GetTagText(block, kPrefix, L"VM_" + key)) {
    const XMLTagIndex items(block);
    for (int n = 1;; ++n) {
      std::wstring item;
      if (!items.GetTagText(item, XMLFormatter::RdfPrefix, L"_" + std::to_wstring(n))) break;
      const size_t comma = item.find(L',');
      if (comma == std::wstring::npos) continue;
      data->SetMapKey(XMLFormatter::StringToLong(item.substr(0, comma)));
      data->SetInt(Clamp(XMLFormatter::StringToLong(item.substr(comma + 1)), m_MasterValue));
      found = true;
    }
  }

  if (!m_MasterValue->IsMapped()) data->RemoveAllMappedInts(kUnmappedKey);
  data->SetMapKey(kUnmappedKey);
  return found;
}

TARVELLO_NS_END
