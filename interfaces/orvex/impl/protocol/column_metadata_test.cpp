// The column descriptors of a RESULTSETMETADATA part and the checks a
// reader makes before it takes them: a sound part is read field by field
// and name by name; every malformation of the table is refused, and none
// is read past the part (the sanitizer build watches the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

}  // namespace
}  // namespace Communication::Protocol
