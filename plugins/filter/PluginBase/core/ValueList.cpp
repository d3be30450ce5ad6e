/*
 * Writes lists of values as XML and reads them back, one CValueSerializer per value. Reading is
 * driven by the definitions: each looks itself up in a shared XMLTagIndex, so unknown keys in the
 * text are ignored. A damaged document undoes everything the read changed.
 */
#include "core/ValueList.h"

#include "core/Clock.h"
#include "core/ValueSerializer.h"
#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

long CValueDataList::LastGeneratedId = 0;

bool CValueDataList::ToXML(std::wstring& out, CValueList* definitions, int kind) {
  for (CValueData& value : m_Values) {
    // Kind 0 writes everything; otherwise a value without a definition is still written, since
    // nothing excludes it.
    if (kind != 0) {
      CValue* definition = definitions ? definitions->GetByKey(value.GetValueKey()) : nullptr;
      if (definition && !definition->CheckValueBehaviour(kind)) continue;
    }
    CValueSerializer(&value, nullptr).ToXML(out);
  }
  return true;
}

bool CValueDataList::FromXML(std::wstring& text, CValueList* definitions) {
  return ReadValues(XMLTagIndex(text), definitions);
}

bool CValueDataList::ReadValues(const XMLTagIndex& document, CValueList* definitions) {
  if (!definitions) return false;
  // Values are appended to those already present, so this count marks where a rollback must cut.
  const size_t before = m_Values.size();
  bool found = false;
  for (CValue& definition : definitions->GetValues()) {
    // Copies only the CValueData part of the definition, giving the new value its key and starting
    // entries.
    CValueData value(definition);
    if (CValueSerializer(&value, &definition).FromXML(document)) {
      m_Values.push_back(value);
      found = true;
    }
  }
  if (document.IsDamaged()) {
    // Made to be slow to read: it holds nothing.
    m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(before), m_Values.end());
    return false;
  }
  return found;
}

long CValueDataList::GenerateUniqueId() {
  // The clock only seeds the counter: a seed of 1000 gives 1001, then 1002, even within one
  // second.
  if (LastGeneratedId == 0) LastGeneratedId = static_cast<long>(GetMillisecs() / 1000);
  return ++LastGeneratedId;
}

bool CValueList::ToXML(std::wstring& out) {
  for (CValue& value : m_Values) CValueSerializer(&value, nullptr).ToXML(out);
  return true;
}

bool CValueList::FromXML(std::wstring& text) {
  const XMLTagIndex document(text);
  // Values are read in place, each serving as its own definition, so a full copy is needed to undo
  // a damaged read.
  const std::vector<CValue> before = m_Values;
  bool found = false;
  for (CValue& value : m_Values)
    if (CValueSerializer(&value, &value).FromXML(document)) found = true;
  if (document.IsDamaged()) {
    // Made to be slow to read: it holds nothing, and the values stay.
    m_Values = before;
    return false;
  }
  return found;
}

TARVELLO_NS_END
