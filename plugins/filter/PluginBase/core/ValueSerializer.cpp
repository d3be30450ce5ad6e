/*
 * Writes one value's integers as a numbered sequence of map key and integer pairs, and reads them
 * back through a tag index. Writing needs only the value; reading also needs the master, whose
 * range limits every number. Both directions build element names from the low 32 bits of the value
 * key, so they must change together.
 */
#include "core/ValueSerializer.h"

#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

namespace {

const std::wstring kPrefix = L"zps";

std::wstring BlockName(long key) { return L"VM_" + std::to_wstring(ValueKeyToInt32(key)); }

// Compares as long before narrowing, so a huge number ends at a bound instead of wrapping: with a
// range of 0 to 100, 5000000000 gives 100.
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
    // Numbers must start at 1 without gaps, since the reader stops at the first one missing.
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

  const std::wstring scriptingName = m_MasterValue->GetValueScriptingName();
  std::optional<XMLTagIndex> legacy = document.GetElement(kPrefix, L"V_" + key);
  // The V_ element wins; the scripting name is tried only without it.
  if (!legacy && !scriptingName.empty()) legacy = document.GetElement(kPrefix, scriptingName);
  if (legacy) {
    data->SetMapKey(kUnmappedKey);
    data->SetInt(Clamp(legacy->ToLong(), m_MasterValue));
    found = true;
  }

  // Read after the older form, so an item here for the same map key replaces that number.
  if (std::optional<XMLTagIndex> block = document.GetElement(kPrefix, L"VM_" + key)) {
    for (int n = 1;; ++n) {
      std::optional<XMLTagIndex> item = block->GetElement(XMLFormatter::RdfPrefix, L"_" + std::to_wstring(n));
      if (!item) break;
      long mapKey = 0, value = 0;
      // An item without a comma is skipped, but later ones are still read.
      if (!item->ToLongPair(mapKey, value)) continue;
      data->SetMapKey(mapKey);
      data->SetInt(Clamp(value, m_MasterValue));
      found = true;
    }
  }

  if (!m_MasterValue->IsMapped()) data->RemoveAllMappedInts(kUnmappedKey);
  // The loop leaves the last item's map key selected; this resets it, even when nothing was found.
  data->SetMapKey(kUnmappedKey);
  return found;
}

TARVELLO_NS_END
