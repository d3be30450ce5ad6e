#include <gtest/gtest.h>

#include <climits>

#include "core/XMLFormatter.h"

TARVELLO_USING_NS

namespace {

TEST(XMLFormatterTest, WritersProduceTheFixedLines) {
  std::wstring out;
  XMLFormatter::OpenRDF(out);
  XMLFormatter::OpenRDFDocument(out, L"zps", L"http://example/LV/2.0/filter/");
  XMLFormatter::Node(out, L"zps", L"ID", L"-12", false);
  XMLFormatter::Node(out, L"zps", L"Name", L"Night", true);
  XMLFormatter::Node(out, L"zps", L"Description", L"", true);
  XMLFormatter::OpenNode(out, L"", L"plain");
  XMLFormatter::CloseNode(out, L"", L"plain");
  XMLFormatter::CloseRDFDocument(out);
  XMLFormatter::CloseRDF(out);
  EXPECT_EQ(out,
            L"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
            L"<rdf:Document rdf:about=\"\" xmlns:zps=\"http://example/LV/2.0/filter/\">\r\n"
            L"<zps:ID>-12</zps:ID>\r\n"
            L"<zps:Name><![CDATA[Night]]></zps:Name>\r\n"
            L"<zps:Description><![CDATA[]]></zps:Description>\r\n"
            L"<plain></plain>"
            L"</rdf:Document></rdf:RDF>");
}

TEST(XMLFormatterTest, FreeTextsSurviveAnyTagOrCDataText) {
  const wchar_t* texts[] = {
      L"plain", L"", L"]]>", L"a]]>b", L"]]>]]>", L"]]]>", L"]", L"]]", L"x]]",
      L"</zps:Name>", L"a</zps:Name>b<zps:Name>c", L"<![CDATA[", L"<![CDATA[x]]>", L"<zps:VM_1>\r\n</zps:VM_1>",
      L"Ü ünïcode 𝄞"};
  for (const wchar_t* text : texts) {
    std::wstring doc = L"<zps:Other>1</zps:Other>\r\n";
    XMLFormatter::Node(doc, L"zps", L"Name", text, true);
    XMLFormatter::Node(doc, L"zps", L"Group", L"g", true);
    std::wstring name = L"unchanged", group;
    ASSERT_TRUE(XMLFormatter::GetTagText(name, doc, L"zps", L"Name")) << doc;
    EXPECT_EQ(name, text);
    ASSERT_TRUE(XMLFormatter::GetTagText(group, doc, L"zps", L"Group"));
    EXPECT_EQ(group, L"g");
  }
}

TEST(XMLFormatterTest, OrdinaryTextKeepsTheSingleSectionLayout) {
  std::wstring doc;
  XMLFormatter::Node(doc, L"zps", L"Name", L"a]b>c", true);
  EXPECT_EQ(doc, L"<zps:Name><![CDATA[a]b>c]]></zps:Name>\r\n");
  doc.clear();
  XMLFormatter::Node(doc, L"zps", L"Name", L"a]]>b", true);
  EXPECT_EQ(doc, L"<zps:Name><![CDATA[a]]]]><![CDATA[>b]]></zps:Name>\r\n");
}

TEST(XMLFormatterTest, TagSearchCases) {
  struct Case {
    const wchar_t* text;
    bool found;
    const wchar_t* out;
  } cases[] = {
      {L"<zps:A>x</zps:A>", true, L"x"},
      {L"<zps:A><![CDATA[x]]></zps:A>", true, L"x"},
      {L"<zps:A> <![CDATA[x]]> </zps:A>", true, L"x"},
      {L"<zps:A></zps:A>", true, L""},
      {L"<zps:A>first</zps:A><zps:A>second</zps:A>", true, L"first"},
      {L"<zps:A attr=\"1\">x</zps:A>", false, L"unchanged"},
      {L"</zps:A><zps:A>x", false, L"unchanged"},
      {L"<zps:A>x", false, L"unchanged"},
      {L"<zps:AB>x</zps:AB>", false, L"unchanged"},
      {L"", false, L"unchanged"},
      {L"<zps:G><![CDATA[<zps:A>x</zps:A>]]></zps:G><zps:A>y</zps:A>", true, L"y"},
      {L"<zps:G><![CDATA[<zps:A>x</zps:A>]]></zps:G>", false, L"unchanged"},
  };
  for (const Case& c : cases) {
    std::wstring out = L"unchanged";
    EXPECT_EQ(XMLFormatter::GetTagText(out, c.text, L"zps", L"A"), c.found) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(XMLFormatterTest, UpwrapCDATA) {
  struct Case {
    const wchar_t* text;
    const wchar_t* out;
  } cases[] = {
      {L"<![CDATA[abc]]>", L"abc"},
      {L"x<![CDATA[abc]]>y", L"abc"},
      {L"]]><![CDATA[abc", L"]]><![CDATA[abc"},
      {L"plain", L"plain"},
      {L"<![CDATA[open", L"<![CDATA[open"},
  };
  for (const Case& c : cases) {
    std::wstring out;
    XMLFormatter::UpwrapCDATA(out, c.text);
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(XMLFormatterTest, TagIndexSkipsFreeTexts) {
  const std::wstring text = L"<a><![CDATA[<b>]]></a><b><x<c></b><![CDATA[open <b>";
  const XMLTagIndex index(text);
  std::vector<std::wstring> names;
  for (const XMLTagIndex::Tag& tag : index.GetTags()) names.push_back((tag.closing ? L"/" : L"") + tag.name);
  // "<x<c>" is the candidate "x<c" and, from its second "<", the tag "c";
  // after an unterminated section nothing is hidden.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"/a", L"b", L"x<c", L"c", L"/b", L"![CDATA[open <b", L"b"}));
  EXPECT_EQ(index.FindClosing(L"b", 0), 30u);
  EXPECT_EQ(index.FindClosing(L"b", 31), std::wstring::npos);
  EXPECT_EQ(index.FindClosing(L"a", 0), 18u);
}

TEST(XMLFormatterTest, StringToLongReadsLikeWcstol) {
  struct Case {
    const wchar_t* text;
    long value;
  } cases[] = {
      {L"42", 42},       {L"  -5", -5},  {L"\t+7x", 7},      {L"abc", 0},
      {L"", 0},          {L"- 3", 0},    {L"12,34", 12},     {L"-1937012307", -1937012307},
      {L"99999999999999999999", LONG_MAX}, {L"-99999999999999999999", LONG_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLFormatter::StringToLong(c.text), c.value) << c.text;
}

}  // namespace
