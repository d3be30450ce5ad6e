/*
 * Turns the preference list into its document and back. Writing puts the preset location first,
 * then this list's own values, then blocks kept from the previous document; reading takes the
 * values, then the location. In both directions an empty location stands for the settings folder,
 * which is asked from the application each time.
 */
#include "core/Preferences.h"

#include <set>

#include "core/ApplicationSettings.h"
#include "core/ProductIdentity.h"
#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

namespace {

const std::wstring kPrefix = L"zps";
const std::wstring kLocation = L"PresetLocation";

// Appends the value blocks "<zps:VM_k>...</zps:VM_k>" and their line end of
// document whose keys are not in known, each once, as they stand.
void AppendForeignBlocks(std::wstring& out, const std::wstring& document, std::set<int> known) {
  const XMLTagIndex index(document);
  const std::wstring block = L"zps:VM_";
  size_t from = 0;
  for (const XMLTagIndex::Tag& tag : index.GetTags()) {
    // Tags that start before from lie inside a block already handled, so a nested VM_ element is
    // not taken on its own.
    if (tag.closing || tag.position < from || tag.name.compare(0, block.size(), block) != 0) continue;
    const std::wstring digits(tag.name.substr(block.size()));
    if (digits.empty() || digits.find_first_not_of(L"-0123456789") != std::wstring::npos) continue;
    const size_t close = index.FindClosing(tag.name, tag.end);
    if (close == std::wstring::npos) continue;
    // The 3 covers the two characters before the name and the one after it: for zps:VM_12 the
    // closing tag is 9 + 3 = 12 characters long.
    size_t end = close + tag.name.size() + 3;
    if (document.compare(end, 2, XMLFormatter::LineEnd) == 0) end += 2;
    // known is this call's own copy and grows here, so of two foreign blocks with one key only the
    // first is kept.
    if (known.insert(static_cast<int>(XMLFormatter::StringToLong(digits))).second) {
      out.append(document, tag.position, end - tag.position);
      if (out.compare(out.size() - 2, 2, XMLFormatter::LineEnd) != 0) out += XMLFormatter::LineEnd;
    }
    from = end;
  }
}

}  // namespace

std::wstring CPreferences::DefaultLocation() {
  std::wstring path;
  if (m_Application) m_Application->GetPreferencesPath(path);
  return path;
}

bool CPreferences::ToXML(std::wstring& out) { return ToXMLKeeping(out, std::wstring()); }

bool CPreferences::ToXMLKeeping(std::wstring& out, const std::wstring& previousDocument) {
  XMLFormatter::OpenRDF(out);
  XMLFormatter::OpenRDFDocument(out, kPrefix, GetPreferencesNamespaceURI());
  // A location equal to the default is written empty, so the document does not pin a folder path
  // that may later change.
  XMLFormatter::Node(out, kPrefix, kLocation, m_PresetsLocation == DefaultLocation() ? L"" : m_PresetsLocation,
                     true);
  CValueList::ToXML(out);
  if (!previousDocument.empty()) {
    std::set<int> known;
    for (CValue& value : m_Values) known.insert(ValueKeyToInt32(value.GetValueKey()));
    AppendForeignBlocks(out, previousDocument, known);
  }
  XMLFormatter::CloseRDFDocument(out);
  XMLFormatter::CloseRDF(out);
  return true;
}

bool CPreferences::FromXML(std::wstring& text) {
  CValueList::FromXML(text);
  XMLFormatter::GetTagText(m_PresetsLocation, text, kPrefix, kLocation);
  if (m_PresetsLocation.empty()) m_PresetsLocation = DefaultLocation();
  return true;
}

void CPreferences::Default() { m_PresetsLocation = DefaultLocation(); }

int CPreferences::GetPrefParam(long key, int fallback) {
  CValue* value = GetByKey(key);
  return value ? value->GetInt() : fallback;
}

void CPreferences::SetPrefParam(long key, int value) {
  if (CValue* preference = GetByKey(key)) preference->SetInt(value);
}

TARVELLO_NS_END
