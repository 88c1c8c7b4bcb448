// The database-name query against an in-process peer that answers with a
// DBCONNECTINFO part of chosen options, an error segment, or a malformed
// reply (the test server has no DBCONNECTINFO of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/reply_samples.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "zqt/base/exception.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

using Bytes = std::vector<std::uint8_t>;

// A reply of one segment of `kind` whose part `partKind` gets its options
// from `write`.
Bytes replyWith(std::uint8_t kind, std::uint8_t partKind,
                const std::function<void(P::OptionsPart<std::uint8_t>&)>& write) {
  P::testing::PacketBuilder b(1024);
  P::Segment segment = b.addReplySegment(kind, 0);
  P::Part part = b.addPart(segment, partKind);
  P::OptionsPart<std::uint8_t> options(part);
  write(options);
  b.closePart(segment, options);
  b.finishReply();
  return b.bytes();
}

// `reply` with session id 0, so that it passes the check of a channel's
// first reply.
Bytes firstReplyOf(Bytes reply) {
  std::fill(reply.begin(), reply.begin() + 8, std::uint8_t{0});
  return reply;
}

void addString(P::OptionsPart<std::uint8_t>& part, std::uint8_t id, const std::string& text) {
  ASSERT_EQ(part.addStringOption(id, text.data(), static_cast<std::uint32_t>(text.size())), 0);
  part.incrementArgumentCount();
}

// What the peer read of the request: its message type and the query's
// part kind.
struct SeenRequest {
  std::uint8_t messageType = 0;
  std::uint8_t partKind = 0;
};

TEST(DatabaseConnectInfoTest, TheReplysOptionsFillHostPortAndFlagOrAreAProtocolError) {
  struct Case {
    const char* name;
    Bytes reply;
    std::int32_t result;  // -1: ERR_ORVEX_PROTOCOL_ERROR raised
    std::string host;
    std::int32_t port;
    bool isConnected;
    std::int32_t errorCode;
  };
  const Bytes options432 = replyWith(2, 67, [](P::OptionsPart<std::uint8_t>& p) {
    ASSERT_EQ(p.addBooleanOption(std::uint8_t{4}, true), 0);
    p.incrementArgumentCount();
    addString(p, 2, "db-host.example");
    ASSERT_EQ(p.addIntOption(std::uint8_t{3}, 30041), 0);
    p.incrementArgumentCount();
  });
  const Case cases[] = {
      {"options 4, 2, 3", options432, 0, "db-host.example", 30041, true, 0},
      {"option 1 in the reply",
       replyWith(2, 67, [](P::OptionsPart<std::uint8_t>& p) { addString(p, 1, "DB1"); }), -1, "", 0,
       false, 0},
      {"option 5 in the reply",
       replyWith(2, 67, [](P::OptionsPart<std::uint8_t>& p) { addString(p, 5, "internal"); }), -1,
       "", 0, false, 0},
      {"another part", replyWith(2, 69, [](P::OptionsPart<std::uint8_t>&) {}), 1, "", 0, false, 0},
      // The server's errors (the first entry: -708 "syntax").
      {"error segment", firstReplyOf(P::testing::sampleReply()), 1, "", 0, false, -708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenRequest seen;
    testing::LoopbackPeer peer([&](testing::PeerConnection& connection) {
      connection.read(14);
      connection.write(testing::initializationReply());
      const Bytes request = connection.readPacket();
      if (request.size() >= 32 + 24 + 16) {
        seen.messageType = request[32 + 13];
        seen.partKind = request[32 + 24];
      }
      connection.write(c.reply);
      connection.waitForClose();
    });
    testing::PhysicalSession s(peer.port());
    Error error(s.runtime.getAllocator());
    InitializationReplyInfo info;
    ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
    bool isConnected = false;
    std::int32_t port = -1;
    std::string host;
    std::int32_t result = -1;
    try {
      result = s.connection->getMasterIndexServerByDBName("DB1", "internal", isConnected, port,
                                                          host, s.runtime.getAllocator(), error);
    } catch (const zqtc::exception& e) {
      EXPECT_EQ(e.error_code(), 200104);
      e.caught();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen.messageType, 82);
    EXPECT_EQ(seen.partKind, 67);
    if (c.result == 0) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
      EXPECT_EQ(isConnected, c.isConnected);
    }
    EXPECT_EQ(error.getErrorCode(), c.errorCode);
    s.connection->close();
  }
}

TEST(DatabaseConnectInfoTest, ANameThatDoesNotFitIsRuntimeError53AndNothingIsSent) {
  bool requested = false;
  testing::LoopbackPeer peer([&](testing::PeerConnection& connection) {
    connection.read(14);
    connection.write(testing::initializationReply());
    requested = connection.read(32, std::chrono::milliseconds(300)).size() == 32;
    connection.waitForClose();
  });
  testing::PhysicalSession s(peer.port());
  Error error(s.runtime.getAllocator());
  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  bool isConnected = false;
  std::int32_t port = -1;
  std::string host;
  EXPECT_EQ(s.connection->getMasterIndexServerByDBName(std::string(3000, 'D'), "", isConnected,
                                                       port, host, s.runtime.getAllocator(), error),
            1);
  EXPECT_EQ(error.getErrorCode(), -10709);
  EXPECT_STREQ(error.getErrorText(), "Connect failed (cannot send database name)");
  s.connection->close();
  peer.join();
  EXPECT_FALSE(requested);
}

}  // namespace
}  // namespace ORVEX
