#include "core/XMLFormatter.h"

#include "core/ProductIdentity.h"
#include "ui/Translator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <unordered_map>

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

namespace {

std::wstring WidenBytes(const std::string& bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char byte : bytes) text.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
  return text;
}

}  // namespace

bool XMLFormatter::GetTagText(std::string& out, const std::string& text, const std::string& prefix,
                              const std::string& name) {
  std::wstring found;
  if (!GetTagText(found, WidenBytes(text), WidenBytes(prefix), WidenBytes(name))) return false;
  out.clear();
  out.reserve(found.size());
  for (wchar_t c : found) out.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
  return true;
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

long XMLFormatter::StringToLong(std::wstring_view text) {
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

namespace {

constexpr size_t npos = std::wstring::npos;
// Elements a document may be searched for beyond half its tags.
constexpr size_t kSpareElements = 1024;

// The first position p of the sorted list with from <= p and p + length <=
// end; npos when there is none.
size_t FirstIn(const std::vector<size_t>& positions, size_t from, size_t end, size_t length) {
  auto it = std::lower_bound(positions.begin(), positions.end(), from);
  return it != positions.end() && *it + length <= end ? *it : npos;
}

// Every occurrence of what, which must not overlap itself ("<![CDATA[",
// "]]>", ",").
std::vector<size_t> Occurrences(const std::wstring& text, std::wstring_view what) {
  std::vector<size_t> positions;
  for (size_t at = text.find(what); at != npos; at = text.find(what, at + what.size())) positions.push_back(at);
  return positions;
}

}  // namespace

// What reading one document has cost so far, shared by every index taken
// from it.
struct XMLTagIndex::Reading {
  size_t tagsIndexed = 0;
  size_t elementsFound = 0;
  bool damaged = false;
};

// The characters an index refers to, and what is found in them on first use.
struct XMLTagIndex::Text {
  Text(const std::wstring& borrowed, std::shared_ptr<Reading> document)
      : chars(&borrowed), reading(std::move(document)) {}
  Text(std::wstring&& joined, std::shared_ptr<Reading> document)
      : owned(std::move(joined)), chars(&owned), reading(std::move(document)) {}

  void FindSections() {
    if (sectionsFound) return;
    sectionOpens = Occurrences(*chars, kCDataOpen);
    sectionCloses = Occurrences(*chars, kCDataClose);
    sectionsFound = true;
  }
  bool SectionOpensAt(size_t at, size_t end) const {
    return at + kCDataOpen.size() <= end && std::binary_search(sectionOpens.begin(), sectionOpens.end(), at);
  }

  std::wstring owned;  // a joined text
  const std::wstring* chars;
  std::shared_ptr<Reading> reading;
  bool sectionsFound = false;
  std::vector<size_t> sectionOpens, sectionCloses;
  bool commasFound = false;
  std::vector<size_t> commas;
  // Numbers by the position they start at. A number read in an element ends
  // at a character that is no digit, sign or white space ("<" of a closing
  // tag, "]" of a section's end, a comma) or at the end of the text, so where
  // it starts decides it.
  std::unordered_map<size_t, long> numbers;
  // The tags inside CDATA sections, by the section's text.
  std::map<std::pair<size_t, size_t>, std::shared_ptr<const Tags>> sectionTags;
  // Runs of adjacent CDATA sections, by where they start.
  std::unordered_map<size_t, std::shared_ptr<Chain>> chains;
};

// The tags of text[begin, end), searched as if that were the whole text.
// Besides the document order they are kept sorted by name (by its hash
// first, the name itself deciding between equal hashes) and, for each name,
// by position, so that a name's opening or closing tags are one run.
struct XMLTagIndex::Tags {
  struct Entry {
    size_t hash;
    Tag tag;
  };
  using Run = std::pair<const Entry*, const Entry*>;

  Tags(const std::wstring& text, size_t begin, size_t end, Reading& reading) {
    const std::wstring_view chars(text.data(), end);
    bool sectionsEnded = false;  // after an unterminated CDATA section nothing is hidden
    for (size_t at = chars.find(L'<', begin); at != npos;) {
      if (!sectionsEnded && chars.compare(at, kCDataOpen.size(), kCDataOpen) == 0) {
        const size_t close = chars.find(kCDataClose, at + kCDataOpen.size());
        if (close != npos) {
          at = chars.find(L'<', close + kCDataClose.size());
          continue;
        }
        sectionsEnded = true;
      }
      // A tag runs to the next ">"; a "<" before it starts the next candidate
      // instead (no name holds "<", so nothing is lost).
      const size_t stop = chars.find_first_of(L"<>", at + 1);
      if (stop == npos) break;
      if (chars[stop] == L'<') {
        at = stop;
        continue;
      }
      const bool closing = at + 1 < stop && chars[at + 1] == L'/';
      const size_t nameStart = at + (closing ? 2 : 1);
      all.push_back({at, stop + 1, closing, chars.substr(nameStart, stop - nameStart)});
      at = chars.find(L'<', stop + 1);
    }
    reading.tagsIndexed += all.size();
    byName.reserve(all.size());
    for (const Tag& tag : all) byName.push_back({std::hash<std::wstring_view>()(tag.name), tag});
    std::sort(byName.begin(), byName.end(), [](const Entry& a, const Entry& b) {
      if (a.hash != b.hash) return a.hash < b.hash;
      if (a.tag.closing != b.tag.closing) return b.tag.closing;
      if (a.tag.name != b.tag.name) return a.tag.name < b.tag.name;
      return a.tag.position < b.tag.position;
    });
    hashes.reserve(byName.size());
    for (const Entry& entry : byName) hashes.push_back(entry.hash);
  }

  // The opening or closing tags of a name, in document order.
  Run Find(std::wstring_view fullName, bool closing) const {
    const size_t hash = std::hash<std::wstring_view>()(fullName);
    const auto [low, high] = std::equal_range(hashes.begin(), hashes.end(), hash);
    const Entry* first = byName.data() + (low - hashes.begin());
    const Entry* last = byName.data() + (high - hashes.begin());
    if (first == last) return {first, first};
    if (last - first > 1 || first->tag.closing != closing || first->tag.name != fullName) {
      // Names of one hash: sorted by kind, then name.
      first = std::partition_point(first, last, [&](const Entry& e) {
        return e.tag.closing != closing ? closing : e.tag.name < fullName;
      });
      last = std::partition_point(first, last,
                                  [&](const Entry& e) { return e.tag.closing == closing && e.tag.name == fullName; });
    }
    return {first, last};
  }

  // The position of the run's first tag with from <= position < end; npos.
  static size_t First(Run run, size_t from, size_t end) {
    const Entry* it =
        std::partition_point(run.first, run.second, [from](const Entry& e) { return e.tag.position < from; });
    return it != run.second && it->tag.position < end ? it->tag.position : npos;
  }

  std::vector<Tag> all;
  std::vector<Entry> byName;
  std::vector<size_t> hashes;  // of byName, for searching
};

// The CDATA sections that follow one another from a position on, searched
// to their end: complete unless one of them is never closed.
struct XMLTagIndex::Chain {
  std::vector<std::pair<size_t, size_t>> sections;  // their texts
  size_t end = 0;                                   // after the last one
  bool complete = true;
  std::shared_ptr<Text> joined;  // their texts joined, once needed
};

XMLTagIndex::XMLTagIndex(const std::wstring& text)
    : m_Text(std::make_shared<Text>(text, std::make_shared<Reading>())), m_Begin(0), m_End(text.size()) {
  TagsOfText();
}

XMLTagIndex::XMLTagIndex(std::shared_ptr<Text> text, size_t begin, size_t end, std::shared_ptr<const Tags> tags)
    : m_Text(std::move(text)), m_Begin(begin), m_End(end), m_Tags(std::move(tags)) {}

XMLTagIndex::~XMLTagIndex() = default;
XMLTagIndex::XMLTagIndex(const XMLTagIndex&) = default;
XMLTagIndex& XMLTagIndex::operator=(const XMLTagIndex&) = default;

const XMLTagIndex::Tags& XMLTagIndex::TagsOfText() const {
  if (!m_Tags) {
    std::shared_ptr<const Tags>& tags = m_Text->sectionTags[{m_Begin, m_End}];
    if (!tags) tags = std::make_shared<const Tags>(*m_Text->chars, m_Begin, m_End, *m_Text->reading);
    m_Tags = tags;
  }
  return *m_Tags;
}

const std::vector<XMLTagIndex::Tag>& XMLTagIndex::GetTags() const { return TagsOfText().all; }

std::wstring XMLTagIndex::GetText() const { return m_Text->chars->substr(m_Begin, m_End - m_Begin); }

bool XMLTagIndex::IsDamaged() const { return m_Text->reading->damaged; }

size_t XMLTagIndex::FindClosing(std::wstring_view fullName, size_t from) const {
  return Tags::First(TagsOfText().Find(fullName, true), std::max(from, m_Begin), m_End);
}

std::optional<XMLTagIndex> XMLTagIndex::Found(size_t begin, size_t end, std::shared_ptr<const Tags> tags) const {
  Reading& reading = *m_Text->reading;
  if (++reading.elementsFound > reading.tagsIndexed / 2 + kSpareElements) reading.damaged = true;
  if (reading.damaged) return std::nullopt;
  return XMLTagIndex(m_Text, begin, std::max(begin, end), std::move(tags));
}

std::optional<XMLTagIndex> XMLTagIndex::GetElement(const std::wstring& prefix, const std::wstring& name) const {
  Text& text = *m_Text;
  if (text.reading->damaged) return std::nullopt;
  std::wstring fullName;
  XMLFormatter::NodeFullName(fullName, prefix, name);
  const Tags& tags = TagsOfText();
  const size_t opening = Tags::First(tags.Find(fullName, false), m_Begin, m_End);
  if (opening == npos) return std::nullopt;
  const Tags::Run closings = tags.Find(fullName, true);
  const size_t start = opening + fullName.size() + 2;
  text.FindSections();

  if (text.SectionOpensAt(start, m_End)) {
    // One or more adjacent CDATA sections: their texts joined; the element
    // ends at the first closing tag after them. Sections that reach past
    // this text, or a closing tag past it, leave the element as it stands
    // below (no closing tag can start inside a section's "<![CDATA[").
    std::shared_ptr<Chain>& chain = text.chains[start];
    if (!chain) {
      chain = std::make_shared<Chain>();
      size_t pos = start;
      while (text.SectionOpensAt(pos, text.chars->size())) {
        const size_t close =
            FirstIn(text.sectionCloses, pos + kCDataOpen.size(), text.chars->size(), kCDataClose.size());
        if (close == npos) {
          chain->complete = false;
          break;
        }
        chain->sections.emplace_back(pos + kCDataOpen.size(), close);
        pos = close + kCDataClose.size();
      }
      chain->end = pos;
    }
    if (chain->complete && chain->end <= m_End && Tags::First(closings, chain->end, m_End) != npos) {
      if (chain->sections.size() == 1) return Found(chain->sections[0].first, chain->sections[0].second, nullptr);
      if (!chain->joined) {
        std::wstring joined;
        for (const auto& [begin, end] : chain->sections) joined.append(*text.chars, begin, end - begin);
        chain->joined = std::make_shared<Text>(std::move(joined), text.reading);
      }
      return XMLTagIndex(chain->joined, 0, 0, nullptr).Found(0, chain->joined->chars->size(), nullptr);
    }
  }

  const size_t close = Tags::First(closings, m_Begin, m_End);
  if (close == npos || close < start) return std::nullopt;
  // A CDATA wrapper inside the element's text is removed (UpwrapCDATA).
  const size_t open = FirstIn(text.sectionOpens, start, close, kCDataOpen.size());
  const size_t end = FirstIn(text.sectionCloses, start, close, kCDataClose.size());
  if (open != npos && end != npos && open < end) return Found(open + kCDataOpen.size(), end, nullptr);
  return Found(start, close, m_Tags);
}

bool XMLTagIndex::GetTagText(std::wstring& out, const std::wstring& prefix, const std::wstring& name) const {
  std::optional<XMLTagIndex> element = GetElement(prefix, name);
  if (!element) return false;
  out = element->GetText();
  return true;
}

long XMLTagIndex::NumberAt(size_t at, size_t end) const {
  const std::wstring_view text = std::wstring_view(*m_Text->chars).substr(at, end - at);
  // A number that ends within a few characters is read at once; a longer
  // run of digits or white space only once for its position.
  constexpr size_t kShort = 32;
  if (text.size() <= kShort || text.substr(0, kShort).find_first_not_of(L"0123456789+- \t\n\v\f\r") != npos)
    return XMLFormatter::StringToLong(text);
  auto [it, added] = m_Text->numbers.try_emplace(at, 0);
  if (added) it->second = XMLFormatter::StringToLong(text);
  return it->second;
}

long XMLTagIndex::ToLong() const { return NumberAt(m_Begin, m_End); }

bool XMLTagIndex::ToLongPair(long& first, long& second) const {
  Text& text = *m_Text;
  if (!text.commasFound) {
    text.commas = Occurrences(*text.chars, L",");
    text.commasFound = true;
  }
  const size_t comma = FirstIn(text.commas, m_Begin, m_End, 1);
  if (comma == npos) return false;
  first = NumberAt(m_Begin, comma);
  second = NumberAt(comma + 1, m_End);
  return true;
}

TARVELLO_NS_END
