// Descriptors: order and replacement of entries, the serialised form, and
// refusal of damaged data.
#include <gtest/gtest.h>

#include "Descriptor.h"
#include "HostSession.h"
#include "tvsdk/ActionReferenceSuite.h"

namespace plughost::test {
namespace {

// Builds descriptors, which are ordered lists of typed values under four-character keys, and takes
// them through editing, serialising and parsing; the last test does the like through the function
// table plug-ins call. Sample supplies a mix of value types, including a nested descriptor, a
// two-part reference and empty raw data. The round-trip test compares it with its parsed copy, and
// the damage test cuts and patches its bytes at fixed offsets, so a change to its first entry can
// affect that test. Keys shorter than four characters are padded with spaces.
Descriptor Sample() {
  Descriptor nested;
  nested.put('Opct', UnitFloat{kHostUnitPercent, 55.5});
  Reference ref;
  RefPart layer;
  layer.classID = kHostClassLayer;
  layer.form = kHostFormEnumerated;
  layer.enumType = kHostEnumOrdinal;
  layer.enumValue = kHostEnumTarget;
  RefPart doc;
  doc.classID = kHostClassDocument;
  doc.form = kHostFormName;
  // The name holds UTF-8 bytes beyond ASCII. The first pair of escapes can be followed directly by
  // "t" because that is not a hex digit.
  doc.name = "Portrait \xC3\xA9t\xC3\xA9";
  ref.parts = {layer, doc};
  Descriptor d;
  d.put('pdOu', int32_t{-7});
  // The zero byte and the values above 0x7F would not survive being handled as a C string or as
  // ASCII.
  d.put('pdRw', RawData{{0, 1, 2, 0x80, 0xFF}});
  d.put('pdNo', int32_t{100});
  d.put('flot', 0.125);
  d.put('bool', true);
  d.put('Nm  ', Text{"name"});
  d.put('enum', Enumerated{'tpFc', 'fcC3'});
  d.put('T   ', Object{kHostClassLayer, std::make_shared<const Descriptor>(nested)});
  d.put('null', ref);
  d.put('empt', RawData{});
  return d;
}

TEST(Descriptor, KeepsOrderAndReplacesInPlace) {
  Descriptor d;
  d.put('pdOu', int32_t{1});
  d.put('pdRw', RawData{{1}});
  d.put('pdNo', int32_t{50});
  // Putting an existing key again changes its value but not its position, so the size stays 3 and
  // pdOu stays first.
  d.put('pdOu', int32_t{2});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.keyAt(0), static_cast<HostKeyID>('pdOu'));
  EXPECT_EQ(*d.get<int32_t>('pdOu'), 2);
  EXPECT_EQ(d.keyAt(2), static_cast<HostKeyID>('pdNo'));
  // get returns a null pointer when the stored type differs; it does not convert the value.
  EXPECT_EQ(d.get<double>('pdOu'), nullptr);  // another type
  EXPECT_TRUE(d.erase('pdRw'));
  EXPECT_FALSE(d.erase('pdRw'));
  EXPECT_EQ(d.keyAt(1), static_cast<HostKeyID>('pdNo'));
  // The keys after an erased one are found in their new places.
  EXPECT_EQ(*d.get<int32_t>('pdNo'), 50);
  d.put('pdNo', int32_t{51});
  // An erased key that is put again goes to the end, so the order is now pdOu, pdNo, pdRw.
  d.put('pdRw', RawData{{2}});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(*d.get<int32_t>('pdNo'), 51);
  EXPECT_EQ(d.keyAt(2), static_cast<HostKeyID>('pdRw'));
}

TEST(Descriptor, SerialisedFormRoundTrips) {
  Descriptor d = Sample();
  std::vector<uint8_t> bytes = d.serialize();
  auto back = Descriptor::parse(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
  // Also compares the readable form of both descriptors, apart from the equality operator.
  EXPECT_EQ(back->describe(), d.describe());
}

TEST(Descriptor, DamagedDataIsRefused) {
  std::vector<uint8_t> good = Sample().serialize();
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(Descriptor::parse(good.data(), n)) << "length " << n;
  // Trailing bytes, a wrong magic, a wrong version, an unknown type, a
  // boolean that is not 0 or 1, an entry count beyond the data.
  std::vector<uint8_t> extra = good;
  extra.push_back(0);
  std::vector<std::vector<uint8_t>> bad = {extra};
  // Patches a fresh copy of the good bytes, so each case carries a single kind of damage.
  auto patched = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> b = good;
    b.at(at) = v;
    return b;
  };
  // The patches rely on the layout: the magic starts at byte 0, the version at 4, the entry count
  // at 8 and the first entry's type at 16.
  bad.push_back(patched(0, 'X'));
  bad.push_back(patched(4, 2));
  bad.push_back(patched(16, 'z'));  // type of the first entry
  Descriptor flag;
  flag.put('bool', true);
  std::vector<uint8_t> b = flag.serialize();
  // The boolean is the only entry, so its value is the last byte.
  b.back() = 2;
  bad.push_back(b);
  std::vector<uint8_t> many = Descriptor().serialize();
  // No entries follow the header, so a raised count has nothing behind it to read.
  many[8] = 0xFF;
  many[9] = 0xFF;
  bad.push_back(many);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(Descriptor::parse(bad[i].data(), bad[i].size())) << "case " << i;
  EXPECT_FALSE(Descriptor::parse(nullptr, 0));
}

TEST(Descriptor, NestingIsLimited) {
  Descriptor d;
  // Each round wraps the previous descriptor in a new one, giving 40 levels, which is more than
  // parse accepts.
  for (int i = 0; i < 40; ++i) {
    Descriptor outer;
    outer.put('objc', Object{'cls ', std::make_shared<const Descriptor>(d)});
    d = outer;
  }
  std::vector<uint8_t> bytes = d.serialize();
  EXPECT_FALSE(Descriptor::parse(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace plughost::test

namespace plughost::test {
namespace {

// The suite as plug-ins use it: buffers are checked against what they must
// hold, stale objects are refused instead of followed.
TEST(DescriptorSuite, BuffersAndStaleObjects) {
  HostSession session;
  SuiteLedger ledger;
  SuiteRegistry::Frame frame(session.suites(), nullptr, &ledger, "test");
  const HostActionDescriptorSuite* ds = ActionDescriptorSuiteTable();
  HostActionDescriptor d;
  ASSERT_EQ(ds->Make(&d), 0);
  // Raw data is stored by the given length, so the five bytes go in without the literal's
  // terminator.
  ASSERT_EQ(ds->PutData(d, 'pdRw', 5, "abcde"), 0);
  ASSERT_EQ(ds->PutString(d, 'Nm  ', "layer"), 0);
  char buf[8] = {};
  int32_t length = 0;
  EXPECT_EQ(ds->GetDataLength(d, 'pdRw', &length), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(ds->GetData(d, 'pdRw', buf, 4), kHostErrBufferTooSmall);
  EXPECT_EQ(ds->GetData(d, 'pdRw', buf, 5), 0);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  EXPECT_EQ(ds->GetString(d, 'Nm  ', buf, 5), kHostErrBufferTooSmall);  // no room for the terminator
  // "layer" needs six bytes: five letters and the terminator.
  EXPECT_EQ(ds->GetString(d, 'Nm  ', buf, 6), 0);
  EXPECT_STREQ(buf, "layer");
  int32_t i = 0;
  EXPECT_EQ(ds->GetInteger(d, 'pdRw', &i), kHostErrNoSuchKey);  // another type
  EXPECT_EQ(ds->GetInteger(d, 'none', &i), kHostErrNoSuchKey);
  EXPECT_EQ(ds->Free(d), 0);
  // The variable still holds the old value after Free. Using it again must give an error code, for
  // a second Free as well as for a put.
  EXPECT_EQ(ds->Free(d), kHostErrBadObject);
  EXPECT_EQ(ds->PutInteger(d, 'pdOu', 1), kHostErrBadObject);
  int dummy = 0;
  HostActionDescriptor fromStack = nullptr;
  // The address of a local variable is not a handle the host gave out. The call must report that
  // and leave the output null.
  EXPECT_EQ(ds->HandleToDescriptor(reinterpret_cast<HostHandle>(&dummy), &fromStack), kHostErrParam);
  EXPECT_EQ(fromStack, nullptr);
}

}  // namespace
}  // namespace plughost::test
