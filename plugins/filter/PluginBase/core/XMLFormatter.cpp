#include "core/XMLFormatter.h"

#include "core/ProductIdentity.h"
#include "ui/Translator.h"

#include <algorithm>
#include <climits>

TARVELLO_NS_BEGIN

std::wstring XMLFormatter::RdfPrefix = L"rdf";
std::wstring XMLFormatter::RdfUri = L"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
std::wstring XMLFormatter::RdfSeq = L"Seq";
std::wstring XMLFormatter::RdfLi = L"li";
std::wstring XMLFormatter::RdfNode = L"RDF";
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
// The portrait build takes the element name from its text table.
std::wstring XMLFormatter::RdfDocument = TRANSLATOR::_Document;
#else
std::wstring XMLFormatter::RdfDocument = L"Document";
#endif

const wchar_t* const XMLFormatter::LineEnd = L"\r\n";

namespace {
const std::wstring kCDataOpen = L"<![CDATA[";
const std::wstring kCDataClose = L"]]>";
}  // namespace

void XMLFormatter::IntToString(std::wstring& out, int value) { out += std::to_wstring(value); }

void XMLFormatter::NodeFullName(std::wstring& out, const std::wstring& prefix, const std::wstring& name) {
  if (!prefix.empty()) {
    out += prefix;
    out += L':';
  }
  out += name;
}

void XMLFormatter::OpenRDF(std::wstring& out) {
  out += L'<';
  NodeFullName(out, RdfPrefix, RdfNode);
  out += L" xmlns:";
  out += RdfPrefix;
  out += L"=\"";
  out += RdfUri;
  out += L"\">";
  out += LineEnd;
}

void XMLFormatter::OpenRDFDocument(std::wstring& out, const std::wstring& prefix, const std::wstring& uri) {
  out += L'<';
  NodeFullName(out, RdfPrefix, RdfDocument);
  out += L' ';
  out += RdfPrefix;
  out += L":about=\"\" xmlns:";
  out += prefix;
  out += L"=\"";
  out += uri;
  out += L"\">";
  out += LineEnd;
}

void XMLFormatter::Node(std::wstring& out, const std::wstring& prefix, const std::wstring& name,
                        const std::wstring& text, bool cdata) {
  OpenNode(out, prefix, name);
  if (cdata) {
    out += kCDataOpen;
    size_t from = 0;
    for (size_t at; (at = text.find(kCDataClose, from)) != std::wstring::npos; from = at + 2) {
      // "]]>" becomes "]]" ending this section and ">" opening the next.
      out.append(text, from, at + 2 - from);
      out += kCDataClose;
      out += kCDataOpen;
    }
    out.append(text, from, std::wstring::npos);
    out += kCDataClose;
  } else {
    out += text;
  }
  CloseNode(out, prefix, name);
  out += LineEnd;
}

void XMLFormatter::OpenNode(std::wstring& out, const std::wstring& prefix, const std::wstring& name) {
  out += L'<';
  NodeFullName(out, prefix, name);
  out += L'>';
}

void XMLFormatter::CloseNode(std::wstring& out, const std::wstring& prefix, const std::wstring& name) {
  out += L"</";
  NodeFullName(out, prefix, name);
  out += L'>';
}

void XMLFormatter::CloseRDFDocument(std::wstring& out) { CloseNode(out, RdfPrefix, RdfDocument); }

void XMLFormatter::CloseRDF(std::wstring& out) { CloseNode(out, RdfPrefix, RdfNode); }

bool XMLFormatter::GetTagText(std::wstring& out, const std::wstring& text, const std::wstring& prefix,
                              const std::wstring& name) {
  return XMLTagIndex(text).GetTagText(out, prefix, name);
}

void XMLFormatter::UpwrapCDATA(std::wstring& out, const std::wstring& text) {
  const size_t open = text.find(kCDataOpen);
  const size_t close = text.find(kCDataClose);
  if (open != std::wstring::npos && close != std::wstring::npos && open < close) {
    const size_t begin = open + kCDataOpen.size();
    out = close >= begin ? text.substr(begin, close - begin) : std::wstring();
  } else {
    out = text;
  }
}

long XMLFormatter::StringToLong(const std::wstring& text) {
  size_t i = 0;
  auto isSpace = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  unsigned long magnitude = 0;
  bool overflow = false;
  const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const unsigned long digit = static_cast<unsigned long>(text[i] - L'0');
    if (overflow || magnitude > (limit - digit) / 10) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
}

// -------------------------------------------------------------- XMLTagIndex

XMLTagIndex::XMLTagIndex(const std::wstring& text) : m_Text(text) {
  bool sectionsEnded = false;  // after an unterminated CDATA section nothing is hidden
  for (size_t at = text.find(L'<'); at != std::wstring::npos; at = text.find(L'<', at + 1)) {
    if (!sectionsEnded && text.compare(at, kCDataOpen.size(), kCDataOpen) == 0) {
      const size_t close = text.find(kCDataClose, at + kCDataOpen.size());
      if (close != std::wstring::npos) {
        at = close + kCDataClose.size() - 1;
        continue;
      }
      sectionsEnded = true;
    }
    const size_t end = text.find(L'>', at + 1);
    if (end == std::wstring::npos) break;
    const bool closing = at + 1 < end && text[at + 1] == L'/';
    const size_t nameStart = at + (closing ? 2 : 1);
    Tag tag{at, end + 1, closing, text.substr(nameStart, end - nameStart)};
    (closing ? m_Closing : m_Opening)[tag.name].push_back(at);
    m_Tags.push_back(std::move(tag));
  }
}

size_t XMLTagIndex::FindClosing(const std::wstring& fullName, size_t from) const {
  auto it = m_Closing.find(fullName);
  if (it == m_Closing.end()) return std::wstring::npos;
  auto pos = std::lower_bound(it->second.begin(), it->second.end(), from);
  return pos == it->second.end() ? std::wstring::npos : *pos;
}

bool XMLTagIndex::GetTagText(std::wstring& out, const std::wstring& prefix, const std::wstring& name) const {
  std::wstring fullName;
  XMLFormatter::NodeFullName(fullName, prefix, name);
  auto opening = m_Opening.find(fullName);
  if (opening == m_Opening.end()) return false;
  const size_t start = opening->second.front() + fullName.size() + 2;
  const std::wstring& text = m_Text;

  if (text.compare(start, kCDataOpen.size(), kCDataOpen) == 0) {
    // One or more adjacent CDATA sections: join them; the element ends at
    // the first closing tag after them.
    std::wstring joined;
    size_t pos = start;
    bool complete = true;
    while (text.compare(pos, kCDataOpen.size(), kCDataOpen) == 0) {
      const size_t end = text.find(kCDataClose, pos + kCDataOpen.size());
      if (end == std::wstring::npos) {
        complete = false;
        break;
      }
      joined.append(text, pos + kCDataOpen.size(), end - pos - kCDataOpen.size());
      pos = end + kCDataClose.size();
    }
    if (complete && FindClosing(fullName, pos) != std::wstring::npos) {
      out = std::move(joined);
      return true;
    }
  }

  const size_t close = FindClosing(fullName, 0);
  if (close == std::wstring::npos || close < start) return false;
  XMLFormatter::UpwrapCDATA(out, text.substr(start, close - start));
  return true;
}

TARVELLO_NS_END
