// XMLFormatter: the text writer and tag reader of the settings documents
// (presets, last-used values, the descriptor's settings text, preferences).
// Documents are RDF/XML built by concatenation with CR LF line ends, free
// texts in CDATA sections, and read back by searching for tags; there is no
// general XML parser.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class XMLFormatter {
 public:
  static std::wstring RdfPrefix;    // "rdf"
  static std::wstring RdfUri;       // the RDF syntax namespace name
  static std::wstring RdfSeq;       // "Seq"
  static std::wstring RdfLi;        // "li"
  static std::wstring RdfNode;      // "RDF"
  static std::wstring RdfDocument;  // "Document" (a build may rename it at load)

  static const wchar_t* const LineEnd;  // CR LF

  // Each writer appends to out.
  static void IntToString(std::wstring& out, int value);
  // prefix ":" name, or name alone when prefix is empty.
  static void NodeFullName(std::wstring& out, const std::wstring& prefix, const std::wstring& name);
  // <rdf:RDF xmlns:rdf="..."> CR LF
  static void OpenRDF(std::wstring& out);
  // <rdf:Document rdf:about="" xmlns:prefix="uri"> CR LF
  static void OpenRDFDocument(std::wstring& out, const std::wstring& prefix, const std::wstring& uri);
  // <full>text</full> CR LF, the text in a CDATA section when cdata is true.
  // A "]]>" inside the text is split across two sections so the document
  // stays well formed; the reader joins them again.
  static void Node(std::wstring& out, const std::wstring& prefix, const std::wstring& name,
                   const std::wstring& text, bool cdata);
  static void OpenNode(std::wstring& out, const std::wstring& prefix, const std::wstring& name);
  static void CloseNode(std::wstring& out, const std::wstring& prefix, const std::wstring& name);
  static void CloseRDFDocument(std::wstring& out);
  static void CloseRDF(std::wstring& out);

  // The text of the first element prefix:name (no attributes), a CDATA
  // wrapper removed; false, with out unchanged, when it is not found. When
  // the element's text starts with CDATA sections, the closing tag is looked
  // for after them, so a free text holding tag texts reads back whole; tags
  // inside CDATA sections are never taken for elements.
  static bool GetTagText(std::wstring& out, const std::wstring& text, const std::wstring& prefix,
                         const std::wstring& name);
  // The same over 8-bit text, the form in which the filters hand their
  // settings document to the host (one byte per character, the console's
  // form): each byte is read as one character, as the filters read their
  // descriptor, and the text found is given back one byte per character.
  static bool GetTagText(std::string& out, const std::string& text, const std::string& prefix,
                         const std::string& name);
  // out := text, or the characters between the first "<![CDATA[" and the
  // first "]]>" when the former comes first.
  static void UpwrapCDATA(std::wstring& out, const std::wstring& text);


  // A decimal number read as wcstol reads it: leading white space and a sign
  // allowed, reading stops at the first other character, no digits give 0,
  // out-of-range numbers saturate.
  static long StringToLong(std::wstring_view text);
};

// The tags of one document, found in one pass: every "<name>" and "</name>"
// outside CDATA sections (free texts), in document order and by name. Tag
// searches over a document that is read many times (a preset with all its
// values) use one index instead of scanning the text for every value. The
// index refers to the text, which must outlive it.
//
// An element found in the index is an index itself, over the element's
// text: a part of the same text that shares the document's tags, or the
// inside of a CDATA section (indexed once, when first searched), or, for
// several adjacent sections, their joined text. Nothing is copied or
// searched twice, and the results are those of searching each element's
// text on its own.
//
// A document a writer made finds each of its elements about once. One whose
// value blocks overlap, so that every value reads the same items again, can
// make reading take as long as the document's length times its number of
// values: once more elements were found than the document has (half its
// tags, and some to spare), it counts as damaged and nothing more is found
// in it. Readers then treat it as holding nothing.
class XMLTagIndex {
 public:
  struct Tag {
    size_t position;         // of the "<"
    size_t end;              // after the ">"
    bool closing;            // "</name>"
    std::wstring_view name;  // in the indexed text
  };

  explicit XMLTagIndex(const std::wstring& text);
  ~XMLTagIndex();
  XMLTagIndex(const XMLTagIndex&);
  XMLTagIndex& operator=(const XMLTagIndex&);

  // As XMLFormatter::GetTagText over the indexed text.
  bool GetTagText(std::wstring& out, const std::wstring& prefix, const std::wstring& name) const;
  // The text GetTagText would give, as an index of its own; none when the
  // element is not found.
  std::optional<XMLTagIndex> GetElement(const std::wstring& prefix, const std::wstring& name) const;
  // The indexed text.
  std::wstring GetText() const;
  // The text as a decimal number (XMLFormatter::StringToLong).
  long ToLong() const;
  // The numbers before and after the text's first comma, each read as
  // StringToLong reads it; false when the text holds no comma.
  bool ToLongPair(long& first, long& second) const;
  // Whether the document was searched more than any document of its size
  // needs (see above); shared by every index taken from it.
  bool IsDamaged() const;

  // Position of the first closing tag of fullName at or after from; npos.
  size_t FindClosing(std::wstring_view fullName, size_t from) const;
  // Every tag of the text this index was built on, in document order.
  const std::vector<Tag>& GetTags() const;

 private:
  struct Reading;
  struct Text;
  struct Tags;
  struct Chain;
  XMLTagIndex(std::shared_ptr<Text> text, size_t begin, size_t end, std::shared_ptr<const Tags> tags);

  const Tags& TagsOfText() const;
  std::optional<XMLTagIndex> Found(size_t begin, size_t end, std::shared_ptr<const Tags> tags) const;
  long NumberAt(size_t at, size_t end) const;

  std::shared_ptr<Text> m_Text;
  size_t m_Begin = 0, m_End = 0;  // the indexed part of the text
  // Built on first use for the inside of a CDATA section or a joined text.
  mutable std::shared_ptr<const Tags> m_Tags;
};

TARVELLO_NS_END
