/*
 * Checks how values are written as XML blocks and read back, singly through CValueSerializer and
 * as whole lists. A block is named by the value's key and holds numbered items of the form map
 * key, comma, integer. Reading is guided by a definition, which supplies the range, the scripting
 * name used by an older form and whether map keys are kept. Writing a single value needs no
 * definition, while for a list the definitions decide which values are left out.
 */
#include <gtest/gtest.h>

#include "core/ValueList.h"
#include "core/ValueSerializer.h"

TARVELLO_USING_NS

namespace {

// The arguments vary what reading depends on: range, mapped flag and scripting name. The default
// is 0 throughout.
CValue Definition(long key, int min, int max, bool mapped = false, const wchar_t* scripting = L"") {
  return CValue(key, L"v", L"", L"", min, max, 0, 1, 100, VF_Plain, 2, -1, -1, scripting, mapped);
}

// The null definition is deliberate: ToXML succeeds without one.
std::wstring Block(CValueData& value) {
  std::wstring out;
  EXPECT_TRUE(CValueSerializer(&value, nullptr).ToXML(out));
  return out;
}

TEST(ValueSerializerTest, WritesOneItemPerEntryInAscendingMapKeyOrder) {
  CValueData unmapped('stvS', 5);
  EXPECT_EQ(Block(unmapped),
            L"<zps:VM_1937012307>\r\n<rdf:Seq>\r\n<rdf:_1>-1,5</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1937012307>\r\n");

  CValueData mapped(static_cast<long>(0xF0616263u), -3);  // key beyond 2^31: written as a negative number
  mapped.SetMappedInt(20, 7);
  // Items are ordered by the long key, where 0x80000001 is a large positive number if long has 64
  // bits, so it follows 20. The text shows it as a 32-bit signed number, -2147483647.
  mapped.SetMappedInt(static_cast<long>(0x80000001u), 9);
  EXPECT_EQ(Block(mapped),
            L"<zps:VM_-262053277>\r\n<rdf:Seq>\r\n"
            L"<rdf:_1>-1,-3</rdf:_1>\r\n<rdf:_2>20,7</rdf:_2>\r\n<rdf:_3>-2147483647,9</rdf:_3>\r\n"
            L"</rdf:Seq>\r\n</zps:VM_-262053277>\r\n");

  CValueData empty('none', 0);
  // Key 0 leaves no entry at all. ToXML then writes nothing but still reports success, unlike a
  // serializer without a value.
  empty.RemoveAllMappedInts(0);
  EXPECT_EQ(Block(empty), L"");
  std::wstring out;
  EXPECT_FALSE(CValueSerializer().ToXML(out));
}

// Reads one value of definition from a document; returns its entries.
CValueData::MappedInts Read(CValue& definition, const std::wstring& doc, bool expectFound = true) {
  CValueData data(definition);
  std::wstring text = doc;
  EXPECT_EQ(CValueSerializer(&data, &definition).FromXML(text), expectFound) << doc;
  // Reading entries for other map keys must not change which key is current.
  EXPECT_EQ(data.GetMapKey(), -1);
  return data.GetMappedInts();
}

// 1633837924 is 0x61626364, the characters 'abcd' packed into one number, so this block belongs to
// the definitions with that key.
const std::wstring kItem250 = L"<zps:VM_1633837924>\r\n<rdf:Seq>\r\n<rdf:_1>-1,250</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1633837924>";

TEST(ValueSerializerTest, ReadValuesAreClampedIntoTheRange) {
  CValue def = Definition('abcd', 0, 100);
  EXPECT_EQ(Read(def, kItem250), (CValueData::MappedInts{{-1, 100}}));
  EXPECT_EQ(Read(def, L"<zps:VM_1633837924><rdf:_1>-1,-5</rdf:_1></zps:VM_1633837924>"),
            (CValueData::MappedInts{{-1, 0}}));
  EXPECT_EQ(Read(def, L"<zps:V_1633837924> 250</zps:V_1633837924>"), (CValueData::MappedInts{{-1, 100}}));
  // The number does not fit a 32-bit int and must still end at the maximum.
  EXPECT_EQ(Read(def, L"<zps:VM_1633837924><rdf:_1>-1,99999999999</rdf:_1></zps:VM_1633837924>"),
            (CValueData::MappedInts{{-1, 100}}));
}

TEST(ValueSerializerTest, LegacyFormsAndTheCurrentFormTogether) {
  CValue def = Definition('abcd', 0, 100, false, L"strength");
  EXPECT_EQ(Read(def, L"<zps:strength>12</zps:strength>"), (CValueData::MappedInts{{-1, 12}}));
  // Precedence does not follow position: here the earlier V_ form beats the scripting name, while
  // below the later VM_ block beats the V_ form, its 250 clamped to 100.
  EXPECT_EQ(Read(def, L"<zps:V_1633837924>30</zps:V_1633837924><zps:strength>12</zps:strength>"),
            (CValueData::MappedInts{{-1, 30}}));
  EXPECT_EQ(Read(def, L"<zps:V_1633837924>30</zps:V_1633837924>" + kItem250), (CValueData::MappedInts{{-1, 100}}));
  // Text that is not a number reads as 0 and still counts as found.
  EXPECT_EQ(Read(def, L"<zps:V_1633837924>abc</zps:V_1633837924>"), (CValueData::MappedInts{{-1, 0}}));
  Read(def, L"<zps:VM_1633837925><rdf:_1>-1,5</rdf:_1></zps:VM_1633837925>", false);
  // A block without items counts as not found, just like one with another key.
  Read(def, L"<zps:VM_1633837924></zps:VM_1633837924>", false);
}

TEST(ValueSerializerTest, ItemNumberingStopsAtTheFirstGapAndSkipsItemsWithoutComma) {
  CValue def = Definition('abcd', 0, 100, true);
  // Item 2 is missing, so the search ends there and item 3 is never reached.
  EXPECT_EQ(Read(def, L"<zps:VM_1633837924><rdf:_1>-1,1</rdf:_1><rdf:_3>5,3</rdf:_3></zps:VM_1633837924>"),
            (CValueData::MappedInts{{-1, 1}}));
  // Item 1 exists but has no comma, so it is passed over and numbering goes on. Item 2 sets key 5
  // and also leaves its 3 in the unmapped entry.
  EXPECT_EQ(Read(def, L"<zps:VM_1633837924><rdf:_1>junk</rdf:_1><rdf:_2>5,3</rdf:_2></zps:VM_1633837924>"),
            (CValueData::MappedInts{{-1, 3}, {5, 3}}));
}

TEST(ValueSerializerTest, MappedAndUnmappedMastersReadTheSameBlock) {
  const std::wstring doc =
      L"<zps:VM_1633837924>\r\n<rdf:Seq>\r\n<rdf:_1>-1,4</rdf:_1>\r\n<rdf:_2>10,6</rdf:_2>\r\n"
      L"<rdf:_3>20,8</rdf:_3>\r\n</rdf:Seq>\r\n</zps:VM_1633837924>\r\n";
  CValue mapped = Definition('abcd', 0, 100, true);
  // The last item, 20,8, also replaces the 4 under -1. For the unmapped definition below, the
  // items all end up under -1, where the last one wins.
  EXPECT_EQ(Read(mapped, doc), (CValueData::MappedInts{{-1, 8}, {10, 6}, {20, 8}}));
  CValue unmapped = Definition('abcd', 0, 100, false);
  EXPECT_EQ(Read(unmapped, doc), (CValueData::MappedInts{{-1, 8}}));
}

TEST(ValueSerializerTest, TagTextsInsideFreeTextsAreNotValues) {
  CValue def = Definition('abcd', 0, 100);
  // The block inside the CDATA section looks genuine, so a plain text search would return its 77
  // instead of the 5.
  const std::wstring doc = L"<zps:Description><![CDATA[<zps:VM_1633837924><rdf:_1>-1,77</rdf:_1></zps:VM_1633837924>]]>"
                           L"</zps:Description>\r\n<zps:VM_1633837924><rdf:_1>-1,5</rdf:_1></zps:VM_1633837924>";
  EXPECT_EQ(Read(def, doc), (CValueData::MappedInts{{-1, 5}}));
}

TEST(ValueSerializerTest, NullPointersReadNothing) {
  CValue def = Definition('abcd', 0, 100);
  CValueData data(def);
  std::wstring text = kItem250;
  EXPECT_FALSE(CValueSerializer(&data, nullptr).FromXML(text));
  EXPECT_FALSE(CValueSerializer(nullptr, &def).FromXML(text));
}

TEST(ValueListXMLTest, KindSelectsTheWrittenValues) {
  CValueList definitions;
  CValue excluded = Definition('excl', 0, 9);
  // The upper 16 bits name the kinds a value is excluded from: 0x10000 excludes kind 1, and
  // 0x20000 below excludes kind 2.
  excluded.SetValueBehaviour(0x10000);
  CValue otherKind = Definition('othr', 0, 9);
  otherKind.SetValueBehaviour(0x20000);
  definitions.Add(excluded);
  definitions.Add(otherKind);
  definitions.Add(Definition('zero', 0, 9));
  CValueDataList values;
  values.Add(CValueData('excl', 1));
  values.Add(CValueData('othr', 2));
  values.Add(CValueData('zero', 3));
  values.Add(CValueData('nodf', 4));
  // Gives one character per value in list order, x if its block was written and - if not.
  auto written = [&](int kind) {
    std::wstring out;
    EXPECT_TRUE(values.ToXML(out, &definitions, kind));
    std::wstring keys;
    for (CValueData& v : values.GetValues())
      if (out.find(L"<zps:VM_" + std::to_wstring(v.GetValueKey()) + L">") != std::wstring::npos) keys += L'x';
      else keys += L'-';
    return keys;
  };
  EXPECT_EQ(written(1), L"-xxx");
  EXPECT_EQ(written(2), L"x-xx");
  // Kind 0 leaves nothing out. 'nodf' has no definition to exclude it and is written for each of
  // the three kinds.
  EXPECT_EQ(written(0), L"xxxx");
}

TEST(ValueListXMLTest, ListsReadBackInDefinitionOrder) {
  CValueList definitions;
  definitions.Add(Definition('bbbb', 0, 50));
  definitions.Add(Definition('aaaa', 0, 50));
  definitions.Add(Definition('miss', 0, 50));
  CValueDataList written;
  written.Add(CValueData('aaaa', 10));
  written.Add(CValueData('bbbb', 20));
  written.Add(CValueData('nodf', 30));
  std::wstring doc;
  written.ToXML(doc, &definitions, 0);

  CValueDataList read;
  ASSERT_TRUE(read.FromXML(doc, &definitions));
  // The result follows the definitions, so 'bbbb' comes first although it was written second.
  // 'miss' is not in the document and 'nodf' has no definition, so neither is added.
  ASSERT_EQ(read.GetValues().size(), 2u);
  EXPECT_EQ(read.GetValues()[0].GetValueKey(), 'bbbb');
  EXPECT_EQ(read.GetValues()[0].GetInt(), 20);
  EXPECT_EQ(read.GetValues()[1].GetInt(), 10);
  EXPECT_FALSE(read.FromXML(doc, nullptr));
  std::wstring nothing = L"<zps:VM_1>";
  EXPECT_FALSE(read.FromXML(nothing, &definitions));

  // A full list reads in place, each value its own master.
  CValueList full;
  full.Add(Definition('aaaa', 0, 5));
  full.Add(Definition('miss', 0, 5));
  full.GetValues()[1].SetInt(3);
  ASSERT_TRUE(full.FromXML(doc));
  // The document's 10 is clamped to this list's own maximum of 5. 'miss' is absent from the
  // document and keeps its 3, where the other overload would not have listed it.
  EXPECT_EQ(full.GetValues()[0].GetInt(), 5);
  EXPECT_EQ(full.GetValues()[1].GetInt(), 3);
  std::wstring again;
  full.ToXML(again);
  CValueList reread = full;
  // Zeroed first, so that the 5 below can only come from the document.
  reread.GetValues()[0].SetInt(0);
  reread.FromXML(again);
  EXPECT_EQ(reread.GetValues()[0].GetInt(), 5);
}

}  // namespace
