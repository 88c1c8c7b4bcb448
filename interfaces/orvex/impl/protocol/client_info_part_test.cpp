// The CLIENT INFO part: client info properties and session variable
// changes as key/value pairs, values in CESU-8, NULL as the indicator 255.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::FakePacketConnection;
using testing::FakePhysicalConnection;

// A segment of a request of `size` bytes on a connection with one physical
// connection.
struct ClientInfoRequest {
  explicit ClientInfoRequest(std::uint64_t size = 1024) : physical(connection.addPhysical(1)) {
    connection.getRequestPacket(packet, error, size);
    segment = packet.addSegment(2, false, false, connection, 0, 0, false);
  }
  std::int32_t add() {
    return packet.addClientInfo(segment, connection, physical, physical.variables);
  }
  // The data of the CLIENT INFO part as hexadecimal, with its count.
  std::string part() {
    P::PartCursor parts(segment);
    if (!parts.next()) return "none";
    const P::Part& p = parts.part();
    return std::to_string(p.getArgumentCount()) + ":" +
           testing_support::upperHex(p.getData(), static_cast<std::size_t>(p.getBufferLength()));
  }

  FakePacketConnection connection;
  FakePhysicalConnection& physical;
  RequestPacket packet{nullptr, zqtc::allocator::get_malloc_allocator()};
  Error error{zqtc::allocator::get_malloc_allocator()};
  RequestSegment segment;
};

TEST(ClientInfoPart, PairsOfPropertiesAndChangesInMapOrder) {
  ClientInfoRequest r;
  r.physical.clientInfoChanged = true;
  r.connection.addClientInfo("APP", "x");
  r.connection.addClientInfo("EMPTY", "");
  r.physical.variables.changes["SCHEMA"] = std::string("S1");
  r.physical.variables.changes["GONE"] = std::nullopt;
  ASSERT_EQ(r.add(), 0);
  // APP=x, EMPTY=(length 0), GONE=NULL, SCHEMA=S1.
  EXPECT_EQ(r.part(),
            "4:03415050017805454D50545900"
            "04474F4E45FF"
            "06534348454D41025331");
  EXPECT_FALSE(r.physical.clientInfoChanged);
  EXPECT_TRUE(r.physical.variables.changes.empty());
}

TEST(ClientInfoPart, NullValueIsTheIndicator255OnlyWhereTheServerTakesIt) {
  for (bool supported : {false, true}) {
    ClientInfoRequest r;
    r.connection.nullClientInfo = supported;
    r.connection.addClientInfo("K", "v", true);
    ASSERT_EQ(r.add(), 0);
    EXPECT_EQ(r.part(), supported ? "1:014BFF" : "1:014B0176");
  }
}

TEST(ClientInfoPart, ValuesAreWrittenInCESU8) {
  ClientInfoRequest r;
  // U+00E9 and U+1F600: two bytes, then a surrogate pair of three bytes each.
  r.connection.addClientInfo("K", "\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(r.add(), 0);
  EXPECT_EQ(r.part(), "1:014B08C3A9EDA0BDEDB880");
}

TEST(ClientInfoPart, FieldThatDoesNotFitLeavesEverythingAsItWas) {
  ClientInfoRequest r(32 + 24 + 16 + 16);
  r.physical.clientInfoChanged = true;
  r.connection.addClientInfo("APPLICATION", "a value longer than the part");
  r.physical.variables.changes["V"] = std::string("1");
  EXPECT_EQ(r.add(), P::PartStatus::SEGMENT_PART_FAILED);
  EXPECT_EQ(r.part(), "none");
  EXPECT_EQ(r.segment.getSegmentLength(), 24);
  EXPECT_TRUE(r.physical.clientInfoChanged);
  EXPECT_EQ(r.physical.variables.changes.size(), 1u);

  ClientInfoRequest full(32 + 24 + 8);  // not even a part header: nothing, 0
  full.physical.variables.changes["V"] = std::string("1");
  EXPECT_EQ(full.add(), 0);
  EXPECT_EQ(full.part(), "none");
  EXPECT_EQ(full.physical.variables.changes.size(), 1u);
}

}  // namespace
}  // namespace ORVEX
