#include "interfaces/orvex/impl/connection/connection_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

TEST(ConnectionRequestsTest, CommitGoesToTheMasterOnlyWhenRedirectedWithTwoWriters) {
  struct Case {
    bool redirected;
    std::size_t writers;
    std::int32_t master;
    std::int32_t id;
    P::MessageType type;
  };
  static constexpr Case CASES[] = {
      {false, 0, 0, 1, P::MessageType::COMMIT},   {false, 3, 7, 1, P::MessageType::COMMIT},
      {true, 1, 7, 1, P::MessageType::COMMIT},    {true, 2, 0, 1, P::MessageType::COMMIT},
      {true, 2, 7, 7, P::MessageType::XA_COMMIT}, {true, 3, 7, 7, P::MessageType::XA_COMMIT},
  };
  for (const Case& c : CASES) {
    const CommitTarget target = chooseCommitTarget(1, c.redirected, c.writers, c.master);
    EXPECT_EQ(target.connectionId, c.id) << c.redirected << " " << c.writers << " " << c.master;
    EXPECT_EQ(target.messageType, c.type) << c.redirected << " " << c.writers << " " << c.master;
  }
}

// A request built on the packet double, read back as its first segment.
struct BuiltRequest {
  BuiltRequest() {
    connection.addPhysical(1);
    EXPECT_EQ(connection.getRequestPacket(packet, error, 4096), 0);
  }
  ~BuiltRequest() { packet.releaseBuffer(); }
  P::Segment segment() const { return packet.getFirstSegment(); }
  // The kinds of its parts and the bytes of the part of `kind`.
  std::vector<int> kinds() const {
    std::vector<int> out;
    P::PartCursor parts(segment());
    while (parts.next()) out.push_back(parts.part().getPartKind());
    return out;
  }
  std::string bytesOf(P::PartKind kind) const {
    P::PartCursor parts(segment());
    while (parts.next()) {
      const P::Part& part = parts.part();
      if (part.getPartKind() != P::partKindCode(kind)) continue;
      return std::string(reinterpret_cast<const char*>(part.getData()), part.getReadableLength());
    }
    return "<none>";
  }

  testing::FakePacketConnection connection;
  RequestPacket packet{nullptr, zqtc::allocator::get_default()};
  Error error{zqtc::allocator::get_default()};
};

TEST(ConnectionRequestsTest, TransactionEndSegments) {
  struct Case {
    P::MessageType type;
    std::string commitOptions;
  };
  const Case cases[] = {
      {P::MessageType::COMMIT, std::string("\x01\x1c\x00", 3)},
      {P::MessageType::XA_COMMIT, std::string("\x01\x1c\x00", 3)},
      {P::MessageType::ROLLBACK, "<none>"},
  };
  for (const Case& c : cases) {
    BuiltRequest r;
    ASSERT_TRUE(addTransactionEndSegment(r.packet, r.connection, c.type, 1));
    EXPECT_EQ(r.segment().getMessageType(), static_cast<std::uint8_t>(c.type));
    EXPECT_EQ(r.segment().getCommit(), 0);
    EXPECT_EQ(r.bytesOf(P::PartKind::COMMITOPTIONS), c.commitOptions);
  }
}

}  // namespace
}  // namespace ORVEX
