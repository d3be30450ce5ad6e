/*
 * Writes and reads a preset's document and decides whether a document belongs to this filter.
 * Reading adds the values first, measures ownership on just those, and only then touches
 * identifier, name, group and description, so a refused document leaves them as they were. The
 * identifier may come from the file name, so SetFileName has to precede FromXML for that to work.
 * Without definitions nothing is counted and the document is refused.
 */
#include "core/Preset.h"

#include <set>
#include <string_view>
#include <unordered_map>

#include "core/ApplicationSettings.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

namespace {
const std::wstring kPrefix = L"zps";
}  // namespace

// Indexes the definitions by key and by scripting name, then walks the document's opening tags and
// adds each distinct value once. The maps hold pointers to the definitions' values, so that list
// must not change during the walk.
tvsdk::SettingsOwnership MeasureSettingsOwnership(const XMLTagIndex& document, CValueList* definitions,
                                                  CValueDataList* read) {
  tvsdk::SettingsOwnership ownership;
  if (!definitions) return ownership;
  CValueDataList ownRead;
  if (!read) {
    std::wstring text = document.GetText();
    ownRead.FromXML(text, definitions);
    read = &ownRead;
  }
  std::unordered_map<int32_t, CValue*> byKey;
  std::unordered_map<std::wstring_view, CValue*> byScriptingName;
  for (CValue& value : definitions->GetValues()) {
    // emplace keeps the first definition when two share a key.
    byKey.emplace(ValueKeyToInt32(value.GetValueKey()), &value);
    const std::wstring_view scripting = value.GetValueScriptingName();
    if (!scripting.empty()) byScriptingName.emplace(scripting, &value);
  }
  // Each value once: a declared one by its definition (a block and an older
  // element of one key, or its scripting name, are one value), another by
  // its element's name.
  std::set<CValue*> declared;
  std::set<std::wstring_view> unknown;
  const std::wstring_view prefix = L"zps:";
  for (const XMLTagIndex::Tag& tag : document.GetTags()) {
    if (tag.closing || tag.name.substr(0, prefix.size()) != prefix) continue;
    const std::wstring_view name = tag.name.substr(prefix.size());
    if (name.empty() || tvsdk::IsSettingsHeaderElement(name)) continue;
    if (document.FindClosing(tag.name, tag.end) == std::wstring::npos) continue;  // no element
    CValue* definition = nullptr;
    int32_t key = 0;
    // A name that carries a key is looked up by key alone. If no definition has that key, it is
    // not tried as a scripting name and counts as an unknown value.
    if (tvsdk::SettingsElementKey(name, key)) {
      if (auto it = byKey.find(key); it != byKey.end()) definition = it->second;
    } else if (auto it = byScriptingName.find(name); it != byScriptingName.end()) {
      definition = it->second;
    }
    // A value of the filter's that the reader does not find (a block
    // without a readable item) is none.
    if (definition && !read->GetByKey(definition->GetValueKey())) continue;
    if (definition ? !declared.insert(definition).second : !unknown.insert(name).second) continue;
    ownership.Add(tvsdk::ClassifySettingsValue(definition != nullptr, definition ? definition->GetValueLevel() : 0));
  }
  return ownership;
}

bool IsOwnSettingsDocument(const XMLTagIndex& document, CValueList* definitions) {
  return MeasureSettingsOwnership(document, definitions).BelongsToFilter();
}

bool IsOwnSettingsDocument(const std::wstring& text, CValueList* definitions) {
  return IsOwnSettingsDocument(XMLTagIndex(text), definitions);
}

CPreset::CPreset(CApplicationSettings* application) : m_Application(application), m_Predefined(false) {}

CPreset::CPreset(CApplicationSettings* application, const wchar_t* name, const wchar_t* group,
                 const wchar_t* description, CValueDataList* values)
    : CPreset(application) {
  SetName(name);
  SetGroupName(group);
  SetDescription(description);
  if (values) FillFrom(values);
}

bool CPreset::ToXML(std::wstring& out, CValueList* definitions, int kind) {
  // An identifier value held in the list overrides the current identifier before the header is
  // written.
  if (CValueData* id = GetByKey(GetPresetIDKey())) SetId(id->GetInt());
  XMLFormatter::OpenRDF(out);
  XMLFormatter::OpenRDFDocument(out, kPrefix, GetPresetNamespaceURI());
  XMLFormatter::Node(out, kPrefix, L"ID", std::to_wstring(ValueKeyToInt32(GetId())), false);
  XMLFormatter::Node(out, kPrefix, L"Name", m_Name, true);
  XMLFormatter::Node(out, kPrefix, L"Group", m_GroupName, true);
  XMLFormatter::Node(out, kPrefix, L"Description", m_Description, true);
  const bool written = CValueDataList::ToXML(out, definitions, kind);
  XMLFormatter::CloseRDFDocument(out);
  XMLFormatter::CloseRDF(out);
  return written;
}

bool CPreset::FromXML(std::wstring& text, CValueList* definitions) {
  const XMLTagIndex document(text);
  // Marks where the new values begin: with 3 values held and 5 read, entries 3 to 7 are measured
  // and, on refusal, erased, leaving the first 3.
  const size_t before = m_Values.size();
  if (!ReadValues(document, definitions)) return false;
  CValueDataList read;
  read.GetValues().assign(m_Values.begin() + static_cast<std::ptrdiff_t>(before), m_Values.end());
  // Passing read spares a second parse of the document.
  if (!MeasureSettingsOwnership(document, definitions, &read).BelongsToFilter()) {
    m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(before), m_Values.end());
    return false;
  }
  std::wstring id;
  document.GetTagText(id, kPrefix, L"ID");
  document.GetTagText(m_Name, kPrefix, L"Name");
  document.GetTagText(m_GroupName, kPrefix, L"Group");
  document.GetTagText(m_Description, kPrefix, L"Description");
  SetId(XMLFormatter::StringToLong(id));
  // An identifier of 0 counts as absent and is replaced by one from the file name or a generated
  // one.
  if (GetId() == 0) SetId(GetCustomPresetId());
  return !m_Name.empty();
}

long CPreset::GetPresetIDKey() { return m_Application ? m_Application->GetPresetIDKey() : 0; }

long CPreset::GetCustomPresetId() {
  const std::wstring& file = m_FileName;
  if (file.size() < 4 || ToLowerAscii(file.substr(file.size() - 4)) != L".zps")
    return CValueDataList::GenerateUniqueId();
  const size_t end = file.size() - 4;
  size_t begin = end;
  while (begin > 0 && file[begin - 1] >= L'0' && file[begin - 1] <= L'9') --begin;
  if (begin == end) return CValueDataList::GenerateUniqueId();
  return XMLFormatter::StringToLong(file.substr(begin, end - begin));
}

TARVELLO_NS_END
