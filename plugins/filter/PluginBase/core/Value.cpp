/*
 * Stores a parameter's integers and foreign keys under map keys, with the unmapped entry as
 * fallback, and adds the definition that gives them range, format and behaviour. Reads and writes
 * through GetInt and SetInt use the current map key, unless a CValue is bound to an external
 * integer, which then replaces the stored entries. ToString depends on shared state: it finds the
 * definition for its key in the list last given to SetCurrentDefinitions.
 */
#include "core/Value.h"

#include <algorithm>
#include <cstdint>

#include "core/Clock.h"
#include "core/SimpleString.h"
#include "core/ValueList.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {
CValueList* gCurrentDefinitions = nullptr;
}  // namespace

// Only the pointer is kept, so the list must outlive its registration; pass null before destroying
// it.
void SetCurrentDefinitions(CValueList* definitions) { gCurrentDefinitions = definitions; }
CValueList* GetCurrentDefinitions() { return gCurrentDefinitions; }

// ---------------------------------------------------------------- CValueData

CValueData::CValueData() : CValueData(0, 0) {}

CValueData::CValueData(long key, int value) : m_ValueKey(key), m_MapKey(kUnmappedKey) {
  m_MappedInts[kUnmappedKey] = value;
}

void CValueData::CopyDataFrom(CValueData* other) {
  if (!other || other == this) return;
  m_ValueKey = other->m_ValueKey;
  m_MapKey = other->m_MapKey;
  m_MappedInts = other->m_MappedInts;
  m_ForeignKeys = other->m_ForeignKeys;
}

// Compares stored entries, not effective values: {-1: 10} and {-1: 10, 3: 10} differ although both
// read 10 under key 3.
bool CValueData::EqualsTo(CValueData* other) {
  if (!other) return false;
  return m_MappedInts == other->m_MappedInts && m_MapKey == other->m_MapKey && m_ForeignKeys == other->m_ForeignKeys;
}

int CValueData::GetInt() { return GetMappedInt(m_MapKey); }

void CValueData::SetInt(int value) {
  // Writing the unmapped entry too changes what every key without an entry of its own reads.
  if (m_MapKey != kUnmappedKey) SetMappedInt(m_MapKey, value);
  SetMappedInt(kUnmappedKey, value);
}

void CValueData::GetMapKeys(std::vector<long>* keys) {
  if (!keys) return;
  for (const auto& entry : m_MappedInts) keys->push_back(entry.first);
}

// With entries {-1: 10, 3: 20}, key 3 reads 20 and key 7 falls back to 10.
int CValueData::GetMappedInt(long key) {
  auto it = m_MappedInts.find(key);
  if (it != m_MappedInts.end()) return it->second;
  if (key == kUnmappedKey) return 0;
  return GetUnmappedInt();
}

void CValueData::SetMappedInt(long key, int value) { m_MappedInts[key] = value; }

// Afterwards key no longer follows changes to the unmapped entry.
void CValueData::RefreshMappedInt(long key) { SetMappedInt(key, GetMappedInt(key)); }

void CValueData::RemoveIntMap(long key) { m_MappedInts.erase(key); }

void CValueData::RemoveAllMappedInts(long key) {
  // Read before the clear, which also removes the unmapped entry that the value may come from.
  const int value = GetMappedInt(key);
  m_MappedInts.clear();
  if (key != 0) m_MappedInts[key] = value;
}

CValueData::ForeignKeyList* CValueData::GetMappedForeignKeys(long key) {
  auto it = m_ForeignKeys.find(key);
  if (it != m_ForeignKeys.end()) return &it->second;
  if (key == kUnmappedKey) return nullptr;
  return GetUnmappedForeignKeys();
}

void CValueData::AddMappedForeignKey(long key, long foreignKey) { m_ForeignKeys[key].push_back(foreignKey); }

// Removes the first match only, so a duplicate stays. A list that becomes empty keeps its place in
// the map, and key then reads as empty instead of falling back to the unmapped list;
// RemoveForeignKeyMap brings the fallback back.
void CValueData::RemoveMappedForeignKey(long key, long foreignKey) {
  auto it = m_ForeignKeys.find(key);
  if (it == m_ForeignKeys.end()) return;
  auto pos = std::find(it->second.begin(), it->second.end(), foreignKey);
  if (pos != it->second.end()) it->second.erase(pos);
}

void CValueData::RemoveMapKey(long key) {
  RemoveIntMap(key);
  RemoveForeignKeyMap(key);
}

void CValueData::ToString(std::wstring& out) { ToString(GetInt(), out); }

void CValueData::ToString(int value, std::wstring& out) {
  CValue* definition = gCurrentDefinitions ? gCurrentDefinitions->GetByKey(GetValueKey()) : nullptr;
  if (!definition) {
    AppendInt(out, value);
    return;
  }
  const ValueFormat format = definition->GetFormat();
  if (format == VF_Plain && definition->GetMinValue() == 0 && definition->GetMaxValue() == 1) {
    out += value != 0 ? TRANSLATOR::_On : TRANSLATOR::_Off;
    return;
  }
  // An index outside the entries is not an error: it falls through and is shown as a number.
  if (format == VF_List && value >= 0 && value < definition->GetEnumEntriesCount()) {
    out += L'\'';
    out += definition->GetEnumEntry(value);
    out += L'\'';
    return;
  }
  // The plus sign depends on the range, not the format: with minimum -100 and VF_Percent, 25 shows
  // as "+25%".
  if (definition->GetMinValue() < 0 && value > 0) out += L'+';
  AppendInt(out, value);
  if (format == VF_Percent || format == VF_SignedPercent) out += L'%';
}

// Two calls within the same second return the same number.
long CValueData::GetUniqueMapKey() { return static_cast<long>(GetMillisecs() / 1000); }

// -------------------------------------------------------------------- CValue

CValue::CValue() : CValue(0, 0, 0, 0, 0) {}

CValue::CValue(int minValue, int maxValue, int defaultValue, int step, int maxRealValue)
    : CValueData(0, defaultValue),
      m_MinValue(minValue),
      m_MaxValue(maxValue),
      m_ValueStep(step),
      m_MaxRealValue(maxRealValue),
      m_DefaultValue(defaultValue),
      m_Format(VF_Plain),
      m_ValueLevel(-1),
      m_ValueParentKey(-1),
      m_ValueGrandParentKey(-1),
      m_ValueBehaviour(0),
      m_Mapped(false),
      m_ValuePtr(nullptr) {}

CValue::CValue(long key, const wchar_t* name, const wchar_t* toolTip, const wchar_t* description, int minValue,
               int maxValue, int defaultValue, int step, int maxRealValue, ValueFormat format, int level,
               long parentKey, long grandParentKey, const wchar_t* scriptingName, bool mapped)
    : CValue(minValue, maxValue, defaultValue, step, maxRealValue) {
  // The delegated constructor sets key 0, so the real key is stored here; the value itself already
  // starts at defaultValue.
  m_ValueKey = key;
  m_Format = format;
  SetValueName(name);
  SetValueToolTip(toolTip);
  SetValueDescription(description);
  SetValueScriptingName(scriptingName);
  m_ValueLevel = level;
  m_ValueParentKey = parentKey;
  m_ValueGrandParentKey = grandParentKey;
  m_Mapped = mapped;
}

int CValue::GetInt() { return m_ValuePtr ? *m_ValuePtr : CValueData::GetInt(); }

// A bound value leaves the stored entries untouched, so GetMappedInt and the copies made from them
// do not see the change.
void CValue::SetInt(int value) {
  if (m_ValuePtr)
    *m_ValuePtr = value;
  else
    CValueData::SetInt(value);
}

void CValue::ResetDefault() { SetInt(GetDefaultValue()); }

void CValue::CopyDataFrom(CValue* other) {
  if (other && other != this) *this = *other;
}

// An including bit wins over an excluding one. With flags 0 every low kind takes part; with 0x0001
// only that kind does; with 0x100000 the kind 0x0010 is excluded and the other low kinds stay in.
// That same bit is VB_ApplyToAllHistory, so a high form also excludes its low kind. A high kind
// counts only when its own bit is set.
bool CValue::CheckValueBehaviour(int kind) const {
  const int flags = m_ValueBehaviour;
  if (flags & kind) return true;
  if (static_cast<unsigned int>(kind) <= 0xFFFF) {
    if (flags & 0xFFFF) return false;
    if (flags & (kind << 16)) return false;
    return true;
  }
  return false;
}

const wchar_t* CValue::GetEnumEntry(int index) const {
  if (index < 0 || index >= GetEnumEntriesCount()) return nullptr;
  return m_EnumEntries[static_cast<size_t>(index)].c_str();
}

// ----------------------------------------------------------- CValueConverter

int CValueConverter::GetHueValue(CValueData* data, CValue* definition, bool shifted, bool current, long mapKey) {
  const int v = current ? data->GetInt() : data->GetMappedInt(mapKey);
  // 32-bit arithmetic, wrapping as the engine's integers do.
  const uint32_t product = static_cast<uint32_t>(v) * static_cast<uint32_t>(definition->GetValueStep()) *
                           static_cast<uint32_t>(definition->GetMaxRealValue());
  // The product is made signed again before the division, so a negative v stays negative. A stored
  // 0 with shifted gives -4608, which the last step turns into 60927.
  int h = static_cast<int>(product) / 100;
  if (shifted) h -= 4608;
  if (h < 0) h += 65535;
  return h;
}

TARVELLO_NS_END
