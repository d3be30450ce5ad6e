// XMLFormatter: the text writer and tag reader of the settings documents
// (presets, last-used values, the descriptor's settings text, preferences).
// Documents are RDF/XML built by concatenation with CR LF line ends, free
// texts in CDATA sections, and read back by searching for tags; there is no
// general XML parser.
#pragma once

#include <string>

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

  // The first occurrence of pattern at or after from that does not lie
  // inside a CDATA section, so tag searches never find the tag texts of a
  // free text; npos when there is none.
  static size_t FindOutsideCDATA(const std::wstring& text, const std::wstring& pattern, size_t from);

  // A decimal number read as wcstol reads it: leading white space and a sign
  // allowed, reading stops at the first other character, no digits give 0,
  // out-of-range numbers saturate.
  static long StringToLong(const std::wstring& text);
};

TARVELLO_NS_END
