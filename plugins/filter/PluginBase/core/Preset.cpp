#include "core/Preset.h"

#include "core/ApplicationSettings.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

namespace {
const std::wstring kPrefix = L"zps";
}  // namespace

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
  if (!ReadValues(document, definitions)) return false;
  std::wstring id;
  document.GetTagText(id, kPrefix, L"ID");
  document.GetTagText(m_Name, kPrefix, L"Name");
  document.GetTagText(m_GroupName, kPrefix, L"Group");
  document.GetTagText(m_Description, kPrefix, L"Description");
  SetId(XMLFormatter::StringToLong(id));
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
