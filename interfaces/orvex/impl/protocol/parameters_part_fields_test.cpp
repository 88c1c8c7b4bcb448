// The field writer of the parameters part: header forms, the room test and
// the open field.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol {
namespace {

using testing::PartBuffer;

TEST(ParametersPartFields, HeaderFormsByLengthAndTypeCode) {
  struct Row {
    std::uint8_t typeCode;
    std::uint64_t length;
    bool longForm;
    const char* header;  // hex of the header bytes
  };
  const Row rows[] = {
      {29, 0, false, "1D00"},
      {29, 245, false, "1DF5"},
      {29, 246, false, "1DF6F600"},
      {29, 65535, false, "1DF6FFFF"},
      {29, 65536, false, "1DF700000100"},
      {29, 3, true, "1DF703000000"},
      {5, 16, false, "05"},
      {3, 4, true, "03"},
      {141, 0, false, "8D"},
      {90, 10, false, "5A0A"},
  };
  for (const Row& r : rows) {
    PartBuffer b(70000);
    ParametersPart part(b.part());
    ASSERT_EQ(part.addParameter(r.typeCode, r.length, r.longForm), 0) << r.header;
    const std::string expected = r.header;
    EXPECT_EQ(part.currentHeaderLength, expected.size() / 2) << r.header;
    EXPECT_EQ(part.currentDataLength, r.length) << r.header;
    EXPECT_EQ(testing_support::upperHex(part.getRowAt(0), part.currentHeaderLength), expected);
  }
}

TEST(ParametersPartFields, RoomCountsTheRowAndAnOpenFieldRefusesANewOne) {
  PartBuffer b(20, testing_support::unhex("AABB"));  // two bytes of earlier rows
  ParametersPart part(b.part());
  part.usedLength = 4;
  EXPECT_EQ(part.addParameter(29, 13, false), 2);  // 2 + 4 + 2 + 13 > 20
  EXPECT_EQ(part.currentHeaderLength, 0u);
  EXPECT_EQ(part.addParameter(29, 12, false), 0);  // exactly full
  EXPECT_EQ(part.getFieldData(), part.getData() + 2 + 4 + 2);
  EXPECT_EQ(part.addParameter(29, 1, false), 1);
  part.finishField();
  EXPECT_EQ(part.usedLength, 18u);
  EXPECT_EQ(part.addParameter(29, 0xFFFFFFFFull + 1, false), 2);
  EXPECT_EQ(ParametersPart().addParameter(29, 0, false), 2);
}

}  // namespace
}  // namespace Communication::Protocol
