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
  explicit BuiltRequest(std::uint64_t size = 4096) {
    connection.addPhysical(1);
    EXPECT_EQ(connection.getRequestPacket(packet, error, size), 0);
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

// In packets too small for the whole COMMITOPTIONS part, the request holds
// what writing the option byte by byte leaves: the bytes that fit, the
// argument count and the closed part, from the packet that has no room for
// the segment up to the one that has room for all. (A part's room comes in
// steps of 8 bytes, so a packet has room for none of the option or all.)
TEST(ConnectionRequestsTest, ACommitInATightPacketHoldsWhatFitsOfItsOptions) {
  const std::uint64_t whole = [] {
    BuiltRequest r;
    EXPECT_TRUE(addTransactionEndSegment(r.packet, r.connection, P::MessageType::COMMIT, 1));
    return P::PacketHeader::SIZE + r.packet.getOrderedVarpartLength();
  }();
  int empty = 0;
  int full = 0;
  for (std::uint64_t size = whole - 32; size <= whole + 8; ++size) {
    BuiltRequest built(size);
    BuiltRequest bytewise(size);
    const bool ok =
        addTransactionEndSegment(built.packet, built.connection, P::MessageType::COMMIT, 1);
    // The reference: the segment, then the option a byte at a time.
    P::RequestSegment segment =
        bytewise.packet.addSegment(static_cast<std::uint8_t>(P::MessageType::COMMIT), false, false,
                                   bytewise.connection, 1, 0, false);
    ASSERT_EQ(ok, segment.isValid()) << size;
    if (!ok) continue;
    P::Part options = segment.addPart(P::partKindCode(P::PartKind::COMMITOPTIONS));
    if (options.isValid()) {
      for (const std::uint8_t byte : {1, 28, 0}) {
        if (options.addInt1(byte) != 0) break;
      }
      options.setArgumentCount(1);
      segment.closePart(options);
      ++(options.getBufferLength() == 0 ? empty : full);
    }
    const std::uint64_t used = P::PacketHeader::SIZE + bytewise.packet.getOrderedVarpartLength();
    ASSERT_EQ(P::PacketHeader::SIZE + built.packet.getOrderedVarpartLength(), used) << size;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(built.packet.getBuffer()), used),
              std::string(reinterpret_cast<const char*>(bytewise.packet.getBuffer()), used))
        << size;
    EXPECT_EQ(built.bytesOf(P::PartKind::COMMITOPTIONS),
              bytewise.bytesOf(P::PartKind::COMMITOPTIONS))
        << size;
  }
  EXPECT_GT(empty, 0) << "no packet size left the part without room";
  EXPECT_GT(full, 0);
}

}  // namespace
}  // namespace ORVEX
