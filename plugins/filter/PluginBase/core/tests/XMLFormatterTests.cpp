/*
 * Pins down how the XML code writes tags, finds them again and treats CDATA sections. The first
 * tests compare written strings character by character and read them back through GetTagText, in
 * wide and in 8-bit form. Others look at XMLTagIndex itself: which tags it lists, where they stand
 * and how many there can be. ReaderAgreement runs the indexed reading and the plain one in
 * reference_reader over the same text and requires equal return values and equal outputs. No state
 * passes between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "ReferenceSettingsReader.h"
#include "core/ValueSerializer.h"
#include "core/XMLFormatter.h"

TARVELLO_USING_NS

namespace {

TEST(XMLFormatterTest, WritersProduceTheFixedLines) {
  // The calls append to one string, so their order is the order of the document. The expected text
  // also fixes where line breaks go: after Node and the two RDF openers, but not after OpenNode or
  // a closer. An empty prefix drops the colon as well.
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
    // The elements before and after Name show that a text full of tags neither hides nor ends its
    // neighbours.
    std::wstring doc = L"<zps:Other>1</zps:Other>\r\n";
    XMLFormatter::Node(doc, L"zps", L"Name", text, true);
    XMLFormatter::Node(doc, L"zps", L"Group", L"g", true);
    // Name starts with a marker because the empty text is among the cases: the read has to clear
    // it, not just leave an empty string alone.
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
  // A "]]>" in the text would end the section early, so it is cut after "]]": the first section
  // carries "a]]", the second ">b", and joining them gives the text back.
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
    // A failed search must leave the caller's string as it was, which the marker shows. An opening
    // tag with an attribute, a longer name, or a closing tag that comes only before the opening
    // one count as not found; a tag inside CDATA is passed over in favour of a later real one.
    std::wstring out = L"unchanged";
    EXPECT_EQ(XMLFormatter::GetTagText(out, c.text, L"zps", L"A"), c.found) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

// The 8-bit form reads what the filters hand the host: one byte per
// character, bytes above 127 included, split CDATA sections joined.
TEST(XMLFormatterTest, TagSearchOverEightBitText) {
  std::wstring wide;
  XMLFormatter::Node(wide, L"zps", L"Name", L"Soft ]]> skin \u00e9", true);
  std::string bytes;
  // The characters used here are below 256, so the mask loses nothing: U+00E9 becomes the single
  // byte E9, not a UTF-8 pair.
  for (wchar_t c : wide) bytes.push_back(static_cast<char>(c & 0xFF));
  std::string name = "unchanged";
  ASSERT_TRUE(XMLFormatter::GetTagText(name, bytes, "zps", "Name"));
  EXPECT_EQ(name, "Soft ]]> skin \xe9");
  // Group does not occur, so the value read just before has to survive the failed call.
  EXPECT_FALSE(XMLFormatter::GetTagText(name, bytes, "zps", "Group"));
  EXPECT_EQ(name, "Soft ]]> skin \xe9");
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
    // Only the content of the section comes out and the text around it is dropped. Without an
    // opener that is followed by a closer, the input is copied whole.
    XMLFormatter::UpwrapCDATA(out, c.text);
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(XMLFormatterTest, TagIndexSkipsFreeTexts) {
  const std::wstring text = L"<a><![CDATA[<b>]]></a><b><x<c></b><![CDATA[open <b>";
  const XMLTagIndex index(text);
  std::vector<std::wstring> names;
  for (const XMLTagIndex::Tag& tag : index.GetTags())
    names.push_back((tag.closing ? L"/" : L"") + std::wstring(tag.name));
  // In "<x<c>" only "<c>" is a tag: a name never holds "<". After an
  // unterminated section nothing is hidden.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"/a", L"b", L"c", L"/b", L"b"}));
  // Positions count from the start of the text: "</a>" begins at 18 and "</b>" at 30. A search
  // from 31 starts past the only "</b>", hence npos.
  EXPECT_EQ(index.FindClosing(L"b", 0), 30u);
  EXPECT_EQ(index.FindClosing(L"b", 31), std::wstring::npos);
  EXPECT_EQ(index.FindClosing(L"a", 0), 18u);
}

// The index holds one entry per ">" at most, whatever the text: a run of
// "<" before one ">" is one tag, not one per "<" (each holding the rest of
// the run, which made the index quadratic in the text's length).
TEST(XMLFormatterTest, TagIndexIsLinearInTheText) {
  const std::wstring texts[] = {
      std::wstring(4000, L'<') + L">",
      std::wstring(2000, L'<') + L"<zps:A>x</zps:A>" + std::wstring(2000, L'<'),
      L"<a" + std::wstring(3000, L'<') + L"b>",
  };
  for (const std::wstring& text : texts) {
    const XMLTagIndex index(text);
    // The bound is tight: the first text has 4000 openers but a single ">", so at most one tag may
    // be listed for it.
    const size_t closers = static_cast<size_t>(std::count(text.begin(), text.end(), L'>'));
    EXPECT_LE(index.GetTags().size(), closers);
    for (const XMLTagIndex::Tag& tag : index.GetTags()) EXPECT_EQ(tag.name.find(L'<'), std::wstring::npos);
  }
  // The runs of stray "<" on both sides must not hide the real element between them.
  std::wstring out;
  EXPECT_TRUE(XMLFormatter::GetTagText(out, texts[1], L"zps", L"A"));
  EXPECT_EQ(out, L"x");
}

// Documents built from the pieces a reader trips over (tags that nest and
// overlap, CDATA sections joined, unterminated or holding tags, stray "<"
// and ">", items that share a comma) read exactly as the plain reader that
// copies every element out reads them.
class ReaderAgreement : public testing::Test {
 protected:
  static std::wstring RandomDocument(std::mt19937& random) {
    static const wchar_t* const pieces[] = {
        L"<zps:VM_1>", L"</zps:VM_1>", L"<zps:VM_2>", L"</zps:VM_2>", L"<zps:V_1>", L"</zps:V_1>",
        L"<zps:level>", L"</zps:level>", L"<rdf:_1>", L"</rdf:_1>", L"<rdf:_2>", L"</rdf:_2>",
        L"<rdf:_3>", L"</rdf:_3>", L"<zps:Name>", L"</zps:Name>", L"<![CDATA[", L"]]>", L"<", L">",
        L",", L"-1", L"7", L"250", L" ", L"x", L"\r\n", L"<zps:Name attr=\"1\">", L"</>", L"<>"};
    // The distribution includes both of its ends, hence size minus 1. A length of 0 gives the
    // empty document, on which the readers must agree too.
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1), length(0, 40);
    std::wstring text;
    for (size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
    return text;
  }

  static void ExpectSameReading(const std::wstring& text) {
    // One index answers all the searches below, while the reference reader starts from the raw
    // text, so the comparison covers building the index as well as looking things up in it.
    const XMLTagIndex index(text);
    for (const wchar_t* name : {L"VM_1", L"VM_2", L"V_1", L"level", L"Name"}) {
      std::wstring ours = L"unchanged", theirs = L"unchanged";
      EXPECT_EQ(index.GetTagText(ours, L"zps", name), reference_reader::GetTagText(theirs, text, L"zps", name))
          << name << " in " << testing::PrintToString(text);
      EXPECT_EQ(ours, theirs) << name << " in " << testing::PrintToString(text);
    }
    for (bool mapped : {false, true}) {
      // Key 1 and the name level match tags that the texts are built from (V_1, VM_1, level). Both
      // values start from the same definition, so a difference afterwards can only come from the
      // reading.
      CValue definition(1, L"v", L"", L"", 0, 100, 3, 1, 100, VF_Plain, 2, -1, -1, L"level", mapped);
      CValueData ours(definition), theirs(definition);
      EXPECT_EQ(CValueSerializer(&ours, &definition).FromXML(index),
                reference_reader::ReadValue(text, theirs, definition))
          << testing::PrintToString(text);
      // Equal return values could still hide different contents, so the integers are compared as
      // well.
      EXPECT_EQ(ours.GetMappedInts(), theirs.GetMappedInts()) << testing::PrintToString(text);
    }
  }
};

TEST_F(ReaderAgreement, OnHandMadeDocuments) {
  // Each text isolates one awkward shape, such as elements that overlap, blanks around numbers or
  // a section left open. In the sixth, the item reads "-1,6" only if the two sections are joined
  // before the tags inside them are searched.
  const wchar_t* const texts[] = {
      L"<zps:VM_1><rdf:_1>-1,5</rdf:_1></zps:VM_1>",
      L"<zps:VM_1><rdf:_1><rdf:_2><rdf:_3>7,1</rdf:_1>8,2</rdf:_2>9,3</rdf:_3></zps:VM_1>",
      L"<zps:VM_1><zps:VM_2><rdf:_1>-1,4</rdf:_1></zps:VM_1></zps:VM_2>",
      L"<zps:VM_1><![CDATA[<rdf:_1>-1,6</rdf:_1>]]></zps:VM_1>",
      L"<zps:VM_1>x<![CDATA[<rdf:_1>-1,6</rdf:_1>]]>y</zps:VM_1>",
      L"<zps:VM_1><![CDATA[<rdf:_1>-1,]]><![CDATA[6</rdf:_1>]]></zps:VM_1>",
      L"<zps:VM_1><rdf:_1><![CDATA[ 5 , 9 ]]></rdf:_1></zps:VM_1>",
      L"<zps:VM_1><rdf:_1><rdf:_2>,  12</rdf:_1></rdf:_2></zps:VM_1>",
      L"<zps:V_1><![CDATA[42]]><![CDATA[7]]></zps:V_1>",
      L"<zps:V_1><![CDATA[42</zps:V_1>",
      L"<zps:level> 17 </zps:level><![CDATA[ open <zps:VM_1><rdf:_1>1,2</rdf:_1></zps:VM_1>",
      L"</zps:VM_1><zps:VM_1><rdf:_1>1,2</rdf:_1></zps:VM_1>",
      L"<<zps:VM_1><<rdf:_1>>-1,9<</rdf:_1>></zps:VM_1>",
  };
  for (const wchar_t* text : texts) ExpectSameReading(text);
}

TEST_F(ReaderAgreement, OnRandomDocuments) {
  // The fixed seed makes a run repeatable with the same standard library. A failure prints the
  // document, which can then be added to the hand-made texts.
  std::mt19937 random(20261227);
  for (int i = 0; i < 3000; ++i) ExpectSameReading(RandomDocument(random));
}

// Leading blanks and one sign are accepted and reading stops at the first character that is not a
// digit, so "12,34" gives 12 and "- 3" gives 0. Twenty nines overflow a 32-bit and a 64-bit long
// alike and must stop at its limits.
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
