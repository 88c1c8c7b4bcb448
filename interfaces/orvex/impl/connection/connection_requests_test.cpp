#include "interfaces/orvex/impl/connection/connection_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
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

// A transaction end segment written from the one kept is byte for byte the
// one building gives in the same state; it is written only while building
// would add nothing of its own, for the same message, physical connection,
// packet room and PROFILE rule. Two connections go through the same
// states: one ends its transactions with a kept segment, the other builds
// every one; a third keeps its segment for the session its caller found
// (the logical connection's COMMIT), and writes the same bytes.
TEST(ConnectionRequestsTest, AKeptTransactionEndSegmentIsTheOneBuildingGives) {
  using testing::FakePacketConnection;
  struct Step {
    const char* what;
    std::function<void(FakePacketConnection&)> change;
    P::MessageType type;
    std::int32_t id;
    bool written;  // from the kept segment
  };
  const auto physical = [](FakePacketConnection & c, std::int32_t id) -> auto& {
    return *c.physicals.at(id);
  };
  const std::uint8_t sequence[] = {1, 2, 3, 4};
  testing::FakeTraceRuntime methodTrace;
  const Step steps[] = {
      {"a new session: the session context goes out", [](FakePacketConnection&) {},
       P::MessageType::COMMIT, 1, false},
      {"nothing to add: built and kept", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 1,
       false},
      {"the same again", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 1, true},
      {"a statement sequence info",
       [&](FakePacketConnection& c) { ASSERT_TRUE(c.sequenceInfo.assign(sequence, 4)); },
       P::MessageType::COMMIT, 1, false},
      {"none again",
       [](FakePacketConnection& c) { ASSERT_TRUE(c.sequenceInfo.assign(nullptr, 0)); },
       P::MessageType::COMMIT, 1, true},
      {"a statement id to drop",
       [&](FakePacketConnection& c) { physical(c, 1).dropQueue.push_back(77); },
       P::MessageType::COMMIT, 1, false},
      {"changed client info",
       [&](FakePacketConnection& c) {
         physical(c, 1).clientInfoChanged = true;
         c.addClientInfo("APPLICATION", "Ünit");
       },
       P::MessageType::COMMIT, 1, false},
      {"a session variable",
       [&](FakePacketConnection& c) { physical(c, 1).variables.changes["V"] = "w"; },
       P::MessageType::COMMIT, 1, false},
      {"the session context pending again",
       [&](FakePacketConnection& c) { physical(c, 1).sessionContextPending = true; },
       P::MessageType::COMMIT, 1, false},
      {"quiet again", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 1, true},
      {"a rollback: built and kept", [](FakePacketConnection&) {}, P::MessageType::ROLLBACK, 1,
       false},
      {"a commit once more: built", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 1, false},
      {"another physical connection", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 2,
       false},
      {"the PROFILE part now", [](FakePacketConnection& c) { c.ignoresUnknownParts = true; },
       P::MessageType::COMMIT, 2, false},
      {"with PROFILE again", [](FakePacketConnection&) {}, P::MessageType::COMMIT, 2, true},
      {"a smaller packet", [](FakePacketConnection& c) { c.packetSize = 512; },
       P::MessageType::COMMIT, 2, false},
      {"the method trace on", [&](FakePacketConnection&) { methodTrace.setLevelWord(4); },
       P::MessageType::COMMIT, 2, false},
      {"off again", [&](FakePacketConnection&) { methodTrace.setLevelWord(0); },
       P::MessageType::COMMIT, 2, true},
      {"an XA commit", [](FakePacketConnection&) {}, P::MessageType::XA_COMMIT, 2, false},
  };
  FakePacketConnection keeping;
  FakePacketConnection building;
  FakePacketConnection handing;
  for (FakePacketConnection* c : {&keeping, &building, &handing}) {
    c->needsContext = true;
    c->sessionContextSent = false;
    c->anchorId = 1;
    c->primaryId = 1;
    c->addPhysical(1);
    c->addPhysical(2).sessionContextPending = false;
  }
  KeptRequestSegment kept;
  KeptRequestSegment keptForFound;
  Error error{zqtc::allocator::get_default()};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(keeping);
    step.change(building);
    step.change(handing);
    RequestPacket probe{nullptr, zqtc::allocator::get_default()};
    ASSERT_EQ(keeping.getRequestPacket(probe, error, 0), 0);
    KeptRequestSegment copy = kept;
    EXPECT_EQ(KeptRequestSegment::quiet(keeping, step.id) &&
                  copy.writeInto(probe, keeping, static_cast<std::uint8_t>(step.type), step.id),
              step.written);
    probe.releaseBuffer();

    RequestPacket mine{nullptr, zqtc::allocator::get_default()};
    RequestPacket theirs{nullptr, zqtc::allocator::get_default()};
    RequestPacket handed{nullptr, zqtc::allocator::get_default()};
    ASSERT_EQ(keeping.getRequestPacket(mine, error, 0), 0);
    ASSERT_EQ(building.getRequestPacket(theirs, error, 0), 0);
    ASSERT_EQ(handing.getRequestPacket(handed, error, 0), 0);
    ASSERT_TRUE(addTransactionEndSegment(mine, keeping, step.type, step.id, &kept));
    ASSERT_TRUE(addTransactionEndSegment(theirs, building, step.type, step.id));
    ASSERT_TRUE(addTransactionEndSegment(handed, handing, step.type, step.id,
                                         &physical(handing, step.id), keptForFound));
    const std::uint64_t length = P::PacketHeader::SIZE + theirs.getOrderedVarpartLength();
    ASSERT_EQ(P::PacketHeader::SIZE + mine.getOrderedVarpartLength(), length);
    ASSERT_EQ(P::PacketHeader::SIZE + handed.getOrderedVarpartLength(), length);
    const auto bytes = [length](const RequestPacket& packet) {
      return std::string(reinterpret_cast<const char*>(packet.getBuffer()), length);
    };
    EXPECT_EQ(bytes(mine), bytes(theirs));
    EXPECT_EQ(bytes(handed), bytes(theirs));
    // As the send step does: the PROFILE times go in, then the request is
    // done with.
    mine.prepareForSending(keeping, physical(keeping, step.id));
    theirs.prepareForSending(building, physical(building, step.id));
    handed.prepareForSending(handing, physical(handing, step.id));
    EXPECT_EQ(bytes(mine), bytes(theirs));
    EXPECT_EQ(bytes(handed), bytes(theirs));
    EXPECT_EQ(keptForFound.holdsSegment(), kept.holdsSegment());
    mine.releaseBuffer();
    theirs.releaseBuffer();
    handed.releaseBuffer();
  }
  // No session found by the caller: the segment is built (addSegment looks
  // for what it needs itself), and what was kept is neither written nor
  // replaced.
  RequestPacket none{nullptr, zqtc::allocator::get_default()};
  RequestPacket built{nullptr, zqtc::allocator::get_default()};
  ASSERT_EQ(handing.getRequestPacket(none, error, 0), 0);
  ASSERT_EQ(building.getRequestPacket(built, error, 0), 0);
  const KeptRequestSegment before = keptForFound;
  ASSERT_TRUE(
      addTransactionEndSegment(none, handing, P::MessageType::XA_COMMIT, 2, nullptr, keptForFound));
  ASSERT_TRUE(addTransactionEndSegment(built, building, P::MessageType::XA_COMMIT, 2));
  EXPECT_EQ(none.getNumberOfSegments(), 1U);
  const std::uint64_t builtLength = P::PacketHeader::SIZE + built.getOrderedVarpartLength();
  ASSERT_EQ(P::PacketHeader::SIZE + none.getOrderedVarpartLength(), builtLength);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(none.getBuffer()), builtLength),
            std::string(reinterpret_cast<const char*>(built.getBuffer()), builtLength));
  EXPECT_EQ(keptForFound.holdsSegment(), before.holdsSegment());
}

}  // namespace
}  // namespace ORVEX
