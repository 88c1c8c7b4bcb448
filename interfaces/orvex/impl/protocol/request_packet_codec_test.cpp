// Cross-implementation tests of the request side: requests built through
// ORVEX::RequestPacket with parts of every kind it writes, its session parts
// included, are decoded by the test server's codec (an independent reading
// of the protocol, through testing/codec_bridge.py's contents-request),
// which must read exactly what the views read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::codecDescriptionOf;
using P::testing::describePacket;
using P::testing::firstDifference;
using testing::FakePacketConnection;
using testing::FakePhysicalConnection;

constexpr std::uint8_t kind(P::PartKind k) { return static_cast<std::uint8_t>(k); }

// A connection that needs every session part.
struct SessionConnection {
  SessionConnection() : anchor(connection.addPhysical(1)), primary(connection.addPhysical(2)) {
    connection.needsContext = true;
    connection.sessionContextSent = false;
    connection.anchorId = 1;
    connection.primaryId = 2;
    connection.ignoresUnknownParts = true;
    connection.queryTimeoutSupported = true;
    connection.nullClientInfo = true;
    anchor.sessionId = 0x1234567890;
    anchor.siteVolumeId = 2;
    anchor.host = "anchor.example";
    anchor.port = 30041;
    anchor.dropQueue = {-1, 7, 1ll << 40};
    anchor.clientInfoChanged = true;
    anchor.variables.changes["SCHEMA"] = std::string("SALES");
    anchor.variables.changes["TEMPORARY"] = std::nullopt;
    anchor.packetCounter = 3;
    anchor.profileTimes[0] = 1700000000000000;
    anchor.profileTimes[1] = 250;
    primary.siteVolumeId = 1;
    primary.host = "primary.example";
    const std::uint8_t info[] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1};
    connection.sequenceInfo.assign(info, sizeof info);
    connection.addClientInfo("APPLICATION", "calder \xC3\xA9\xF0\x9F\x98\x80");
    connection.addClientInfo("APPLICATIONUSER", nullptr, true);
    connection.addClientInfo("EMPTY", "");
  }
  FakePacketConnection connection;
  FakePhysicalConnection& anchor;
  FakePhysicalConnection& primary;
};

// The bytes of the request and both descriptions.
struct Compared {
  std::string codec, views;
};
Compared compare(const RequestPacket& packet) {
  const std::uint8_t* b = packet.getBuffer();
  const testing_support::Bytes bytes(b, b + 32 + packet.getVarpartLength());
  return {codecDescriptionOf(bytes, "contents-request"), describePacket(packet, true, true)};
}

TEST(RequestPacketCodec, CodecReadsEveryPartTheClientWrites) {
  SessionConnection c;
  Error error(zqtc::allocator::get_malloc_allocator());
  RequestPacket packet(nullptr, zqtc::allocator::get_malloc_allocator());
  ASSERT_EQ(c.connection.getRequestPacket(packet, error, 4096), 0);
  RequestSegment s = packet.addSegment(static_cast<std::uint8_t>(P::MessageType::PREPARE), true,
                                       true, c.connection, 1, 60, true);
  ASSERT_TRUE(s.isValid());

  P::CommandPart command(s.addPart(kind(P::PartKind::COMMAND)));
  command.addArgument("select * from dummy where a = ?", 31);
  s.closePart(command);

  // A parameters part grown past the buffer while it is open.
  P::Part parameters = s.addParametersPart();
  std::uint8_t* position = parameters.getData();
  const std::string row(3000, 'p');
  parameters.addData(row.data(), static_cast<std::uint32_t>(row.size()));
  ASSERT_EQ(packet.resizePacket(s, &position, 8000, c.connection, error), 0);
  P::Part grown(position - 16, packet.getBuffer() + packet.getSize());
  ASSERT_EQ(grown.addData(row.data(), static_cast<std::uint32_t>(row.size())), 0);
  grown.incrementArgumentCount();
  s.closePart(grown);

  P::LOBFlagPart lobFlags(s.addLOBFlagsPart());
  lobFlags.addBooleanOption(0, true);
  lobFlags.incrementArgumentCount();
  s.closePart(lobFlags);
  ASSERT_EQ(s.addResultSetIDPart(-5), 0);
  ASSERT_EQ(s.addStatementIDPart(1ll << 62), 0);
  ASSERT_EQ(s.addFetchSizePart(-1), 0);
  ASSERT_EQ(s.addStreamResultPart(1 << 30), 0);
  ASSERT_EQ(s.addFetchOptionsPart(-(1ll << 50)), 0);
  P::ReadLOBRequestPart read(s.addPart(kind(P::PartKind::READLOB_REQUEST)));
  read.addDescriptor(12, 1, 1024);
  s.closePart(read);

  RequestSegment fetch = packet.addSegment(static_cast<std::uint8_t>(P::MessageType::FETCHNEXT),
                                           false, false, c.connection, 1, 0, false);
  ASSERT_TRUE(fetch.isValid());
  ASSERT_EQ(fetch.addResultSetIDPart(77), 0);
  ASSERT_EQ(fetch.addFetchSizePart(1000), 0);
  packet.prepareForSending(c.connection, c.anchor);

  const Compared r = compare(packet);
  ASSERT_EQ(r.views.find("fault"), std::string::npos) << r.views;
  EXPECT_NE(r.views.find("session-parts 5\n"), std::string::npos) << r.views;
  EXPECT_NE(r.views.find("pair 454D505459 \n"), std::string::npos) << r.views;
  EXPECT_NE(r.views.find("option 0 4 1700000000000000\n"), std::string::npos) << r.views;
  EXPECT_EQ(firstDifference(r.codec, r.views), "");
}

TEST(RequestPacketCodec, CodecReadsTheSessionPartsOfEverySegmentKind) {
  struct Case {
    P::MessageType type;
    std::int64_t timeout;
    bool prepare;
    const char* sessionParts;
  };
  const Case cases[] = {
      {P::MessageType::BRISC_STREAM, 30, false, "session-parts 4\n"},
      {P::MessageType::EXECUTEDIRECT, 0, true, "session-parts 5\n"},
      {P::MessageType::PREPARE, 0, false, "session-parts 5\n"},
  };
  for (const Case& k : cases) {
    SessionConnection c;
    Error error(zqtc::allocator::get_malloc_allocator());
    RequestPacket packet(nullptr, zqtc::allocator::get_malloc_allocator());
    ASSERT_EQ(c.connection.getRequestPacket(packet, error, 4096), 0);
    RequestSegment s = packet.addSegment(static_cast<std::uint8_t>(k.type), false, false,
                                         c.connection, 1, k.timeout, k.prepare);
    ASSERT_TRUE(s.isValid());
    const Compared r = compare(packet);
    EXPECT_NE(r.views.find(k.sessionParts), std::string::npos) << r.views;
    EXPECT_EQ(firstDifference(r.codec, r.views), "");
  }
}

// Requests too small for their session parts: what the client leaves out
// is left out whole, and what it writes the codec reads. A STATEMENT
// CONTEXT part whose option does not fit stands empty, for the send step to
// fill once it has grown the buffer; as it stands the codec refuses it
// among the session parts, and nothing else.
TEST(RequestPacketCodec, RequestsCutShortStayWellFormed) {
  for (std::uint64_t size = 32 + 24 + 16; size <= 32 + 24 + 16 + 160; size += 8) {
    SCOPED_TRACE(size);
    SessionConnection c;
    c.anchor.clientInfoChanged = false;
    c.anchor.variables.changes.clear();
    Error error(zqtc::allocator::get_malloc_allocator());
    RequestPacket packet(nullptr, zqtc::allocator::get_malloc_allocator());
    ASSERT_EQ(c.connection.getRequestPacket(packet, error, size), 0);
    ASSERT_TRUE(packet
                    .addSegment(static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT), false,
                                false, c.connection, 1, 9, false)
                    .isValid());
    const std::uint8_t* b = packet.getBuffer();
    const testing_support::Bytes bytes(b, b + 32 + packet.getVarpartLength());
    EXPECT_EQ(firstDifference(codecDescriptionOf(bytes, "describe-request"),
                              describePacket(packet, true)),
              "");
    const std::string contents = codecDescriptionOf(bytes, "contents-request");
    if (describePacket(packet, true).find("part kind=39 attributes=0 arguments=0\n") !=
        std::string::npos) {
      EXPECT_NE(contents.find("session-parts refused: STATEMENT CONTEXT part holds the options "
                              "(id, type) [], not"),
                std::string::npos)
          << contents;
    } else {
      EXPECT_EQ(contents.find("refused"), std::string::npos) << contents;
    }
  }
}

// A RESULTSET part of a reply the codec built, copied into a heap result
// set part, reads after the reply is gone as the codec read it in the reply.
TEST(HeapResultSetPartCodec, CopyReadsAsTheCodecReadTheReplyPart) {
  const std::string out = P::testing::runCodecBridge("samples");
  const std::string name = "sample reply_multiline_and_ids reply ";
  const std::size_t at = out.find(name);
  ASSERT_NE(at, std::string::npos) << out.substr(0, 500);
  const std::size_t lineEnd = out.find('\n', at);
  testing_support::Bytes reply =
      testing_support::unhex(out.substr(at + name.size(), lineEnd - at - name.size()).c_str());
  const std::string codec = out.substr(lineEnd + 1, out.find("end\n", lineEnd) - lineEnd - 1);

  HeapResultSetPart heap;
  P::Packet packet(reply.data(), reply.size());
  bool found = false;
  for (P::SegmentCursor segments(packet); segments.next() && !found;) {
    for (P::PartCursor parts(segments.segment()); parts.next();) {
      if (parts.part().getPartKind() != kind(P::PartKind::RESULTSET)) continue;
      ASSERT_TRUE(heap.assign(0, parts.part(), 1, zqtc::allocator::get_malloc_allocator(), nullptr,
                              nullptr));
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found);
  std::fill(reply.begin(), reply.end(), 0xEE);
  const std::string copy = P::testing::describePart(heap);
  EXPECT_NE(codec.find(copy), std::string::npos) << "codec:\n" << codec << "copy:\n" << copy;
  EXPECT_EQ(heap.getRowState().numberOfRows, heap.getArgumentCount());
  EXPECT_EQ(heap.getCopySize(), 16u + static_cast<std::size_t>(heap.getBufferLength()));
}

}  // namespace
}  // namespace ORVEX
