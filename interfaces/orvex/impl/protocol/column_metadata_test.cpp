// The column descriptors of a RESULTSETMETADATA part and the checks a
// reader makes before it takes them: a sound part is read field by field
// and name by name; every malformation of the table is refused, and none
// is read past the part (the sanitizer build watches the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"

namespace Communication::Protocol {
namespace {

using testing::appendLE;
using testing::Bytes;
using testing::columnMetadata;
using testing::ColumnSpec;
using testing::PartBuffer;

const std::vector<ColumnSpec> kColumns = {
    {9, 20, 0, "NAME", "T", "S", "", ColumnDescriptor::NULLABLE},
    {5, 10, 2, "PRICE", "T", "S", "P", ColumnDescriptor::IDENTITY},
};

std::string nameOf(const ResultSetMetaDataPart& part, std::uint32_t area, std::uint32_t offset) {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  if (!part.getName(area, offset, bytes, length)) return "<refused>";
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

TEST(ColumnMetadata, ASoundPartReadsFieldByFieldAndNameByName) {
  const Bytes data = columnMetadata(kColumns);
  PartBuffer buffer(data.size(), data, 2);
  ResultSetMetaDataPart part(buffer.part());
  std::uint32_t area = 0;
  ASSERT_TRUE(part.checkColumnLayout(area));
  EXPECT_EQ(area, 48u);
  ColumnDescriptor d;
  ASSERT_TRUE(part.getColumnDescriptor(1, d));
  EXPECT_EQ(d.options, ColumnDescriptor::IDENTITY);
  EXPECT_EQ(d.typeCode, 5);
  EXPECT_EQ(d.fraction, 2);
  EXPECT_EQ(d.length, 10);
  EXPECT_EQ(nameOf(part, area, d.columnName), "PRICE");
  EXPECT_EQ(nameOf(part, area, d.label), "P");
  ASSERT_TRUE(part.getColumnDescriptor(0, d));
  EXPECT_EQ(nameOf(part, area, d.tableName), "T");
  EXPECT_EQ(nameOf(part, area, d.schemaName), "S");
  EXPECT_EQ(d.label, ColumnDescriptor::NO_NAME);
  EXPECT_EQ(nameOf(part, area, d.label), "");
  EXPECT_FALSE(part.getColumnDescriptor(2, d));
}

TEST(ColumnMetadata, TheExtensionAreaStandsBeforeTheNames) {
  Bytes data = columnMetadata(kColumns, true);
  // Flag the second column: its 16 bytes follow its flag byte.
  data[48 + 1] = 1;
  data.insert(data.begin() + 48 + 2, 16, 0xEE);
  PartBuffer buffer(data.size(), data, 2);
  ResultSetMetaDataPart part(buffer.part());
  part.setExtensionPresent(true);
  std::uint32_t area = 0;
  ASSERT_TRUE(part.checkColumnLayout(area));
  EXPECT_EQ(area, 48u + 2 + 16);
  EXPECT_EQ(part.getExtensionFlag(0), 0);
  EXPECT_EQ(part.getExtensionFlag(1), 1);
  ColumnDescriptor d;
  part.getColumnDescriptor(1, d);
  EXPECT_EQ(nameOf(part, area, d.columnName), "PRICE");
}

// Offsets of the first descriptor's name fields and of the first name.
constexpr std::size_t kTableField = 8;
constexpr std::size_t kColumnField = 16;
constexpr std::size_t kNameArea = 48;

TEST(ColumnMetadata, EveryMalformationIsRefused) {
  struct Case {
    const char* what;
    bool extension;
    std::int32_t arguments;
    std::function<void(Bytes&)> mutate;
  };
  const Case cases[] = {
      {"more descriptors than the data holds", false, 3, [](Bytes&) {}},
      {"a descriptor cut short", false, 2, [](Bytes& d) { d.resize(40); }},
      {"a name offset past the data", false, 2,
       [](Bytes& d) { testing::patchField(d, kColumnField, 4, 0x1000); }},
      {"a name offset that wraps in 32 bits", false, 2,
       [](Bytes& d) { testing::patchField(d, kColumnField, 4, 0xFFFFFFF0); }},
      {"a name header of 248", false, 2, [](Bytes& d) { d[kNameArea] = 248; }},
      {"a name header of 255", false, 2, [](Bytes& d) { d[kNameArea] = 255; }},
      {"a name longer than the data", false, 2, [](Bytes& d) { d[kNameArea] = 200; }},
      {"a 16-bit name header cut short", false, 2,
       [](Bytes& d) {
         testing::patchField(d, kTableField, 4, static_cast<std::int64_t>(d.size() - 48 - 2));
         d[d.size() - 2] = 246;
       }},
      {"a 32-bit name length above 2^31", false, 2,
       [](Bytes& d) {
         d[kNameArea] = 247;
         Bytes length;
         appendLE(length, 0x80000001u, 4);
         d.insert(d.begin() + kNameArea + 1, length.begin(), length.end());
       }},
      {"extension flags missing", true, 2, [](Bytes& d) { d.resize(48 + 1); }},
      {"the 16 bytes of a flagged column missing", true, 2,
       [](Bytes& d) {
         d.resize(48 + 2);
         d[49] = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = columnMetadata(kColumns);
    c.mutate(data);
    // The part's data end exactly at the last byte, so that a read past the
    // part leaves the block.
    PartBuffer buffer(data.size(), data, c.arguments);
    buffer.bytes.resize(16 + data.size());
    ResultSetMetaDataPart part(buffer.part());
    part.setExtensionPresent(c.extension);
    std::uint32_t area = 0;
    EXPECT_FALSE(part.checkColumnLayout(area));
  }
}

TEST(ColumnMetadata, SharedNamesAndEmptyNamesAreTaken) {
  Bytes data = columnMetadata(kColumns);
  // The second column names its table by the first column's offset, and
  // the first column's label is an empty name.
  ColumnDescriptor first;
  PartBuffer sound(data.size(), data, 2);
  ResultSetMetaDataPart(sound.part()).getColumnDescriptor(0, first);
  testing::patchField(data, 24 + kTableField, 4, first.tableName);
  data.push_back(0);
  testing::patchField(data, 20, 4, static_cast<std::int64_t>(data.size() - 1 - kNameArea));
  PartBuffer buffer(data.size(), data, 2);
  ResultSetMetaDataPart part(buffer.part());
  std::uint32_t area = 0;
  ASSERT_TRUE(part.checkColumnLayout(area));
  ColumnDescriptor d;
  part.getColumnDescriptor(1, d);
  EXPECT_EQ(nameOf(part, area, d.tableName), "T");
  part.getColumnDescriptor(0, d);
  EXPECT_EQ(nameOf(part, area, d.label), "");
}

// The layout check takes exactly the names that getName, reading each alone,
// takes: layouts of three columns whose twelve name fields point at sound
// names (1-, 3- and 5-byte headers), at malformed ones (past the data, a
// header of 248, a 32-bit length above 2^31, a 16-bit header cut short at
// the end of the data) or at no name, shared between fields and columns.
TEST(ColumnMetadata, TheLayoutCheckTakesWhatEachNameReadAloneTakes) {
  const std::vector<ColumnSpec> columns = {
      {9, 20, 0, "A", "T", "S", "L", ColumnDescriptor::NULLABLE},
      {9, 20, 0, "B", "T", "S", "", ColumnDescriptor::NULLABLE},
      {9, 20, 0, "C", "T", "S", "", ColumnDescriptor::NULLABLE},
  };
  Bytes data = columnMetadata(columns);
  constexpr std::size_t area = 3 * 24;
  ColumnDescriptor first;
  {
    PartBuffer buffer(data.size(), data, 3);
    ResultSetMetaDataPart(buffer.part()).getColumnDescriptor(0, first);
  }
  std::vector<std::uint32_t> sound = {first.tableName, first.schemaName, first.columnName,
                                      first.label, ColumnDescriptor::NO_NAME};
  std::vector<std::uint32_t> malformed = {0x1000, 0xFFFFFFF0};
  const auto here = [&data] { return static_cast<std::uint32_t>(data.size() - area); };
  sound.push_back(here());
  data.insert(data.end(), {246, 3, 0, 'a', 'b', 'c'});
  sound.push_back(here());
  data.insert(data.end(), {247, 2, 0, 0, 0, 'x', 'y'});
  malformed.push_back(here());
  data.insert(data.end(), {247, 1, 0, 0, 0x80, 'z'});
  malformed.push_back(here());
  data.push_back(248);
  malformed.push_back(here());
  data.insert(data.end(), {246, 1});
  std::mt19937 random(20261219);
  // Mostly sound names, so that one malformed name stands among sound ones.
  std::uniform_int_distribution<int> tenth(0, 9);
  std::uniform_int_distribution<std::size_t> anySound(0, sound.size() - 1);
  std::uniform_int_distribution<std::size_t> anyMalformed(0, malformed.size() - 1);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes layout = data;
    std::uint32_t fields[12];
    for (std::uint32_t& field : fields) {
      field = tenth(random) < 9 ? sound[anySound(random)] : malformed[anyMalformed(random)];
    }
    for (std::size_t i = 0; i < 12; ++i) {
      testing::patchField(layout, (i / 4) * 24 + 8 + 4 * (i % 4), 4, fields[i]);
    }
    // The part's data end at the last byte, so that a read past it leaves
    // the block.
    PartBuffer buffer(layout.size(), layout, 3);
    buffer.bytes.resize(16 + layout.size());
    const ResultSetMetaDataPart part(buffer.part());
    bool expected = true;
    for (const std::uint32_t offset : fields) {
      const std::uint8_t* bytes = nullptr;
      std::uint32_t length = 0;
      expected = expected && part.getName(area, offset, bytes, length);
    }
    std::uint32_t nameArea = 0;
    ASSERT_EQ(part.checkColumnLayout(nameArea), expected)
        << "round " << round << ", fields " << ::testing::PrintToString(fields);
    EXPECT_EQ(nameArea, area);
    refused += expected ? 0 : 1;
  }
  // Both outcomes occur often.
  EXPECT_GT(refused, 600);
  EXPECT_LT(refused, 2400);
}

}  // namespace
}  // namespace Communication::Protocol
