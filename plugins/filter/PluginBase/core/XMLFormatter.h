// XMLFormatter: the text writer and tag reader of the settings documents
// (presets, last-used values, the descriptor's settings text, preferences).
// Documents are RDF/XML built by concatenation with CR LF line ends, free
// texts in CDATA sections, and read back by searching for tags; there is no
// general XML parser.
#pragma once

#include <string>
#include <unordered_map>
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
  // out := text, or the characters between the first "<![CDATA[" and the
  // first "]]>" when the former comes first.
  static void UpwrapCDATA(std::wstring& out, const std::wstring& text);


  // A decimal number read as wcstol reads it: leading white space and a sign
  // allowed, reading stops at the first other character, no digits give 0,
  // out-of-range numbers saturate.
  static long StringToLong(const std::wstring& text);
};

// The tags of one document, found in one pass: every "<name>" and "</name>"
// outside CDATA sections (free texts), in document order and by name. Tag
// searches over a document that is read many times (a preset with all its
// values) use one index instead of scanning the text for every value. The
// index refers to the text, which must outlive it.
class XMLTagIndex {
 public:
  struct Tag {
    size_t position;  // of the "<"
    size_t end;       // after the ">"
    bool closing;     // "</name>"
    std::wstring name;
  };

  explicit XMLTagIndex(const std::wstring& text);

  // As XMLFormatter::GetTagText over the indexed text.
  bool GetTagText(std::wstring& out, const std::wstring& prefix, const std::wstring& name) const;
  // Position of the first closing tag of fullName at or after from; npos.
  size_t FindClosing(const std::wstring& fullName, size_t from) const;
  const std::vector<Tag>& GetTags() const { return m_Tags; }
  const std::wstring& GetText() const { return m_Text; }

 private:
  const std::wstring& m_Text;
  std::vector<Tag> m_Tags;
  std::unordered_map<std::wstring, std::vector<size_t>> m_Opening;
  std::unordered_map<std::wstring, std::vector<size_t>> m_Closing;
};

TARVELLO_NS_END
